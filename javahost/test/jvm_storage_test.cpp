// The emulator's storage as a user meets it, each run a real boot through
// the Java host in a process and Java VM of its own, all on one data folder:
//   first    boots, finds the flash drive stored by the start, makes a file;
//   second   boots again: the start read the drive (a stray data file left
//            between the runs is gone) and the file is there with its data;
//            a permanent memory image damaged between the runs is kept aside
//            with a warning and its record recovered; it then holds the
//            folder while
//   refused  tries to start on the same folder: its start is refused (state
//            3, never 2) with the reason on standard error and in the log;
//            Dorvcon and Dorvane, started on the folder then, say so and end;
//   nopack   boots with a damaged language pack: the process ends with exit
//            code 1, the reason on standard error and in the log.
// There is no settings file: logging is off, and the reports reach the log
// all the same.
#include <fcntl.h>
#include <jni.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fs.h"
#include "host/leak_check.h"
#include "jvm_driver.h"
#include "kavo_rpc.h"
#include "pmm.h"
#include "pmm_image.h"

namespace {

namespace fsys = std::filesystem;

constexpr char kName[] = "kept.txt";
constexpr char kData[] = "the phone keeps this";
constexpr char kStray[] = "0001ffff.dat";
constexpr int kRunLimitSeconds = 240;

int g_readyFd = -1;  // "second" writes to it once the device runs
int g_goFd = -1;     // and reads from it until the test program lets it end

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ---- Natives of the Java driver, in the child processes ----

std::string EntryName(fs_id id) {
    void* block = nullptr;
    std::uint32_t size = 0;
    if (fs_entry_record_read(id, FS_RECORD_ENTRY, &block, &size) != FS_OK) return std::string();
    fs_entry entry{};
    std::memcpy(&entry, block, sizeof entry);
    fs_free(block);
    std::string name;
    for (unsigned i = 0; i < FS_NAME_UNITS && entry.name[i]; ++i) name += static_cast<char>(entry.name[i]);
    return name;
}

// The record the test plants in a damaged permanent memory image.
constexpr std::uint8_t kGroup = 13;
constexpr std::uint16_t kRecord = 1;
constexpr std::size_t kRecordBytes = 12;
constexpr std::uint8_t kRecordByte = 0x5A;

// On KAVORPC_TASK: 1 when the planted record reads back.
std::uint16_t ReadRecord(KavoNOS_RPCMsg*) {
    std::vector<std::uint8_t> bytes(kRecordBytes);
    return pmm_record_read(kGroup, kRecord, 0, static_cast<std::int32_t>(bytes.size()), bytes.data()) == PMM_OK &&
                   bytes == std::vector<std::uint8_t>(kRecordBytes, kRecordByte)
               ? 1
               : 0;
}

// On KAVORPC_TASK: makes the file in "Received".
std::uint16_t MakeFile(KavoNOS_RPCMsg*) {
    fs_entry entry{};
    for (std::size_t i = 0; kName[i]; ++i) entry.name[i] = static_cast<std::uint8_t>(kName[i]);
    entry.type = 0x80001;
    std::vector<std::uint8_t> data(kData, kData + sizeof kData - 1);
    fs_id id = FS_NO_FILE;
    return fs_file_create(&id, FS_RECEIVED, &entry, static_cast<std::uint32_t>(data.size()), data.data()) == FS_OK
               ? 1
               : 0;
}

// On KAVORPC_TASK: 1 when "Received" holds the file with its data.
std::uint16_t FindFile(KavoNOS_RPCMsg*) {
    std::uint32_t count = 0;
    fs_id* ids = nullptr;
    if (fs_folder_list(FS_RECEIVED, 0, 0, nullptr, FS_SORT_STORED, nullptr, &count, &ids) != FS_OK) return 0;
    std::uint16_t found = 0;
    for (std::uint32_t i = 0; i < count && !found; ++i) {
        if (EntryName(ids[i]) != kName) continue;
        void* data = nullptr;
        std::uint32_t size = 0;
        if (fs_entry_info_get(ids[i], &size, &data) != FS_OK) continue;
        found = std::string(static_cast<const char*>(data), size) == kData ? 1 : 0;
        fs_free(data);
    }
    fs_free(ids);
    return found;
}

jstring JNICALL Phase(JNIEnv* env, jclass) {
    const char* phase = std::getenv("R740_STORAGE_PHASE");
    return env->NewStringUTF(phase ? phase : "");
}

jstring JNICALL PhoneChecks(JNIEnv* env, jclass, jstring phaseText) {
    const char* chars = env->GetStringUTFChars(phaseText, nullptr);
    const std::string phase = chars ? chars : "";
    if (chars) env->ReleaseStringUTFChars(phaseText, chars);
    std::ostringstream problems;
    const std::string folder = pmm_data_folder();
    if (folder.empty()) problems << "the permanent memory has no data folder\n";
    // Before any call of the test's reaches the file services: what the start
    // did on its own.
    if (phase == "first") {
        if (!fsys::exists(folder + "/" + FS_IMAGE_NAME))
            problems << "the start stored no flash drive (" << folder << "/" << FS_IMAGE_NAME << ")\n";
        if (KavoNOS_RPC(MakeFile, 0, 0, 0) != 1) problems << "the file could not be made\n";
    } else if (phase == "second") {
        if (fsys::exists(folder + "/" + FS_DATA_FOLDER + "/" + kStray))
            problems << "the start did not read the flash drive: the stray data file is still there\n";
        if (KavoNOS_RPC(FindFile, 0, 0, 0) != 1) problems << "the file made by the first run is not there\n";
        if (KavoNOS_RPC(ReadRecord, 0, 0, 0) != 1)
            problems << "the record of the damaged permanent memory image was not recovered\n";
    }
    return env->NewStringUTF(problems.str().c_str());
}

jboolean JNICALL HoldFolder(JNIEnv*, jclass) {
    char byte = 'r';
    if (g_readyFd < 0 || ::write(g_readyFd, &byte, 1) != 1) return JNI_FALSE;
    return ::read(g_goFd, &byte, 1) == 1 ? JNI_TRUE : JNI_FALSE;
}

const JNINativeMethod kNatives[] = {
    {const_cast<char*>("phase"), const_cast<char*>("()Ljava/lang/String;"), reinterpret_cast<void*>(Phase)},
    {const_cast<char*>("phoneChecks"), const_cast<char*>("(Ljava/lang/String;)Ljava/lang/String;"),
     reinterpret_cast<void*>(PhoneChecks)},
    {const_cast<char*>("holdFolder"), const_cast<char*>("()Z"), reinterpret_cast<void*>(HoldFolder)},
};

// ---- The test program ----

struct Run {
    pid_t pid = -1;
    std::string out;  // files with the child's standard output and error
    std::string err;
};

using EnvChanges = std::vector<std::pair<const char*, const char*>>;

// Forks a child whose standard input is empty and whose output and errors
// go to files in the scratch folder, with the environment changed as given
// (a null value removes the variable). In the child the run's pid is 0.
Run Fork(const std::string& scratch, const char* name, const EnvChanges& env) {
    Run run;
    run.out = scratch + "/" + name + ".out";
    run.err = scratch + "/" + name + ".err";
    std::fflush(stdout);
    std::fflush(stderr);
    run.pid = ::fork();
    if (run.pid != 0) return run;
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(run.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(run.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) std::_Exit(90);
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    for (const auto& [key, value] : env) {
        if (value) {
            ::setenv(key, value, 1);
        } else {
            ::unsetenv(key);
        }
    }
    return run;
}

// The environment variable that makes the test program one run of the Java
// driver, and the one that hands that run its two pipe ends.
constexpr char kChildPhase[] = "R740_STORAGE_CHILD";
constexpr char kChildPipes[] = "R740_STORAGE_PIPES";

// One run of the Java driver, in a process of its own; its exit code.
int RunChild(int argc, char** argv) {
    if (const char* pipes = std::getenv(kChildPipes)) std::sscanf(pipes, "%d %d", &g_readyFd, &g_goFd);
    const JvmDriverRun result = JvmRunDriver(argc, argv, "com/velto/vrx/test/StorageTest", kNatives,
                                             static_cast<int>(std::size(kNatives)), "com/velto/vrx/test/StorageTest");
    std::fflush(stdout);
    // The phone's threads run for the life of the process.
    host::leak_check();
    std::_Exit(!result.jvm ? 2 : result.failures == 0 ? 0 : 1);
}

// Starts one run of the Java driver in a child process. The child runs the
// test program again from its start: a forked copy of this process would
// lack the library's host thread and could inherit a lock that thread held.
Run Start(char** argv, const std::string& scratch, const char* phase, int readyFd = -1, int goFd = -1,
          const char* home = nullptr) {
    const std::string pipes = std::to_string(readyFd) + " " + std::to_string(goFd);
    EnvChanges env = {{"R740_STORAGE_PHASE", phase}, {kChildPhase, phase}, {kChildPipes, pipes.c_str()}};
    if (home) env.emplace_back("R740_HOME", home);
    const Run run = Fork(scratch, phase, env);
    if (run.pid != 0) return run;
    ::execv("/proc/self/exe", argv);
    std::_Exit(91);
}

// Starts a launcher program in a child process.
Run StartProgram(const std::string& program, const std::string& scratch, const char* name, const EnvChanges& env) {
    const Run run = Fork(scratch, name, env);
    if (run.pid != 0) return run;
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    std::_Exit(91);
}

// The run's exit code; -1 when it did not end within the limit (it is then
// killed) or ended on a signal.
int Finish(const Run& run) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kRunLimitSeconds);
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(run.pid, &status, WNOHANG);
        if (done == run.pid) break;
        if (done < 0 || std::chrono::steady_clock::now() > end) {
            ::kill(run.pid, SIGKILL);
            ::waitpid(run.pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits (bounded) for one byte on `fd`; false at the end of the pipe or the limit.
bool AwaitByte(int fd) {
    pollfd p{fd, POLLIN, 0};
    char byte = 0;
    return ::poll(&p, 1, kRunLimitSeconds * 1000) == 1 && ::read(fd, &byte, 1) == 1;
}

int g_failures = 0;

void Check(bool ok, const std::string& what, const Run* run = nullptr) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    if (!ok) {
        ++g_failures;
        if (run) std::printf("--- output:\n%s--- errors:\n%s---\n", ReadFile(run->out).c_str(), ReadFile(run->err).c_str());
    }
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv(kChildPhase)) return RunChild(argc, argv);
    const std::string scratch = JvmTestScratch("r740-storagetest", "");
    if (scratch.empty()) return 2;
    // No settings file: logging is off.
    fsys::remove(scratch + "/config/r740/simulation.ini");
    const std::string folder = scratch + "/data/r740/0";
    const std::string log = scratch + "/LogsAndTraces/emulator.log";

    Run first = Start(argv, scratch, "first");
    Check(Finish(first) == 0, "first run: boots, the start stores the flash drive, a file is made", &first);

    // A data file no entry holds, as a crash between a data file and the
    // image leaves: the start's read of the drive removes it.
    std::ofstream(folder + "/" + FS_DATA_FOLDER + "/" + kStray) << "stray";
    // A permanent memory image with one record and a damaged magic: the
    // start keeps the image aside, says so and recovers the record.
    const pmm_image_record record{kGroup, kRecord, 0, std::vector<std::uint8_t>(kRecordBytes, kRecordByte)};
    const std::string image = folder + "/" + PMM_IMAGE_NAME;
    Check(pmm_image_save(image, "R740PMM1", {&record}), "a permanent memory image written");
    {
        std::fstream f(image, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(1);
        f.put('?');
    }

    int ready[2], go[2];
    if (::pipe(ready) != 0 || ::pipe(go) != 0) return 2;
    Run second = Start(argv, scratch, "second", ready[1], go[0]);
    ::close(ready[1]);
    ::close(go[0]);
    const bool running = AwaitByte(ready[0]);
    Check(running, "second run: the file is there after the restart, and the device runs", &second);
    if (running) {
        Run refused = Start(argv, scratch, "refused");
        Check(Finish(refused) == 0, "a third emulator on the data folder in use: devicePowerOn reports 3, never 2",
              &refused);
        const std::string expected = "The emulator does not start: its data folder " + folder +
                                     " is in use by another emulator";
        Check(Contains(ReadFile(refused.err), expected), "the refusal on standard error", &refused);
        Check(Contains(ReadFile(log), expected), "the refusal in the log");
        // The front ends say so: Dorvcon on the console, Dorvane in a message
        // box in the window's place (closed by the script after a moment).
        if (const char* dorvcon = std::getenv("R740_DORVCON")) {
            Run console = StartProgram(dorvcon, scratch, "dorvcon", {});
            Check(Finish(console) == 1, "Dorvcon on the data folder in use ends with exit code 1", &console);
            Check(Contains(ReadFile(console.err), expected) && Contains(ReadFile(console.err), "The device did not start"),
                  "Dorvcon says why it did not start", &console);
            Check(!Contains(ReadFile(console.out), "Device state: 2"), "Dorvcon's device never ran", &console);
        }
        if (const char* dorvane = std::getenv("R740_DORVANE")) {
            Run window = StartProgram(dorvane, scratch, "dorvane",
                                      {{"R740_WINDOW", nullptr}, {"QT_QPA_PLATFORM", "offscreen"},
                                       {"R740_WINDOW_CLOSE_MS", "500"}});
            Check(Finish(window) == 1, "Dorvane on the data folder in use ends with exit code 1", &window);
            Check(Contains(ReadFile(window.err), expected) &&
                      Contains(ReadFile(window.err), "The emulator did not start."),
                  "Dorvane says why it did not start", &window);
        }
    }
    const char byte = 'g';
    Check(::write(go[1], &byte, 1) == 1, "the second run let go");
    ::close(go[1]);
    Check(Finish(second) == 0, "second run: shuts down", &second);
    const std::string damage = "warning: permanent memory: " + image + " has no valid header; 1 record recovered";
    Check(Contains(ReadFile(second.err), damage), "the damaged permanent memory image on standard error", &second);
    Check(Contains(ReadFile(log), "*** Warning: permanent memory: " + image), "the damaged image in the log");
    bool aside = false;
    for (const auto& e : fsys::directory_iterator(folder))
        aside |= e.path().filename().string().rfind(std::string(PMM_IMAGE_NAME) + ".damaged-", 0) == 0;
    Check(aside, "the damaged image kept aside");
    ::close(ready[0]);

    // A language pack with one changed byte in a section.
    const std::string home = scratch + "/home";
    fsys::create_directories(home);
    const char* runDir = std::getenv("R740_HOME");
    std::string pack = ReadFile(std::string(runDir ? runDir : ".") + "/mos_data.ppm");
    Check(pack.size() > 100, "the built language pack is there");
    if (pack.size() > 100) {
        pack[70] = static_cast<char>(pack[70] ^ 0x01);
        std::ofstream(home + "/mos_data.ppm", std::ios::binary) << pack;
        Run nopack = Start(argv, scratch, "nopack", -1, -1, home.c_str());
        Check(Finish(nopack) == 1, "a damaged language pack ends the emulator with exit code 1", &nopack);
        const std::string message = "ERROR: the language definition file is damaged";
        Check(Contains(ReadFile(nopack.err), message), "the damaged pack on standard error", &nopack);
        Check(Contains(ReadFile(log), message), "the damaged pack in the log");
        Check(!Contains(ReadFile(nopack.out), "ok: state 2"), "the device never ran", &nopack);
    }

    if (g_failures == 0) {
        std::error_code ec;
        fsys::remove_all(scratch, ec);
    } else {
        std::printf("scratch folder kept: %s\n", scratch.c_str());
    }
    return g_failures == 0 ? 0 : 1;
}
