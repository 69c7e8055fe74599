// Outgoing short message texts to packed 7-bit user data beside
// libosmocore's encoder on the same texts, in the same run:
//   BM_OsmocomEncode: gsm_7bit_encode_n of each text, the peer;
//   BM_SmsUcs2ToGsm7Pack: ucs2_to_gsm7 (the reverse table, escapes for the
//     extension characters) and gsm_pack_7bit of each text (counter
//     peer_ratio: how many times the peer's time a text takes).
// 1,000 texts of 459 characters (three concatenated parts), drawn from
// letters, digits, punctuation and a few extension characters that both
// alphabets send alike. Items are texts.
#include <benchmark/benchmark.h>

extern "C" {
#include <osmocom/gsm/gsm_utils.h>
}

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "gsm_lib.h"
#include "os_mem.h"
#include "sms_alphabet.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kTexts = 1000;
constexpr std::size_t kLength = 459;

struct Texts {
    std::vector<std::string> narrow;
    std::vector<std::vector<ucs2_char>> wide;
};

const Texts& Get() {
    static const Texts texts = [] {
        const std::string alphabet =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .,;:!?'\"()+-*/=<>#%&@{}[]~";
        std::mt19937 random(459);
        Texts t;
        for (std::size_t i = 0; i < kTexts; ++i) {
            std::string s;
            for (std::size_t k = 0; k < kLength; ++k) s.push_back(alphabet[random() % alphabet.size()]);
            t.wide.emplace_back(s.begin(), s.end());
            t.narrow.push_back(std::move(s));
        }
        return t;
    }();
    return texts;
}

double g_peer_seconds = 0;  // per text

void BM_OsmocomEncode(benchmark::State& state) {
    const Texts& t = Get();
    std::vector<std::uint8_t> out(2 * kLength);
    std::int64_t n = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        for (const std::string& s : t.narrow) {
            int octets = 0;
            gsm_7bit_encode_n(out.data(), out.size(), s.c_str(), &octets);
            benchmark::DoNotOptimize(octets);
        }
        n += static_cast<std::int64_t>(t.narrow.size());
    }
    state.SetItemsProcessed(n);
    if (n) g_peer_seconds = std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(n);
}

void BM_SmsUcs2ToGsm7Pack(benchmark::State& state) {
    const Texts& t = Get();
    std::vector<std::uint8_t> out(2 * kLength);
    std::int64_t n = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        for (const std::vector<ucs2_char>& s : t.wide) {
            std::uint8_t* septets = nullptr;
            const std::uint16_t count = ucs2_to_gsm7(s.data(), static_cast<std::uint16_t>(s.size()), &septets);
            if (!septets) {
                state.SkipWithError("no memory for the septets");
                return;
            }
            benchmark::DoNotOptimize(gsm_pack_7bit(out.data(), septets, count));
            os_block_dealloc(septets);
        }
        n += static_cast<std::int64_t>(t.wide.size());
    }
    state.SetItemsProcessed(n);
    if (n && g_peer_seconds > 0)
        state.counters["peer_ratio"] =
            std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(n) / g_peer_seconds;
}

BENCHMARK(BM_OsmocomEncode);
BENCHMARK(BM_SmsUcs2ToGsm7Pack);

}  // namespace
