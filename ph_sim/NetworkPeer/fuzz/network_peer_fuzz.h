// The network peer's intake under arbitrary writes of "PORT_CR_OUT".
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Splits the input into writes, each a 16-bit little-endian length and that
// many bytes (a last one cut short takes what is left), writes them into
// "PORT_CR_OUT" in order to a fresh peer over the default networks, and
// waits until the peer has handled them all. Returns the number of answers
// the peer wrote.
int network_peer_fuzz_one(const std::uint8_t* data, std::size_t size);

// The input of network_peer_fuzz_one that writes `writes` in order.
std::vector<std::uint8_t> network_peer_fuzz_input(const std::vector<std::vector<std::uint8_t>>& writes);
