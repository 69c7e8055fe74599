/*
 * Holds one marker byte, zero until set, and tests a caller's mode and marker for a warm start.
 */
#include "em_start.h"

namespace {
std::uint8_t marker = 0;
}

bool em_warm_start(std::uint8_t startup_mode, std::uint8_t value) {
    return startup_mode == EM_STARTUP_MODE_WARM && value == EM_START_MARKER_DONE;
}

std::uint8_t em_srv_start_marker() { return marker; }
void em_srv_start_marker_set(std::uint8_t value) { marker = value; }
