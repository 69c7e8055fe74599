// One input of the call-control and FDN check services' fuzzing
// (srv_cc_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// Aborts on a wrong answer; returns 0.
int srv_cc_fuzz_one(const std::uint8_t* data, std::size_t size);
