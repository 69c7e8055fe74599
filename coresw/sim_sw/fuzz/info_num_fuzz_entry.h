// One input of the information numbers service's fuzzing
// (info_num_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// Aborts on a wrong answer; returns 0.
int info_num_fuzz_one(const std::uint8_t* data, std::size_t size);
