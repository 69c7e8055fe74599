// One input of the SIM server's message-in fuzzing (sim_server_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// Aborts on a wrong answer; returns 0.
int sim_server_fuzz_one(const std::uint8_t* data, std::size_t size);
