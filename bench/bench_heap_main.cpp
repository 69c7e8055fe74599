// main() of the benchmarks that use the phone's memory without its tasks:
// the block sets and heaps are made ready before the first benchmark runs.
#include <benchmark/benchmark.h>

#include "os_mem.h"

int main(int argc, char** argv) {
    os_block_init(os_block_set_table);
    os_heap_init();
    os_heap_b_init();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
