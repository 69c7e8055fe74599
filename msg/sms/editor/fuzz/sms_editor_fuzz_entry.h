// The fuzz entry of the SMS editor's intake of stored messages, shared by
// the libFuzzer target and the replay test.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes 0 to 6: the start record's kind and memory, the message's protocol
// identifier, data coding, picture width and height and a flags byte (bit 0
// a picture, bit 1 the reply path); the rest is the message's text as
// 16-bit units (low byte first). Runs what the starts 0x8884 to 0x8886 do
// with it into a text buffer of 540 units with a guard behind it, and the
// length limit; aborts when a copy passes the buffer, the terminator is
// missing or the limit breaks its bounds. Returns 0.
int sms_editor_fuzz_one(const std::uint8_t* data, std::size_t size);
