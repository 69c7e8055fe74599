// The plain baseline of the hand-over benchmarks: two host threads handing
// over through C++20 binary semaphores, no project code. The runtime's and
// the kernel's figures are read as ratios against it, taken in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <semaphore>
#include <thread>

namespace bench {

// The longest a hand-over waited past its signal: the giving side stamps
// the time just before it signals, the taking side reads the stamp as soon
// as it runs. One stamp at a time is in flight, since each hand-over waits
// for the one before. Reported in microseconds as "worst_wait_us".
class HandOverWatch {
public:
    void Signalled() { stamp_.store(Now(), std::memory_order_relaxed); }
    void Taken() {
        const std::int64_t waited = Now() - stamp_.load(std::memory_order_relaxed);
        if (waited > worst_.load(std::memory_order_relaxed)) worst_.store(waited, std::memory_order_relaxed);
    }
    void Clear() { worst_.store(0); }
    void Report(benchmark::State& state) const {
        state.counters["worst_wait_us"] = static_cast<double>(worst_.load()) / 1000.0;
    }

private:
    static std::int64_t Now() {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    std::atomic<std::int64_t> stamp_{0};
    std::atomic<std::int64_t> worst_{0};
};

// Items are hand-overs: each round passes control there and back.
inline void PlainBinarySemaphoreHandOver(benchmark::State& state, int rounds) {
    std::binary_semaphore ping(0);
    std::binary_semaphore pong(0);
    std::atomic<bool> stop{false};
    HandOverWatch watch;
    std::thread partner([&] {
        for (;;) {
            ping.acquire();
            if (stop.load()) return;
            watch.Taken();
            watch.Signalled();
            pong.release();
        }
    });
    for (auto _ : state) {
        for (int i = 0; i < rounds; ++i) {
            watch.Signalled();
            ping.release();
            pong.acquire();
            watch.Taken();
        }
    }
    stop.store(true);
    ping.release();
    partner.join();
    state.SetItemsProcessed(state.iterations() * rounds * 2);
    state.SetLabel("items = hand-overs");
    watch.Report(state);
}

}  // namespace bench
