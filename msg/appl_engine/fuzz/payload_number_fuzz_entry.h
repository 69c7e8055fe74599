// The fuzz entry of the payload buffer's number reader, shared by the
// libFuzzer target and the replay test.
#pragma once

#include <cstddef>
#include <cstdint>

// Byte 0 of `data` is the base (0 to 255), the rest the buffer's bytes. The
// reader's value and error are checked against a plain reading of the same
// bytes; a difference aborts. Returns 0.
int payload_number_fuzz_one(const std::uint8_t* data, std::size_t size);
