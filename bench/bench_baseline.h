// The plain baseline of the hand-over benchmarks: two host threads handing
// over through C++20 binary semaphores, no project code. The runtime's and
// the kernel's figures are read as ratios against it, taken in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <atomic>
#include <semaphore>
#include <thread>

namespace bench {

// Items are hand-overs: each round passes control there and back.
inline void PlainBinarySemaphoreHandOver(benchmark::State& state, int rounds) {
    std::binary_semaphore ping(0);
    std::binary_semaphore pong(0);
    std::atomic<bool> stop{false};
    std::thread partner([&] {
        for (;;) {
            ping.acquire();
            if (stop.load()) return;
            pong.release();
        }
    });
    for (auto _ : state) {
        for (int i = 0; i < rounds; ++i) {
            ping.release();
            pong.acquire();
        }
    }
    stop.store(true);
    ping.release();
    partner.join();
    state.SetItemsProcessed(state.iterations() * rounds * 2);
    state.SetLabel("items = hand-overs");
}

}  // namespace bench
