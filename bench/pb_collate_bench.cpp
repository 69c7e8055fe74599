// Sorting 300 contacts by the phonebook's name collation (strict order over
// the pack's English and default tables) beside std::stable_sort with a
// plain code-unit comparison of the same names.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "collation_tables.h"
#include "pb_collate.h"

namespace {

// The generator's seed is fixed, so both benchmarks sort the same 300 names in the same starting
// order, and so does each run. Changing the seed or the order of the random() calls changes the
// input and makes earlier figures incomparable.
std::vector<std::u16string> Contacts() {
    const std::u16string letters = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ\u00E9\u00E8\u00F6\u00FC\u00C5\u00E7";
    std::mt19937 random(300);
    std::vector<std::u16string> names;
    for (int i = 0; i < 300; ++i) {
        std::u16string name;
        // Index 26 is the first capital in letters, so 26 + 0..25 always picks an unaccented
        // capital.
        name += letters[26 + random() % 26];
        for (int n = 3 + random() % 6; n > 0; --n) name += letters[random() % letters.size()];
        name += u' ';
        name += letters[26 + random() % 26];
        for (int n = 3 + random() % 8; n > 0; --n) name += letters[random() % letters.size()];
        names.push_back(name);
    }
    return names;
}

// Copies the two tables out of the pack list into members, because the collation is handed bare
// pointers. The object has to outlive the comparisons, hence the static in the benchmark.
struct Tables {
    ppmgen::Bytes language, fallback;
    Tables() {
        for (auto& [id, table] : ppmgen::pack_collation_tables()) {
            if (id == 35) language = table;
            if (id == 53) fallback = table;
        }
        pb_collate_use_tables(language.data(), language.size(), nullptr, 0, fallback.data(), fallback.size());
    }
};

void BM_SortByCollation(benchmark::State& state) {
    static const Tables tables;
    const std::vector<std::u16string> names = Contacts();
    for (auto _ : state) {
        // Pointers are sorted, not strings, and the list is refilled in each iteration; otherwise
        // later iterations would sort an already sorted list.
        std::vector<const std::u16string*> order;
        for (const auto& n : names) order.push_back(&n);
        std::stable_sort(order.begin(), order.end(), [](const std::u16string* a, const std::u16string* b) {
            // Equal names give false, as std::stable_sort requires of its comparison.
            return pb_collate_compare_strict(a->c_str(), b->c_str()) == PB_COLL_BEFORE;
        });
        benchmark::DoNotOptimize(order.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(names.size()));
}
BENCHMARK(BM_SortByCollation);

void BM_SortByCodeUnits(benchmark::State& state) {
    const std::vector<std::u16string> names = Contacts();
    for (auto _ : state) {
        std::vector<const std::u16string*> order;
        for (const auto& n : names) order.push_back(&n);
        // Code units put Z (0x5A) before a (0x61) and é (0xE9) after both, so this is a cost
        // baseline, not the same order.
        std::stable_sort(order.begin(), order.end(),
                         [](const std::u16string* a, const std::u16string* b) { return *a < *b; });
        benchmark::DoNotOptimize(order.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(names.size()));
}
BENCHMARK(BM_SortByCodeUnits);

}  // namespace
