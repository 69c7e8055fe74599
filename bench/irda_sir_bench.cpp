// SIR framing of 2 KiB frames (encoding with transparency and the FCS,
// decoding with the check) beside a plain byte copy of the same frames in
// the same run. The counters "ratio" give encode or decode time over the
// copy's, the figure to watch.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "irda_sir.h"

namespace {

constexpr std::uint16_t kFrame = 2048;

// A frame with some bytes that need escaping (about one in 64).
std::vector<std::uint8_t> Frame() {
    std::vector<std::uint8_t> f(kFrame);
    std::uint32_t x = 0x12345678;
    for (auto& b : f) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return f;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_SirEncode(benchmark::State& state) {
    const auto f = Frame();
    std::vector<std::uint8_t> out(2 * kFrame + 8), copy(kFrame);
    std::chrono::steady_clock::duration encode{}, plain{};
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(sir_frame_encode(0, f.data(), out.data(), kFrame));
        benchmark::ClobberMemory();
        auto t1 = std::chrono::steady_clock::now();
        std::memcpy(copy.data(), f.data(), kFrame);
        benchmark::ClobberMemory();
        auto t2 = std::chrono::steady_clock::now();
        encode += t1 - t0;
        plain += t2 - t1;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kFrame);
    state.counters["ratio"] = Seconds(plain) > 0 ? Seconds(encode) / Seconds(plain) : 0;
}
BENCHMARK(BM_SirEncode);

void BM_SirDecode(benchmark::State& state) {
    const auto f = Frame();
    std::vector<std::uint8_t> framed(2 * kFrame + 8), out(kFrame + 2), copy(framed.size());
    framed.resize(sir_frame_encode(0, f.data(), framed.data(), kFrame));
    std::chrono::steady_clock::duration decode{}, plain{};
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        const std::uint16_t n =
            sir_frame_decode(framed.data(), kFrame + 2, out.data(), static_cast<std::uint16_t>(framed.size()));
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
        auto t1 = std::chrono::steady_clock::now();
        std::memcpy(copy.data(), framed.data(), framed.size());
        benchmark::ClobberMemory();
        auto t2 = std::chrono::steady_clock::now();
        decode += t1 - t0;
        plain += t2 - t1;
        if (n != kFrame) state.SkipWithError("frame did not decode");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kFrame);
    state.counters["ratio"] = Seconds(plain) > 0 ? Seconds(decode) / Seconds(plain) : 0;
}
BENCHMARK(BM_SirDecode);

}  // namespace

BENCHMARK_MAIN();
