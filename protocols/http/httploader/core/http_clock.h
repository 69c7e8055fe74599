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
// Test hook: stops the host clock where it stands (false lets it run
// again), so that ages computed on the test clock do not move while a test
// runs on a busy machine.
void HTTP_Time_FreezeForTest(bool frozen);
