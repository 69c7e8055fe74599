// Predictive lookups: keys through the engine over the generated American
// English database, beside a linear scan of the same ranked word list for
// the same key sequences, in the same run. The ratio of the two rates is
// what the database's key-ordered index gains.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "t9_db.h"
#include "t9_engine.h"
#include "wordlist.h"

namespace {

const std::vector<std::string>& Ranked() {
    static const std::vector<std::string> ranked = ppmgen::ranked_words(R740_WORD_LIST, R740_COMMON_WORDS);
    return ranked;
}

std::vector<std::uint8_t> Database() {
    const std::vector<std::uint8_t> chunk = ppmgen::language_db_chunk_data(Ranked(), 9);
    return std::vector<std::uint8_t>(chunk.begin() + 8, chunk.end());
}

const char* const kSequences[] = {"43556", "4663", "8447", "2255", "7464", "96753"};

void BM_EngineKeys(benchmark::State& state) {
    t9_test::Engine e{Database()};
    if (e.Request(T9_REQ_INIT) != T9_OK) {
        state.SkipWithError("no database");
        return;
    }
    std::size_t keys = 0;
    for (auto _ : state) {
        for (const char* seq : kSequences) {
            for (const char* k = seq; *k; ++k, ++keys) e.Request(T9_REQ_KEY, static_cast<std::uint16_t>(*k - '0'));
            benchmark::DoNotOptimize(e.word[0]);
            e.field.keys = 0;
            e.field.length = 0;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(keys));
}
BENCHMARK(BM_EngineKeys);

// The best word of each prefix found by scanning the words in rank order,
// the best start of a longer word where no whole word fits.
void BM_LinearScanKeys(benchmark::State& state) {
    const std::vector<std::uint8_t> db = Database();
    const std::vector<std::string> words(Ranked().begin(), Ranked().begin() + t9_database_words(db));
    std::size_t keys = 0;
    for (auto _ : state) {
        for (const char* seq : kSequences) {
            for (std::size_t n = 1; seq[n - 1]; ++n, ++keys) {
                const std::string* whole = nullptr;
                const std::string* start = nullptr;
                for (const std::string& w : words) {
                    if (w.size() < n) continue;
                    bool fits = true;
                    for (std::size_t i = 0; i < n && fits; ++i) fits = t9_key_of(static_cast<char16_t>(w[i])) == seq[i] - '0';
                    if (!fits) continue;
                    if (w.size() == n) {
                        whole = &w;
                        break;
                    }
                    if (!start) start = &w;
                }
                benchmark::DoNotOptimize(whole ? whole : start);
            }
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(keys));
}
BENCHMARK(BM_LinearScanKeys);

}  // namespace

BENCHMARK_MAIN();
