// The fuzz entry of the picture message receiver's datagram path, shared by
// the libFuzzer target and the replay test.
#pragma once

#include <cstddef>
#include <cstdint>

// The bytes: a flag byte, a block length byte, that many bytes of datagram,
// then the data indication 0x0E. The datagram goes into a phone memory
// block whose reference is written into the indication where it carries
// one (flag bit 0: a pointer that names no block instead); flag bit 1 sets
// the format byte to hexadecimal text and bit 2 turns the datagram into its
// hexadecimal text first. The indication is read as the application reads
// it, made into the message stored and its write request; aborts when a
// field of the record passes its size, a bitmap passes its stated size, a
// result is not one of the four, the datagram's block outlives the read,
// or blocks are left behind. Returns 0.
int sms_gms_fuzz_one(const std::uint8_t* data, std::size_t size);
