// The GSM library's decoders of outside input under a fuzzer, one input at a
// time. Each returns 1 when the input reached a decoder.
#pragma once

#include <cstddef>
#include <cstdint>

// Byte 0 picks the decoder and its length mode, the rest is the number as
// received (read no further than its own length octet allows).
int gsm_number_fuzz_one(const std::uint8_t* data, std::size_t size);
// The input is a stored alpha identifier, its size the field's; then the
// same bytes as packed 7-bit text and as GSM codes.
int gsm_alpha_fuzz_one(const std::uint8_t* data, std::size_t size);
