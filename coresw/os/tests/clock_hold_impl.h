// The phone's clock held by kt::ClockHold, and kt::now_us: the phone's
// millisecond clock is the runtime clock less the time it stood held, set
// as the CTSI counter's clock so that the kernel's timers stand with it.
// Included by exactly one file of a program: the kernel harness, or where
// the phone runs without it (booted through the Java host) the file that
// gives its tests the same hold.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>

#include "SimOS.h"
#include "ctsi.h"
#include "kernel_harness.h"

namespace kt_clock {

inline std::mutex g_lock;
inline unsigned g_holds = 0;         // live holds
inline std::uint32_t g_held_at = 0;  // the phone's time where it stands
inline std::uint32_t g_lost = 0;     // runtime milliseconds the clock stood

inline std::uint32_t runtime_ms() {
    std::uint32_t ms = 0;
    OSQueryCurrentTime(&ms);
    return ms;
}

inline std::uint32_t phone_ms() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_holds ? g_held_at : runtime_ms() - g_lost;
}

}  // namespace kt_clock

std::int64_t kt::now_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

kt::ClockHold::ClockHold() {
    std::lock_guard<std::mutex> g(kt_clock::g_lock);
    if (kt_clock::g_holds++ == 0) kt_clock::g_held_at = kt_clock::runtime_ms() - kt_clock::g_lost;
    ctsi_clocks_set(kt_clock::phone_ms, nullptr);
}

kt::ClockHold::~ClockHold() {
    std::lock_guard<std::mutex> g(kt_clock::g_lock);
    if (--kt_clock::g_holds == 0) kt_clock::g_lost = kt_clock::runtime_ms() - kt_clock::g_held_at;
}
