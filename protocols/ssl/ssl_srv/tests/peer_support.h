// Host-side support of the peer tests: a peer process on 127.0.0.1 whose
// output lines are collected by a reader thread (waits on a line, bounded),
// and the test certificates made by the openssl command line.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace peer {

using Bytes = std::vector<std::uint8_t>;

// A program started with its stdout and stderr on one pipe; killed and
// reaped when it goes.
class Process {
public:
    Process(const std::vector<std::string>& argv, const std::string& dir = "");
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // The first line that `match` accepts (searched from the start), waiting
    // for it up to `bound`; empty when none came.
    std::string wait_line(const std::function<bool(const std::string&)>& match,
                          std::chrono::milliseconds bound = std::chrono::seconds(60));
    std::string wait_prefix(const std::string& prefix, std::chrono::milliseconds bound = std::chrono::seconds(60));
    bool has_line(const std::string& text);  // some line contains `text`
    std::vector<std::string> lines();
    std::string all();
    bool exited();
    // Waits for the end of the program (after its output ended); its exit
    // status, -1 when it did not exit normally.
    int wait_exit();
    void stop();
    pid_t pid() const { return pid_; }

private:
    void read_loop(int fd);
    pid_t pid_ = -1;
    std::thread reader_;
    std::mutex lock_;
    std::condition_variable cv_;
    std::vector<std::string> lines_;
    std::string partial_;
    bool eof_ = false;
};

// The certificates of a run, made once per program in a temporary folder
// (removed when the program ends):
// a test CA and a SHA-1-signed 2048-bit server certificate (CN=localhost,
// SAN DNS:localhost, IP:127.0.0.1) it signs, and the same for another CA.
struct Certs {
    std::string dir;
    std::string caPem, serverPem, serverKey;            // the trusted CA's
    std::string otherCaPem, otherServerPem, otherServerKey;  // another CA's
    Bytes caDer;
    bool ok = false;
};
const Certs& certs();

// A port free on 127.0.0.1 at the moment of asking (bound to port 0 and
// closed again).
std::uint16_t free_port();
// The text of a file.
std::string file_text(const std::string& path);
void file_write(const std::string& path, const std::string& text);
// A fresh temporary folder, and its removal.
std::string temp_dir(const std::string& tag);
void remove_dir(const std::string& path);

}  // namespace peer
