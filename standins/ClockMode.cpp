/*
 * Holds one atomic mode byte, initially 1, so threads may read and set it concurrently.
 */
#include "ClockMode.h"

#include <atomic>

namespace {
std::atomic<std::uint8_t> clock_mode{1};
}

std::uint8_t hw_misc_clock_mode_get() { return clock_mode.load(); }
void hw_misc_clock_mode_set_for_test(std::uint8_t mode) { clock_mode.store(mode); }
