// The call logs on the real permanent memory: merging callers, the front
// insert and the dropping of the oldest, counts and counters, positioning of
// reads, erasing, the stored index table and its reload by a fresh memory
// object, and a damaged stored table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "collation_tables.h"
#include "os_mem.h"
#include "pb_calllog.h"
#include "pb_collate.h"
#include "pb_lmem.h"
#include "pb_lmem_test_support.h"
#include "pb_memif.h"
#include "pb_protocol.h"
#include "pb_records_test_support.h"
#include "pmm.h"
#include "pmm_test_folder.h"

namespace pb_calllog_test {
namespace {

using namespace pb_records_test_support;

// Drives the call logs by events over a real permanent memory in a test folder. The fixture starts
// that memory, sets a collation table and initialises the logs; its helpers build a call record,
// write it, read entries back by position and fetch raw stored bytes. The tests compare the
// entries read, the index table in RAM and its stored copy. That table holds a slot and a count
// for each position, newest entry first, so positions shift on writes and erases while a record
// keeps its slot. The log objects are globals, so a test relies on SetUp for their configuration
// and contents.
OocWord Ev(void* obj, std::uint16_t id, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0) {
    return ooc_send(obj, id, a1, a2, a3);
}

// Input for one write. An empty string makes Make leave the field out altogether, which is how a
// withheld name or number is expressed; second is the only part of the call time that varies, so
// it identifies a call.
struct Call {
    std::u16string name;    // empty: none
    std::u16string number;  // empty: none
    std::uint8_t second = 0;
};

// What Read extracts from a record. Numbers and seconds keep the record's field order, because the
// tests check that newest comes first; count stays -1 when the log delivers no count field, which
// differs from a count of 0.
struct Entry {
    std::u16string name;
    std::vector<std::u16string> numbers;
    std::vector<std::uint8_t> seconds;  // the call times' seconds, in record order
    int count = -1;                     // the call-count field, -1 without
};

// Each test gets its own folder and harness, while the logs, the physical memory object and the
// collation are process-wide state that SetUp prepares and TearDown partly undoes.
class CallLog : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.path.empty());
        pmm_init();
        ASSERT_TRUE(pmm_started());
        // Takes the table with id 1 if the pack has one, otherwise the first one. It is kept in a
        // member because the collation receives a bare pointer to its bytes, which must stay valid
        // until TearDown resets the collation.
        for (auto& [id, t] : ppmgen::pack_collation_tables())
            if (table.empty() || id == 1) table = t;
        ASSERT_FALSE(table.empty());
        pb_collate_use_tables(table.data(), table.size(), nullptr, 0, nullptr, 0);
        pb_lmem_config_reset();
        // The physical memory object is shared as well, so a result left by an earlier test is
        // overwritten before the logs use it.
        pb_physmem_pmm()->result = {nullptr, PB_STATUS_OK};
        // Needs the started memory and the reset configuration from above, since initialising a
        // log loads its stored index table.
        for (PbLogMemory* l : {&PbMemCallLog1, &PbMemCallLog2, &PbMemCallLog3}) {
            std::uint8_t status = 0;
            ASSERT_EQ(Ev(l, PB_MEM_INIT, ooc_ptr(&status)), PB_MEM_DONE);
            ASSERT_EQ(status, PB_STATUS_OK);
        }
        // Indications raised during initialisation are dropped so that a test can count one per
        // write from zero.
        harness.indications.clear();
        // Taken last, so that blocks allocated by the set-up itself belong to the baseline and
        // only those a test leaves behind make TearDown fail.
        live = os_live_blocks_for_test().size();
    }
    void TearDown() override {
        // Both checks run before the memory is stopped, so they measure what the test left and not
        // what the shutdown releases.
        EXPECT_EQ(harness.contexts(), 0u) << "a context was left with the handler";
        EXPECT_EQ(os_live_blocks_for_test().size(), live) << "memory blocks left";
        pmm_stop();
        pb_collate_reset();
    }

    // Builds the record a caller must release with pb_record_delete. The fields are not freed here
    // or in the tests; the block count in TearDown would show any that outlived their record.
    Record* Make(const Call& c) {
        Record* r = pb_record_new(PB_RECORD_SLOTS, 0);
        if (!c.name.empty()) ooc_send(r, RECORD_FIELD_ADD, ooc_ptr(Text(PB_FT_NAME, 0, c.name)), 0, 0);
        if (!c.number.empty()) ooc_send(r, RECORD_FIELD_ADD, ooc_ptr(Text(PB_FT_NUMBER, 0, c.number)), 0, 0);
        // The seconds sit in byte 6, the same byte Read takes out again, so a value passed in a
        // Call comes back in Entry::seconds.
        std::uint8_t when[8] = {0xE3, 0x07, 5, 17, 12, 30, c.second, 0};
        ooc_send(r, RECORD_FIELD_ADD, ooc_ptr(pb_field_create(PB_FT_CALL_TIME, 0, ooc_ptr(when), 8)), 0, 0);
        // Asks for a new location instead of naming one; the log fills in the position, which
        // Write then checks.
        r->location = PB_ITER_NEW_LOCATION;
        return r;
    }
    // status, write result
    std::pair<std::uint8_t, std::uint8_t> Write(PbLogMemory* log, const Call& c) {
        Record* r = Make(c);
        // The log reports in a small array: st[1] is the status and st[2] tells whether an entry
        // was written or an old one replaced. Both start at 0, so a refused write returns 0 as its
        // result.
        std::uint8_t st[3] = {0, 0, 0};
        EXPECT_EQ(Ev(log, PB_MEM_WRITE_RECORD, ooc_ptr(r), ooc_ptr(st)), PB_MEM_DONE);
        // A successful write always ends at position 1, also when the call was merged into an
        // entry that stood further back.
        if (st[1] == PB_STATUS_OK) EXPECT_EQ(r->location, 1);
        pb_record_delete(r);
        return {st[1], st[2]};
    }
    // The read status and the entry.
    std::uint8_t Read(PbLogMemory* log, std::uint8_t mode, std::uint16_t location, Entry* out,
                      std::uint16_t* new_location = nullptr) {
        // The iterator carries the request, mode and start location, and afterwards the position
        // actually reached. Iterator and record are both created here and deleted at the end on
        // every path.
        PbIterator* it = pb_iterator_new(&log->base.base, PB_ORDER_LOCATION);
        it->mode = mode;
        it->location = location;
        Record* r = pb_record_new(PB_RECORD_SLOTS, log->base.base.id);
        std::uint8_t st[3] = {0, 0, 0};
        EXPECT_EQ(Ev(log, PB_MEM_READ_RECORD, ooc_ptr(it), ooc_ptr(r), ooc_ptr(st)), PB_MEM_DONE);
        // On any other status the caller's entry and new_location stay untouched, so they may hold
        // values from an earlier read.
        if (st[1] == PB_STATUS_OK && out) {
            *out = Entry{};
            if (auto* f = ooc_as<Field>(ooc_send(r, RECORD_FIELD_FIND, PB_FT_NAME, 0, 0))) out->name = S(pb_field_text(f));
            for (std::uint8_t i = 0; i < r->count; ++i) {
                Field* f = r->fields[i];
                if (f->type == PB_FT_NUMBER) out->numbers.push_back(S(pb_field_text(f)));
                // For a call time the field value is a pointer to the time bytes, whereas for a
                // call count the value itself is the number.
                if (f->type == PB_FT_CALL_TIME) out->seconds.push_back(reinterpret_cast<std::uint8_t*>(f->value)[6]);
                if (f->type == PB_FT_CALL_COUNT) out->count = static_cast<int>(f->value);
            }
            EXPECT_EQ(it->location, r->location);
            if (new_location) *new_location = r->location;
        }
        pb_record_delete(r);
        pb_iterator_delete(it);
        return st[1];
    }
    // Reads exactly one position without moving on. A failure is recorded but does not stop the
    // test, and an empty entry with count -1 is returned.
    Entry At(PbLogMemory* log, std::uint16_t position) {
        Entry e;
        EXPECT_EQ(Read(log, PB_WALK_ONE, position, &e), PB_STATUS_OK) << "position " << position;
        return e;
    }
    // Walks positions 1 to used, so the result runs from the newest entry to the oldest.
    std::vector<std::u16string> Names(PbLogMemory* log) {
        std::vector<std::u16string> v;
        for (std::uint16_t p = 1; p <= log->base.base.used; ++p) v.push_back(At(log, p).name);
        return v;
    }
    // Reads the bytes straight from permanent memory, past the log object, so a table changed only
    // in RAM is noticed. A record whose size can't be fetched gives an empty vector, which fails a
    // comparison with expected bytes.
    std::vector<std::uint8_t> Stored(std::uint16_t key) {
        const int index = pb_phys_data_index(key);
        std::uint32_t size = 0;
        if (pmm_record_size_get(PB_PHYS_DATA_GROUP, static_cast<std::uint16_t>(index), &size) != PMM_OK) return {};
        std::vector<std::uint8_t> b(size);
        pmm_record_read(PB_PHYS_DATA_GROUP, static_cast<std::uint16_t>(index), 0, static_cast<std::int32_t>(size),
                        b.data());
        return b;
    }
    // Overwrites a stored data record behind the log's back; the log notices it at its next
    // PB_MEM_INIT. It returns void because the ASSERT macros need that, and a failed one leaves
    // only this helper.
    void WriteData(std::uint16_t key, const std::uint8_t* data, std::uint16_t length) {
        PbPhysMem* phys = pb_physmem_pmm();
        ASSERT_EQ(Ev(phys, PB_PHYS_DATA_WRITE, key, length, ooc_ptr(data)), PB_PHYS_DONE);
        ASSERT_EQ(phys->result.status, PB_STATUS_OK);
    }
    // Two bytes per position over the whole capacity, free positions included. The braces hold two
    // pointers, so they select the range constructor and not a list of two bytes.
    std::vector<std::uint8_t> Table(PbLogMemory* log) {
        return {log->index, log->index + log->base.base.capacity * 2};
    }

    // Declared before the harness and so destroyed after it.
    PmmTestFolder folder;
    ppmgen::Bytes table;
    pb_lmem_test::Harness harness;
    std::size_t live = 0;
};

// The index maps to one letter: 0 gives "Caller A" and 20 gives "Caller U", so all 21 callers in
// the first test have different names.
std::u16string Caller(int i) { return u"Caller " + std::u16string(1, static_cast<char16_t>(u'A' + i)); }
// The index must be a single digit, 0 to 9, hence the i % 10 where more callers are written. The
// numbers then repeat, which doesn't merge entries whose names differ.
std::u16string Number(int i) { return u"+4930" + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u"1234"; }

TEST_F(CallLog, TwentyOneCallersKeepTwentyAndReuseTheFirstCallersSlot) {
    PbLogMemory* log = &PbMemCallLog1;
    for (int i = 0; i < 20; ++i) {
        auto [status, result] = Write(log, {Caller(i), Number(i % 10), 0});
        ASSERT_EQ(status, PB_STATUS_OK);
        EXPECT_EQ(result, PB_LOG_WRITTEN) << i;
    }
    EXPECT_EQ(log->base.base.used, 20);
    // Position 20 starts at byte 38 of the table, as each position takes two bytes.
    EXPECT_EQ(log->index[(20 - 1) * 2], 1) << "the first caller's slot is the oldest";
    auto [status, result] = Write(log, {Caller(20), Number(9), 0});
    ASSERT_EQ(status, PB_STATUS_OK);
    EXPECT_EQ(result, PB_LOG_REPLACED);
    EXPECT_EQ(log->base.base.used, 20);
    EXPECT_EQ(log->index[0], 1) << "the newest entry took the first caller's slot";
    std::vector<std::u16string> want;
    // Caller U down to Caller B: only Caller A, the oldest, is gone.
    for (int i = 20; i >= 1; --i) want.push_back(Caller(i));
    EXPECT_EQ(Names(log), want);
}

TEST_F(CallLog, TheSameCallerTwiceIsOneEntryWithTwoTimesNewestFirst) {
    PbLogMemory* log = &PbMemCallLog1;
    ASSERT_EQ(Write(log, {u"Anna", u"+491701", 10}).first, PB_STATUS_OK);
    ASSERT_EQ(Write(log, {u"Bert", u"+491702", 11}).first, PB_STATUS_OK);
    auto [status, result] = Write(log, {u"Anna", u"+491701", 12});
    ASSERT_EQ(status, PB_STATUS_OK);
    EXPECT_EQ(result, PB_LOG_WRITTEN);
    EXPECT_EQ(log->base.base.used, 2);
    // Anna was behind Bert and returns to the front with her slot: the table now begins with slot
    // 1, count 2, then slot 2, count 1.
    EXPECT_EQ(log->index[1], 2) << "count";
    EXPECT_EQ(log->index[3], 1);
    const Entry a = At(log, 1);
    EXPECT_EQ(a.name, u"Anna");
    EXPECT_EQ(a.numbers, std::vector<std::u16string>{u"+491701"});
    EXPECT_EQ(a.seconds, (std::vector<std::uint8_t>{12, 10}));
    EXPECT_EQ(a.count, -1) << "memory 1 reads no count";
    EXPECT_EQ(At(log, 2).name, u"Bert");
}

TEST_F(CallLog, ANewNumberGoesInFrontAndASixthDropsTheOldest) {
    PbLogMemory* log = &PbMemCallLog1;
    // Six numbers under one name merge into a single entry that keeps five numbers and five times,
    // so number 1 and second 1 fall out.
    for (int i = 1; i <= 6; ++i) ASSERT_EQ(Write(log, {u"Anna", Number(i), static_cast<std::uint8_t>(i)}).first, 1);
    EXPECT_EQ(log->base.base.used, 1);
    const Entry a = At(log, 1);
    EXPECT_EQ(a.numbers, (std::vector<std::u16string>{Number(6), Number(5), Number(4), Number(3), Number(2)}));
    EXPECT_EQ(a.seconds, (std::vector<std::uint8_t>{6, 5, 4, 3, 2}));
    // A known number again: it moves to the front, nothing is dropped.
    ASSERT_EQ(Write(log, {u"Anna", Number(3), 7}).first, PB_STATUS_OK);
    EXPECT_EQ(At(log, 1).numbers, (std::vector<std::u16string>{Number(3), Number(6), Number(5), Number(4), Number(2)}));
}

TEST_F(CallLog, CountersOfMemoryTwoAndTheirReset) {
    PbLogMemory* log = &PbMemCallLog2;
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Write(log, {u"Anna", u"+491701", 1}).first, PB_STATUS_OK);
    ASSERT_EQ(Write(log, {u"Bert", u"+491702", 2}).first, PB_STATUS_OK);
    EXPECT_EQ(log->new_calls, 4);
    // Four calls came from two callers, and merged calls raise only new_calls. Bert called last,
    // so he is at position 1 and Anna with her three calls at position 2.
    EXPECT_EQ(log->new_entries, 2);
    EXPECT_EQ(At(log, 2).count, 3) << "memory 2 reads its count";
    EXPECT_EQ(At(log, 1).count, 1);
    // The last write's indication.
    ASSERT_FALSE(harness.indications.empty());
    const auto& ind = harness.indications.back();
    EXPECT_EQ(ind[PB_HDR_MESSAGE_ID], PB_CALL_LOG_CHANGED_IND);
    EXPECT_EQ(ind[3], 1);
    // Of these bytes the seventh carries the new calls, 4 after the fourth write, and the last is
    // the capacity of 10. The same block read after two calls in the status test has 2 in the
    // seventh byte.
    EXPECT_EQ((std::vector<std::uint8_t>(ind.begin() + 4, ind.begin() + 13)),
              (std::vector<std::uint8_t>{PB_SB_CALL_LOG_INFO, 0, 12, 0, 2, 2, 4, 2, 10}));
    EXPECT_EQ(harness.indications.size(), 4u) << "one per write";

    // Selector 3 clears both counters and also the count of each entry, while the entries
    // themselves stay.
    std::uint8_t status = 0;
    ASSERT_EQ(Ev(log, PB_MEM_RESET_COUNTERS, ooc_ptr(&status), 3), PB_MEM_DONE);
    EXPECT_EQ(status, PB_STATUS_OK);
    EXPECT_EQ(log->new_calls, 0);
    EXPECT_EQ(log->new_entries, 0);
    EXPECT_EQ(log->index[1], 0);
    EXPECT_EQ(log->index[3], 0);
    EXPECT_EQ(Stored(PB_LOG_KEY_NEW_CALLS), std::vector<std::uint8_t>{0});
    EXPECT_EQ(Stored(PB_LOG_KEY_NEW_ENTRIES), std::vector<std::uint8_t>{0});

    ASSERT_EQ(Write(log, {u"Anna", u"+491701", 3}).first, PB_STATUS_OK);
    // Anna's count was reset to 0, so this call brings it to 1 and not 4, and she moves back to
    // position 1.
    EXPECT_EQ(At(log, 1).count, 1);
    EXPECT_EQ(log->new_entries, 1) << "a reset entry counts as new";
    EXPECT_EQ(log->new_calls, 1);
    EXPECT_EQ(Stored(PB_LOG_KEY_NEW_CALLS), std::vector<std::uint8_t>{1});

    // Which: 1 the new calls only, 2 the new entries only; counts kept.
    ASSERT_EQ(Ev(log, PB_MEM_RESET_COUNTERS, ooc_ptr(&status), 1), PB_MEM_DONE);
    EXPECT_EQ(log->new_calls, 0);
    EXPECT_EQ(log->new_entries, 1);
    ASSERT_EQ(Ev(log, PB_MEM_RESET_COUNTERS, ooc_ptr(&status), 2), PB_MEM_DONE);
    EXPECT_EQ(log->new_entries, 0);
    // Unlike selector 3, clearing the counters one at a time leaves Anna's count at 1.
    EXPECT_EQ(log->index[1], 1);
}

TEST_F(CallLog, CountsStopAtNinetyNineAndNewEntriesNeverPassTheUsedCount) {
    PbLogMemory* log = &PbMemCallLog2;
    // The 99th call brings both the entry count and new_calls to 99; the 100th must leave them
    // there. This also keeps the count clear of 0xFF, which marks a free position.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(Write(log, {u"Anna", u"+491701", 0}).first, PB_STATUS_OK);
    EXPECT_EQ(log->index[1], 98 + 1);
    EXPECT_EQ(log->new_calls, 99);
    ASSERT_EQ(Write(log, {u"Anna", u"+491701", 0}).first, PB_STATUS_OK);
    EXPECT_EQ(log->index[1], 99);
    EXPECT_EQ(log->new_calls, 99);
    EXPECT_EQ(log->new_entries, 1);

    ASSERT_EQ(Write(log, {u"Bert", u"+491702", 0}).first, PB_STATUS_OK);
    EXPECT_EQ(log->new_entries, 2);
    std::uint8_t status = 0;
    // Position 1 is Bert, the latest caller. Erasing him leaves one entry and Carl makes it two,
    // so three callers have been new since the start but at most two may be reported.
    ASSERT_EQ(Ev(log, PB_MEM_ERASE_RECORD, 1, ooc_ptr(&status), 0), PB_MEM_DONE);
    EXPECT_EQ(log->base.base.used, 1);
    ASSERT_EQ(Write(log, {u"Carl", u"+491703", 0}).first, PB_STATUS_OK);
    EXPECT_EQ(log->base.base.used, 2);
    EXPECT_EQ(log->new_entries, 2) << "not above the used count";
}

TEST_F(CallLog, AWithheldCallerIsAcceptedByTwoAndThreeAndRefusedByOne) {
    // Pairs a log with the status it must give for a call that has neither name nor number.
    struct Case {
        PbLogMemory* log;
        std::uint8_t status;
    };
    for (const Case& c : {Case{&PbMemCallLog1, PB_LOG_STATUS_NO_NUMBER}, Case{&PbMemCallLog2, PB_STATUS_OK},
                          Case{&PbMemCallLog3, PB_STATUS_OK}}) {
        SCOPED_TRACE(c.log->base.base.id);
        auto [status, result] = Write(c.log, {u"", u"", 5});
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(c.log->base.base.used, c.status == PB_STATUS_OK ? 1 : 0);
        EXPECT_EQ(result, c.status == PB_STATUS_OK ? PB_LOG_WRITTEN : 0);
        if (c.status != PB_STATUS_OK) continue;
        // A second withheld call merges with the first.
        ASSERT_EQ(Write(c.log, {u"", u"", 6}).first, PB_STATUS_OK);
        EXPECT_EQ(c.log->base.base.used, 1);
        // The merged entry keeps both call times, 6 before 5, although there is no name or number
        // to compare.
        EXPECT_EQ(At(c.log, 1).seconds, (std::vector<std::uint8_t>{6, 5}));
    }
    // A named caller without a number is accepted by 1 with an empty number
    // (a name and no number counts as a number-less entry only with flag 0x04).
    EXPECT_EQ(Write(&PbMemCallLog1, {u"Dora", u"", 1}).first, PB_LOG_STATUS_NO_NUMBER);
    ASSERT_EQ(Write(&PbMemCallLog3, {u"Dora", u"", 1}).first, PB_STATUS_OK);
    // The stored entry has a number field with empty text, so one empty string comes back and not
    // an empty list. Dora doesn't merge with the withheld caller already in this log and takes
    // position 1.
    EXPECT_EQ(At(&PbMemCallLog3, 1).numbers, std::vector<std::u16string>{u""});
}

// The match rules side by side: by name (0x01, the configured logs) and by
// number with the names ignored (0x02), on memory 1's storage.
TEST_F(CallLog, MatchingByNameOrByNumber) {
    // The two calls are written in order under the given flags; merged tells whether they must end
    // as one entry.
    struct Case {
        const char* what;
        std::uint8_t flags;
        Call first, second;
        bool merged;
    };
    // With 0x01 the names decide, and the numbers count only if both names are missing; a name
    // against no name never matches. With 0x02 only the numbers are compared. 0x06 adds 0x04,
    // which lets calls without a number in, and two such calls then match each other.
    const Case cases[] = {
        {"same name, other number", 0x01, {u"Anna", u"+491", 0}, {u"Anna", u"+492", 1}, true},
        {"other name, same number", 0x01, {u"Anna", u"+491", 0}, {u"Bert", u"+491", 1}, false},
        {"no names, same number", 0x01, {u"", u"+491", 0}, {u"", u"+491", 1}, true},
        {"no names, other numbers", 0x01, {u"", u"+491", 0}, {u"", u"+492", 1}, false},
        {"a name and none", 0x01, {u"Anna", u"+491", 0}, {u"", u"+491", 1}, false},
        {"by number: other name, same number", 0x02, {u"Anna", u"+491", 0}, {u"Bert", u"+491", 1}, true},
        {"by number: same name, other number", 0x02, {u"Anna", u"+491", 0}, {u"Anna", u"+492", 1}, false},
        {"by number: neither has one", 0x06, {u"Anna", u"", 0}, {u"Bert", u"", 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Restores the configuration before the case sets its own flags; the entries of the
        // previous case are then erased so they can't match.
        pb_lmem_config_reset();
        PbLogMemory* log = &PbMemCallLog1;
        log->flags = c.flags;
        std::uint8_t status = 0;
        ASSERT_EQ(Ev(log, PB_MEM_ERASE_ALL, ooc_ptr(&status), 0), PB_MEM_DONE);
        ASSERT_EQ(Write(log, c.first).first, PB_STATUS_OK);
        ASSERT_EQ(Write(log, c.second).first, PB_STATUS_OK);
        EXPECT_EQ(log->base.base.used, c.merged ? 1 : 2);
        // A merged entry holds both call times, while separate entries hold one each, so this
        // tells a merge from a lost call.
        EXPECT_EQ(At(log, 1).seconds.size(), c.merged ? 2u : 1u);
    }
    pb_lmem_config_reset();
}

TEST_F(CallLog, ErasingPositionOneOfThreeMovesTheOthersUp) {
    PbLogMemory* log = &PbMemCallLog3;
    // All three share one number, yet stay apart because this log matches by name.
    for (const char16_t* n : {u"Anna", u"Bert", u"Carl"}) ASSERT_EQ(Write(log, {n, u"+4930", 0}).first, 1);
    ASSERT_EQ(Names(log), (std::vector<std::u16string>{u"Carl", u"Bert", u"Anna"}));
    // Remembered now, as the erase moves this slot to another place in the table.
    const std::uint8_t carl_slot = log->index[0];
    std::uint8_t status = 0;
    ASSERT_EQ(Ev(log, PB_MEM_ERASE_RECORD, 1, ooc_ptr(&status), 0), PB_MEM_DONE);
    EXPECT_EQ(status, PB_STATUS_OK);
    EXPECT_EQ(Names(log), (std::vector<std::u16string>{u"Bert", u"Anna"}));
    EXPECT_EQ(log->index[4], carl_slot) << "the slot waits at the end of the used part";
    EXPECT_EQ(log->index[5], PB_LOG_FREE);
    // The stored table must match the one in RAM right after the erase, or a restart would bring
    // Carl back.
    EXPECT_EQ(Stored(pb_log_index_key(3)), Table(log));
    // Positions outside: 51 inside the capacity, 52 beyond.
    for (auto [p, s] : {std::pair<OocWord, std::uint8_t>{3, PB_STATUS_LOCATION_FREE}, {10, PB_STATUS_LOCATION_FREE},
                        {11, PB_STATUS_LOCATION_INVALID}, {0, PB_STATUS_LOCATION_INVALID}}) {
        ASSERT_EQ(Ev(log, PB_MEM_ERASE_RECORD, p, ooc_ptr(&status), 0), PB_MEM_DONE);
        EXPECT_EQ(status, s) << "position " << p;
    }
    // The next new caller reuses the freed slot.
    ASSERT_EQ(Write(log, {u"Dora", u"+4931", 0}).first, PB_STATUS_OK);
    // The freed slot stood at position 3, directly behind the two used entries, so the new entry
    // takes it ahead of slots 4 to 10.
    EXPECT_EQ(log->index[0], carl_slot);
    EXPECT_EQ(Names(log), (std::vector<std::u16string>{u"Dora", u"Bert", u"Anna"}));
}

TEST_F(CallLog, ReadPositioningByMode) {
    PbLogMemory* log = &PbMemCallLog3;  // capacity 10
    Entry e;
    // With no entries the status is the empty one in each of these modes, even for location 0,
    // which is otherwise invalid.
    EXPECT_EQ(Read(log, PB_WALK_FORWARD, 0, &e), PB_STATUS_EMPTY);
    EXPECT_EQ(Read(log, PB_WALK_ONE, 1, &e), PB_STATUS_EMPTY);
    EXPECT_EQ(Read(log, PB_WALK_NEXT_WRAP, 1, &e), PB_STATUS_EMPTY);
    for (const char16_t* n : {u"Anna", u"Bert", u"Carl"}) ASSERT_EQ(Write(log, {n, u"+4930", 0}).first, 1);
    struct Case {
        std::uint8_t mode;
        std::uint16_t location;
        std::uint8_t status;
        std::u16string name;  // the entry read
        std::uint16_t at;     // its position
    };
    // The capacity is 10 and three positions are used. Wrapping modes first compute the neighbour:
    // next after 3 wraps to 1, next after 4 is the free 5 (0x33), and next after 10 is 11, beyond
    // the capacity (0x34). Previous before 1 wraps to 3, before 4 is 3, and before 5 is the free
    // 4. FORWARD and BACKWARD start at the first and last entry whatever the location, and the
    // search mode is refused with 0x29.
    const Case cases[] = {
        {PB_WALK_ONE, 2, 1, u"Bert", 2},        {PB_WALK_ONE, 0, 0x34, u"", 0},
        {PB_WALK_ONE, 4, 0x33, u"", 0},         {PB_WALK_ONE, 10, 0x33, u"", 0},
        {PB_WALK_ONE, 11, 0x34, u"", 0},        {PB_WALK_FORWARD, 7, 1, u"Carl", 1},
        {PB_WALK_BACKWARD, 0, 1, u"Anna", 3},   {PB_WALK_NEXT_WRAP, 1, 1, u"Bert", 2},
        {PB_WALK_NEXT_WRAP, 3, 1, u"Carl", 1},  {PB_WALK_NEXT_WRAP, 4, 0x33, u"", 0},
        {PB_WALK_NEXT_WRAP, 10, 0x34, u"", 0},  {PB_WALK_PREV_WRAP, 2, 1, u"Carl", 1},
        {PB_WALK_PREV_WRAP, 1, 1, u"Anna", 3},  {PB_WALK_PREV_WRAP, 4, 1, u"Anna", 3},
        {PB_WALK_PREV_WRAP, 5, 0x33, u"", 0},   {PB_WALK_PREV_WRAP, 11, 0x34, u"", 0},
        {PB_WALK_SEARCH_FORWARD, 1, 0x29, u"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " location " << c.location);
        std::uint16_t at = 0;
        EXPECT_EQ(Read(log, c.mode, c.location, &e, &at), c.status);
        // A failed read leaves e and at as they were, so there is nothing to compare.
        if (c.status != PB_STATUS_OK) continue;
        EXPECT_EQ(e.name, c.name);
        EXPECT_EQ(at, c.at);
    }
}

TEST_F(CallLog, TheIndexTableIsStoredAndReloadedByAFreshMemoryObject) {
    PbLogMemory* log = &PbMemCallLog2;
    for (const char16_t* n : {u"Anna", u"Bert", u"Anna", u"Carl"}) ASSERT_EQ(Write(log, {n, u"+49", 0}).first, 1);
    // Slots 1 Anna, 2 Bert, 3 Carl; newest first: Carl 1 call, Anna 2, Bert 1.
    const std::vector<std::uint8_t> want = {3, 1, 1, 2, 2, 1, 4, 0xFF, 5, 0xFF, 6, 0xFF, 7, 0xFF, 8, 0xFF, 9, 0xFF, 10, 0xFF};
    EXPECT_EQ(Table(log), want);
    EXPECT_EQ(Stored(pb_log_index_key(2)), want);
    EXPECT_EQ(Stored(PB_LOG_KEY_NEW_ENTRIES), std::vector<std::uint8_t>{3});
    EXPECT_EQ(Stored(PB_LOG_KEY_NEW_CALLS), std::vector<std::uint8_t>{4});

    // A restart: a new object with the same configuration loads it.
    std::uint8_t index[20];
    // A fill value that the expected table doesn't contain shows any byte the load leaves out.
    std::memset(index, 0xEE, sizeof index);
    // The copy takes over the configuration but also the pointer to the original's table; without
    // the new index the load would write into the log under test. The used count and counters are
    // cleared so that their values can only come from storage.
    PbLogMemory fresh = PbMemCallLog2;
    fresh.index = index;
    fresh.base.base.used = 0;
    fresh.new_entries = fresh.new_calls = 0;
    std::uint8_t status = 0;
    ASSERT_EQ(Ev(&fresh, PB_MEM_INIT, ooc_ptr(&status)), PB_MEM_DONE);
    EXPECT_EQ(status, PB_STATUS_OK);
    EXPECT_EQ(std::vector<std::uint8_t>(index, index + 20), want);
    EXPECT_EQ(fresh.base.base.used, 3);
    EXPECT_EQ(fresh.new_entries, 3);
    EXPECT_EQ(fresh.new_calls, 4);
    // The names are read through the new object, so the loaded slots must lead to the right
    // records.
    EXPECT_EQ(Names(&fresh), (std::vector<std::u16string>{u"Carl", u"Anna", u"Bert"}));
    EXPECT_EQ(At(&fresh, 2).count, 2);
}

TEST_F(CallLog, ADamagedIndexTableEmptiesTheLog) {
    PbLogMemory* log = &PbMemCallLog1;
    for (const char16_t* n : {u"Anna", u"Bert"}) ASSERT_EQ(Write(log, {n, u"+49", 0}).first, 1);
    // The two values replace the slots at positions 1 and 2, table bytes 0 and 2; the counts stay
    // as they were.
    struct Case {
        const char* what;
        std::uint8_t first_slot;
        std::uint8_t second_slot;
    };
    for (const Case& c : {Case{"first slot 0", 0, 1}, Case{"first slot above the capacity", 21, 1},
                          Case{"a slot twice", 2, 2}}) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> damaged = Table(log);
        damaged[0] = c.first_slot;
        damaged[2] = c.second_slot;
        // The full table of 20 positions with 2 bytes each, so only the slot values are wrong and
        // not the length.
        WriteData(pb_log_index_key(1), damaged.data(), 40);
        std::uint8_t status = 0;
        ASSERT_EQ(Ev(log, PB_MEM_INIT, ooc_ptr(&status)), PB_MEM_DONE);
        // A damaged table is no error for the caller: initialisation succeeds with an empty log.
        EXPECT_EQ(status, PB_STATUS_OK);
        EXPECT_EQ(log->base.base.used, 0);
        std::vector<std::uint8_t> empty;
        // The empty table lists slots 1 to 20 in order, each marked free.
        for (int i = 0; i < 20; ++i) empty.insert(empty.end(), {static_cast<std::uint8_t>(i + 1), 0xFF});
        EXPECT_EQ(Table(log), empty);
        EXPECT_EQ(Stored(pb_log_index_key(1)), empty) << "the emptied table is stored";
        // Fills the log again, so the next case damages a table with two used entries.
        for (const char16_t* n : {u"Anna", u"Bert"}) ASSERT_EQ(Write(log, {n, u"+49", 0}).first, 1);
    }
    // A table shorter than the log is not the log's either.
    const std::uint8_t short_table[4] = {1, 1, 2, 1};
    WriteData(pb_log_index_key(1), short_table, 4);
    std::uint8_t status = 0;
    ASSERT_EQ(Ev(log, PB_MEM_INIT, ooc_ptr(&status)), PB_MEM_DONE);
    EXPECT_EQ(log->base.base.used, 0);
}

TEST_F(CallLog, StatusFieldsEraseAllAndTheEventsALogDoesNotSupport) {
    PbLogMemory* log = &PbMemCallLog2;
    ASSERT_EQ(Write(log, {u"Anna", u"+491701", 1}).first, PB_STATUS_OK);
    ASSERT_EQ(Write(log, {u"Bert", u"+491702", 2}).first, PB_STATUS_OK);
    std::uint8_t* b = nullptr;
    std::uint8_t status = 0;
    ASSERT_EQ(Ev(log, PB_MEM_GET_STATUS, ooc_ptr(&b), ooc_ptr(&status)), PB_MEM_DONE);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(status, PB_STATUS_OK);
    EXPECT_EQ((std::vector<std::uint8_t>(b, b + 12)),
              (std::vector<std::uint8_t>{PB_SB_CALL_LOG_INFO, 0, 12, 0, 2, 2, 2, 2, 10, 0, 0, 0}));
    // The status block is handed over to the caller, and TearDown would count it as left behind if
    // it weren't released.
    os_block_dealloc(b);

    // A field added at log position 2 lands in Anna's record (slot 1).
    Record* add = pb_record_new(PB_RECORD_SLOTS, PB_MEM_CALL_LOG_2);
    add->location = 2;
    ooc_send(add, RECORD_FIELD_ADD, ooc_ptr(Text(PB_FT_NUMBER, 0, u"+4930999")), 0, 0);
    ASSERT_EQ(Ev(log, PB_MEM_WRITE_FIELD, ooc_ptr(add), ooc_ptr(&status)), PB_MEM_DONE);
    EXPECT_EQ(status, PB_STATUS_OK);
    EXPECT_EQ(add->location, 2);
    // Only two positions are used, so 3 is inside the capacity but free; adding a field can't
    // create an entry.
    add->location = 3;
    ASSERT_EQ(Ev(log, PB_MEM_WRITE_FIELD, ooc_ptr(add), ooc_ptr(&status)), PB_MEM_DONE);
    EXPECT_EQ(status, PB_STATUS_LOCATION_FREE);
    pb_record_delete(add);
    const Entry anna = At(log, 2);
    EXPECT_EQ(anna.name, u"Anna");
    // The added number goes behind the existing one, unlike a number that arrives with a new call,
    // which goes to the front.
    EXPECT_EQ(anna.numbers, (std::vector<std::u16string>{u"+491701", u"+4930999"}));

    Record* r = pb_record_new(PB_RECORD_SLOTS, PB_MEM_CALL_LOG_2);
    std::uint8_t st[3] = {0, 0, 0};
    for (std::uint16_t id : {PB_MEM_FIND_EMPTY_LOCATION, PB_MEM_CHECK_LOCATION}) {
        // Cleared in each round so that a status left by the previous event can't pass for this
        // one's.
        status = 0;
        ASSERT_EQ(Ev(log, id, ooc_ptr(r), 0, ooc_ptr(&status)), PB_MEM_DONE);
        EXPECT_EQ(status, PB_STATUS_UNSUPPORTED);
    }
    pb_record_delete(r);
    // These events are answered with OK although the two above are refused.
    for (std::uint16_t id : {PB_MEM_RECOVER_WRITE, PB_MEM_RECOVER_ERASE, PB_MEM_RESORT_ALL}) {
        status = 0;
        ASSERT_EQ(Ev(log, id, 1, ooc_ptr(&status), 0), PB_MEM_DONE);
        EXPECT_EQ(status, PB_STATUS_OK);
    }
    (void)st;

    // The recovery record only for operations 0 and 5.
    const std::uint16_t key = pb_recovery_key(PB_MEM_CALL_LOG_2);
    ASSERT_EQ(Ev(log, PB_MEM_SET_RECOVERY_STATE, 0xFFFF, PB_RECOVERY_FACTORY_SET, 1), PB_MEM_DONE);
    // The record starts with the location, here 0xFFFF, followed by the operation: 5 for the
    // factory set and 0 once it is finished.
    EXPECT_EQ(Stored(key), (std::vector<std::uint8_t>{0xFF, 0xFF, 5, 0}));
    ASSERT_EQ(Ev(log, PB_MEM_SET_RECOVERY_STATE, 2, PB_RECOVERY_WRITE, 1), PB_MEM_DONE);
    EXPECT_EQ(Stored(key), (std::vector<std::uint8_t>{0xFF, 0xFF, 5, 0})) << "a write is not bracketed";
    ASSERT_EQ(Ev(log, PB_MEM_SET_RECOVERY_STATE, 0xFFFF, PB_RECOVERY_NONE, 1), PB_MEM_DONE);
    EXPECT_EQ(Stored(key), (std::vector<std::uint8_t>{0xFF, 0xFF, 0, 0}));

    for (std::uint16_t id : {PB_MEM_ERASE_ALL, PB_MEM_FACTORY_SET}) {
        // Puts an entry and non-zero counters back before each event, so the second round doesn't
        // find a log that the first already emptied.
        ASSERT_EQ(Write(log, {u"Carl", u"+491703", 3}).first, PB_STATUS_OK);
        status = 0;
        ASSERT_EQ(Ev(log, id, ooc_ptr(&status), 0), PB_MEM_DONE);
        EXPECT_EQ(status, PB_STATUS_OK);
        EXPECT_EQ(log->base.base.used, 0);
        EXPECT_EQ(log->new_entries, 0);
        EXPECT_EQ(log->new_calls, 0);
        // Byte 1 is the count of position 1; the free mark there shows that the emptied table
        // reached storage too.
        EXPECT_EQ(Stored(pb_log_index_key(2))[1], PB_LOG_FREE);
        EXPECT_EQ(Stored(PB_LOG_KEY_NEW_CALLS), std::vector<std::uint8_t>{0});
    }
}

}  // namespace
}  // namespace pb_calllog_test
