// Stand-in for the board's reset: records the reason and ends the process,
// with the exit code hw_reset_exit_code(reason), so that a test that runs
// the phone in a child process sees which reset was asked for.
#pragma once

#include <cstdint>

[[noreturn]] void hw_reset_generate(std::uint8_t reason);

constexpr int hw_reset_exit_code(std::uint8_t reason) { return 64 + (reason & 63); }
// The reason of the last hw_reset_generate (0: none); for the reset path's
// own tests.
std::uint8_t hw_reset_reason_get();
// Test hook: the reason that hw_reset_reason_get reports, as after a reset.
void hw_reset_reason_set_for_test(std::uint8_t reason);
