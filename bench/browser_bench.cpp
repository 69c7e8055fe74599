// The browser utilities beside the C library and the standard library on the
// same inputs, in the same run: "%g" formatting beside snprintf, decimal
// parsing beside strtof, and map lookups beside std::lower_bound over a
// sorted vector of the same keys. Read each pair as a ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "os_mem.h"
#include "rz_adt_map.h"
#include "rzx_sprintf.h"
#include "rzx_string.h"

namespace {

// Three pairs of timed loops draw on fixtures that come out the same on each run, since they are
// computed from a constant seed or from the index. TheValues() holds the floats both formatters
// print; TheTexts() turns those floats into text, narrow for strtof and wide for
// RZ_Str_CvtToFloat32. The two lookup loops build their tables from Keys() and probe them in the
// same order. The shared fixtures are function-local statics built on first call, so a benchmark
// can run alone or in another order.
std::vector<float> Values() {
    std::vector<float> values;
    unsigned seed = 4711;
    for (int i = 0; i < 1024; ++i) {
        seed = seed * 1103515245u + 12345u;
        const float magnitude = static_cast<float>(((seed >> 8) % 1000000) / 1000.0);
        // About a third of the values shrink by a million. Those that land below 1e-4 make "%g"
        // switch to exponent form: 50 becomes 5e-05, while 500 becomes 0.0005.
        values.push_back((seed >> 4) % 3 == 0 ? magnitude * 1e-6f : magnitude);
    }
    return values;
}

const std::vector<float>& TheValues() {
    static const std::vector<float> values = Values();
    return values;
}

void BM_BrowserPrintfG(benchmark::State& state) {
    static const RZ_Ucs2 format[] = {'%', 'g', 0};
    RZ_Ucs2 buffer[32];
    std::size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the index from 1023 back to 0; it must change with the length of the
        // list, which has to stay a power of two.
        RZ_Str_Sprintf(buffer, format, static_cast<double>(TheValues()[i++ & 1023]));
        benchmark::DoNotOptimize(buffer);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BrowserPrintfG);

void BM_GlibcSnprintfG(benchmark::State& state) {
    char buffer[32];
    std::size_t i = 0;
    for (auto _ : state) {
        std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(TheValues()[i++ & 1023]));
        benchmark::DoNotOptimize(buffer);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GlibcSnprintfG);

struct Texts {
    std::vector<std::string> narrow;
    std::vector<std::u16string> wide;
};

const Texts& TheTexts() {
    static const Texts texts = [] {
        Texts t;
        char buffer[32];
        for (float v : TheValues()) {
            std::snprintf(buffer, sizeof buffer, "%.6g", static_cast<double>(v));
            t.narrow.emplace_back(buffer);
            // Widens char by char, which is enough because "%.6g" yields only ASCII here.
            t.wide.emplace_back(t.narrow.back().begin(), t.narrow.back().end());
        }
        return t;
    }();
    return texts;
}

void BM_BrowserCvtToFloat32(benchmark::State& state) {
    std::size_t i = 0;
    float out = 0;
    for (auto _ : state) {
        const RZ_Ucs2* end = nullptr;
        RZ_Str_CvtToFloat32(reinterpret_cast<const RZ_Ucs2*>(TheTexts().wide[i++ & 1023].c_str()), &end, &out);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BrowserCvtToFloat32);

void BM_GlibcStrtof(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        float out = std::strtof(TheTexts().narrow[i++ & 1023].c_str(), nullptr);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GlibcStrtof);

// Keys as big-endian bytes: the map's byte order is their value order (the
// map keeps them descending).
std::vector<std::uint32_t> Keys(std::size_t n) {
    std::vector<std::uint32_t> keys;
    for (std::size_t i = 0; i < n; ++i) keys.push_back(static_cast<std::uint32_t>(i * 7 + 3));
    return keys;
}

// Puts the high byte first so that comparing bytes from the left agrees with comparing numbers:
// 255 gives 00 00 00 FF and 262 gives 00 00 01 06. Low byte first, 255 would sort above 262.
void BigEndian(std::uint32_t v, unsigned char* out) {
    out[0] = static_cast<unsigned char>(v >> 24);
    out[1] = static_cast<unsigned char>(v >> 16);
    out[2] = static_cast<unsigned char>(v >> 8);
    out[3] = static_cast<unsigned char>(v);
}

void BM_BrowserMapLookup(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<std::uint32_t> keys = Keys(n);
    RZ_ADT_Map_t* map = RZ_ADT_ResizableMap_New(4, 4, static_cast<RZ_ADT_Vector_Metric_t>(n), 16);
    for (std::uint32_t k : keys) {
        unsigned char bytes[4];
        BigEndian(k, bytes);
        RZ_ADT_Map_Set(map, bytes, &k);
    }
    std::size_t i = 0;
    for (auto _ : state) {
        unsigned char bytes[4];
        // The multiplier is odd and n a power of two, so n steps visit each key once, and each
        // lookup hits. With 256 keys the indexes run 0, 177, 98, 19; with 16 they simply run 0, 1,
        // 2, 3.
        BigEndian(keys[(i++ * 2654435761u) % n], bytes);
        benchmark::DoNotOptimize(RZ_ADT_Map_GetUnsafe(map, bytes));
    }
    RZ_Object_Delete(map);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BrowserMapLookup)->Arg(16)->Arg(256)->Arg(4096);

void BM_StdLowerBound(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<std::uint32_t> keys = Keys(n);
    std::vector<std::uint32_t> sorted = keys;
    // Descending, as in the map; lower_bound below must be given the same comparison. The probes
    // still come from the unsorted keys, which keeps their order equal to the map's benchmark.
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    std::size_t i = 0;
    for (auto _ : state) {
        const std::uint32_t key = keys[(i++ * 2654435761u) % n];
        benchmark::DoNotOptimize(std::lower_bound(sorted.begin(), sorted.end(), key, std::greater<>()));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StdLowerBound)->Arg(16)->Arg(256)->Arg(4096);

}  // namespace
