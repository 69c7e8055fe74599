// Stand-in for the time server's clock data that the current-time reading of
// the date library and the simulated clock use: whether an RTC is fitted, the
// time flags, the clock record with the day base, its write to permanent
// memory, the restart of the RTC's day counting and the state flags; and a
// stand-in time-server object that takes the clock's interrupt messages.
#pragma once

#include <cstdint>
#include <vector>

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

// The base time: the seconds since 2002-01-01 00:00:00 at which the RTC
// counter stands at 0. It is the day base of the clock record, into which
// the whole days of the counter are folded.
std::int32_t time_srv_base_seconds();

// State flags; bit 0: an RTC interrupt is pending (the RTC's pending-clear
// call clears it).
constexpr std::uint8_t TIME_SRV_STATE_PENDING = 0x01;
extern std::uint8_t time_srv_state_flags;

bool time_srv_rtc_present();
// Writes the clock record to permanent memory (a 12-byte record, key 0x80000).
void time_srv_clock_record_write();
// Restarts the RTC's day counting: the counter keeps only the seconds of the
// current day.
void time_srv_rtc_day_restart();

// Test hooks: the RTC-present answer; the number of record writes and the
// record last written; back to the start state (RTC present, flags 0, state
// flags 0, record and counter 0).
void time_srv_rtc_present_set(bool present);
unsigned time_srv_record_writes();
TimeServerRecord time_srv_record_written();
void time_srv_reset_for_test();

// ---- Stand-in time-server object ----
//
// A framework object serving resource 0x19 that takes the clock's interrupt
// messages (0x21 second, 0x22 minute, 0x23 day, 0x24 alarm), counts each and
// hands its id to an optional hook on the object's task. Its number routes to
// CORE_HI_TASK (17); create it there from the communication manager's start
// table.
constexpr std::uint16_t TIME_SERVER_STANDIN_OBJECT = 0x1D;
constexpr std::uint8_t TIME_SERVER_RESOURCE = 0x19;
constexpr std::uint8_t TIME_SERVER_MSG_FIRST = 0x21;
constexpr std::uint8_t TIME_SERVER_MSG_LAST = 0x24;

// Creates the object (phone memory) and registers it with the number and
// resource 0x19. The signature of a start-table entry.
void time_server_standin_create(std::uint16_t object);
// Messages of the given id received so far (0 for ids outside 0x21..0x24).
unsigned time_server_standin_count(std::uint8_t message_id);
// Ids of the clock messages in the order received.
std::vector<std::uint8_t> time_server_standin_log();
// Called on the object's task with each clock message's id (null: none).
using TimeServerStandinHook = void (*)(std::uint8_t message_id);
void time_server_standin_hook_set(TimeServerStandinHook hook);
// Clears the counts and the log (not the hook or the object).
void time_server_standin_clear();
