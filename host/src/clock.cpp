/*
 * Counts whole milliseconds on the steady clock from a start point taken during static
 * initialisation, so changes to the wall clock don't affect it.
 */
#include "host/clock.h"

#include <chrono>

namespace host {

namespace {
const std::chrono::steady_clock::time_point g_start = std::chrono::steady_clock::now();
}

std::uint64_t monotonic_ms() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - g_start)
                                          .count());
}

}  // namespace host
