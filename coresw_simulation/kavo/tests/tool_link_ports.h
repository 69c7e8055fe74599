// A base port for the test-tool link's five sockets that nothing on this
// machine uses at the moment, so tests run side by side with each other and
// with a running emulator.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "SimConfig.h"

namespace tlp {

// True when `port` on 127.0.0.1 can be bound now.
inline bool Free(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0)
    return false;
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  const bool ok = ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

// The ports the kernel hands out to outgoing connections; another test's
// client socket may take one of them between the probe and the link's own
// bind, so the link's ports are picked outside them.
inline void EphemeralRange(std::uint32_t *low, std::uint32_t *high) {
  *low = 32768;
  *high = 60999;
  if (FILE *f = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
    unsigned a = 0, b = 0;
    if (std::fscanf(f, "%u %u", &a, &b) == 2 && a <= b && b <= 65535) {
      *low = a;
      *high = b;
    }
    std::fclose(f);
  }
}

// Picks five free ports in a row, spread by the process id over the ports
// outside the ephemeral range (below it from 11000, clear of the default
// 10000 that booted phones take, when there is room, above it otherwise), and
// makes them the link's ports.
inline std::uint16_t UseFreeBase() {
  std::uint32_t low = 0, high = 0;
  EphemeralRange(&low, &high);
  std::uint32_t first = 11000, last = low > first + 1000 ? low - 5 : 0;
  if (last == 0) {
    first = high + 1 > 1024 ? high + 1 : 1024;
    last = 65530;
  }
  if (first >= last) {
    first = 20000;
    last = 59995;
  }
  const std::uint32_t span = last - first;
  std::uint32_t base =
      first + (static_cast<std::uint32_t>(::getpid()) * 7919u) % span;
  for (std::uint32_t tries = 0; tries < span; ++tries) {
    bool all = true;
    for (std::uint16_t i = 0; i < 5 && all; ++i)
      all = Free(static_cast<std::uint16_t>(base + i));
    if (all)
      break;
    base = first + (base - first + 5) % span;
  }
  SimToolLinkBasePortSet(static_cast<std::uint16_t>(base));
  return static_cast<std::uint16_t>(base);
}

} // namespace tlp
