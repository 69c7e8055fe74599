// One input of the card read, information item and APDU services' fuzzing
// and of the settings items' handlers (srv_info_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// Aborts on a wrong answer; returns 0.
int srv_info_fuzz_one(const std::uint8_t* data, std::size_t size);
// The settings items' handlers; permanent memory must be started.
int nvd_items_fuzz_one(const std::uint8_t* data, std::size_t size);
