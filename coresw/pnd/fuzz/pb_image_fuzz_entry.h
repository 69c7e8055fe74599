// Fuzz entry: arbitrary bytes as a stored record image through the record
// image reader; what it reads must write back to an image it reads alike.
#pragma once

#include <cstddef>
#include <cstdint>

int pb_image_fuzz_one(const std::uint8_t* data, std::size_t size);
