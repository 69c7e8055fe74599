// Sorting 300 contacts by the phonebook's re-sort passes (quick-sort then
// insertion-sort over a name list, each comparison reading both records
// from a permanent memory that answers at once, and the memory's record
// comparison) beside std::stable_sort of the same records with the same
// comparison. The ratio of the two is reported from one run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "collation_tables.h"
#include "pb_collate.h"
#include "pb_memif.h"
#include "pb_protocol.h"
#include "pb_resort.h"

void* pb_resort_test_memory(std::uint8_t id, void* compare_mgr, std::uint16_t capacity);

namespace {

constexpr std::uint8_t kContacts = PB_MEM_PHONE;

// The fixed seed gives the same names in each run. Their place in the vector decides the location:
// names[0] becomes location 1.
std::vector<std::u16string> Contacts() {
    const std::u16string letters = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ\u00E9\u00E8\u00F6\u00FC";
    std::mt19937 random(300);
    std::vector<std::u16string> names;
    for (int i = 0; i < 300; ++i) {
        std::u16string name;
        name += letters[26 + random() % 26];
        for (int n = 3 + random() % 6; n > 0; --n) name += letters[random() % letters.size()];
        name += u' ';
        name += letters[26 + random() % 26];
        for (int n = 3 + random() % 8; n > 0; --n) name += letters[random() % letters.size()];
        names.push_back(name);
    }
    return names;
}

// A permanent memory whose reads answer at once with a copy of the
// location's record.
struct InstantPmm {
    // Has to stay the first member: PbResortMemory gets the address of base, and the handlers
    // below cast the object they receive back to InstantPmm.
    PbPhysMem base;
    // Borrowed from Setup, which owns the records.
    std::vector<Record*>* records;
};
// Takes the location from the record passed in a1 and leaves a clone of the stored record in
// base.result, to be fetched with PB_PHYS_RESULT_GET. Cloning keeps the originals out of the
// caller's hands, since they are reused in each iteration. The location must lie in 1 to the
// number of records; it is not checked here.
OocWord InstantRead(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* m = static_cast<InstantPmm*>(o);
    const auto* r = ooc_as<Record>(a1);
    m->base.result = {ooc_as<Record>(ooc_send0((*m->records)[r->location - 1], RECORD_CLONE)), PB_STATUS_OK};
    return PB_PHYS_DONE;
}
// Hands out the address of the one result slot, which the next read overwrites.
OocWord InstantResult(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    return ooc_ptr(&static_cast<InstantPmm*>(o)->base.result);
}
// Reports success without storing anything, so the records stay as Setup made them.
OocWord InstantWrite(void*, std::uint16_t, OocWord, OocWord, OocWord) { return PB_PHYS_DONE; }
const OocEvent kInstantEvents[] = {
    {PB_PHYS_READ, InstantRead}, {PB_PHYS_RESULT_GET, InstantResult}, {PB_PHYS_DATA_WRITE, InstantWrite}, {0, nullptr}};
// The count of 3 leaves out the closing {0, nullptr} entry; a new event needs both the table and
// the count changed.
const OocClass InstantPmm_Class = {&InstantPmm_Class, &Object_Class, kInstantEvents, 3, sizeof(InstantPmm),
                                   "InstantPmm"};

// pmm points to records, and mem points to cmp and pmm.base, so a Setup must stay where it was
// built and not be copied.
struct Setup {
    ppmgen::Bytes language, fallback;
    std::vector<Record*> records;
    CompareMgr cmp{&CompareMgr_Class, 0, 0};
    InstantPmm pmm{};
    PbResortMemory mem{};
    Setup() {
        for (auto& [id, table] : ppmgen::pack_collation_tables()) {
            if (id == 35) language = table;
            if (id == 53) fallback = table;
        }
        pb_collate_use_tables(language.data(), language.size(), nullptr, 0, fallback.data(), fallback.size());
        const auto names = Contacts();
        for (std::size_t i = 0; i < names.size(); ++i) {
            Record* r = pb_record_new(PB_RECORD_SLOTS, kContacts);
            r->location = static_cast<std::uint16_t>(i + 1);
            std::vector<ucs2_char> text(names[i].begin(), names[i].end());
            // The name's characters are copied without their terminator, so it is added here.
            text.push_back(0);
            ooc_send(r, RECORD_FIELD_ADD, ooc_ptr(pb_field_text_new(PB_FT_NAME, 1, text.data())), 0, 0);
            records.push_back(r);
        }
        pmm = InstantPmm{{&InstantPmm_Class, {nullptr, PB_STATUS_OK}}, &records};
        // The capacity of 400 leaves room above the 300 contacts.
        mem = PbResortMemory{pb_resort_test_memory(kContacts, &cmp, 400), &cmp, &pmm.base, nullptr, nullptr, kContacts};
    }
    // The collation is reset in the body, before the members are destroyed, so it is not left with
    // pointers into freed tables.
    ~Setup() {
        for (Record* r : records) pb_record_delete(r);
        pb_collate_reset();
    }
};

double Nanos(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double, std::nano>(b - a).count();
}

void BM_ResortBesideStableSort(benchmark::State& state) {
    static Setup s;
    std::vector<std::uint16_t> entries(s.records.size() + 1);
    double resort = 0, stable = 0;
    for (auto _ : state) {
        // The list is built anew in location order, so each iteration re-sorts the same unsorted
        // input rather than the last result. This happens before t0 and stays out of the resort
        // figure.
        OrderList list{};
        list.cls = &LocationList_Class;
        ooc_send(&list, PB_OL_INIT, PB_ORDER_NAME, ooc_ptr(entries.data()), s.records.size());
        for (std::uint16_t l = 1; l <= s.records.size(); ++l) {
            PbOlEntryBuffer b{};
            b.location = l;
            std::uint16_t index = 0;
            ooc_send(&list, PB_OL_INSERT, ooc_ptr(&b), ooc_ptr(&index), 0);
        }
        const auto t0 = std::chrono::steady_clock::now();
        PerMem_Resort_Context_Quick q;
        PerMem_Resort_Context_Insertion x;
        pb_resort_quick_init(&q);
        pb_resort_insertion_init(&x);
        std::uint8_t status = 0;
        // Each call does part of the work and keeps its place in q, so it is repeated until done.
        // No waiting is needed between calls because the memory answers at once. The insertion
        // pass then works on the list the quick pass leaves, so the two cannot change places.
        while (pb_resort_quick(&q, &s.mem, &list, PB_RESORT_CUTOFF, &status) != PB_RESORT_DONE) {
        }
        while (pb_resort_insertion(&x, &s.mem, &list, &status) != PB_RESORT_DONE) {
        }
        const auto t1 = std::chrono::steady_clock::now();
        // Starts from location order too, as the list did. The copy is counted in the stable
        // figure.
        std::vector<Record*> order = s.records;
        std::stable_sort(order.begin(), order.end(), [&](Record* a, Record* b) {
            PbMemKey kb{b, 0}, ka{a, 0};
            // The keys go in as b, then a, and a result below 2 counts as a sorting before b;
            // exchanging the keys alone would turn the order round. The records are passed
            // directly, so this side pays for no reads or clones.
            return ooc_send(s.mem.memory, PB_MEM_COMPARE, ooc_ptr(&kb), ooc_ptr(&ka), PB_ORDER_NAME) < 2;
        });
        const auto t2 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(order.data());
        benchmark::DoNotOptimize(entries.data());
        // Checked after t2, so the test is in neither time.
        if (status != PB_RESORT_OK) state.SkipWithError("re-sort failed");
        resort += Nanos(t0, t1);
        stable += Nanos(t1, t2);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["resort_ns"] = resort / n;
    state.counters["stable_sort_ns"] = stable / n;
    state.counters["resort_over_stable_sort"] = stable > 0 ? resort / stable : 0;
    // Counts 600 records per iteration, 300 for each sort.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(2 * s.records.size()));
}
BENCHMARK(BM_ResortBesideStableSort);

}  // namespace
