// The simulated real-time clock: a seconds counter that RTC_TASK advances
// once a second, an alarm time, an interrupt mask and the chip's status
// calls, under the names the time server uses. Each second raises the
// clock's interrupts (energy-management control register bits and a link
// message to the time server's resource) and shows the date and time on the
// test port "COMMON_TIME_DISPLAY".
//
// RTC_TASK and the time server are phone tasks and never run at the same
// time; the values are atomics only so that host threads (tests, tools) may
// read them too.
#pragma once

#include <cstdint>

#include "SimTypes.h"

constexpr std::uint8_t RTC_TASK = 35;
constexpr std::uint16_t RTC_TIMER = 133;
constexpr std::uint16_t RTC_TICKS_PER_SECOND = 200;  // 5 ms ticks

// The value of kavo_rtc_alarm_set that switches the alarm off.
constexpr std::int32_t RTC_ALARM_OFF = 108000;

// The clock's interrupts: bit masks in the energy-management control
// registers 0x16 and 0x15, and the message ids sent to resource 0x19.
constexpr std::uint8_t RTC_RESOURCE = 0x19;
constexpr std::uint8_t RTC_KXP_REG_EVENT = 0x16;
constexpr std::uint8_t RTC_KXP_REG_LATCH = 0x15;
constexpr std::uint16_t RTC_EVENT_SECOND = 0x01;
constexpr std::uint16_t RTC_EVENT_MINUTE = 0x02;
constexpr std::uint16_t RTC_EVENT_DAY = 0x04;
constexpr std::uint16_t RTC_EVENT_ALARM = 0x08;
constexpr std::uint8_t RTC_MSG_SECOND = 0x21;
constexpr std::uint8_t RTC_MSG_MINUTE = 0x22;
constexpr std::uint8_t RTC_MSG_DAY = 0x23;
constexpr std::uint8_t RTC_MSG_ALARM = 0x24;

// ---- Calls of the time server, the date library and the Java storage ----

std::int32_t kavo_rtc_seconds_get();
// Sets the counter; returns 1.
int kavo_rtc_seconds_set(std::int32_t seconds);
// The alarm's time of day in seconds (hours * 3600 + minutes * 60); kept
// while the alarm is off.
std::uint32_t kavo_rtc_alarm_get();
// RTC_ALARM_OFF switches the alarm off and keeps its time; any other value
// switches it on at the value's time of day (whole days and seconds
// dropped). Returns 1.
int kavo_rtc_alarm_set(std::int32_t seconds);
// The interrupt mask (bit 0 second, 1 minute, 2 day, 3 alarm) is kept for
// the time server; the clock itself raises every event.
std::uint8_t kavo_rtc_mask_get();
std::uint8_t kavo_rtc_mask_set(std::uint8_t mask);
void kavo_rtc_enable();
void kavo_rtc_disable();
// Accepts a setting value and reports success (1); nothing is kept.
int kavo_rtc_setting_write(std::uint32_t value);
bool kavo_rtc_flag_read();   // always false
bool kavo_rtc_ready_read();  // always true
void kavo_rtc_events_clear(std::uint8_t mask);
// Takes the whole days out of the counter and clears bit 0 of the time
// server's state flags.
void kavo_rtc_pending_clear();

// ---- The clock itself ----

// Entry of RTC_TASK: every RTC_TICKS_PER_SECOND ticks, one kavo_rtc_tick.
void kavo_rtc_task();
// One second of the clock: counts it, raises the second event, shows the
// time, and raises the minute, day and alarm events when they are due.
void kavo_rtc_tick();
// Shows "<label>: YYYY-MM-DD hh:mm:ss" of `seconds` (since 2002-01-01) on the
// display port; dropped while the port does not exist.
void kavo_rtc_time_show(const char* label, std::uint32_t seconds);
void kavo_rtc_second_event();
void kavo_rtc_minute_event();
void kavo_rtc_day_event();
void kavo_rtc_alarm_event();
// Creates the port "COMMON_TIME_DISPLAY"; a failure is fatal.
void kavo_rtc_display_port_init();

// ---- Test seams ----

// The hold: while it is set, the seconds of RTC_TASK's timer do nothing (the
// counter stands, no event is raised), so that a test can set the time with
// kavo_rtc_seconds_set and step it with kavo_rtc_tick in a phone task of its
// own. Off at start; kavo_rtc_tick called directly still counts.
void kavo_rtc_hold(bool on);
bool kavo_rtc_held();

// Whether the alarm is on (a value other than RTC_ALARM_OFF was set last).
bool kavo_rtc_alarm_on();
// The enable flag (1 after kavo_rtc_enable, 0 after kavo_rtc_disable).
std::uint8_t kavo_rtc_enable_flag_get();
// The display port; 0 until it is created.
SimHandle kavo_rtc_display_port_get();
// Called with every text written to the display port (null: none).
using KavoRtcDisplayObserver = void (*)(const char* text, std::uint32_t length);
void kavo_rtc_display_observer_set(KavoRtcDisplayObserver observer);
