// The form input's format analysis from bytes: the first byte picks the
// request's password and numeric flags and whether it has an empty-ok
// text, the rest is UCS-2 (most significant byte first) split at the first
// 0x0000 into the format and the empty-ok text; the same characters go
// through the mask translation and, as a phone number, the number cleaning.
#pragma once

#include <cstddef>
#include <cstdint>

void input_format_fuzz_one(const std::uint8_t* data, std::size_t size);
