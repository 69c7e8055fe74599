// Writing and erasing records, erasing everything, the memory status, the
// lists kept in the store and the recovery record.
#include <algorithm>
#include <cstring>

#include "os_mem.h"
#include "pb_permem_test_support.h"
#include "pmm.h"

namespace pb_permem_test {
namespace {

using Pair = std::pair<std::uint8_t, std::uint8_t>;

// The second value of the pair is 2 for a new record and 3 for a replaced one. WriteNew passes
// location 0xFFFF by default, which leaves the choice to the memory; in an empty one that is
// location 1.
TEST_F(PermemTest, NewRecordTakesTheLowestLocationAndIsReplacedThere) {
    EXPECT_EQ(WriteNew(u"Anna", {u"0401234"}), (Pair{PB_STATUS_OK, 2}));
    EXPECT_EQ(mem.base.used, 1);
    EXPECT_EQ(NameAt(1), u"Anna");
    EXPECT_EQ(Ev(&elm, PB_ELM_IS_FREE, 1), 0u);
    // The write itself marks the new location in the recovery record:
    // {location, operation 1, 0} under key id * 13 + 18.
    EXPECT_EQ(RecoveryBytes(), (std::vector<std::uint8_t>{1, 0, PB_RECOVERY_WRITE, 0}));
    EXPECT_EQ(pb_recovery_key(PB_MEM_PHONE), 83);

    // Naming the occupied location 1 replaces the record there, so the used count stays at 1 and
    // the number list must drop 0401234 as it gains 0407777.
    EXPECT_EQ(WriteNew(u"Anne", {u"0407777"}, 1), (Pair{PB_STATUS_OK, 3}));
    EXPECT_EQ(mem.base.used, 1);
    EXPECT_EQ(NameAt(1), u"Anne");
    EXPECT_EQ(Entries(&names), (std::vector<std::pair<std::uint16_t, std::uint8_t>>{{1, 1}}));
    EXPECT_EQ(Entries(&numbers).size(), 1u) << "the old number's entry is gone";

    // A given free location counts as new too.
    EXPECT_EQ(WriteNew(u"Bert", {}, 7), (Pair{PB_STATUS_OK, 2}));
    EXPECT_EQ(NameAt(7), u"Bert");
    EXPECT_EQ(mem.base.used, 2);
}

TEST_F(PermemTest, ListsKeepNameAndNumberOrder) {
    for (auto [n, num] : std::vector<std::pair<std::u16string, std::u16string>>{
             {u"Zoe", u"555"}, {u"anna", u"111"}, {u"Bob", u"333"}, {u"Carl", u"222"}})
        ASSERT_EQ(WriteNew(n, {num}).first, PB_STATUS_OK);
    // The order comes from the collation table, not from character codes: by code "anna" (0x61)
    // would follow "Zoe" (0x5A).
    EXPECT_EQ(NamesInOrder(), (std::vector<std::u16string>{u"anna", u"Bob", u"Carl", u"Zoe"}));
    // A nameless record sorts by its number after the names; it has an
    // entry in each list.
    ASSERT_EQ(WriteNew(u"", {u"0999"}).first, PB_STATUS_OK);
    EXPECT_EQ(Entries(&names).size(), 5u);
    // The four named records took locations 1 to 4, so the nameless one is at 5.
    EXPECT_EQ(Entries(&names).back().first, 5);
    EXPECT_EQ(Entries(&numbers).size(), 5u);
}

// Locations 1 to 3 are filled, so a write without a location finds none free and answers write
// code 0. A write to location 2 needs no free location and still succeeds.
TEST_F(PermemTest, FullMemoryRefusesNewButReplaces) {
    Configure(3);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(WriteNew(u"N" + std::u16string(1, u'a' + i)).first, PB_STATUS_OK);
    EXPECT_EQ(WriteNew(u"Extra"), (Pair{PB_STATUS_NO_SPACE, 0}));
    EXPECT_EQ(mem.base.used, 3);
    EXPECT_EQ(WriteNew(u"Extra", {}, 2), (Pair{PB_STATUS_OK, 3}));
    EXPECT_EQ(NameAt(2), u"Extra");
}

// How the record of a case is built: numbers is -1 for one empty number field, 0 for none, and
// otherwise the count of numbers 0400, 0401 and so on. PB_FT_NOTE as extra_type stands for three
// mail addresses plus three notes, and another type for one field of it.
struct RefusalCase {
    const char* what;
    std::u16string name;
    int numbers;
    std::uint8_t extra_type;  // 0 none
    std::uint8_t status;
};

// The records are built by hand because NewRecord leaves out an empty name when there are numbers,
// and the first case needs both fields present and empty. The accepted record stays in the memory,
// so the used count is taken anew for each case.
TEST_F(PermemTest, RecordChecksBeforeAnythingIsWritten) {
    const RefusalCase cases[] = {
        {"empty name and number", u"", -1, 0, PB_STATUS_NO_FIELD},
        {"six numbers", u"Six", 6, 0, 0x3E},
        {"five numbers", u"Five", 5, 0, PB_STATUS_OK},
        {"a type the memory has not", u"Short", 1, PB_FT_SHORT_TEXT, PB_STATUS_UNSUPPORTED},
        {"six mail and notes together", u"Texts", 0, PB_FT_NOTE, 0x3E},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint16_t used = mem.base.used;
        Record* r = pb_record_new(15, PB_MEM_PHONE);
        r->location = 0xFFFF;
        Ev(r, RECORD_FIELD_ADD, ooc_ptr(Text(PB_FT_NAME, 0, c.name)), 0, 0);
        if (c.numbers < 0) Ev(r, RECORD_FIELD_ADD, ooc_ptr(Text(PB_FT_NUMBER, 0, u"")), 0, 0);
        for (int i = 0; i < c.numbers; ++i)
            Ev(r, RECORD_FIELD_ADD, ooc_ptr(Text(PB_FT_NUMBER, 0, u"040" + std::u16string(1, u'0' + i))), 0, 0);
        // Neither type reaches six by itself; it is the sum of 3 and 3 that gets the same refusal
        // as six numbers.
        if (c.extra_type == PB_FT_NOTE) {
            for (int i = 0; i < 3; ++i) Ev(r, RECORD_FIELD_ADD, ooc_ptr(Text(PB_FT_EMAIL, 0, u"a@b")), 0, 0);
            for (int i = 0; i < 3; ++i) Ev(r, RECORD_FIELD_ADD, ooc_ptr(Text(PB_FT_NOTE, 0, u"n")), 0, 0);
        } else if (c.extra_type) {
            Ev(r, RECORD_FIELD_ADD, ooc_ptr(Text(c.extra_type, 0, u"x")), 0, 0);
        }
        const Pair got = Write(r);
        pb_record_delete(r);
        EXPECT_EQ(got.first, c.status);
        EXPECT_EQ(mem.base.used, used + (c.status == PB_STATUS_OK ? 1 : 0));
    }
    // Of the five cases one is accepted, so a second entry here would mean that a refused record
    // had reached the list.
    EXPECT_EQ(Entries(&names).size(), 1u);
}

// Valid locations run from 1 to the capacity, here 300. Outside that range the answer is invalid,
// inside it an unused location answers free.
TEST_F(PermemTest, EraseAnswersByLocation) {
    ASSERT_EQ(WriteNew(u"Anna", {u"111"}).first, PB_STATUS_OK);
    ASSERT_EQ(WriteNew(u"Bert", {u"222"}).first, PB_STATUS_OK);
    EXPECT_EQ(Erase(5), PB_STATUS_LOCATION_FREE);
    EXPECT_EQ(Erase(0), PB_STATUS_LOCATION_INVALID);
    EXPECT_EQ(Erase(301), PB_STATUS_LOCATION_INVALID);
    EXPECT_EQ(Erase(300), PB_STATUS_LOCATION_FREE) << "the last location is valid";
    // The four refused erases must not have asked the reference memory for anything, or references
    // to records that still exist would be lost.
    EXPECT_TRUE(refs_seen.empty());
    EXPECT_EQ(mem.base.used, 2);

    EXPECT_EQ(Erase(1), PB_STATUS_OK);
    EXPECT_EQ(mem.base.used, 1);
    EXPECT_EQ(Stored(1), nullptr);
    EXPECT_EQ(Ev(&elm, PB_ELM_IS_FREE, 1), 1u);
    EXPECT_EQ(Entries(&names), (std::vector<std::pair<std::uint16_t, std::uint8_t>>{{2, 1}}));
    EXPECT_EQ(Entries(&numbers).size(), 1u);
    // The references to it went from the reference memory, taken exclusively
    // and released.
    ASSERT_EQ(refs_seen.size(), 1u);
    EXPECT_EQ(refs_seen[0].memory_id, PB_MEM_PHONE);
    EXPECT_EQ(refs_seen[0].location, 1);
    EXPECT_EQ(refs_seen[0].field_id, 0);
    EXPECT_EQ(refmem.base.access, PB_ACCESS_READY);

    EXPECT_EQ(Erase(2), PB_STATUS_OK);
    // Nothing is left to delete in the empty memory: the failed delete
    // answers that the location is free.
    EXPECT_EQ(Erase(2), PB_STATUS_LOCATION_FREE);
}

// Whether the memory is empty is decided by its used count and not by looking into the store. The
// unforced call therefore answers PB_STATUS_EMPTY and leaves the record, and the forced one
// deletes it.
TEST_F(PermemTest, EraseAllOfAnEmptyMemoryTouchesNothingUnlessForced) {
    // A record in the store that the memory does not count.
    Record* r = NewRecord(u"Ghost", {}, 4);
    r->memory = PB_MEM_PHONE;
    // Sent straight to the physical memory, so neither the used count nor the bitmap and lists
    // learn of the record.
    ASSERT_EQ(Ev(pb_physmem_pmm(), PB_PHYS_WRITE, ooc_ptr(r)), PB_PHYS_DONE);
    pb_record_delete(r);
    std::uint8_t s = 0;
    Run(PB_MEM_ERASE_ALL, ooc_ptr(&s), 0);
    EXPECT_EQ(s, PB_STATUS_EMPTY);
    EXPECT_EQ(NameAt(4), u"Ghost");
    Run(PB_MEM_ERASE_ALL, ooc_ptr(&s), 1);
    EXPECT_EQ(s, PB_STATUS_OK);
    EXPECT_EQ(Stored(4), nullptr);
    // Checked after both calls, so the single entry also shows that the unforced call requested no
    // reference erase.
    EXPECT_EQ(refs_seen.size(), 1u) << "every reference to the memory (location 0)";
    EXPECT_EQ(refs_seen.at(0).location, 0);
}

TEST_F(PermemTest, EraseAllEmptiesStoreBitmapListsAndGroups) {
    for (auto n : {u"A", u"B", u"C"}) ASSERT_EQ(WriteNew(n, {u"12"}).first, PB_STATUS_OK);
    // Gives the caller groups an entry, so that the count of 0 checked below is not just the state
    // left by the set-up.
    Ev(&cli, PB_CLI_SET, 2, 3);
    std::uint8_t s = 0;
    Run(PB_MEM_FACTORY_SET, ooc_ptr(&s), 0);
    EXPECT_EQ(s, PB_STATUS_OK);
    EXPECT_EQ(mem.base.used, 0);
    EXPECT_EQ(elm.free_count, 300);
    EXPECT_EQ(Ev(&names, PB_OL_COUNT), 0u);
    EXPECT_EQ(Ev(&numbers, PB_OL_COUNT), 0u);
    EXPECT_EQ(cli.count, 0);
    for (std::uint16_t l = 1; l <= 3; ++l) EXPECT_EQ(Stored(l), nullptr);
    // What was stored says the same after a restart.
    Configure(300);
    EXPECT_EQ(mem.base.used, 0);
    EXPECT_EQ(Ev(&names, PB_OL_COUNT), 0u);
}

// Zoe, Anna and Mia take locations 1 to 3, Bob gets 3 once Mia is erased, and Gus gets 4. That
// leaves 3 - 1 + 2 = 4 records in use, and all of it has to come back from the store alone.
TEST_F(PermemTest, ChangesAreInTheStoreWhenTheCallReturns) {
    for (auto n : {u"Zoe", u"Anna", u"Mia"}) ASSERT_EQ(WriteNew(n, {u"0401"}).first, PB_STATUS_OK);
    ASSERT_EQ(Erase(3), PB_STATUS_OK);
    ASSERT_EQ(WriteNew(u"Bob", {u"0402"}).first, PB_STATUS_OK);  // takes location 3 again
    Ev(&cli, PB_CLI_RESET);
    Record* g = NewRecord(u"Gus", {u"0403"});
    Ev(g, RECORD_FIELD_ADD, ooc_ptr(pb_field_create(PB_FT_CALLER_GROUP, 0, 4, 0)), 0, 0);
    ASSERT_EQ(Write(g).first, PB_STATUS_OK);
    pb_record_delete(g);
    const auto order = NamesInOrder();
    // The permanent memory stopped and started again: a fresh memory loads
    // the same bitmap, lists and caller groups, and the records read equal.
    pmm_stop();
    pmm_init();
    ASSERT_TRUE(pmm_started());
    // Configure hands the same two arrays to the new managers without clearing them itself.
    // Zeroing them first means that the contents checked below were loaded and not left over.
    std::memset(bitmap, 0, sizeof bitmap);
    std::memset(groups, 0, sizeof groups);
    Configure(300);
    EXPECT_EQ(mem.base.used, 4);
    EXPECT_EQ(NamesInOrder(), order);
    EXPECT_EQ(order, (std::vector<std::u16string>{u"Anna", u"Bob", u"Gus", u"Zoe"}));
    EXPECT_EQ(Ev(&numbers, PB_OL_COUNT), 4u);
    std::uint8_t group = 0;
    Ev(&cli, PB_CLI_GET, 4, ooc_ptr(&group));
    EXPECT_EQ(group, 4);
    EXPECT_EQ(NameAt(3), u"Bob");
    Record* r = Stored(4);
    ASSERT_NE(r, nullptr);
    // Name, number and caller group: the group is kept as a field of the record as well as in the
    // group table.
    EXPECT_EQ(r->count, 3);
    pb_record_delete(r);
}

// Runs one write and one erase over the lagging physical memory, where an operation comes back in
// several calls. The results must be the same as with immediate answers, and a step that started
// over at each call would never finish or would store twice.
TEST_F(PermemTest, PendingPhysicalAnswersResumeTheSameSteps) {
    Configure(300, PB_MEM_PHONE, PbFieldTablePhone, true);
    std::uint8_t s[3] = {};
    Record* r = NewRecord(u"Late", {u"777"});
    const int pendings = Run(PB_MEM_WRITE_RECORD, ooc_ptr(r), ooc_ptr(s));
    pb_record_delete(r);
    EXPECT_GT(pendings, 4) << "recovery record, write, bitmap, lists, groups";
    EXPECT_EQ(s[1], PB_STATUS_OK);
    EXPECT_EQ(s[2], 2);
    EXPECT_EQ(NameAt(1), u"Late");
    EXPECT_EQ(Entries(&names).size(), 1u);
    std::uint8_t e = 0;
    EXPECT_GT(Run(PB_MEM_ERASE_RECORD, 1, ooc_ptr(&e), 0), 1);
    EXPECT_EQ(e, PB_STATUS_OK);
    EXPECT_EQ(Entries(&names).size(), 0u);
    EXPECT_EQ(mem.base.used, 0);
}

// The status block is allocated by the memory and handed to the caller, who frees it with
// os_block_dealloc; a forgotten one fails the block count in TearDown.
TEST_F(PermemTest, StatusReportsTheLargerShareAndAtLeastOne) {
    ASSERT_EQ(WriteNew(u"Anna", {u"0401"}).first, PB_STATUS_OK);
    std::uint8_t* sb = nullptr;
    std::uint8_t s = 0;
    Run(PB_MEM_GET_STATUS, ooc_ptr(&sb), ooc_ptr(&s));
    ASSERT_NE(sb, nullptr);
    EXPECT_EQ(s, PB_STATUS_OK);
    EXPECT_EQ(sb[0], PB_SB_MEMORY_STATUS);
    EXPECT_EQ(pb_get16(sb + 2), 12);
    EXPECT_EQ(pb_get16(sb + PB_MST_CAPACITY), 300);
    EXPECT_EQ(pb_get16(sb + PB_MST_USED), 1);
    EXPECT_EQ(sb[PB_MST_KIND], 2);
    // The larger of the shares of used locations (1 of 300: 0 %) and of
    // the group's used bytes, rounded.
    std::uint32_t free_bytes = 0, reserved = 0;
    Ev(pb_physmem_pmm(), PB_PHYS_FREE_GET, PB_MEM_PHONE, ooc_ptr(&free_bytes));
    Ev(pb_physmem_pmm(), PB_PHYS_RESERVED_GET, PB_MEM_PHONE, ooc_ptr(&reserved));
    ASSERT_GT(reserved, 0u);
    // Integer rounding to the nearest percent: adding the total before dividing by twice the total
    // adds one half. With 3 of 200 bytes used, (600 + 200) / 400 = 2, so 1.5 % becomes 2.
    const unsigned bytes_share = (reserved * 200u + (free_bytes + reserved)) / (2u * (free_bytes + reserved));
    EXPECT_EQ(sb[PB_MST_PERCENT], std::max(1u, bytes_share));
    os_block_dealloc(sb);

    const std::pair<int, int> cases[] = {{0, 0}, {1, 25}, {2, 50}, {4, 100}};
    for (auto [used, percent] : cases) {
        SCOPED_TRACE(used);
        Configure(4, PB_MEM_VOICE_MAILBOX, PbFieldTableMailbox);
        std::uint8_t ss = 0;
        // The mailboxes written in the preceding case are still in the store and Configure would
        // load them again. The erase is forced so that it also clears records the memory does not
        // count.
        Run(PB_MEM_ERASE_ALL, ooc_ptr(&ss), 1);
        for (int i = 0; i < used; ++i) ASSERT_EQ(WriteNew(u"Box", {u"123"}).first, PB_STATUS_OK);
        sb = nullptr;
        Run(PB_MEM_GET_STATUS, ooc_ptr(&sb), ooc_ptr(&s));
        ASSERT_NE(sb, nullptr);
        EXPECT_EQ(sb[PB_MST_KIND], 1);
        // Here the share of locations alone decides: 1 of 4 gives 25. An empty memory reports 0,
        // as the minimum of 1 needs something in use.
        EXPECT_EQ(sb[PB_MST_PERCENT], percent);
        os_block_dealloc(sb);
    }
}

// A physical memory that reports chosen byte counts of its group.
struct BytesPhys {
    // Must stay the first member: the memory is given a pointer to it, and the handlers cast that
    // pointer back to BytesPhys.
    PbPhysMem base;
    std::uint32_t free_bytes, reserved;
};
// Answers done at once and also fills the result pair, which PB_PHYS_RESULT_GET hands out, so that
// a status read from there is OK.
OocWord BytesFree(void* o, std::uint16_t, OocWord, OocWord out, OocWord) {
    *ooc_as<std::uint32_t>(out) = static_cast<BytesPhys*>(o)->free_bytes;
    static_cast<BytesPhys*>(o)->base.result = {nullptr, PB_STATUS_OK};
    return PB_PHYS_DONE;
}
OocWord BytesReserved(void* o, std::uint16_t, OocWord, OocWord out, OocWord) {
    *ooc_as<std::uint32_t>(out) = static_cast<BytesPhys*>(o)->reserved;
    static_cast<BytesPhys*>(o)->base.result = {nullptr, PB_STATUS_OK};
    return PB_PHYS_DONE;
}
OocWord BytesResult(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    return ooc_ptr(&static_cast<BytesPhys*>(o)->base.result);
}
const OocEvent kBytesEvents[] = {{PB_PHYS_FREE_GET, BytesFree},
                                 {PB_PHYS_RESERVED_GET, BytesReserved},
                                 {PB_PHYS_RESULT_GET, BytesResult},
                                 {0, nullptr}};
const OocClass BytesPhys_Class = {&BytesPhys_Class, &Object_Class, kBytesEvents, 3, sizeof(BytesPhys), "BytesPhys"};

// Sets the physical memory and the used count directly instead of writing records, so byte and
// location shares can be combined freely. The capacity is still the 300 from SetUp.
TEST_F(PermemTest, ContactsPercentageRoundsTheLargerShare) {
    struct Case {
        std::uint32_t free_bytes, reserved;
        std::uint16_t used;
        std::uint8_t percent;
    };
    // In the last case the bytes give 10 / 1000 = 1 % and the locations 30 / 300 = 10 %, so 10 is
    // reported. With both byte counts 0 there is no total to divide by, and 150 / 300 gives 50.
    const Case cases[] = {
        {100000, 10, 0, 1},   // a few bytes used: at least 1
        {100000, 0, 0, 0},    // nothing used
        {1000, 5, 1, 1},      // 0.5 % rounds up, 1 of 300 locations rounds to 0
        {1000, 4, 0, 1},      // 0.4 % rounds down to 0: still 1
        {50, 50, 0, 50},
        {0, 0, 150, 50},      // no byte counts: the locations' share
        {10, 990, 0, 99},
        {1, 999, 0, 100},
        {0, 1000, 300, 100},
        {990, 10, 30, 10},    // locations 10 % beat bytes 1 %
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.free_bytes << " free, " << c.reserved << " used bytes, " << c.used);
        BytesPhys phys{{&BytesPhys_Class, {nullptr, PB_STATUS_OK}}, c.free_bytes, c.reserved};
        mem.phys = &phys.base;
        mem.base.used = c.used;
        std::uint8_t* sb = nullptr;
        std::uint8_t s = 0;
        Run(PB_MEM_GET_STATUS, ooc_ptr(&sb), ooc_ptr(&s));
        ASSERT_NE(sb, nullptr);
        EXPECT_EQ(sb[PB_MST_PERCENT], c.percent);
        os_block_dealloc(sb);
    }
    // The BytesPhys objects lived in the loop body, so the memory must not keep its pointer to the
    // last one. No record was written, hence the used count of 0.
    mem.phys = pb_physmem_pmm();
    mem.base.used = 0;
}

TEST_F(PermemTest, RecoveryRecordBracket) {
    // Starts with values that are neither of the expected ones, so the read has to overwrite both
    // even though no record exists.
    PbRecoveryState st{1, 9};
    Run(PB_MEM_GET_RECOVERY_STATE, ooc_ptr(&st));
    EXPECT_EQ(st.location, 0xFFFF) << "no record yet";
    EXPECT_EQ(st.operation, 0);

    Run(PB_MEM_SET_RECOVERY_STATE, 7, PB_RECOVERY_ERASE, 0);
    // The location is stored low byte first: 7 becomes 7, 0 and 0xFFFF becomes 0xFF, 0xFF. The
    // operation follows, then a zero.
    EXPECT_EQ(RecoveryBytes(), (std::vector<std::uint8_t>{7, 0, PB_RECOVERY_ERASE, 0}));
    Run(PB_MEM_GET_RECOVERY_STATE, ooc_ptr(&st));
    EXPECT_EQ(st.location, 7);
    EXPECT_EQ(st.operation, PB_RECOVERY_ERASE);

    // A reservation bracket: nothing else is written while it is open, and
    // the lists are not stored after each change.
    Run(PB_MEM_SET_RECOVERY_STATE, 0xFFFF, PB_RECOVERY_RESERVATION, 1);
    EXPECT_EQ(mem.recovery_pending, 1);
    ASSERT_EQ(WriteNew(u"Held", {u"1"}).first, PB_STATUS_OK);
    // Outside a bracket this write would have left its own location and PB_RECOVERY_WRITE here.
    // The reservation mark has to survive it, or a restart in between would no longer find the
    // reservation.
    EXPECT_EQ(RecoveryBytes(), (std::vector<std::uint8_t>{0xFF, 0xFF, PB_RECOVERY_RESERVATION, 0}));
    const int index = pb_phys_data_index(pb_order_list_key(PB_MEM_PHONE, PB_ORDER_NAME));
    std::uint32_t size = 0;
    // A missing record and one of at most 2 bytes both count as not stored. With its one entry the
    // list takes 4 bytes, as the check after closing shows.
    EXPECT_NE(pmm_record_size_get(PB_PHYS_DATA_GROUP, static_cast<std::uint16_t>(index), &size) == PMM_OK && size > 2,
              true)
        << "the name list is not stored during the reservation";
    Run(PB_MEM_SET_RECOVERY_STATE, 0xFFFF, PB_RECOVERY_NONE, 1);
    EXPECT_EQ(mem.recovery_pending, 0);
    EXPECT_EQ(RecoveryBytes(), (std::vector<std::uint8_t>{0xFF, 0xFF, 0, 0}));
    ASSERT_EQ(pmm_record_size_get(PB_PHYS_DATA_GROUP, static_cast<std::uint16_t>(index), &size), PMM_OK);
    EXPECT_EQ(size, 4u) << "stored when the bracket closed";
}

TEST_F(PermemTest, ResortOneListOrAllOnlyWhereNeeded) {
    for (auto n : {u"Carl", u"Anna", u"Bert", u"Dora"}) ASSERT_EQ(WriteNew(n, {u"1"}).first, PB_STATUS_OK);
    const std::vector<std::u16string> sorted = {u"Anna", u"Bert", u"Carl", u"Dora"};
    ASSERT_EQ(NamesInOrder(), sorted);
    // Exchanges the first and last entries behind the memory's back, giving Dora, Bert, Carl,
    // Anna; the records themselves are untouched.
    Ev(&names, PB_OL_SWAP, 1, 4);
    std::uint8_t st = 0;
    Run(PB_MEM_RESORT, ooc_ptr(&names), 10, ooc_ptr(&st));
    EXPECT_EQ(st, PB_STATUS_OK);
    EXPECT_EQ(NamesInOrder(), sorted);
    EXPECT_EQ(cmp.strict, 0) << "strict comparison only during the passes";
    const auto language = static_cast<OocWord>(Ev(&names, PB_OL_GET_SORT_STATE));

    // Sorted in the current language: only-if-needed leaves it.
    Ev(&names, PB_OL_SWAP, 1, 4);
    Run(PB_MEM_RESORT_ALL, 10, ooc_ptr(&st), 1);
    // The wrong order stays, which shows that the need to sort is judged by the list's sort state
    // and not by comparing its entries. Marking the list unsorted below is what makes the same
    // call sort it.
    EXPECT_NE(NamesInOrder(), sorted);
    EXPECT_EQ(Ev(&names, PB_OL_GET_SORT_STATE), language);
    Ev(&names, PB_OL_SET_SORT_STATE, PB_OL_UNSORTED);
    Run(PB_MEM_RESORT_ALL, 10, ooc_ptr(&st), 1);
    EXPECT_EQ(st, PB_STATUS_OK);
    EXPECT_EQ(NamesInOrder(), sorted);
}

// The step contexts are held by the running handler, so without one an operation cannot start. The
// event still answers done, and the untouched 0xEE is the sign that no result was given: done
// alone does not mean that the record was written.
TEST_F(PermemTest, NoRunningHandlerDoesNothing) {
    server.base.current = nullptr;
    std::uint8_t s[3] = {0, 0xEE, 0xEE};
    Record* r = NewRecord(u"Nobody");
    EXPECT_EQ(Ev(&mem, PB_MEM_WRITE_RECORD, ooc_ptr(r), ooc_ptr(s)), PB_MEM_DONE);
    pb_record_delete(r);
    EXPECT_EQ(s[1], 0xEE);
    EXPECT_EQ(mem.base.used, 0);
    server.base.current = handler;
}

}  // namespace
}  // namespace pb_permem_test
