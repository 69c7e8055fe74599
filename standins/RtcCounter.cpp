/*
 * Keeps the seconds count in one atomic, so readers and writers need no lock.
 */
#include "RtcCounter.h"

#include <atomic>

namespace {
std::atomic<std::int32_t> g_seconds{0};
}

std::int32_t kavo_rtc_seconds_get() { return g_seconds.load(); }

int kavo_rtc_seconds_set(std::int32_t seconds) {
    g_seconds.store(seconds);
    return 1;
}
