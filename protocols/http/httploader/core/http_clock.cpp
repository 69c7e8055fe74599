/*
 * Computes the loader's time from the host clock, or from a frozen reading of it, moved by the
 * test offset; both test settings are atomics read anew at each call.
 */
#include "http_clock.h"

#include <atomic>
#include <ctime>

namespace {

// Seconds from 1970-01-01 to 2000-01-01.
constexpr std::int64_t kEpoch2000 = 946684800;

std::atomic<std::int64_t> g_offset{0};
std::atomic<std::int64_t> g_frozen{-1};  // host seconds the clock stands at, -1 when running

std::int64_t HostSeconds() {
    const std::int64_t frozen = g_frozen.load();
    return frozen >= 0 ? frozen : static_cast<std::int64_t>(std::time(nullptr));
}

}  // namespace

std::int32_t HTTP_Time_Now() {
    const std::int64_t now = HostSeconds() - kEpoch2000 + g_offset.load();
    // The casts keep the low 32 bits, so a count past 2^31 - 1 comes out negative.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(now)));
}

void HTTP_Time_SetOffsetForTest(std::int64_t seconds) { g_offset.store(seconds); }

std::int64_t HTTP_Time_OffsetForTest() { return g_offset.load(); }

void HTTP_Time_FreezeForTest(bool frozen) { g_frozen.store(frozen ? static_cast<std::int64_t>(std::time(nullptr)) : -1); }
