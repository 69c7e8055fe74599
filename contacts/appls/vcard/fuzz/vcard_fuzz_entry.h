// The codec's reading of any payload: byte 0 of the input chooses the
// message id (byte 0 modulo 11, so 0 to 10: every id and one unknown), the
// rest is the payload with that id put in its byte 1. A payload read is
// packed again (the packed one must read again) and freed.
#pragma once

#include <cstddef>
#include <cstdint>

int vcard_fuzz_one(const std::uint8_t* data, std::size_t size);
