// One input of the fuzzing of the proactive command decoder
// (upl_atk_decode_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// The input: the FETCH data, decoded from a block of exactly their size.
// Every buffer of a posted record is read over the length the record gives
// and freed; aborts when more than one event or TERMINAL RESPONSE comes of
// one command, when a command is both answered and handed over, or when
// the result is none the decoder gives. Returns 0.
int upl_atk_decode_fuzz_one(const std::uint8_t* data, std::size_t size);
