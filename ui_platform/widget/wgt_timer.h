// TimerWidget: an invisible timer that a panel places to be notified after
// a first period and then after every repeat period (notifications 56 and
// 57), optionally passing each expiry through the panel server's message
// queue first.
#pragma once

#include <cstdint>

#include "wgt_core.h"

struct TimerWidget {
    CoreWidget core;
    std::uint32_t timer;        // one-shot framework timer, user byte 1
    std::uint8_t first_done;
    std::uint8_t running;
    std::uint8_t stopped;
};

extern const WidgetClass TimerWidget_Class;

// Events.
constexpr std::uint16_t TIMER_START = 0x7280;
constexpr std::uint16_t TIMER_STOP = 0x7281;
constexpr std::uint16_t TIMER_RESET = 0x7282;
constexpr std::uint16_t TIMER_START_MS = 0x7283;
constexpr std::uint16_t TIMER_STOP_FRAMEWORK = 0x7284;
constexpr std::uint16_t TIMER_DEFERRED = 0x7285;
// Notifications.
constexpr std::uint16_t TIMER_NOTIFY_FIRST = 56;
constexpr std::uint16_t TIMER_NOTIFY_REPEAT = 57;
// Attributes.
constexpr std::uint16_t ATTR_TIMER_FIRST = 0x3021;   // first period in ms
constexpr std::uint16_t ATTR_TIMER_REPEAT = 0x3022;  // repeat period in ms
constexpr std::uint16_t ATTR_TIMER_DEFERRED = 0xC0A8;
