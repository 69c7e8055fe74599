// A base port for the test-tool link's five sockets that nothing on this
// machine uses at the moment, so tests run side by side with each other and
// with a running emulator.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

#include "SimConfig.h"

namespace tlp {

// True when `port` on 127.0.0.1 can be bound now.
inline bool Free(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// Picks five free ports in a row from the process id's spread over the
// range 20000 to 59999 and makes them the link's ports.
inline std::uint16_t UseFreeBase() {
    std::uint32_t base = 20000 + (static_cast<std::uint32_t>(::getpid()) * 7919u) % 40000u;
    for (int tries = 0; tries < 4000; ++tries) {
        bool all = true;
        for (std::uint16_t i = 0; i < 5 && all; ++i) all = Free(static_cast<std::uint16_t>(base + i));
        if (all) break;
        base = 20000 + (base - 20000 + 5) % 40000u;
    }
    SimToolLinkBasePortSet(static_cast<std::uint16_t>(base));
    return static_cast<std::uint16_t>(base);
}

}  // namespace tlp
