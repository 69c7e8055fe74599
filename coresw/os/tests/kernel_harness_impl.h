#pragma once

#include <chrono>
#include <thread>

namespace kt {

template <class Pred>
bool wait_until(Pred done, std::uint32_t limit_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    const auto slower = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    // A few quick looks first; after them a pause between looks, of a
    // millisecond and, once the wait has lasted a second, of ten, so that a
    // waiting test leaves the cores to the phone's threads it waits for (a
    // loop of yields takes a whole core, and on a loaded machine as much of
    // it as the phone's busiest task; some looks read whole capture files).
    for (unsigned looks = 0; !done(); ++looks) {
        const auto now = std::chrono::steady_clock::now();
        if (now > deadline) return false;
        if (looks < 16) {
            std::this_thread::yield();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(now < slower ? 1 : 10));
        }
    }
    return true;
}

template <class Pred>
bool idle_until(os_timer_id timer, Pred done) {
    const std::int64_t from = now_us();
    while (!done()) {
        if (now_us() - from > 60'000'000) return false;
        os_timer_start(timer, 2);
        EXPECT_EQ(os_msg_receive(), OS_TIMER_MSG_BASE + timer);
    }
    return true;
}

}  // namespace kt
