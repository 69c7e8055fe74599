// One input of the fuzzing of the SS server (ss_server_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// Byte 0 picks: 0 a message of resource 6 (byte 1 the sender's device
// byte, the rest the payload), handled with the network simulation behind
// the server and the network's events delivered after it; 1 the
// phonebook's answer (the rest) to a pending fixed dialling check; 2
// ss_string_build over an SsRequest record of the rest (cut or padded with
// zeros). Every message the server sends and every record is freed; aborts
// when a built SS string is longer than it may be; returns 0.
int ss_server_fuzz_one(const std::uint8_t* data, std::size_t size);
