// The fuzz entry of the cell info display's readers, shared by the
// libFuzzer target and the replay test.
#pragma once

#include <cstddef>
#include <cstdint>

// The bytes are a run of chunks {kind, length, bytes} (a chunk cut short
// takes what is left): kind bit 0 clear, a forwarded cell broadcast page
// (the SMS server's indication 0x10) read with the setting on (bit 1
// clear) or off; bit 0 set, a network server answer 0x01 or indication
// 0x02 read for its status. Aborts when a page of another identifier or
// one too short gives a text, a text is longer than the characters shown,
// holds a run of separators or a terminator is missing, a status is not
// byte 2 of a sub-block 0 within the message, or blocks are left behind.
// Returns 0.
int mcn_fuzz_one(const std::uint8_t* data, std::size_t size);
