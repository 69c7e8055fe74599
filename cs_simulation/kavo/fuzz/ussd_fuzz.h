// The network's USSD answer under a fuzzer, one input at a time: byte 0 is
// the request's coding scheme, byte 1 chooses the network's state before it
// (bit 0: a menu dialogue is open, bit 1: USSD support is off), the rest
// (at most 255 octets) is the packed string. Every answer that reaches the
// SS server must hold its length in its data block and the dialogue state
// must stay in the menu's states; anything else ends the process. Returns 1
// when a request was handed, 0 for an input under two bytes.
#pragma once

#include <cstddef>
#include <cstdint>

int ussd_sim_fuzz_one(const std::uint8_t* data, std::size_t size);
