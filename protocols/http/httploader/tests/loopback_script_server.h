// A server on 127.0.0.1 for tests and benchmarks of the HTTP loader: each
// request head gets the answer its handler gives; connections stay open.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace loader_test {

// The port a listener is bound to.
inline std::uint16_t PortOf(int listener) {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &n);
    return ntohs(a.sin_port);
}

// The value of header `name` in a request head (leading spaces skipped), or
// "(none)" when the head has no such header.
inline std::string HeaderValue(const std::string& head, const std::string& name) {
    const std::size_t at = head.find("\r\n" + name + ":");
    if (at == std::string::npos) return "(none)";
    std::size_t from = at + name.size() + 3;
    while (from < head.size() && head[from] == ' ') ++from;
    return head.substr(from, head.find("\r\n", from) - from);
}

// A TCP listener on 127.0.0.1 at a port the system picks (`port`).
inline int ListenOnLoopback(std::uint16_t* port) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener, 16);
    *port = PortOf(listener);
    return listener;
}

// Serves the connections `listener` accepts until `stop` is set, each with
// the bytes it has sent and not yet consumed. `accepted(socket)` learns of
// each new connection; `serve(socket, bytes)` runs after each read that got
// data, consumes the whole requests at the front of `bytes` and returns
// false to close the connection; `closed()` learns of each connection
// closed (by the peer, by `serve`, or when serving stops).
template <class Accepted, class Serve, class Closed>
void ServeConnections(int listener, const std::atomic<bool>& stop, Accepted accepted, Serve serve, Closed closed) {
    std::vector<std::pair<int, std::string>> conns;
    while (!stop) {
        std::vector<pollfd> fds{{listener, POLLIN, 0}};
        for (auto& c : conns) fds.push_back({c.first, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
        if (fds[0].revents & POLLIN) {
            const int s = ::accept(listener, nullptr, nullptr);
            if (s >= 0) {
                conns.emplace_back(s, "");
                accepted(s);
            }
        }
        for (std::size_t i = 1; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
            auto& c = conns[i - 1];
            char buf[4096];
            const ssize_t got = ::recv(c.first, buf, sizeof buf, 0);
            bool keep = got > 0;
            if (keep) {
                c.second.append(buf, static_cast<std::size_t>(got));
                keep = serve(c.first, c.second);
            }
            if (!keep) {
                ::close(c.first);
                c.first = -1;
                closed();
            }
        }
        conns.erase(std::remove_if(conns.begin(), conns.end(), [](auto& c) { return c.first < 0; }), conns.end());
    }
    for (auto& c : conns) {
        ::close(c.first);
        closed();
    }
}


struct Request {
    std::string head;
    std::string path;
};

struct ScriptServer {
    int listener = -1;
    bool ownListener = true;
    std::uint16_t port = 0;
    std::function<std::string(const Request&)> handler;
    std::atomic<bool> stop{false};
    std::thread thread;
    std::mutex lock;
    std::vector<Request> requests;

    // On a listener of its own, or on `shared` (which it leaves open).
    void Start(int shared = -1) {
        if (shared >= 0) {
            listener = shared;
            ownListener = false;
            port = PortOf(listener);
        } else {
            listener = ListenOnLoopback(&port);
        }
        thread = std::thread([this] { Run(); });
    }
    void Stop() {
        stop = true;
        if (thread.joinable()) thread.join();
        if (ownListener) ::close(listener);
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port); }
    std::vector<Request> Requests() {
        std::lock_guard<std::mutex> g(lock);
        return requests;
    }
    std::size_t CountOf(const std::string& path) {
        std::lock_guard<std::mutex> g(lock);
        return static_cast<std::size_t>(
            std::count_if(requests.begin(), requests.end(), [&](const Request& r) { return r.path == path; }));
    }
    // The last request head for `path` ("" when none came).
    std::string LastHead(const std::string& path) {
        std::lock_guard<std::mutex> g(lock);
        for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
            if (it->path == path) return it->head;
        }
        return "";
    }

    static void SendAll(int s, const std::string& bytes) {
        for (std::size_t at = 0; at < bytes.size();) {
            const ssize_t n = ::send(s, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (n > 0) {
                at += static_cast<std::size_t>(n);
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                return;
            }
        }
    }
    void Run() {
        ServeConnections(
            listener, stop, [](int) {},
            [this](int s, std::string& bytes) {
                std::size_t end;
                while ((end = bytes.find("\r\n\r\n")) != std::string::npos) {
                    Request r;
                    r.head = bytes.substr(0, end + 4);
                    bytes.erase(0, end + 4);
                    const std::size_t sp = r.head.find(' ');
                    r.path = r.head.substr(sp + 1, r.head.find(' ', sp + 1) - sp - 1);
                    {
                        std::lock_guard<std::mutex> g(lock);
                        requests.push_back(r);
                    }
                    SendAll(s, handler(r));
                }
                return true;
            },
            [] {});
    }
};

}  // namespace loader_test
