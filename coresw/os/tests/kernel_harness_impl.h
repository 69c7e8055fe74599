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

}  // namespace kt
