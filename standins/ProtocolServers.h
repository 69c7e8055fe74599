// Stand-in for a server of APPL_PROT_TASK that later work builds: the SSL
// server (object 0x36, resource 0x6C; it passes plain connections through:
// every socket request it gets goes on to the socket server).
#pragma once

#include <cstdint>

void ssl_server_create(std::uint16_t object);
// Test view of the SSL stand-in: the revocation requests answered so far.
int ssl_server_revokes_for_test();
