// One input of the security messages' fuzzing (sec_msg_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// The first byte picks the length the message's header claims beyond its
// block (0 to 7 bytes more), the rest is the received payload. Every unpack
// of resource 8 and the phonebook entry body's read it. Aborts on a wrong
// result; returns 0.
int sec_msg_fuzz_one(const std::uint8_t* data, std::size_t size);
