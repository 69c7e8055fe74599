// The network server's intake under a fuzzer: a run of messages, each a
// length byte, a kind byte (0: resource 0x0A with the payload's own id, 1:
// the SIM server's answer 0x0934, 2: its status 0x09EE, 3: a common
// message, 4: an RM block whose sub-blocks are the payload) and the payload.
// Returns the messages handed in.
#pragma once

#include <cstddef>
#include <cstdint>

int net_server_fuzz_one(const std::uint8_t* data, std::size_t size);
