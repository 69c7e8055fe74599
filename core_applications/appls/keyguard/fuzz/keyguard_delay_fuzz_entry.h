// The keyguard's stored delay text ("MMSS" digits) from arbitrary bytes.
#pragma once

#include <cstddef>
#include <cstdint>

// Decodes the bytes as the stored delay record; aborts when a decoded
// delay lies outside 00:10 to 60:00. Returns 0.
int keyguard_delay_fuzz_one(const std::uint8_t* data, std::size_t size);
