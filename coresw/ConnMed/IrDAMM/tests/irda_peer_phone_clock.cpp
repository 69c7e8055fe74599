// The peer's hold on the phone's clock where the phone runs without the
// kernel harness (the phone booted through the Java host, which starts the
// kernel itself): the same stand of the phone's millisecond clock as the
// harness's kt::ClockHold, on the simulation's runtime clock, so that the
// station's answers take none of the phone's time however long a busy
// machine keeps the station's thread from running. A program links either
// this file or kernel_harness.cpp, never both.
#include <chrono>
#include <cstdint>
#include <mutex>

#include "SimOS.h"
#include "ctsi.h"
#include "kernel_harness.h"

namespace kt {

namespace {

std::mutex g_lock;
unsigned g_holds = 0;          // live holds (the station keeps one at a time)
std::uint32_t g_held_at = 0;   // the phone's time where it stands
std::uint32_t g_lost = 0;      // runtime milliseconds the phone's clock stood

std::uint32_t runtime_ms() {
    std::uint32_t ms = 0;
    OSQueryCurrentTime(&ms);
    return ms;
}

std::uint32_t phone_ms() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_holds ? g_held_at : runtime_ms() - g_lost;
}

}  // namespace

ClockHold::ClockHold() {
    std::lock_guard<std::mutex> g(g_lock);
    if (g_holds++ == 0) g_held_at = runtime_ms() - g_lost;
    ctsi_clocks_set(phone_ms, nullptr);
}

ClockHold::~ClockHold() {
    std::lock_guard<std::mutex> g(g_lock);
    if (--g_holds == 0) g_lost = runtime_ms() - g_held_at;
}

std::int64_t now_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace kt
