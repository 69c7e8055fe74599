/*
 * Starts programs as child processes and prepares the class folders they run from. Child runs go
 * through RunProgram, which sends the child's output to two files, waits for its end and reads
 * both back into an Outcome; the two folder builders use it themselves, for javac and for a Python
 * script. Folders from NewFolder lie under a root named by the process id and go when the process
 * exits, while compiled programs stay in the work directory under a hash, so later processes can
 * reuse them. Function-local statics make each of these folders at its first use and keep it for
 * the rest of the process.
 */
#include "kvm_test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace kvm_test {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
}

std::string NewFolder(const std::string& tag) {
    // Shared by all tags, so a tag used twice still gets two folders: a first call for "classes"
    // gives classes-0, a following one for "output" gives output-1.
    static int counter = 0;
    // This process's folders, removed when it ends.
    static const struct Root {
        fs::path path = fs::path(R740_KVM_WORK_DIR) / ("run-" + std::to_string(::getpid()));
        ~Root() {
            std::error_code ec;
            // The overload with an error code does not report failure by throwing; an exception
            // leaving a destructor would end the process.
            fs::remove_all(path, ec);
        }
    } root_folder;
    const fs::path& root = root_folder.path;
    const fs::path dir = root / (tag + "-" + std::to_string(counter++));
    // Process ids come round again: a process that died before its static destructors ran may have
    // left a folder of this very name.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

Outcome RunProgram(const std::vector<std::string>& argv) {
    // One pair of files serves all calls of the process, truncated by each child's start, so two
    // calls must not overlap.
    static const std::string folder = NewFolder("output");
    const std::string out_path = folder + "/stdout";
    const std::string err_path = folder + "/stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // posix_spawn takes pointers to mutable characters, so the arguments are copied. The pointers
    // in raw point into these copies, which must stay unchanged until the spawn; the null at the
    // end closes the list.
    std::vector<std::string> args = argv;
    std::vector<char*> raw;
    for (std::string& a : args) raw.push_back(a.data());
    raw.push_back(nullptr);
    Outcome r;
    pid_t pid = 0;
    // There is no search of PATH here, so raw[0] has to be a path. A failed spawn returns an error
    // number, and the status stays -1.
    if (::posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ) == 0) {
        int status = 0;
        // A child killed by a signal has no exit code and also leaves -1.
        if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    r.out = ReadFile(out_path);
    r.err = ReadFile(err_path);
    return r;
}

std::string Java() { return std::string(R740_JDK_BIN) + "/java"; }
std::string Vmrun() { return R740_VMRUN; }

namespace {

std::vector<fs::path> JavaSources(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".java") out.push_back(e.path());
    // The directory's order is unspecified; sorting keeps the hash, javac's arguments and the
    // order of the tests the same from run to run.
    std::sort(out.begin(), out.end());
    return out;
}

// Takes the running hash and returns the new one, so that calls chain over several texts. The
// bytes are read as unsigned, since a negative char would flip the high bits too; the product
// wraps modulo 2^64.
std::uint64_t Fnv(std::uint64_t h, const std::string& text) {
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace

std::vector<std::string> CorpusNames() {
    std::vector<std::string> names;
    // A source's stem is taken as its main class: Foo.java gives Foo. Sources of the programs
    // folder are compiled too but are not named here.
    for (const fs::path& p : JavaSources(R740_KVM_CORPUS_DIR)) names.push_back(p.stem().string());
    return names;
}

const std::string& CompiledPrograms() {
    static const std::string folder = [] {
        std::vector<fs::path> sources = JavaSources(R740_KVM_CORPUS_DIR);
        const std::vector<fs::path> programs = JavaSources(R740_KVM_PROGRAMS_DIR);
        sources.insert(sources.end(), programs.begin(), programs.end());
        std::uint64_t h = 1469598103934665603ull;
        // The path counts as well as the contents, so a renamed source also leads to a new folder.
        for (const fs::path& p : sources) h = Fnv(Fnv(h, p.string()), ReadFile(p.string()));
        // The stamp's modification time stands for the class library: touching it forces a new
        // compile even with unchanged sources.
        h = Fnv(h, std::to_string(fs::last_write_time(R740_CLASSLIB_STAMP).time_since_epoch().count()));
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
        const fs::path work = R740_KVM_WORK_DIR;
        fs::create_directories(work);
        const fs::path out = work / (std::string("programs-") + hex);
        // One compile for every test process: the others wait for it.
        const int lock = ::open((work / "compile.lock").c_str(), O_CREAT | O_RDWR, 0600);
        // The lock is taken before the look at .done, so a process that waited finds the finished
        // folder and skips the compile. If the lock file can't be opened, the work goes on without
        // it.
        if (lock >= 0) ::flock(lock, LOCK_EX);
        // The marker is written after javac has succeeded, so an interrupted or failed compile is
        // begun again by the next process.
        if (!fs::exists(out / ".done")) {
            // The programs of earlier sources go.
            for (const auto& e : fs::directory_iterator(work))
                if (e.path().filename().string().rfind("programs-", 0) == 0) fs::remove_all(e.path());
            fs::remove_all(out);
            fs::create_directories(out);
            // Target 7 gives version 51 class files, the newest the VM's reader accepts.
            std::vector<std::string> argv = {std::string(R740_JDK_BIN) + "/javac", "-Xlint:-options", "-nowarn",
                                             "-source", "7", "-target", "7", "-bootclasspath", R740_CLASSLIB_DIR,
                                             "-d", out.string()};
            for (const fs::path& p : sources) argv.push_back(p.string());
            const Outcome r = RunProgram(argv);
            if (r.status != 0) {
                std::fprintf(stderr, "javac failed:\n%s%s\n", r.out.c_str(), r.err.c_str());
            } else {
                WriteFile((out / ".done").string(), "");
            }
        }
        if (lock >= 0) {
            ::flock(lock, LOCK_UN);
            ::close(lock);
        }
        return out.string();
    }();
    return folder;
}

const std::string& HandMadeClasses() {
    static const std::string folder = [] {
        const std::string out = NewFolder("classes");
        const Outcome r = RunProgram({"/usr/bin/python3", std::string(R740_KVM_TESTS_DIR) + "/make_classes.py", out});
        // A failure is printed but the folder is returned all the same; the tests then fail on the
        // classes they miss.
        if (r.status != 0) std::fprintf(stderr, "make_classes.py failed:\n%s%s\n", r.out.c_str(), r.err.c_str());
        return out;
    }();
    return folder;
}

}  // namespace kvm_test
