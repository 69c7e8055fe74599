// Finding the first contact of a name's beginning in a sorted name list of
// 1,000 locations (about the largest a memory's name list gets): the halving search of
// the order list against a linear scan of the same list, both reading the
// entries and comparing the names through the list's and the compare
// manager's events, with the pack's English and default collation tables.
// The ratio of the two is reported from one run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "collation_tables.h"
#include "pb_collate.h"
#include "pb_order.h"

namespace {

constexpr std::uint16_t kEntries = 1000;  // locations stay below 1024

// Locations count from 1: location 1 is names[0]. The list is given the address of entries, so
// that vector must not be resized after PB_OL_INIT, nor the object copied.
struct NameList {
    ppmgen::Bytes language, fallback;
    std::vector<std::u16string> names;  // by location - 1
    std::vector<std::u16string> queries;
    std::vector<std::uint16_t> entries;
    OrderList list{};
    CompareMgr manager{&CompareMgr_Class, 0, 0};

    NameList() {
        for (auto& [id, table] : ppmgen::pack_collation_tables()) {
            if (id == 35) language = table;
            if (id == 53) fallback = table;
        }
        // The tables must be installed before the sort below, which already compares by collation.
        pb_collate_use_tables(language.data(), language.size(), nullptr, 0, fallback.data(), fallback.size());
        const std::u16string letters = u"abcdefghijklmnopqrstuvwxyz\u00E9\u00E8\u00F6\u00FC";
        std::mt19937 random(1000);
        for (int i = 0; i < kEntries; ++i) {
            std::u16string name(1, static_cast<char16_t>(u'A' + random() % 26));
            for (int n = 3 + random() % 6; n > 0; --n) name += letters[random() % letters.size()];
            name += u' ';
            name += static_cast<char16_t>(u'A' + random() % 26);
            for (int n = 3 + random() % 8; n > 0; --n) name += letters[random() % letters.size()];
            names.push_back(name);
        }
        // Holds locations, not names. The stable sort leaves equal names in rising location order.
        std::vector<std::uint16_t> order(kEntries);
        for (std::uint16_t i = 0; i < kEntries; ++i) order[i] = static_cast<std::uint16_t>(i + 1);
        std::stable_sort(order.begin(), order.end(), [&](std::uint16_t a, std::uint16_t b) {
            return pb_collate_compare_strict(names[a - 1].c_str(), names[b - 1].c_str()) == PB_COLL_BEFORE;
        });
        entries.assign(kEntries + 1u, 0);
        list.cls = &LocationList_Class;
        ooc_send(&list, PB_OL_INIT, PB_ORDER_NAME, ooc_ptr(entries.data()), kEntries);
        // The locations go in already sorted. Both searches rely on that order: the halving to
        // discard a part of the list, the scan to stop at the first entry the key does not pass.
        for (std::uint16_t location : order) {
            PbOlEntryBuffer b{};
            b.location = location;
            b.subfield = 1;
            std::uint16_t index = 0;
            ooc_send(&list, PB_OL_INSERT, ooc_ptr(&b), ooc_ptr(&index), 0);
        }
        // Each query is the first 1 to 4 characters of a stored name. A first name has at least 4
        // letters (a capital plus 3), so a query never reaches the space.
        for (int i = 0; i < 200; ++i) queries.push_back(names[random() % kEntries].substr(0, 1 + random() % 4));
    }

    // Gets the location from the list entry first, then compares the key with that location's
    // name. Both searches go through here, so they pay the same price per comparison and differ
    // only in how many they make. The key is the first operand: a result of PB_CMP_LONGER or above
    // sends either search on to later entries.
    OocWord Compare(const std::u16string& key, std::uint16_t index) {
        PbOlEntryBuffer b{};
        ooc_send2(&list, PB_OL_READ, index, ooc_ptr(&b));
        return ooc_send(&manager, PB_CMP_COMPARE, ooc_ptr(key.c_str()), ooc_ptr(names[b.location - 1].c_str()),
                        PB_ORDER_NAME);
    }
    std::uint16_t Halving(const std::u16string& key) {
        PbOlWindow w{};
        std::uint16_t index = 0;
        // With nothing to search the answer is position 1, the same as Linear gives for a count of
        // 0.
        if (ooc_send(&list, PB_OL_SEARCH_START, ooc_ptr(&index), 0, ooc_ptr(&w)) == 2) return 1;
        for (;;) {
            const OocWord after = Compare(key, index) >= PB_CMP_LONGER;
            // The step is told which side to keep and sets the next index; any answer but 1 ends
            // the search. The result is then the last probe, or the position behind it if the key
            // comes after: probe 500 gives 500 or 501.
            if (ooc_send(&list, PB_OL_SEARCH_STEP, after, ooc_ptr(&index), ooc_ptr(&w)) != 1)
                return static_cast<std::uint16_t>(w.probe + after);
        }
    }
    // Returns the first position whose name the key does not come after, from 1 up to list.count +
    // 1 when it comes after all of them.
    std::uint16_t Linear(const std::u16string& key) {
        std::uint16_t i = 1;
        while (i <= list.count && Compare(key, i) >= PB_CMP_LONGER) ++i;
        return i;
    }
};

// Adding each found position to *check keeps the searches from being optimised away and gives the
// caller a sum to compare.
template <class F>
double NanosPerSearch(NameList& l, F&& find, std::uint64_t* check) {
    const auto start = std::chrono::steady_clock::now();
    for (const auto& q : l.queries) *check += find(q);
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(end - start).count() / static_cast<double>(l.queries.size());
}

void BM_HalvingAgainstLinearScan(benchmark::State& state) {
    static NameList l;
    double halving = 0, linear = 0;
    std::uint64_t a = 0, b = 0;
    for (auto _ : state) {
        halving += NanosPerSearch(l, [&](const std::u16string& q) { return l.Halving(q); }, &a);
        linear += NanosPerSearch(l, [&](const std::u16string& q) { return l.Linear(q); }, &b);
    }
    // Both sums run over the same queries and iterations, so equal positions give equal sums.
    if (a != b) state.SkipWithError("the two searches disagree");
    const double n = static_cast<double>(state.iterations());
    state.counters["halving_ns"] = halving / n;
    state.counters["linear_ns"] = linear / n;
    state.counters["linear_over_halving"] = halving > 0 ? linear / halving : 0;
    // Each iteration makes 400 searches, 200 of each kind.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(2 * l.queries.size()));
}
BENCHMARK(BM_HalvingAgainstLinearScan)->Unit(benchmark::kMillisecond);

}  // namespace
