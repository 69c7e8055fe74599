// Quoted-printable decoding of 64 KiB (two values of 32 KiB, as the
// property reader decodes them in place) beside a plain byte copy of the same
// bytes in the same run. The counter "ratio" gives the decoding time over
// the copy's, the figure to watch.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "os_mem.h"
#include "versit_charset.h"

namespace {

constexpr std::size_t kValue = 32 * 1024;
constexpr int kValues = 2;

// 32 KiB of the writer's quoted-printable: Latin-1 text with about one byte
// in eight above '~', soft breaks every 76 bytes.
std::vector<std::uint8_t> Encoded() {
    std::vector<std::uint8_t> text(12000);
    std::uint32_t x = 0x2468ACE1;
    for (auto& b : text) {
        x = x * 1103515245u + 12345u;
        std::uint32_t r = (x >> 16) % 64;
        b = static_cast<std::uint8_t>(r < 8 ? 0xC0 + r : r < 16 ? ' ' : 'a' + r % 26);
    }
    std::vector<std::uint8_t> out;
    while (out.size() < kValue) {
        std::uint8_t* enc = versit_qp_encode(text.data(), static_cast<std::uint16_t>(text.size()), VERSIT_QP_WIDTH);
        out.insert(out.end(), enc, enc + std::strlen(reinterpret_cast<char*>(enc)));
        os_block_dealloc(enc);
    }
    out.resize(kValue);
    return out;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_QpDecode64K(benchmark::State& state) {
    const auto enc = Encoded();
    std::vector<std::uint8_t> work(kValue + 1), copy(kValue + 1);
    std::chrono::steady_clock::duration decode{}, plain{};
    for (auto _ : state) {
        for (int v = 0; v < kValues; ++v) {
            auto t0 = std::chrono::steady_clock::now();
            std::memcpy(copy.data(), enc.data(), kValue);
            benchmark::DoNotOptimize(copy.data());
            benchmark::ClobberMemory();
            auto t1 = std::chrono::steady_clock::now();
            std::memcpy(work.data(), enc.data(), kValue);  // the text to decode in place
            work[kValue] = 0;
            auto t2 = std::chrono::steady_clock::now();
            std::uint16_t n = 0;
            versit_qp_decode(work.data(), static_cast<std::uint16_t>(kValue), &n);
            benchmark::DoNotOptimize(n);
            benchmark::ClobberMemory();
            auto t3 = std::chrono::steady_clock::now();
            plain += t1 - t0;
            decode += t3 - t2;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kValue * kValues);
    state.counters["ratio"] = Seconds(plain) > 0 ? Seconds(decode) / Seconds(plain) : 0;
}
BENCHMARK(BM_QpDecode64K);

}  // namespace
