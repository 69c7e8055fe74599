// Stand-in for the board's clock-mode query: clock setting 1 (the target
// main task's system) unless a test sets another.
#pragma once

#include <cstdint>

std::uint8_t hw_misc_clock_mode_get();
void hw_misc_clock_mode_set_for_test(std::uint8_t mode);
