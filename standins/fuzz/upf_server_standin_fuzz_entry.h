// One input of the fuzzing of the profile server stand-in's request
// handling (upf_server_standin_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// The bytes are one request's payload (transaction byte first). Aborts
// when the handling gives an answer or indication its frame does not
// allow; returns 0.
int upf_server_standin_fuzz_one(const std::uint8_t* data, std::size_t size);
