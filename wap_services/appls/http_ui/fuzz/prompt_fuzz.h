// One input of the prompt request fuzz target: the bytes are a request
// message's payload as the HTTP server's message 0x1B would bring it. What
// the application keeps of it is copied into a block of exactly that size
// and read; the reading's result is checked against the rules it keeps.
#pragma once

#include <cstddef>
#include <cstdint>

// The reading's result (0 read, 1 dropped, 2 refused); aborts when a rule
// is broken (kept bytes above the payload, strings outside the kept bytes,
// a read request of another type).
std::uint8_t http_ui_prompt_fuzz_one(const std::uint8_t* data, std::size_t size);
