// The fuzz entry of the PDU decoder, shared by the libFuzzer target and the
// replay test.
#pragma once

#include <cstddef>
#include <cstdint>

// Decodes the bytes from a phone memory block of exactly their size; a
// message that comes back is expanded (its values made its own and the
// block freed), measured and written again into exactly the measured
// octets, and what was written is decoded once more. A result outside the
// decoder's, a message without fields, a written length other than the
// measured one or a failed expansion aborts. Returns 0.
int mms_pdu_fuzz_one(const std::uint8_t* data, std::size_t size);
