// Stand-in for the simulated real-time clock's seconds counter: the calls
// the date library and the time server make. The clock's task, alarm and
// interrupts come with the full clock.
#pragma once

#include <cstdint>

std::int32_t kavo_rtc_seconds_get();
// Sets the counter; returns 1.
int kavo_rtc_seconds_set(std::int32_t seconds);
