// The loader's clock: time values are signed 32-bit counts of seconds since
// 2000-01-01 00:00:00 UTC, the scale of HTTP_Date_Parse.
#pragma once

#include <cstdint>

// The host's UTC time on that scale (low 32 bits), plus the test offset.
std::int32_t HTTP_Time_Now();

// Test hook: seconds added to every later HTTP_Time_Now (0 to stop). Tests
// move the clock with it instead of waiting.
void HTTP_Time_SetOffsetForTest(std::int64_t seconds);
std::int64_t HTTP_Time_OffsetForTest();
