// The time server "TIME Server" (object 0x1D, resource 0x19) of CORE_HI_TASK:
// the phone's clock, time zone, alarms and time settings over the simulated
// real-time clock, with the clock's day rollover, write retries, alarm
// programming and calibration.
#pragma once

#include <cstdint>
#include <vector>

#include "time_msg.h"
#include "time_srv.h"

constexpr std::uint16_t TIME_SERVER_OBJECT = 0x1D;

// The server's timers by their user bytes.
constexpr std::uint8_t TIME_TIMER_CALIBRATION_WRITE = 161;
constexpr std::uint8_t TIME_TIMER_MEASUREMENT = 162;
constexpr std::uint8_t TIME_TIMER_COUNTER_RETRY = 164;
constexpr std::uint8_t TIME_TIMER_SETTLE = 165;
constexpr std::uint8_t TIME_TIMER_ALARM_RETRY = 166;
constexpr std::uint8_t TIME_TIMER_ROLLOVER = 167;
constexpr std::uint8_t TIME_TIMER_DEFERRED_MINUTE = 168;

constexpr unsigned TIME_RING_SLOTS = 10;
// Terminal states the server records as "not operational".
constexpr std::uint8_t TIME_TERMINAL_DOWN = 32;

// The start-table entry of CORE_HI_TASK.
void TimeServer_create(std::uint16_t object);
void* TimeServer_new(std::uint16_t object);
// The phone's start-up mode as the server reads it at its start (null, the
// default: 1, a normal start); the phone's start installs its own.
void time_server_startup_mode_use(std::uint8_t (*query)());

// What the server reaches outside itself. The defaults are the phone's own:
// framework timers, indications to the subscribers of resource 0x19, replies
// to the sender's proxy, sends to a resource, the framework's state
// acknowledgements, the board's clock mode, the terminal-control target
// state and the start-up mode.
struct TimeServerPorts {
    void (*timer_start)(std::uint8_t user, std::uint32_t ticks);
    void (*timer_stop)(std::uint8_t user);
    void (*indicate)(const std::uint8_t* bytes, std::uint32_t length);
    void (*reply)(void* sender, const std::uint8_t* bytes, std::uint32_t length);
    void (*send_to_resource)(std::uint8_t resource, const std::uint8_t* bytes, std::uint32_t length);
    // A queued request's sender kept past the message: the handle to reply
    // to and to release later (a framework proxy hands out a copy of
    // itself), null when it could not be kept.
    void* (*proxy_keep)(void* sender);
    void (*proxy_release)(void* sender);
    void (*state_ack)(int ack);
    void (*activate_fail)(std::uint32_t reason);
    std::uint8_t (*clock_mode)();
    std::uint8_t (*target_state)();
    std::uint8_t (*startup_mode)();
};
// Null restores the phone's own.
void time_server_ports_set(const TimeServerPorts* ports);

// The lifecycle steps of the framework events (construct, start, activation
// complete, deactivate, finalise); tests run them without the framework.
void time_server_construct();
void time_server_start();
void time_server_activated();
void time_server_deactivate();
void time_server_finalise();

// One message in: its 16-bit key (resource << 8 | id) and payload; `sender`
// is the proxy replies go to (kept while the request waits in the ring).
void time_server_message(void* sender, std::uint16_t key, const std::uint8_t* payload, std::uint32_t length);
// A timer's step by its user byte.
void time_server_timer(std::uint8_t user);

// The calibration value of a measurement (clock mode and measurement in
// units of 1/65536 of twice the system clock); false when it is unusable.
bool time_calibration_value(std::uint8_t clock_mode, double measurement, std::uint8_t* value);
// The calibration value of a deviation in steps of 1.085 ppm.
std::uint8_t time_calibration_of_steps(std::int32_t steps);

// Read-only views for tests and tools.
struct TimeServerView {
    std::uint8_t server_state;
    std::uint8_t terminal;
    std::uint8_t flags;
    TimeClockRecord clock;
    TimeClockRecord confirmed;
    std::vector<TimeAlarmEntry> wakeups;
    std::vector<TimeAlarmEntry> reminders;
    TimeClockAlarm clock_alarm;
    std::uint16_t settings[TIME_SETTINGS];
    std::int8_t zone;
    TimeTicks ticks;
    unsigned queued;
    std::uint8_t calibration;
};
TimeServerView time_server_view();
// The state of the clock record as last stored (TIME_CLOCK_*), readable
// from any thread; the view above is the server task's own.
std::uint8_t time_server_written_clock_state();
