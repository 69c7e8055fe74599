// Our Java VM's runtime beside its peers in the same run:
// - alloc_217088: an allocation-heavy kernel at the phone's default heap
//   (217,088 bytes): collections per second of VM run time, the median and
//   99th percentile pause, and the run time beside HotSpot's interpreter
//   with its serial collector at its least heap (java -Xint
//   -XX:+UseSerialGC -Xmx2m: -Xmx1m does not start); "vs_xint" is
//   HotSpot's time over ours (above 1: ours is faster).
// - handoff: thread hand-offs per second through wait and notify beside
//   java -Xint.
// - inflate_64k: the VM's inflater on a 64 KB entry beside zlib's
//   uncompress of the same bytes ("vs_uncompress": our time over zlib's).
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "jar.h"
#include "kvm.h"
#include "kvm_bench_support.h"
#include "kvm_image.h"
#include "vm_state.h"

namespace {

using kvm_bench::kScale;

// Extends the shared pass, so that StartKernel, FinishKernel and BothAgree take it by base
// reference. The fields added here are filled by RunOurs alone and stay zero or empty for HotSpot.
struct Pass : kvm_bench::Pass {
    double run_s = 0;  // our VM's whole run
    std::uint64_t collections = 0;
    // In nanoseconds: BM_Alloc divides by 1000 to report microseconds.
    std::vector<std::uint64_t> pauses;
};

// Builds a fresh VM for each call, so no heap state carries over between iterations. On failure it
// returns early with ok false and the reason in error, which BothAgree turns into the benchmark's
// message.
Pass RunOurs(const std::string& kernel, int n, std::uint32_t heap) {
    Pass p;
    std::string console;
    kvm::Vm vm(kvm_bench::KernelOptions(console, heap));
    if (!kvm_bench::StartKernel(vm, "KvmRuntimeKernels", kernel, n, p)) return p;
    // Set after the kernel is started but before FinishKernel runs it.
    vm.state().keep_pauses = true;
    const auto start = std::chrono::steady_clock::now();
    const bool finished = kvm_bench::FinishKernel(vm, console, p);
    // Wall time of everything FinishKernel does, whereas ms is the figure the kernel printed for
    // its timed pass alone.
    p.run_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!finished) return p;
    p.collections = vm.collections();
    // Copied out because the VM, a local, is destroyed on return.
    p.pauses = vm.state().pauses;
    return p;
}

Pass RunHotSpot(const std::string& options, const std::string& kernel, int n) {
    Pass p;
    kvm_bench::RunHotSpot(options, "KvmRuntimeKernels", kernel, n, p);
    return p;
}

// Takes its vector by value so that sorting leaves the caller's order alone. The index is q times
// the size, rounded down: of 5 values the median is index 2, of 50 the 99th percentile is index 49
// (from 49.5). The clamp keeps q = 1 inside the vector, and no values give 0.
double Percentile(std::vector<std::uint64_t> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t at = std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())));
    return static_cast<double>(v[at]);
}

void BM_Alloc(benchmark::State& state) {
    // 20000 normally, 400 in the sanitizer builds; both VMs get the same n, or their checksums
    // could not be compared.
    const int n = 20000 / kScale;
    double ours_ms = 0, hotspot_ms = 0, run_s = 0;
    std::uint64_t collections = 0;
    std::vector<std::uint64_t> pauses;
    for (auto _ : state) {
        const Pass ours = RunOurs("alloc", n, kvm::kDefaultHeapSize);
        const Pass hotspot = RunHotSpot("-Xint -XX:+UseSerialGC -Xmx2m", "alloc", n);
        if (!kvm_bench::BothAgree(state, ours, hotspot)) return;
        // The kernels print whole milliseconds, so a very short pass can read 0; counting it as 1
        // keeps the ratios below from dividing by zero.
        ours_ms += std::max(ours.ms, 1.0);
        hotspot_ms += std::max(hotspot.ms, 1.0);
        run_s += ours.run_s;
        collections += ours.collections;
        pauses.insert(pauses.end(), ours.pauses.begin(), ours.pauses.end());
        state.SetIterationTime(ours.ms / 1000);
    }
    const double iterations = static_cast<double>(state.iterations());
    // Divided by the whole run's time rather than ours_ms, which covers the timed pass only.
    state.counters["collections_per_s"] = static_cast<double>(collections) / run_s;
    state.counters["pause_median_us"] = Percentile(pauses, 0.5) / 1000;
    state.counters["pause_p99_us"] = Percentile(pauses, 0.99) / 1000;
    state.counters["ours_ms"] = ours_ms / iterations;
    state.counters["xint_serial_2m_ms"] = hotspot_ms / iterations;
    state.counters["vs_xint"] = hotspot_ms / ours_ms;
}
// Manual time reports the kernel's own milliseconds, leaving out VM set-up and the start of the
// java process.
BENCHMARK(BM_Alloc)->Name("alloc_217088")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Handoff(benchmark::State& state) {
    const int n = 200000 / kScale;
    double ours_ms = 0, hotspot_ms = 0;
    for (auto _ : state) {
        const Pass ours = RunOurs("handoff", n, kvm::kDefaultHeapSize);
        const Pass hotspot = RunHotSpot("-Xint", "handoff", n);
        if (!kvm_bench::BothAgree(state, ours, hotspot)) return;
        ours_ms += std::max(ours.ms, 1.0);
        hotspot_ms += std::max(hotspot.ms, 1.0);
        state.SetIterationTime(ours.ms / 1000);
    }
    const double iterations = static_cast<double>(state.iterations());
    // Each round is two hand-offs, one each way.
    state.counters["handoffs_per_s"] = 2.0 * n * iterations / (ours_ms / 1000);
    // HotSpot's rate over its own time: 200000 rounds in 500 ms are 800000 hand-offs a second.
    state.counters["xint_handoffs_per_s"] = 2.0 * n * iterations / (hotspot_ms / 1000);
    state.counters["vs_xint"] = hotspot_ms / ours_ms;
}
BENCHMARK(BM_Handoff)->Name("handoff")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// 64 KB of text-like bytes, as raw deflate data and as a zlib stream.
struct Packed {
    // The same bytes three ways: raw feeds vm_inflate, wrapped feeds uncompress, which requires
    // the zlib header and checksum, and plain is what both must reproduce.
    std::vector<std::uint8_t> plain, raw, wrapped;
};

Packed Pack() {
    Packed p;
    const std::string words[] = {"class ", "method ", "field ", "int ", "return ", "this.", "value", "; ", "\n"};
    for (std::uint32_t i = 0; p.plain.size() < 65536; ++i) {
        // The product wraps at 32 bits and its top three bits pick a word from 0 to 7, so the text
        // is varied yet identical in every run. It begins "class 0return 1method 2".
        const std::string& w = words[(i * 2654435761u) >> 29 & 7];
        p.plain.insert(p.plain.end(), w.begin(), w.end());
        p.plain.push_back(static_cast<std::uint8_t>('0' + i % 10));
    }
    // The last word may overshoot, so the text is cut to exactly 64 KB.
    p.plain.resize(65536);
    z_stream z{};
    // Negative window bits make zlib write bare deflate data, with no header or trailer.
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // Sized to the worst case, so the single Z_FINISH call below can complete the stream.
    p.raw.resize(deflateBound(&z, p.plain.size()));
    z.next_in = p.plain.data();
    z.avail_in = static_cast<uInt>(p.plain.size());
    z.next_out = p.raw.data();
    z.avail_out = static_cast<uInt>(p.raw.size());
    deflate(&z, Z_FINISH);
    p.raw.resize(z.total_out);
    deflateEnd(&z);
    // Goes into compress2 as the buffer's capacity and comes back as the length written.
    uLongf wrapped = compressBound(p.plain.size());
    p.wrapped.resize(wrapped);
    compress2(p.wrapped.data(), &wrapped, p.plain.data(), p.plain.size(), Z_DEFAULT_COMPRESSION);
    p.wrapped.resize(wrapped);
    return p;
}

void BM_Inflate(benchmark::State& state) {
    const Packed p = Pack();
    // Allocated once, outside the timed spans, so neither side is charged for its output buffer.
    std::vector<std::uint8_t> out(p.plain.size()), peer(p.plain.size());
    double ours = 0, zlib = 0;
    for (auto _ : state) {
        const auto a = std::chrono::steady_clock::now();
        const long got = kvm::vm_inflate(p.raw.data(), p.raw.size(), out.data(), out.size());
        const auto b = std::chrono::steady_clock::now();
        // Reset in each iteration, since uncompress replaces the capacity with the length it
        // produced.
        uLongf length = peer.size();
        const int r = uncompress(peer.data(), &length, p.wrapped.data(), p.wrapped.size());
        const auto c = std::chrono::steady_clock::now();
        // Checked after the last clock reading, so comparing the bytes costs neither side time.
        if (got != static_cast<long>(p.plain.size()) || r != Z_OK || out != p.plain || peer != p.plain) {
            state.SkipWithError("the inflated bytes differ");
            return;
        }
        ours += std::chrono::duration<double>(b - a).count();
        zlib += std::chrono::duration<double>(c - b).count();
        state.SetIterationTime(std::chrono::duration<double>(b - a).count());
    }
    state.counters["MB_per_s"] = static_cast<double>(p.plain.size()) * static_cast<double>(state.iterations()) / ours / 1e6;
    state.counters["uncompress_MB_per_s"] =
        static_cast<double>(p.plain.size()) * static_cast<double>(state.iterations()) / zlib / 1e6;
    // Our time is on top here, so above 1 means ours is slower, the reverse of vs_xint.
    state.counters["vs_uncompress"] = ours / zlib;
}
// No fixed iteration count, unlike the kernels above: the library repeats this short work until
// its timing settles.
BENCHMARK(BM_Inflate)->Name("inflate_64k")->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
