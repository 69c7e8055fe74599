// One input of the call server's fuzzing (call_server_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// The input lays out a table of calls, then a series of steps: CALL
// messages of every id (the first byte of a step picks the id from the
// table of ids), the network server's status, network call events with
// records made from the input, and timer expiries. The server runs outside
// any task, its network and what it sends caught; at the end it is
// destroyed and every memory block must be back. Aborts on a fault;
// returns 0.
int call_server_fuzz_one(const std::uint8_t* data, std::size_t size);
