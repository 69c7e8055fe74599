// Stand-in for the time server's clock data that the current-time reading of
// the date library uses: whether an RTC is fitted, the time flags, the clock
// record with the day base, its write to permanent memory and the restart of
// the RTC's day counting.
#pragma once

#include <cstdint>

// Time flags.
constexpr std::uint8_t TIME_SRV_KEEP_BASE = 0x01;  // do not fold whole days into the base
constexpr std::uint8_t TIME_SRV_FROZEN = 0x02;     // the clock is not read

// The 12-byte clock record: {value, day base in seconds, value}.
struct TimeServerRecord {
    std::uint32_t value0;
    std::uint32_t day_base;
    std::uint32_t value2;
};
static_assert(sizeof(TimeServerRecord) == 12);

extern TimeServerRecord time_srv_clock_record;
extern std::uint8_t time_srv_time_flags;

bool time_srv_rtc_present();
// Writes the clock record to permanent memory (a 12-byte record, key 0x80000).
void time_srv_clock_record_write();
// Restarts the RTC's day counting: the counter keeps only the seconds of the
// current day.
void time_srv_rtc_day_restart();

// Test hooks: the RTC-present answer; the number of record writes and the
// record last written; back to the start state (RTC present, flags 0, record
// and counter 0).
void time_srv_rtc_present_set(bool present);
unsigned time_srv_record_writes();
TimeServerRecord time_srv_record_written();
void time_srv_reset_for_test();
