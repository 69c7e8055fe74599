// The board's busy-wait delay. The simulated board has no clock to wait for:
// no time passes.
#pragma once

#include <cstdint>

void hw_delay_us(std::uint32_t microseconds);
