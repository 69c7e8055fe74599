// Our Java VM beside HotSpot's interpreter (java -Xint) on the same class
// files in the same run: each kernel of KvmKernels times its second pass
// with System.currentTimeMillis (the first is a warm-up) in both VMs. The
// counter "vs_xint" is HotSpot's time over ours (above 1: ours is faster);
// "bytecodes_per_s" is how many instructions our VM runs a second. Beside
// them, the classes of the class image read and verified per second, with
// zlib's crc32 over the same bytes ("vs_crc32": our time over crc32's).
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "kvm.h"
#include "kvm_image.h"

namespace {

// The sanitizer builds run the kernels on a fiftieth of the work.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KVM_BENCH_SLOW 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KVM_BENCH_SLOW 1
#endif
#if defined(KVM_BENCH_SLOW)
constexpr int kScale = 50;
#else
constexpr int kScale = 1;
#endif

struct Pass {
    bool ok = false;
    std::string error;
    double ms = 0;
    long checksum = 0;
    std::uint64_t bytecodes = 0;
};

bool ParseOutput(const std::string& text, Pass& p) {
    long ms = 0, checksum = 0;
    if (std::sscanf(text.c_str(), "%ld %ld", &ms, &checksum) != 2) {
        p.error = "unexpected output: " + text;
        return false;
    }
    p.ms = static_cast<double>(ms);
    p.checksum = checksum;
    return true;
}

void CurrentTimeMillis(kvm::NativeCall& call) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    call.return_long(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}
const kvm::NativeMethod kTimeMethods[] = {{"currentTimeMillis", "()J", CurrentTimeMillis}};
const kvm::NativeTable kTime = {"java/lang/System", kTimeMethods, 1};

Pass RunOurs(const std::string& kernel, int n) {
    Pass p;
    std::string console;
    kvm::Options o;
    o.image = &kvm::system_image();
    o.heap_size = kvm::kMaxHeapSize;
    o.class_path.push_back(KVM_BENCH_CLASSES);
    o.natives.push_back(&kTime);
    o.hooks.context = &console;
    o.hooks.console = [](void* c, int ch) { static_cast<std::string*>(c)->push_back(static_cast<char>(ch)); };
    kvm::Vm vm(o);
    if (!vm.ok() || !vm.start_main("KvmKernels", {kernel, std::to_string(n)}, &p.error)) {
        if (p.error.empty()) p.error = vm.error();
        return p;
    }
    kvm::RunResult r;
    while ((r = vm.run()) == kvm::RunResult::kYield) {
    }
    if (r != kvm::RunResult::kFinished) {
        p.error = "our VM ended the kernel with " + vm.class_name_of(vm.uncaught_exception());
        return p;
    }
    // Two passes of the same work: the timed one ran half the instructions.
    p.bytecodes = vm.bytecodes_executed() / 2;
    p.ok = ParseOutput(console, p);
    return p;
}

Pass RunHotSpot(const std::string& kernel, int n) {
    Pass p;
    const std::string command = std::string("'") + KVM_BENCH_JAVA + "' -Xint -cp '" + KVM_BENCH_CLASSES + "' KvmKernels " +
                                kernel + " " + std::to_string(n);
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        p.error = "cannot start " + command;
        return p;
    }
    std::string out;
    char buffer[256];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
    const int status = ::pclose(pipe);
    if (status != 0) {
        p.error = "java -Xint failed: " + out;
        return p;
    }
    p.ok = ParseOutput(out, p);
    return p;
}

void BM_Kernel(benchmark::State& state, const char* kernel, int n) {
    n /= kScale;
    double ours_ms = 0, hotspot_ms = 0;
    std::uint64_t bytecodes = 0;
    for (auto _ : state) {
        const Pass ours = RunOurs(kernel, n);
        const Pass hotspot = RunHotSpot(kernel, n);
        if (!ours.ok || !hotspot.ok) {
            state.SkipWithError((ours.ok ? hotspot.error : ours.error).c_str());
            return;
        }
        if (ours.checksum != hotspot.checksum) {
            state.SkipWithError("the kernel's checksums differ");
            return;
        }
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
