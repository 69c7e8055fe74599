// One input of the toolkit services' fuzzing (srv_atk_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// Aborts on a fault it finds; returns 0.
int srv_atk_fuzz_one(const std::uint8_t* data, std::size_t size);
