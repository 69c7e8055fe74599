// One input of the SIR decoder's fuzz target: byte 0 picks the destination's
// capacity (0: the HAL's 522), the rest are raw line bytes. Input and
// destination are exactly sized heap copies, so the sanitizer sees any read
// or write past them. A frame that decodes must encode and decode again to
// the same payload (a payload of 2 bytes or more: shorter ones
// encode to 5 bytes or fewer, which the decoder never takes). Returns 1 when a frame decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "irda_hal.h"
#include "irda_sir.h"

inline int sir_decode_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 0xFFFF) return 0;
    const std::uint16_t capacity = data[0] == 0 ? IRDA_DECODE_CAPACITY : data[0];
    const std::size_t raw_length = size - 1;
    std::unique_ptr<std::uint8_t[]> raw(new std::uint8_t[raw_length == 0 ? 1 : raw_length]);
    if (raw_length > 0) std::memcpy(raw.get(), data + 1, raw_length);
    std::unique_ptr<std::uint8_t[]> dst(new std::uint8_t[capacity]);
    const std::uint16_t n = sir_frame_decode(raw.get(), capacity, dst.get(), static_cast<std::uint16_t>(raw_length));
    if (n == 0) return 0;
    if (n + 2u > capacity) std::abort();
    // A one-byte payload encodes to 5 bytes, which the decoder never takes.
    if (n < 2) return 1;
    std::unique_ptr<std::uint8_t[]> framed(new std::uint8_t[2u * (n + 2u) + 2u]);
    const std::uint16_t m = sir_frame_encode(0, dst.get(), framed.get(), n);
    std::unique_ptr<std::uint8_t[]> again(new std::uint8_t[n + 2u]);
    if (sir_frame_decode(framed.get(), static_cast<std::uint16_t>(n + 2u), again.get(), m) != n) std::abort();
    if (std::memcmp(again.get(), dst.get(), n) != 0) std::abort();
    return 1;
}
