// The server's start marker and the warm-start test.
#pragma once

#include <cstdint>

constexpr std::uint8_t EM_START_MARKER_DONE = 117;
constexpr std::uint8_t EM_STARTUP_MODE_WARM = 13;

// Warm only when the start-up mode is 13 and a start has completed before
// (the marker holds 117).
bool em_warm_start(std::uint8_t startup_mode, std::uint8_t marker);
// The marker the server keeps: 117 once a start has completed.
std::uint8_t em_srv_start_marker();
void em_srv_start_marker_set(std::uint8_t value);
