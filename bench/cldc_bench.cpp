// The class library on our Java VM, in the same run:
// - strings: rounds of StringBuffer.append(String), append(int) and
//   toString, String.charAt, indexOf and equals through the natives, beside
//   the same rounds over bytecode copies of those methods (CldcKernels.Text
//   and TextBuffer); "natives_vs_bytecode" is the copies' time over the
//   natives' (above 1: the natives pay for themselves).
// - hashtable, vector: Hashtable.put and get, Vector.addElement and
//   elementAt per second on our VM and library beside HotSpot's interpreter
//   (java -Xint) with its own Hashtable and Vector, timed inside the
//   program; "vs_xint" is HotSpot's time over ours (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "kvm.h"
#include "kvm_bench_support.h"

namespace {

using kvm_bench::kScale;

kvm_bench::Pass RunOurs(const std::string& kernel, int n) {
    kvm_bench::Pass p;
    std::string console;
    kvm::Vm vm(kvm_bench::KernelOptions(console, kvm::kMaxHeapSize));
    if (kvm_bench::StartKernel(vm, "CldcKernels", kernel, n, p)) kvm_bench::FinishKernel(vm, console, p);
    return p;
}

void BM_Strings(benchmark::State& state) {
    const int n = 20000 / kScale;
    double natives_ms = 0, bytecode_ms = 0;
    for (auto _ : state) {
        const kvm_bench::Pass natives = RunOurs("strings", n);
        const kvm_bench::Pass bytecode = RunOurs("strings_bytecode", n);
        if (!kvm_bench::BothAgree(state, natives, bytecode)) return;
        natives_ms += std::max(natives.ms, 1.0);
        bytecode_ms += std::max(bytecode.ms, 1.0);
        state.SetIterationTime(natives.ms / 1000);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["natives_ms"] = natives_ms / iterations;
    state.counters["bytecode_ms"] = bytecode_ms / iterations;
    state.counters["natives_vs_bytecode"] = bytecode_ms / natives_ms;
}
BENCHMARK(BM_Strings)->Name("strings")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// `ops` operations a round (a put and a get, an addElement and an elementAt).
void Collections(benchmark::State& state, const char* kernel, int rounds, double ops) {
    double ours_ms = 0, hotspot_ms = 0;
    for (auto _ : state) {
        const kvm_bench::Pass ours = RunOurs(kernel, rounds);
        kvm_bench::Pass hotspot;
        kvm_bench::RunHotSpot("-Xint", "CldcKernels", kernel, rounds, hotspot);
        if (!kvm_bench::BothAgree(state, ours, hotspot)) return;
        ours_ms += std::max(ours.ms, 1.0);
        hotspot_ms += std::max(hotspot.ms, 1.0);
        state.SetIterationTime(ours.ms / 1000);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["ours_ops_per_s"] = ops * rounds * iterations / (ours_ms / 1000);
    state.counters["xint_ops_per_s"] = ops * rounds * iterations / (hotspot_ms / 1000);
    state.counters["vs_xint"] = hotspot_ms / ours_ms;
}

void BM_Hashtable(benchmark::State& state) { Collections(state, "hashtable", 20000 / kScale, 128); }
BENCHMARK(BM_Hashtable)->Name("hashtable_put_get")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Vector(benchmark::State& state) { Collections(state, "vector", 40000 / kScale, 128); }
BENCHMARK(BM_Vector)->Name("vector_add_element_at")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
