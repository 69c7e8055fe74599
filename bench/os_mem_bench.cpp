// Phone memory: allocation and release rates of pool blocks and heap blocks,
// from one thread and from several at once.
#include <benchmark/benchmark.h>

#include <vector>

#include "os_mem.h"

namespace {

// One block allocated and released again, by request length.
void BM_BlockAllocDealloc(benchmark::State& state) {
    const auto length = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        void* p = os_block_alloc_no_wait(length);
        benchmark::DoNotOptimize(p);
        os_block_dealloc(p);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BlockAllocDealloc)->Arg(12)->Arg(200)->Arg(2052)->Arg(3000)->Arg(20000);
BENCHMARK(BM_BlockAllocDealloc)->Arg(40)->Threads(4)->UseRealTime();

// A working set of 64 mixed blocks: release one and allocate a new one.
void BM_MixedWorkingSet(benchmark::State& state) {
    static const std::uint32_t lengths[] = {8, 24, 40, 100, 180, 300, 600, 1200, 2500, 5000};
    std::vector<void*> held(64, nullptr);
    unsigned seed = 7u + static_cast<unsigned>(state.thread_index());
    for (auto _ : state) {
        seed = seed * 1103515245u + 12345u;
        void*& slot = held[(seed >> 8) % held.size()];
        os_block_dealloc(slot);
        slot = os_block_alloc_no_wait(lengths[(seed >> 16) % std::size(lengths)]);
    }
    for (void* p : held) os_block_dealloc(p);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MixedWorkingSet);
BENCHMARK(BM_MixedWorkingSet)->Threads(4)->UseRealTime();

}  // namespace
