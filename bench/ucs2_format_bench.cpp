// The UCS-2 formatter beside glibc's swprintf, in the same run:
//   BM_Swprintf: swprintf of the C form of a mixed format, the peer;
//   BM_Ucs2Vformat: ucs2_vformat of the same format with the same arguments
//     (a text, integers with width, flags and prefix, a fixed-point number,
//     a character; the separator read from the language pack) (counter
//     peer_ratio: how many times the peer's time a format takes).
// Items are formats.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "SimConfig.h"
#include "text.h"
#include "ucs2_format.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kUnits = 128;
const char16_t kFormat[] = u"%s: %5d of %-6u|%#x %08.2f%% [%c] %+d";
const wchar_t kCFormat[] = L"%ls: %5d of %-6u|%#x %08.2f%% [%lc] %+d";
const char16_t kName[] = u"Pictures";
const wchar_t kCName[] = L"Pictures";

int Format(ucs2_char* dst, const ucs2_char* format, ...) {
    va_list ap;
    va_start(ap, format);
    const int n = ucs2_vformat(dst, kUnits, format, ap);
    va_end(ap);
    return n;
}

void UseRunDirectoryPack() {
    static const bool done = [] {
        const char* home = std::getenv("R740_HOME");
        SimConfigSetProperty("rundir", home ? (std::string(home) + "/").c_str() : "");
        SimConfigSetProperty("language_pack", "mos_data.ppm");
        text_current_language = 35;
        return true;
    }();
    (void)done;
}

double g_peer_seconds = 0;  // per format

void BM_Swprintf(benchmark::State& state) {
    wchar_t out[kUnits];
    std::int64_t n = 0;
    int i = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::swprintf(out, kUnits, kCFormat, kCName, 42 + (i & 7), 1234u, 0xBEEFu,
                                               3.14159 * (i & 15), L'x', -7));
        benchmark::ClobberMemory();
        ++i;
        ++n;
    }
    state.SetItemsProcessed(n);
    if (n) g_peer_seconds = std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(n);
}

void BM_Ucs2Vformat(benchmark::State& state) {
    UseRunDirectoryPack();
    ucs2_char out[kUnits];
    const auto* format = reinterpret_cast<const ucs2_char*>(kFormat);
    const auto* name = reinterpret_cast<const ucs2_char*>(kName);
    std::int64_t n = 0;
    int i = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            Format(out, format, name, 42 + (i & 7), 1234u, 0xBEEFu, 3.14159 * (i & 15), 'x', -7));
        benchmark::ClobberMemory();
        ++i;
        ++n;
    }
    state.SetItemsProcessed(n);
    if (n && g_peer_seconds > 0)
        state.counters["peer_ratio"] =
            std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(n) / g_peer_seconds;
}

BENCHMARK(BM_Swprintf);
BENCHMARK(BM_Ucs2Vformat);

}  // namespace
