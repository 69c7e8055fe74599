// The time server's clock data that the date library's current-time reading
// and the simulated clock share with the server: whether the server has
// started, its operation flags, the clock record with the date seconds, the
// record's write to permanent memory and the start of a day rollover.
#pragma once

#include <cstdint>
#include <vector>

#include "time_msg.h"

// Operation flags (one byte; the date library knows bit 0 as "keep the day
// base" and bit 1 as "frozen").
constexpr std::uint8_t TIME_FLAG_ROLLOVER = 0x01;
constexpr std::uint8_t TIME_FLAG_RTC_SET = 0x02;
constexpr std::uint8_t TIME_FLAG_ALARM = 0x04;
constexpr std::uint8_t TIME_FLAG_DEFERRED = 0x08;
constexpr std::uint8_t TIME_FLAG_CALIBRATION = 0x10;

extern std::uint8_t time_srv_time_flags;
// The same byte under the name the simulated clock uses.
extern std::uint8_t& time_srv_state_flags;

// The clock record (seconds of the day as set, date seconds, clock state).
// The working copy is its date and state with time_srv_work_seconds.
extern TimeClockRecord time_srv_clock_record;
extern std::uint32_t time_srv_work_seconds;

// True from the end of the server's start until it is finalised.
bool time_srv_rtc_present();
void time_srv_rtc_present_set(bool started);
// Stores the clock record (group 8, record 0).
void time_srv_clock_record_write();
// Day rollover started outside the server's own clock reading: sets the
// rollover flag, drops the whole days from the counter and asks the server
// to check the rollover.
void time_srv_rtc_day_restart();
// The date seconds of the clock record, where the counter's 0 lies.
std::int32_t time_srv_base_seconds();

// A fixed message {1, id} of resource 0x19 to the time server through the
// link router (any task or interrupt context).
void time_srv_post(std::uint8_t id);

// Storage of the time server's records.
constexpr std::uint8_t TIME_GROUP = 8;
constexpr std::uint8_t TIME_SETTINGS_GROUP = 0x60;

// Where the server's records are kept. The default is the permanent memory.
struct TimeStorePorts {
    // False when the record does not exist.
    bool (*read)(std::uint8_t group, std::uint16_t record, std::vector<std::uint8_t>* out);
    void (*write)(std::uint8_t group, std::uint16_t record, const void* data, std::uint32_t length);
};
// Null restores the permanent memory.
void time_store_ports_set(const TimeStorePorts* ports);
bool time_store_read(std::uint8_t group, std::uint16_t record, std::vector<std::uint8_t>* out);
void time_store_write(std::uint8_t group, std::uint16_t record, const void* data, std::uint32_t length);
