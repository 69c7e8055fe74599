// Our Java VM beside HotSpot's interpreter (java -Xint) on the same class
// files in the same run: each kernel of KvmKernels times its second pass
// with System.currentTimeMillis (the first is a warm-up) in both VMs. The
// counter "vs_xint" is HotSpot's time over ours (above 1: ours is faster);
// "bytecodes_per_s" is how many instructions our VM runs a second. Beside
// them, the classes of the class image read and verified per second, with
// zlib's crc32 over the same bytes ("vs_crc32": our time over crc32's).
// BM_Program runs a CPU-bound program that mixes the kernels' kinds of work
// the same way, beside java -Xint.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "kvm.h"
#include "kvm_bench_support.h"
#include "kvm_image.h"

namespace {

using kvm_bench::kScale;

struct Pass : kvm_bench::Pass {
    std::uint64_t bytecodes = 0;
};

Pass RunOurs(const std::string& kernel, int n) {
    Pass p;
    std::string console;
    kvm::Vm vm(kvm_bench::KernelOptions(console, kvm::kMaxHeapSize));
    if (!kvm_bench::StartKernel(vm, "KvmKernels", kernel, n, p) || !kvm_bench::FinishKernel(vm, console, p)) return p;
    // Two passes of the same work: the timed one ran half the instructions.
    p.bytecodes = vm.bytecodes_executed() / 2;
    return p;
}

void BM_Kernel(benchmark::State& state, const char* kernel, int n) {
    n /= kScale;
    double ours_ms = 0, hotspot_ms = 0;
    std::uint64_t bytecodes = 0;
    for (auto _ : state) {
        const Pass ours = RunOurs(kernel, n);
        Pass hotspot;
        kvm_bench::RunHotSpot("-Xint", "KvmKernels", kernel, n, hotspot);
        if (!kvm_bench::BothAgree(state, ours, hotspot)) return;
        // A pass under a millisecond still counts as one.
        ours_ms += ours.ms > 0 ? ours.ms : 1;
        hotspot_ms += hotspot.ms > 0 ? hotspot.ms : 1;
        bytecodes += ours.bytecodes;
        state.SetIterationTime(ours.ms / 1000);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["vs_xint"] = hotspot_ms / ours_ms;
    state.counters["ours_ms"] = ours_ms / iterations;
    state.counters["xint_ms"] = hotspot_ms / iterations;
    state.counters["bytecodes_per_s"] = static_cast<double>(bytecodes) / (ours_ms / 1000);
}
BENCHMARK_CAPTURE(BM_Kernel, int_loop, "intLoop", 10000000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Kernel, long_arithmetic, "longArithmetic", 10000000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Kernel, array_sum, "arraySum", 10000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Kernel, field_get_put, "fields", 10000000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Kernel, virtual_calls, "virtualCalls", 3000000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Kernel, interface_calls, "interfaceCalls", 3000000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Kernel, recursive_calls, "recursiveCalls", 1000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The CPU-bound program (KvmProgram): its rounds on our VM and on HotSpot's
// interpreter, each timing its second pass; "vs_xint" as for the kernels.
void BM_Program(benchmark::State& state) {
    const int rounds = 800 / kScale;
    double ours_ms = 0, hotspot_ms = 0;
    for (auto _ : state) {
        Pass ours;
        std::string console;
        {
            kvm::Vm vm(kvm_bench::KernelOptions(console, kvm::kMaxHeapSize));
            if (!vm.ok() || !vm.start_main("KvmProgram", {std::to_string(rounds)}, &ours.error)) {
                if (ours.error.empty()) ours.error = vm.error();
            } else {
                kvm_bench::FinishKernel(vm, console, ours);
            }
        }
        Pass hotspot;
        // No kernel name: the rounds are the program's only argument.
        kvm_bench::RunHotSpot("-Xint", "KvmProgram", "", rounds, hotspot);
        if (!kvm_bench::BothAgree(state, ours, hotspot)) return;
        ours_ms += ours.ms > 0 ? ours.ms : 1;
        hotspot_ms += hotspot.ms > 0 ? hotspot.ms : 1;
        state.SetIterationTime(ours.ms / 1000);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["vs_xint"] = hotspot_ms / ours_ms;
    state.counters["ours_ms"] = ours_ms / iterations;
    state.counters["xint_ms"] = hotspot_ms / iterations;
}
BENCHMARK(BM_Program)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

template <typename F>
double SecondsOf(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A VM started on the image, every class read, laid out and verified;
// beside it crc32 over the same class files.
void BM_ImageReadAndVerify(benchmark::State& state) {
    const kvm::ClassImage& image = kvm::system_image();
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < image.count; ++i) bytes += image.entries[i].size;
    double verify_total = 0, crc_total = 0;
    for (auto _ : state) {
        bool refused = false;
        verify_total += SecondsOf([&] {
            kvm::Options o;
            o.image = &image;
            kvm::Vm vm(o);
            for (std::size_t i = 0; i < image.count; ++i) refused = refused || !vm.link_class(image.entries[i].name);
        });
        if (refused) {
            state.SkipWithError("a class of the image was refused");
            return;
        }
        crc_total += SecondsOf([&] {
            uLong crc = crc32(0, nullptr, 0);
            for (std::size_t i = 0; i < image.count; ++i)
                crc = crc32(crc, image.entries[i].bytes, static_cast<uInt>(image.entries[i].size));
            benchmark::DoNotOptimize(crc);
        });
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["classes_per_s"] = static_cast<double>(image.count) * iterations / verify_total;
    state.counters["MB_per_s"] = static_cast<double>(bytes) * iterations / verify_total / 1e6;
    state.counters["crc32_MB_per_s"] = static_cast<double>(bytes) * iterations / crc_total / 1e6;
    state.counters["vs_crc32"] = verify_total / crc_total;
}
BENCHMARK(BM_ImageReadAndVerify)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
