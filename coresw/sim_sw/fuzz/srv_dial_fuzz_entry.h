// One input of the dialling-number services' fuzzing (srv_dial_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// Aborts on a wrong answer; returns 0.
int srv_dial_fuzz_one(const std::uint8_t* data, std::size_t size);
