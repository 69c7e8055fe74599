// Stand-ins for the servers of APPL_PROT_TASK that later work builds: the
// SSL server (object 0x36, resource 0x6C; it passes plain connections
// through: every socket request it gets goes on to the socket server), the
// WIM server (0x3E), which registers and starts at once.
#pragma once

#include <cstdint>

void ssl_server_create(std::uint16_t object);
void wim_server_create(std::uint16_t object);
