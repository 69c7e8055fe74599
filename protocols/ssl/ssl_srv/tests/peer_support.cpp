/*
 * Starts peer programs as child processes, gathers their output line by line, and uses the same
 * mechanism to run the openssl commands that make the certificates. The constructor gives the
 * pipe's read end to a thread running read_loop, which fills lines_ and sets eof_ under lock_ and
 * wakes the waiters through cv_. Both stop and wait_exit reap the child first and join the reader
 * afterwards, since the reader ends only when the pipe does.
 */
#include "peer_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace peer {

Process::Process(const std::vector<std::string>& argv, const std::string& dir) {
    int fds[2];
    // Close-on-exec keeps these descriptors out of every program executed later; the copies dup2
    // makes as 1 and 2 lose the flag and survive the exec.
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        const int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0) ::dup2(null, 0);
        ::setpgid(0, 0);
        // The child leaves by _exit, so it neither runs the parent's exit handlers nor flushes
        // stdio buffers copied by the fork.
        if (!dir.empty() && ::chdir(dir.c_str()) != 0) ::_exit(126);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    if (pid_ < 0) {
        ::close(fds[0]);
        return;
    }
    // The thread owns the read end and closes it. The parent's write end has to be closed by now,
    // or read would never report the end.
    reader_ = std::thread([this, fd = fds[0]] { read_loop(fd); });
}

Process::~Process() { stop(); }

// The negative pid signals the child's whole group, so helpers it spawned release the pipe too and
// the join can finish. The plain pid covers a child that has not reached setpgid yet. With pid_
// back at -1, a second call signals nothing.
void Process::stop() {
    if (pid_ > 0) {
        ::kill(-pid_, SIGKILL);
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    if (reader_.joinable()) reader_.join();
}

// The waitpid has no time limit. After the join, lines_ holds the complete output; death by a
// signal gives -1.
int Process::wait_exit() {
    if (pid_ <= 0) return -1;
    int status = 0;
    const bool done = ::waitpid(pid_, &status, 0) == pid_;
    pid_ = -1;
    if (reader_.joinable()) reader_.join();
    return done && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// True once the output has ended, which happens when the last holder of the pipe's write end
// closes it.
bool Process::exited() {
    std::lock_guard<std::mutex> l(lock_);
    return eof_;
}

void Process::read_loop(int fd) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // Locked only after read returns, so a silent peer doesn't block the waiters.
        std::lock_guard<std::mutex> l(lock_);
        if (n <= 0) {
            // A last line without a newline still counts.
            if (!partial_.empty()) lines_.push_back(partial_);
            partial_.clear();
            eof_ = true;
            cv_.notify_all();
            break;
        }
        partial_.append(buffer, static_cast<std::size_t>(n));
        // One read may carry several lines or part of one: "ab\r\ncd" stores "ab" and leaves "cd"
        // in partial_ for the next read.
        for (std::size_t at; (at = partial_.find('\n')) != std::string::npos;) {
            std::string line = partial_.substr(0, at);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines_.push_back(line);
            partial_.erase(0, at + 1);
        }
        cv_.notify_all();
    }
    ::close(fd);
}

std::string Process::wait_line(const std::function<bool(const std::string&)>& match,
                               std::chrono::milliseconds bound) {
    std::unique_lock<std::mutex> l(lock_);
    std::string found;
    // Runs with lock_ held, so `match` must not call back into this object's locking methods. The
    // end of output also stops the wait, leaving `found` empty.
    auto look = [&] {
        for (const std::string& line : lines_) {
            if (match(line)) {
                found = line;
                return true;
            }
        }
        return eof_;
    };
    cv_.wait_for(l, bound, look);
    return found;
}

std::string Process::wait_prefix(const std::string& prefix, std::chrono::milliseconds bound) {
    return wait_line([&](const std::string& l) { return l.rfind(prefix, 0) == 0; }, bound);
}

bool Process::has_line(const std::string& text) {
    std::lock_guard<std::mutex> l(lock_);
    for (const std::string& line : lines_)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

std::vector<std::string> Process::lines() {
    std::lock_guard<std::mutex> l(lock_);
    return lines_;
}

std::string Process::all() {
    std::string out;
    for (const std::string& l : lines()) out += l + "\n";
    return out;
}

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void file_write(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string temp_dir(const std::string& tag) {
    std::string pattern = (std::filesystem::temp_directory_path() / ("r740-" + tag + "-XXXXXX")).string();
    // mkdtemp replaces the X's in place, hence the writable buffer.
    if (!::mkdtemp(pattern.data())) return {};
    return pattern;
}

void remove_dir(const std::string& path) {
    if (path.empty()) return;
    // The error_code overload doesn't throw on a file system error, which matters because
    // destructors call this.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

std::uint16_t free_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        socklen_t n = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        port = ntohs(a.sin_port);
    }
    ::close(fd);
    return port;
}

namespace {

bool Run(const std::string& dir, const std::vector<std::string>& argv) {
    Process p(argv, dir);
    // No line is accepted, so this waits for the end of output or 120 seconds. On a timeout
    // exited() is false, wait_exit is skipped, and the destructor kills the program.
    p.wait_line([](const std::string&) { return false; }, std::chrono::seconds(120));
    return p.exited() && p.wait_exit() == 0;
}

// A CA and a server certificate it signs, named with `tag`.
bool MakePair(const std::string& dir, const std::string& tag, const std::string& caName) {
    const std::string ca = tag + "ca";
    file_write(dir + "/" + tag + "ext.cnf",
               "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n"
               "subjectAltName=DNS:localhost,IP:127.0.0.1\n");
    // The order matters: the last command signs with the CA files and the request made by the
    // first two. Tag "other" gives otherca.pem and otherserver.pem, an empty tag ca.pem and
    // server.pem.
    return Run(dir, {"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-sha1", "-days", "30", "-subj",
                     "/CN=" + caName, "-keyout", ca + ".key", "-out", ca + ".pem"}) &&
           Run(dir, {"openssl", "req", "-new", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost", "-keyout",
                     tag + "server.key", "-out", tag + "server.csr"}) &&
           Run(dir, {"openssl", "x509", "-req", "-sha1", "-days", "30", "-in", tag + "server.csr", "-CA", ca + ".pem",
                     "-CAkey", ca + ".key", "-set_serial", "4097", "-extfile", tag + "ext.cnf", "-out",
                     tag + "server.pem"});
}

}  // namespace

// Removes the certificates' folder at the end of the program (the phone's
// processes end without running destructors).
struct CertsKeeper {
    Certs certs;
    ~CertsKeeper() { remove_dir(certs.dir); }
};

const Certs& certs() {
    // Built on the first call only; a failed attempt is kept too, with ok false.
    static const CertsKeeper made{[] {
        Certs c;
        c.dir = temp_dir("ssl-peers");
        if (c.dir.empty()) return c;
        c.ok = MakePair(c.dir, "", "R740 Peer Test CA") && MakePair(c.dir, "other", "Another Test CA") &&
               Run(c.dir, {"openssl", "x509", "-in", "ca.pem", "-outform", "DER", "-out", "ca.der"});
        c.caPem = c.dir + "/ca.pem";
        c.serverPem = c.dir + "/server.pem";
        c.serverKey = c.dir + "/server.key";
        c.otherCaPem = c.dir + "/otherca.pem";
        c.otherServerPem = c.dir + "/otherserver.pem";
        c.otherServerKey = c.dir + "/otherserver.key";
        const std::string der = file_text(c.dir + "/ca.der");
        c.caDer.assign(der.begin(), der.end());
        // file_text returns an empty string for a file it can't open, so an empty DER counts as
        // failure.
        c.ok = c.ok && !c.caDer.empty();
        return c;
    }()};
    return made.certs;
}

}  // namespace peer
