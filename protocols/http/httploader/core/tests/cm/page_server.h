// A server of exact bytes on 127.0.0.1 for page fetches: each path has its
// answer, sent in one write; the connection stays open or closes after it.
// Pipelined requests that arrive together are answered in one write.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "net_phone.h"

namespace netphone {

struct PageServer {
    // What the server does with a request for a path: `answer` in one write,
    // then the connection stays open, or closes when `close` is set (an empty
    // answer with `close` shuts the connection before any byte).
    struct Reply {
        std::string answer;
        bool close = false;
    };
    int listener = -1;
    std::uint16_t port = 0;
    std::map<std::string, Reply> replies;  // path -> what to do
    std::atomic<int> accepted{0}, open{0};
    std::atomic<bool> stop{false};
    std::thread thread;
    std::mutex lock;
    std::vector<std::string> heads;   // the request heads, in order
    std::vector<std::string> bodies;  // of each head: its body (by its Content-Length)
    std::vector<int> connectionOf;    // of each head: its connection's number (1 the first accepted)
    std::vector<std::string> tlsRecords;  // the first bytes of each connection that began a TLS handshake
    // Set: the server closes every connection it holds (then clears it).
    std::atomic<bool> dropAll{false};
    // The connection (by number) whose answers wait until two requests have
    // come, then go in one write; 0 none.
    std::atomic<int> pairedConnection{0};
    // The connection (by number) whose answers wait while it is set.
    std::atomic<int> heldConnection{0};
    // Set: the answers of every connection wait.
    std::atomic<bool> holdAll{false};

    void Start() {
        listener = netphone::listen_on_loopback(&port);
        thread = std::thread([this] { Run(); });
    }
    void Stop() {
        stop = true;
        if (thread.joinable()) thread.join();
        ::close(listener);
    }
    void Answer(const std::string& path, std::string answer, bool close = false) {
        std::lock_guard<std::mutex> g(lock);
        replies[path] = Reply{std::move(answer), close};
    }
    Reply ReplyTo(const std::string& head) {
        const std::size_t sp = head.find(' ');
        std::string path = head.substr(sp + 1, head.find(' ', sp + 1) - sp - 1);
        if (path.compare(0, 7, "http://") == 0) path.erase(0, path.find('/', 7));  // through a proxy
        std::lock_guard<std::mutex> g(lock);
        const auto it = replies.find(path);
        return it != replies.end() ? it->second
                                   : Reply{"HTTP/1.1 500 No Such Path\r\nContent-Length: 0\r\n\r\n", false};
    }
    std::size_t HeadCount() {
        std::lock_guard<std::mutex> g(lock);
        return heads.size();
    }
    static void SendAll(int s, const std::string& bytes) {
        for (std::size_t at = 0; at < bytes.size();) {
            const ssize_t n = ::send(s, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (n > 0) {
                at += static_cast<std::size_t>(n);
            } else {
                pollfd p{s, POLLOUT, 0};
                if (n < 0 && errno != EAGAIN && errno != EINTR) return;
                ::poll(&p, 1, 100);
            }
        }
    }
    static std::size_t BodyLength(const std::string& head) {
        const std::size_t at = head.find("\r\nContent-Length: ");
        return at == std::string::npos ? 0 : std::stoul(head.substr(at + 18));
    }
    struct Conn {
        std::string pending;
        int serial;
        std::string out;  // answers not yet sent
        int waiting = 0;  // requests answered in `out`
    };
    void Run() {
        std::vector<std::pair<int, Conn>> conns;
        while (!stop) {
            if (dropAll.exchange(false)) {
                for (auto& c : conns) {
                    if (c.first >= 0) Drop(c.first);
                }
            }
            conns.erase(std::remove_if(conns.begin(), conns.end(), [](auto& c) { return c.first < 0; }), conns.end());
            std::vector<pollfd> fds{{listener, POLLIN, 0}};
            for (auto& c : conns) fds.push_back({c.first, POLLIN, 0});
            ::poll(fds.data(), fds.size(), 20);
            if (fds[0].revents & POLLIN) {
                const int s = ::accept(listener, nullptr, nullptr);
                if (s >= 0) {
                    conns.push_back({s, Conn{"", ++accepted, "", 0}});
                    ++open;
                }
            }
            for (std::size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
                auto& c = conns[i - 1];
                char buf[4096];
                const ssize_t got = ::recv(c.first, buf, sizeof buf, 0);
                if (got > 0) c.second.pending.append(buf, static_cast<std::size_t>(got));
                bool close = got <= 0;
                // A TLS record (a ClientHello) is no request of this plain
                // server: it is kept and the connection closed.
                if (!close && c.second.pending[0] == '\x16') {
                    std::lock_guard<std::mutex> g(lock);
                    tlsRecords.push_back(c.second.pending);
                    close = true;
                }
                // Every whole request in one write: pipelined ones are answered together.
                std::string& out = c.second.out;
                std::size_t end;
                while (!close && (end = c.second.pending.find("\r\n\r\n")) != std::string::npos) {
                    const std::string head = c.second.pending.substr(0, end + 4);
                    const std::size_t bodyLength = BodyLength(head);
                    if (c.second.pending.size() < end + 4 + bodyLength) break;
                    {
                        std::lock_guard<std::mutex> g(lock);
                        heads.push_back(head);
                        bodies.push_back(c.second.pending.substr(end + 4, bodyLength));
                        connectionOf.push_back(c.second.serial);
                    }
                    c.second.pending.erase(0, end + 4 + bodyLength);
                    const Reply r = ReplyTo(head);
                    out += r.answer;
                    close = r.close;
                    ++c.second.waiting;
                }
                if (close) {
                    SendAll(c.first, out);
                    Drop(c.first);
                }
            }
            for (auto& c : conns) {
                Conn& k = c.second;
                if (c.first < 0 || k.out.empty() || k.serial == heldConnection.load() || holdAll.load()) continue;
                if (k.serial == pairedConnection.load() && k.waiting < 2) continue;
                SendAll(c.first, k.out);
                k.out.clear();
                k.waiting = 0;
            }
        }
        for (auto& c : conns) {
            if (c.first >= 0) Drop(c.first);
        }
    }
    void Drop(int& s) {
        ::close(s);
        s = -1;
        --open;
    }
};

}  // namespace netphone
