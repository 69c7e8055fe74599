// The packet-data stub's message-in under a fuzzer, one input at a time: a
// sequence of {message id, length, payload} steps (cut at the end of the
// input), each handed to the stub as a message of resource 0x31. Every
// answer is checked against the lengths the stub gives its answers; a
// longer or shorter one ends the process. Returns the messages handed.
#pragma once

#include <cstddef>
#include <cstdint>

int gpds_stub_fuzz_one(const std::uint8_t* data, std::size_t size);
