// One input for the received tones' unpacking. Byte 0 picks the way in:
// 0 a PC-link ringing-tone message (the rest is its payload), 1 a WDP data
// indication (byte 1 the head's length, the head, then the data block it
// names), 2 and 3 dispatched content (binary, hexadecimal text). What is
// taken goes through the codec; the sequence handed on always ends with
// code 11 inside the record. Returns 0; a broken property aborts.
#pragma once

#include <cstddef>
#include <cstdint>

int ota_rt_fuzz_one(const std::uint8_t* data, std::size_t size);
