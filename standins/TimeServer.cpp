#include "TimeServer.h"

#include <atomic>

#include "kavo_rtc.h"

TimeServerRecord time_srv_clock_record{};
std::uint8_t time_srv_time_flags = 0;
std::uint8_t time_srv_state_flags = 0;

namespace {
std::atomic<bool> g_rtc_present{true};
unsigned g_writes = 0;
TimeServerRecord g_written{};
}  // namespace

std::int32_t time_srv_base_seconds() { return static_cast<std::int32_t>(time_srv_clock_record.day_base); }

bool time_srv_rtc_present() { return g_rtc_present.load(); }

void time_srv_clock_record_write() {
    g_written = time_srv_clock_record;
    ++g_writes;
}

void time_srv_rtc_day_restart() { kavo_rtc_seconds_set(kavo_rtc_seconds_get() % 86400); }

void time_srv_rtc_present_set(bool present) { g_rtc_present.store(present); }
unsigned time_srv_record_writes() { return g_writes; }
TimeServerRecord time_srv_record_written() { return g_written; }

void time_srv_reset_for_test() {
    g_rtc_present.store(true);
    time_srv_time_flags = 0;
    time_srv_state_flags = 0;
    time_srv_clock_record = TimeServerRecord{};
    g_writes = 0;
    g_written = TimeServerRecord{};
    kavo_rtc_seconds_set(0);
}
