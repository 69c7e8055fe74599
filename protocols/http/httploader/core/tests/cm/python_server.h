// A Python server of a test's own on 127.0.0.1: its script runs with the
// build's python3, prints the port it listens on as its first line and
// writes its log to standard error, which goes into a file of the test's.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace netphone {

struct PythonServer {
    pid_t pid = -1;
    std::uint16_t port = 0;

    // Runs `script` with `args`, its standard error written to `log`; false
    // when it did not start or told no port within a minute.
    bool Start(const char* script, const std::string& log, const std::vector<std::string>& args = {}) {
        int out[2];
        if (::pipe(out) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<const char*> argv = {R740_PYTHON3, "-c", script};
        for (const std::string& a : args) argv.push_back(a.c_str());
        argv.push_back(nullptr);
        const int r = posix_spawn(&pid, R740_PYTHON3, &actions, nullptr, const_cast<char* const*>(argv.data()), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (r != 0) {
            ::close(out[0]);
            pid = -1;
            return false;
        }
        // Its port, on its first line (a minute at most).
        std::string line;
        for (char c; line.find('\n') == std::string::npos;) {
            pollfd p{out[0], POLLIN, 0};
            if (::poll(&p, 1, 60000) <= 0 || ::read(out[0], &c, 1) != 1) break;
            line += c;
        }
        ::close(out[0]);
        port = static_cast<std::uint16_t>(std::atoi(line.c_str()));
        return port != 0;
    }
    void Stop() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }
};

}  // namespace netphone
