// The input-format parser on any UCS-2 format (formats come from web
// pages).
#pragma once

#include <cstddef>
#include <cstdint>

// The bytes as UCS-2 units (low byte first); the number of positions.
unsigned form_fuzz_one(const std::uint8_t* data, std::size_t size);
