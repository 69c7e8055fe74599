// Register accesses through simulation_access with tracing off, for the
// register kinds the drivers use most, beside a bare store into an atomic
// cell: what finding the block and running the behaviour and trace handlers
// cost per access. The ratio to the bare store is the figure to watch.
#include <benchmark/benchmark.h>

#include <mutex>

#include "asic.h"
#include "cdma.h"
#include "kavo_ports.h"
#include "kestle.h"
#include "pup.h"
#include "simulation.h"
#include "sti.h"

namespace {

void StartOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        kavo_simulation_ports_init();  // the trace switches, both off
        simulation_block_table_sort();
        simulation_access(ASIC_RESET, nullptr, 0);
    });
}

void BM_BareCellStore(benchmark::State& state) {
    AsicCell cell{0};
    std::uint16_t v = 0;
    // The cell's address escapes, so the clobber keeps each store.
    AsicCell* escaped = &cell;
    benchmark::DoNotOptimize(escaped);
    for (auto _ : state) {
        cell.store(++v);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareCellStore);

void BM_Write(benchmark::State& state, AsicCell* reg) {
    StartOnce();
    std::uint16_t v = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(simulation_access(ASIC_WRITE, reg, ++v));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Read(benchmark::State& state, AsicCell* reg) {
    StartOnce();
    for (auto _ : state) {
        benchmark::DoNotOptimize(simulation_access(ASIC_READ, reg, 0));
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(BM_Write, stored, sti::STIDBWR);
BENCHMARK_CAPTURE(BM_Read, stored, sti::STIDBWR);
BENCHMARK_CAPTURE(BM_Write, set_clear_pair, pup::PUPGENIOPSR1);
BENCHMARK_CAPTURE(BM_Read, set_clear_pair, pup::PUPGENIOPSR1);
BENCHMARK_CAPTURE(BM_Write, cdma_array_element, cdma::reg(0x488));
BENCHMARK_CAPTURE(BM_Read, cdma_array_element, cdma::reg(0x488));
BENCHMARK_CAPTURE(BM_Write, kestle_32bit, kestle::MIfStartR);
BENCHMARK_CAPTURE(BM_Read, kestle_32bit, kestle::MIfStartR);

}  // namespace

BENCHMARK_MAIN();
