// The emulator's storage as a user meets it, each run a real boot through
// the Java host in a process and Java VM of its own, on one data folder:
//   first    boots, finds the flash drive stored by the start, makes a file
//            and writes two records;
//   second   boots again: the file is there with its data and the records
//            too (the first run's shutdown wrote the stores' logs back); it
//            then holds the folder while
//   refused  tries to start on the same folder: its start is refused (state
//            3, never 2) with the reason on standard error and in the log;
//            Dorvcon and Dorvane, started on the folder then, say so and end;
//   imported boots on a folder an earlier build left (its images and data
//            files): the records and files are there, the old files kept;
//   damaged  boots on a copy of the folder, damaged in one of the ways a user
//            meets: each run reaches state 2 with a warning that names the
//            file, keeps the damaged file aside and loses only what cannot be
//            read;
//   nopack   boots with a damaged language pack: the process ends with exit
//            code 1, the reason on standard error and in the log.
// Before them, on a data folder of their own, "edit" and "edited": a user's
// edit of the connection settings kept over a restart (jvm_settings_edit).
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
#include "jvm_settings_edit.h"
#include "kavo_rpc.h"
#include "pmm.h"
#include "write_override.h"

namespace {

namespace fsys = std::filesystem;

constexpr char kName[] = "kept.txt";
constexpr char kData[] = "the phone keeps this";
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

// The records the first run writes: one the damage of the other leaves
// readable, and one whose bytes are easy to find in the store.
constexpr std::uint8_t kGroup = 13;
constexpr std::uint16_t kRecord = 1;
constexpr std::size_t kRecordBytes = 12;
constexpr std::uint8_t kRecordByte = 0x5A;
constexpr std::uint16_t kMarked = 2;

std::vector<std::uint8_t> MarkedBytes() {
    std::vector<std::uint8_t> b(64);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(0x21 + i * 5);
    return b;
}

// On KAVORPC_TASK: 1 when both records are written.
std::uint16_t WriteRecords(KavoNOS_RPCMsg*) {
    std::vector<std::uint8_t> plain(kRecordBytes, kRecordByte);
    std::vector<std::uint8_t> marked = MarkedBytes();
    return pmm_record_write(kGroup, kRecord, plain.data(), static_cast<std::int32_t>(plain.size())) == PMM_OK &&
                   pmm_record_write(kGroup, kMarked, marked.data(), static_cast<std::int32_t>(marked.size())) ==
                       PMM_OK
               ? 1
               : 0;
}

bool RecordIs(std::uint8_t group, std::uint16_t record, const std::vector<std::uint8_t>& expected) {
    std::uint32_t size = 0;
    if (pmm_record_size_get(group, record, &size) != PMM_OK || size != expected.size()) return false;
    std::vector<std::uint8_t> bytes(size);
    return pmm_record_read(group, record, 0, -1, bytes.data()) == PMM_OK && bytes == expected;
}

// On KAVORPC_TASK: 1 when the plain record reads back.
std::uint16_t ReadRecord(KavoNOS_RPCMsg*) {
    return RecordIs(kGroup, kRecord, std::vector<std::uint8_t>(kRecordBytes, kRecordByte)) ? 1 : 0;
}

// On KAVORPC_TASK: 1 when the marked record reads back.
std::uint16_t ReadMarked(KavoNOS_RPCMsg*) { return RecordIs(kGroup, kMarked, MarkedBytes()) ? 1 : 0; }

// On KAVORPC_TASK: what the earlier build's folder held (a record, the jar
// in "Suite" under "applications", a message in "INBOX").
std::uint16_t FindImported(KavoNOS_RPCMsg*) {
    if (!RecordIs(13, 0, {1, 2, 3, 4, 5})) return 0;
    if (EntryName(0x10020) != "Suite" || EntryName(0x10021) != "game.jar") return 0;
    void* data = nullptr;
    std::uint32_t size = 0;
    if (fs_entry_info_get(0x10021, &size, &data) != FS_OK) return 0;
    const bool jar = std::vector<std::uint8_t>(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size) ==
                     std::vector<std::uint8_t>(3000, 3000 & 0xFF);
    fs_free(data);
    return jar && EntryName(0x10023) == "message" ? 1 : 0;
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

jstring JNICALL PhoneChecks(JNIEnv* env, jclass, jstring phaseText) {
    const std::string phase = StorageJavaText(env, phaseText);
    std::ostringstream problems;
    const std::string folder = pmm_data_folder();
    if (folder.empty()) problems << "the permanent memory has no data folder\n";
    // Before any call of the test's reaches the file services: what the start
    // did on its own.
    if (phase == "first") {
        if (!fsys::exists(folder + "/" + FS_STORE_NAME))
            problems << "the start stored no flash drive (" << folder << "/" << FS_STORE_NAME << ")\n";
        if (KavoNOS_RPC(MakeFile, 0, 0, 0) != 1) problems << "the file could not be made\n";
        if (KavoNOS_RPC(WriteRecords, 0, 0, 0) != 1) problems << "the records could not be written\n";
    } else if (phase == "second") {
        if (KavoNOS_RPC(FindFile, 0, 0, 0) != 1) problems << "the file made by the first run is not there\n";
        if (KavoNOS_RPC(ReadRecord, 0, 0, 0) != 1 || KavoNOS_RPC(ReadMarked, 0, 0, 0) != 1)
            problems << "the records written by the first run are not there\n";
    } else if (phase == "imported") {
        if (KavoNOS_RPC(FindImported, 0, 0, 0) != 1)
            problems << "the records and files of the earlier build's folder are not there\n";
    } else if (phase == "damaged") {
        const char* keeps = std::getenv("R740_STORAGE_KEEPS");
        if (keeps && std::string(keeps) == "1" && KavoNOS_RPC(ReadRecord, 0, 0, 0) != 1)
            problems << "the record the damage did not reach is lost\n";
    }
    return env->NewStringUTF(problems.str().c_str());
}

jboolean JNICALL HoldFolder(JNIEnv*, jclass) {
    char byte = 'r';
    if (g_readyFd < 0 || ::write(g_readyFd, &byte, 1) != 1) return JNI_FALSE;
    return ::read(g_goFd, &byte, 1) == 1 ? JNI_TRUE : JNI_FALSE;
}

const JNINativeMethod kNatives[] = {
    {const_cast<char*>("phase"), const_cast<char*>("()Ljava/lang/String;"), reinterpret_cast<void*>(StoragePhase)},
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
constexpr char kChildPlainRights[] = "R740_STORAGE_PLAIN_RIGHTS";

// One run of the Java driver, in a process of its own; its exit code.
int RunChild(int argc, char** argv) {
    if (SettingsEditIsChildPhase(std::getenv(kChildPhase))) SettingsEditChild(argc, argv);
    if (const char* pipes = std::getenv(kChildPipes)) std::sscanf(pipes, "%d %d", &g_readyFd, &g_goFd);
    // As a user who may not write where the permission bits forbid it (root
    // loses its override; every thread started from here inherits that).
    if (std::getenv(kChildPlainRights) && !test_drop_write_override()) std::_Exit(92);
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
// `extra` changes more of its environment; `name` names its output files
// (the phase when null).
Run Start(char** argv, const std::string& scratch, const char* phase, int readyFd = -1, int goFd = -1,
          const char* home = nullptr, const EnvChanges& extra = {}, const char* name = nullptr) {
    const std::string pipes = std::to_string(readyFd) + " " + std::to_string(goFd);
    EnvChanges env = {{"R740_STORAGE_PHASE", phase}, {kChildPhase, phase}, {kChildPipes, pipes.c_str()}};
    if (home) env.emplace_back("R740_HOME", home);
    env.insert(env.end(), extra.begin(), extra.end());
    const Run run = Fork(scratch, name ? name : phase, env);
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

// The runs of the stores and files, and the folders they are damaged in.
void StorageRuns(char** argv, const std::string& scratch) {
    const std::string folder = scratch + "/data/r740/0";
    const std::string log = scratch + "/LogsAndTraces/emulator.log";

    Run first = Start(argv, scratch, "first");
    Check(Finish(first) == 0, "first run: boots, the start stores the flash drive, a file is made", &first);

    int ready[2], go[2];
    if (::pipe(ready) != 0 || ::pipe(go) != 0) {
        Check(false, "the pipes to the second run");
        return;
    }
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
            // Once, and with what a user can do: no option sets an instance id.
            const std::string err = ReadFile(console.err);
            const std::size_t first = err.find(expected);
            Check(first != std::string::npos && err.find(expected, first + 1) == std::string::npos,
                  "Dorvcon's refusal is printed once", &console);
            Check(Contains(err, "Close that emulator, or start this one with another XDG_DATA_HOME.") &&
                      !Contains(err, "instance id"),
                  "the refusal names what a user can do", &console);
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
    ::close(ready[0]);
    const std::string store = folder + "/" + PMM_STORE_NAME;
    Check(fsys::exists(store + "-wal") && fsys::file_size(store + "-wal") == 0,
          "the shutdown wrote the permanent memory's log back into " + store);

    // A folder an earlier build left: imported, its files kept.
    {
        const std::string data = scratch + "/data-imported";
        const std::string old = data + "/r740/0";
        fsys::create_directories(old);
        fsys::copy(std::string(R740_PMM_TEST_DATA) + "/old_folder", old, fsys::copy_options::recursive);
        Run imported = Start(argv, scratch, "imported", -1, -1, nullptr, {{"XDG_DATA_HOME", data.c_str()}});
        Check(Finish(imported) == 0, "imported run: boots on an earlier build's folder and finds its records and files",
              &imported);
        Check(!Contains(ReadFile(imported.err), "warning"), "the import warns of nothing", &imported);
        Check(fsys::is_regular_file(old + "/" + PMM_IMAGE_NAME + ".imported") &&
                  fsys::is_regular_file(old + "/" + FS_IMAGE_NAME + ".imported") &&
                  fsys::is_directory(old + "/" + FS_DATA_FOLDER + ".imported") &&
                  !fsys::exists(old + "/" + PMM_IMAGE_NAME) && !fsys::exists(old + "/" + FS_IMAGE_NAME),
              "the earlier build's images and data files kept as imported");
    }

    // The damage table: each case on a fresh copy of the folder.
    struct Damage {
        const char* name;
        void (*damage)(const std::string& folder);
        const char* before;  // the warning: "warning: ", this, the folder, and the text after
        const char* after;
        bool keeps;         // the plain record is still read
        bool aside;         // the damaged store is kept aside
        bool plain_rights;
    };
    const Damage damages[] = {
        {"one byte flipped inside a page of rows",
         [](const std::string& f) {
             std::string bytes = ReadFile(f + "/" + PMM_STORE_NAME);
             const std::vector<std::uint8_t> marked = MarkedBytes();
             const std::string::size_type at = bytes.find(std::string(marked.begin(), marked.end()));
             if (at == std::string::npos) return;
             bytes[at + 10] = static_cast<char>(bytes[at + 10] ^ 0x08);
             std::ofstream(f + "/" + PMM_STORE_NAME, std::ios::binary | std::ios::trunc) << bytes;
         },
         "permanent memory: ", "/pmm.db has 1 damaged record", true, true, false},
        {"the file cut in half",
         [](const std::string& f) {
             fsys::resize_file(f + "/" + PMM_STORE_NAME, fsys::file_size(f + "/" + PMM_STORE_NAME) / 2);
         },
         "permanent memory: ", "/pmm.db", false, true, false},
        {"the file zero-filled",
         [](const std::string& f) {
             const std::string path = f + "/" + PMM_STORE_NAME;
             const std::string zeros(fsys::file_size(path), '\0');
             std::ofstream(path, std::ios::binary | std::ios::trunc) << zeros;
         },
         "permanent memory: ", "/pmm.db is not a store", false, true, false},
        {"random bytes",
         [](const std::string& f) {
             const std::string path = f + "/" + PMM_STORE_NAME;
             std::string bytes(fsys::file_size(path), '\0');
             std::uint32_t x = 740;
             for (char& c : bytes) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
             std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
         },
         "permanent memory: ", "/pmm.db is not a store", false, true, false},
        {"a folder in its place",
         [](const std::string& f) {
             for (const char* tail : {"", "-wal", "-shm"}) fsys::remove(f + "/" + PMM_STORE_NAME + tail);
             fsys::create_directory(f + "/" + PMM_STORE_NAME);
         },
         "permanent memory: ", "/pmm.db cannot be read (Is a directory)", false, true, false},
        {"a read-only data folder",
         [](const std::string& f) { fsys::permissions(f, fsys::perms::owner_read | fsys::perms::owner_exec); },
         "cannot write the data folder ", " (Permission denied)", true, false, true},
        {"the log deleted while the emulator is stopped",
         [](const std::string& f) { fsys::remove(f + "/" + PMM_STORE_NAME + "-wal"); }, "permanent memory: the log ",
         "/pmm.db-wal of ", true, false, false},
    };
    int n = 0;
    for (const Damage& d : damages) {
        const std::string data = scratch + "/data-damaged-" + std::to_string(++n);
        const std::string copy = data + "/r740/0";
        fsys::create_directories(copy);
        fsys::copy(folder, copy, fsys::copy_options::recursive);
        d.damage(copy);
        const bool file = fsys::is_regular_file(copy + "/" + PMM_STORE_NAME);
        const std::string damaged = file ? ReadFile(copy + "/" + PMM_STORE_NAME) : std::string();
        EnvChanges env = {{"XDG_DATA_HOME", data.c_str()}, {"R740_STORAGE_KEEPS", d.keeps ? "1" : "0"}};
        if (d.plain_rights) env.emplace_back(kChildPlainRights, "1");
        const std::string name = "damaged-" + std::to_string(n);
        Run run = Start(argv, scratch, "damaged", -1, -1, nullptr, env, name.c_str());
        const std::string what = std::string(d.name) + ": ";
        Check(Finish(run) == 0, what + "boots to state 2" + (d.keeps ? " and still reads the record it did not reach" : ""),
              &run);
        fsys::permissions(copy, fsys::perms::owner_all);
        const std::string warning = std::string("warning: ") + d.before + copy + d.after;
        Check(Contains(ReadFile(run.err), warning), what + "the warning names it (" + warning + ")", &run);
        if (d.aside) {
            std::string aside;
            for (const auto& e : fsys::directory_iterator(copy)) {
                const std::string entry = e.path().filename().string();
                const bool log = entry.size() > 4 && (entry.ends_with("-wal") || entry.ends_with("-shm"));
                if (entry.rfind(std::string(PMM_STORE_NAME) + ".damaged-", 0) == 0 && !log) aside = e.path().string();
            }
            Check(!aside.empty() && (file ? ReadFile(aside) == damaged : fsys::is_directory(aside)),
                  what + "the damaged file is kept aside as it was");
        }
    }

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
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv(kChildPhase)) return RunChild(argc, argv);
    const std::string scratch = JvmTestScratch("r740-storagetest", "");
    if (scratch.empty()) return 2;
    // No settings file: logging is off.
    fsys::remove(scratch + "/config/r740/simulation.ini");

    // A user's edit of the connection settings over a restart, on a data
    // folder of its own; R740_STORAGE_ONLY=settings runs only these.
    SettingsEditTestRun(
        scratch,
        [&](const char* phase, const SettingsEditEnv& env) {
            Run run = Start(argv, scratch, phase, -1, -1, nullptr, env);
            SettingsEditRun result;
            result.exit = Finish(run);
            result.output = "--- output:\n" + ReadFile(run.out) + "--- errors:\n" + ReadFile(run.err) + "---\n";
            return result;
        },
        [](bool ok, const std::string& what, const std::string& output) {
            Check(ok, what);
            if (!ok && !output.empty()) std::printf("%s", output.c_str());
        });
    const char* only = std::getenv("R740_STORAGE_ONLY");
    if (!only || std::string(only) != "settings") StorageRuns(argv, scratch);

    if (g_failures == 0) {
        std::error_code ec;
        fsys::remove_all(scratch, ec);
    } else {
        std::printf("scratch folder kept: %s\n", scratch.c_str());
    }
    return g_failures == 0 ? 0 : 1;
}
