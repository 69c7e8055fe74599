// Test helpers: run a command-line tool, and compile a source with Kannel's
// wmlsc, the independent WMLScript compiler the tests compare against.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

extern char** environ;

namespace tessaly_test {

// Runs a tool found on PATH with a fixed argument vector; its standard
// output goes to `outFile` when given, its standard error to `errFile`.
// Returns the exit status, or -1 when the tool cannot be started.
inline int runTool(const std::vector<std::string>& argv, const std::string& outFile = "",
                   const std::string& errFile = "") {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!outFile.empty()) posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!errFile.empty() && errFile == outFile) posix_spawn_file_actions_adddup2(&actions, 1, 2);
    else if (!errFile.empty()) posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    if (!WIFEXITED(status)) return -1;
    int code = WEXITSTATUS(status);
    return code == 127 ? -1 : code;
}

inline std::string readFileText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A fresh folder under /tmp, removed with the object.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        char dirTemplate[] = "/tmp/tessaly-kannel-XXXXXX";
        if (mkdtemp(dirTemplate)) path = dirTemplate;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};

// Compiles `source` with Kannel's wmlsc (Debian package kannel) in a folder
// of its own. Returns the unit; empty with `*error` set when the tool is
// missing or refuses the source (its diagnostics in `*error`).
inline std::vector<uint8_t> kannelCompile(const std::string& source, std::string* error) {
    TempDir dir;
    if (dir.path.empty()) {
        *error = "no temporary folder";
        return {};
    }
    const std::filesystem::path in = dir.path / "unit.wmls", out = dir.path / "unit.wmlsc", log = dir.path / "log";
    {
        std::ofstream f(in, std::ios::binary);
        f.write(source.data(), static_cast<std::streamsize>(source.size()));
    }
    int rc = runTool({"wmlsc", in.string()}, log.string(), log.string());
    if (rc != 0) {
        *error = rc < 0 ? "Kannel's wmlsc is missing (install the kannel package)"
                        : "wmlsc failed: " + readFileText(log);
        return {};
    }
    std::string bytes = readFileText(out);
    if (bytes.empty()) *error = "wmlsc wrote no unit: " + readFileText(log);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace tessaly_test
