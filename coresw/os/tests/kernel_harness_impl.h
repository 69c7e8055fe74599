#pragma once

#include <chrono>
#include <thread>

namespace kt {

template <class Pred>
bool wait_until(Pred done, std::uint32_t limit_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

}  // namespace kt
