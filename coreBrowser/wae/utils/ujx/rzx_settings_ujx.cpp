/*
 * Answers the browser's settings questions and turns a 16-bit countdown timer into a growing
 * millisecond count. Two answers are read from the environment settings on each call, two are
 * constants. The clock adds the ticks gone from the current run to those carried from earlier
 * runs, and each reading may start a new run. Its state sits in one record under one mutex, which
 * the test hooks take too.
 */
#include "rzx_settings_ujx.h"

#include <atomic>
#include <mutex>

#include "wapsett_records.h"
#include "os.h"

namespace {

constexpr std::uint16_t kTextWrap = 1;
constexpr std::uint16_t kImages = 3;
constexpr std::uint16_t kRun = 0xFFFF;
// Re-armed once half the run is gone: one lost part of a tick per re-arm.
constexpr std::uint16_t kRearmBelow = kRun / 2;
constexpr RZ_Uint32 kTickMs = 5;

void OsStart(std::uint16_t ticks) { os_timer_start(RZ_TIME_TIMER, ticks); }
std::uint16_t OsRead() { return os_timer_read(RZ_TIME_TIMER); }

struct Clock {
    std::mutex lock;  // the clock may be read on any phone task
    RZ_Time_TickSource source{OsStart, OsRead};
    bool started = false;
    RZ_Uint64 carried = 0;  // ticks of the runs before the current one
};
Clock g_clock;

bool Setting(std::uint16_t id) { return EnvSett_GetValue(id) != 0; }

}  // namespace

RZ_Bool RZ_Settings_GetImagesEnabled() { return Setting(kImages); }
RZ_Bool RZ_Settings_GetTextWrap() { return Setting(kTextWrap); }
RZ_Bool RZ_Settings_GetTextWmlEnabled() { return true; }
RZ_Bool RZ_Settings_GetNoDigitNavigation() { return true; }

RZ_Uint32 rzx_Time_GetMilliSeconds() {
    std::lock_guard<std::mutex> lock(g_clock.lock);
    if (!g_clock.started) {
        g_clock.started = true;
        g_clock.carried = 0;
        g_clock.source.start(kRun);
    }
    const std::uint16_t remaining = g_clock.source.read();
    // With nothing carried and 32000 ticks left, 33535 have passed: the result is 167675 ms, and
    // since 32000 is below 32767 the 33535 are carried into a new run.
    const RZ_Uint64 elapsed = g_clock.carried + (kRun - remaining);
    if (remaining < kRearmBelow) {
        g_clock.carried = elapsed;
        g_clock.source.start(kRun);
    }
    // The product is formed in 64 bits and cut to 32, so the result starts again from 0 after
    // about 49.7 days.
    return static_cast<RZ_Uint32>(elapsed * kTickMs);
}

void rzx_Time_SetTickSourceForTest(const RZ_Time_TickSource* source) {
    std::lock_guard<std::mutex> lock(g_clock.lock);
    g_clock.source = source ? *source : RZ_Time_TickSource{OsStart, OsRead};
}

// The tick source stays as set; the next reading starts the timer again.
void rzx_Time_ResetForTest() {
    std::lock_guard<std::mutex> lock(g_clock.lock);
    g_clock.started = false;
    g_clock.carried = 0;
}
