// What the Java VM benchmarks share: the kernels' scale in the sanitizer
// builds, a VM set up for a kernel class, HotSpot run on the same kernel, and
// the check that both ran and agree.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "cldc_natives.h"
#include "kvm.h"
#include "kvm_image.h"

namespace kvm_bench {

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

// A kernel prints its timed pass in milliseconds and a checksum of its work.
struct Pass {
    bool ok = false;
    std::string error;
    double ms = 0;
    long checksum = 0;
};

inline bool ParseOutput(const std::string& text, Pass& p) {
    long ms = 0, checksum = 0;
    if (std::sscanf(text.c_str(), "%ld %ld", &ms, &checksum) != 2) {
        p.error = "unexpected output: " + text;
        return false;
    }
    p.ms = static_cast<double>(ms);
    p.checksum = checksum;
    return true;
}

inline void CurrentTimeMillis(kvm::NativeCall& call) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    call.return_long(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}
inline const kvm::NativeMethod kTimeMethods[] = {{"currentTimeMillis", "()J", CurrentTimeMillis}};
inline const kvm::NativeTable kTime = {"java/lang/System", kTimeMethods, 1};

// Our VM on the kernels' classes, its console into `console`.
inline kvm::Options KernelOptions(std::string& console, std::uint32_t heap) {
    kvm::Options o;
    o.image = &kvm::system_image();
    o.heap_size = heap;
    o.class_path.push_back(KVM_BENCH_CLASSES);
    o.natives.push_back(&kTime);
    eldric_api::cldc_natives_add(o);
    o.hooks.context = &console;
    o.hooks.console = [](void* c, int ch) { static_cast<std::string*>(c)->push_back(static_cast<char>(ch)); };
    return o;
}

// Starts the kernel `kernel` of `main_class` with `n` in `vm`.
inline bool StartKernel(kvm::Vm& vm, const char* main_class, const std::string& kernel, int n, Pass& p) {
    if (vm.ok() && vm.start_main(main_class, {kernel, std::to_string(n)}, &p.error)) return true;
    if (p.error.empty()) p.error = vm.error();
    return false;
}

// Runs the started kernel to its end and reads what it printed on `console`.
inline bool FinishKernel(kvm::Vm& vm, const std::string& console, Pass& p) {
    kvm::RunResult r;
    while ((r = vm.run()) == kvm::RunResult::kYield) {
    }
    if (r != kvm::RunResult::kFinished) {
        p.error = "our VM ended the kernel with " + vm.class_name_of(vm.uncaught_exception());
        return false;
    }
    p.ok = ParseOutput(console, p);
    return p.ok;
}

// HotSpot with `options` on the same kernel.
inline void RunHotSpot(const std::string& options, const char* main_class, const std::string& kernel, int n,
                       Pass& p) {
    const std::string command = std::string("'") + KVM_BENCH_JAVA + "' " + options + " -cp '" + KVM_BENCH_CLASSES +
                                "' " + main_class + " " + kernel + " " + std::to_string(n);
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        p.error = "cannot start " + command;
        return;
    }
    std::string out;
    char buffer[256];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
    if (::pclose(pipe) != 0) {
        p.error = "java " + options + " failed: " + out;
        return;
    }
    p.ok = ParseOutput(out, p);
}

// Both ran and did the same work; otherwise the benchmark ends with the reason.
inline bool BothAgree(benchmark::State& state, const Pass& ours, const Pass& hotspot) {
    if (!ours.ok || !hotspot.ok) {
        state.SkipWithError((ours.ok ? hotspot.error : ours.error).c_str());
        return false;
    }
    if (ours.checksum != hotspot.checksum) {
        state.SkipWithError("the kernel's checksums differ");
        return false;
    }
    return true;
}

}  // namespace kvm_bench
