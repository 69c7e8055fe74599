// The permanent-memory physical memory on a fresh permanent memory: records
// stored as images at location - 1 of their memory's group, images too large
// for one record refused, memories without a group, the statuses of the
// permanent memory, the auxiliary data records and the group administration.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "os_mem.h"
#include "pb_physmem.h"
#include "pb_protocol.h"
#include "pb_records_test_support.h"
#include "pmm.h"
#include "pmm_test_folder.h"

namespace pb_physmem_pmm_test {
namespace {

using namespace pb_records_test_support;
using Bytes = std::vector<std::uint8_t>;

// Runs each test on a permanent memory started in its own folder. The tests send events to mem and
// check the outcome twice: through the result pair, and through Stored(), which asks the permanent
// memory directly. Records made by New() or taken by Take() belong to the fixture and are deleted
// in TearDown().
class PmmPhys : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.path.empty());
        pmm_init();
        ASSERT_TRUE(pmm_started());
        mem = pb_physmem_pmm();
        // The object is obtained from pb_physmem_pmm(), not built here, so the pair is set to a
        // known state before each test.
        mem->result = {nullptr, PB_STATUS_OK};
        // Counted after pmm_init(), so blocks taken during the start belong to the baseline and do
        // not show up as leaks.
        live = os_live_blocks_for_test().size();
    }
    void TearDown() override {
        // The records go first because their blocks would otherwise be counted as left over. The
        // count comes before pmm_stop() so that it is taken in the same running state as the
        // baseline.
        for (Record* r : records) pb_record_delete(r);
        EXPECT_EQ(os_live_blocks_for_test().size(), live) << "memory blocks left";
        pmm_stop();
    }
    // The record is deleted by TearDown(), so a test must not delete it itself. The capacity of 15
    // matters only where a test compares it with that of a record read back.
    Record* New(std::uint8_t memory, std::uint16_t location, std::uint8_t capacity = 15) {
        Record* r = pb_record_new(capacity, memory);
        r->location = location;
        records.push_back(r);
        return r;
    }
    // A failed assertion here leaves only this helper, and the test goes on. Nobody frees the
    // field afterwards; the block count in TearDown() would show one left behind.
    void Add(Record* r, Field* f) { ASSERT_EQ(ooc_send(r, RECORD_FIELD_ADD, ooc_ptr(f), 0, 0), 1u); }
    OocWord Ev(std::uint16_t ev, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0) { return ooc_send(mem, ev, a1, a2, a3); }
    // Copies the pair, because the event answers with the address of the object's own result,
    // which the next event overwrites. The record pointer in the copy still refers to the same
    // record.
    PbPhysResult Result() { return *ooc_as<PbPhysResult>(Ev(PB_PHYS_RESULT_GET)); }
    // The result record, taken over by the test.
    Record* Take() {
        // The pair keeps its pointer after this call. Taking the same result twice would put the
        // record in the list twice and have it deleted twice.
        Record* r = Result().record;
        if (r) records.push_back(r);
        return r;
    }
    // Gives the bytes of a record as the permanent memory holds them. A missing record, a record
    // of length 0 and a failed read all come back as an empty vector, so callers that must tell
    // them apart need another check.
    static Bytes Stored(std::uint8_t group, std::uint16_t index) {
        std::uint32_t size = 0;
        if (pmm_record_size_get(group, index, &size) != PMM_OK) return {};
        Bytes b(size);
        // The read is skipped for size 0, where the vector may have no buffer to point to.
        if (size && pmm_record_read(group, index, 0, -1, b.data()) != PMM_OK) return {};
        return b;
    }
    // Builds the image a record should be stored as, in a buffer of the largest size that is then
    // cut to the reported length. The check is an EXPECT because an ASSERT cannot be used in a
    // function that returns a value.
    static Bytes Image(Record* r) {
        Bytes b(PB_RECORD_IMAGE_MAX);
        std::uint16_t length = 0;
        EXPECT_EQ(pb_record_image_build(r, b.data(), &length), 1);
        b.resize(length);
        return b;
    }

    // As a member, the folder exists before SetUp() starts the permanent memory and until after
    // TearDown() has stopped it.
    PmmTestFolder folder;
    PbPhysMem* mem = nullptr;
    std::vector<Record*> records;
    std::size_t live = 0;
};

TEST_F(PmmPhys, ALocationIsRecordLocationMinusOneOfItsMemorysGroup) {
    EXPECT_EQ(mem->cls, &PbPhysMemIfPMM_Class);
    struct Row {
        std::uint8_t memory, group;
    };
    // The rows use each group from 0x3A to 0x41 once, so two memories swapped in the mapping would
    // be noticed.
    const Row rows[] = {{PB_MEM_CALL_LOG_1, 0x3B}, {PB_MEM_CALL_LOG_2, 0x3C},   {PB_MEM_CALL_LOG_3, 0x3D},
                        {PB_MEM_PHONE, 0x3A},      {0x08, 0x40},                {PB_MEM_VOICE_MAILBOX, 0x3F},
                        {PB_MEM_SPEED_DIAL, 0x3E}, {PB_MEM_CALLER_GROUPS, 0x41}};
    for (const Row& row : rows) {
        // The cast makes the trace show a number; a std::uint8_t would be printed as a character.
        SCOPED_TRACE(static_cast<int>(row.memory));
        Record* r = New(row.memory, 1);
        Add(r, Text(PB_FT_NAME, 1, u"Ann"));
        Add(r, Text(PB_FT_NUMBER, 2, u"+4412345"));
        ASSERT_EQ(Ev(PB_PHYS_WRITE, ooc_ptr(r)), PB_PHYS_DONE);
        EXPECT_EQ(Result().status, PB_STATUS_OK);
        EXPECT_EQ(Result().record, nullptr);
        // Location 1 is index 0 of the group, and the bytes there must be exactly the record's
        // image.
        EXPECT_EQ(Stored(row.group, 0), Image(r));

        // The request has capacity 7 while the written record has 15, which shows that the result
        // takes its capacity from the request.
        Record* at = New(row.memory, 1, 7);
        ASSERT_EQ(Ev(PB_PHYS_READ, ooc_ptr(at)), PB_PHYS_DONE);
        ASSERT_EQ(Result().status, PB_STATUS_OK);
        Record* back = Take();
        ASSERT_NE(back, nullptr);
        EXPECT_NE(back, at);
        EXPECT_EQ(back->memory, row.memory);
        EXPECT_EQ(back->location, 1);
        EXPECT_EQ(back->capacity, 7);
        ASSERT_EQ(back->count, 2);
        EXPECT_EQ(S(pb_field_text(back->fields[0])), u"Ann");
        EXPECT_EQ(S(pb_field_text(back->fields[1])), u"+4412345");
        // Comparing the images covers the whole content of both fields, beyond the texts checked
        // above.
        EXPECT_EQ(Image(back), Image(r));

        // The request record has no fields: memory and location are enough to delete.
        ASSERT_EQ(Ev(PB_PHYS_DELETE, ooc_ptr(at)), PB_PHYS_DONE);
        EXPECT_EQ(Result().status, PB_STATUS_OK);
        EXPECT_TRUE(Stored(row.group, 0).empty());
    }
}

TEST_F(PmmPhys, MissingAndEmptyRecordsAndTheRecordOfNoFields) {
    Record* at = New(PB_MEM_PHONE, 3);
    // Missing.
    mem->result = {at, PB_STATUS_OK};
    // The pair was preset with a record and an OK status, so a read that left either untouched
    // would fail the next two checks. The preset record is only dropped from the pair, not freed;
    // the fixture still deletes it.
    EXPECT_EQ(Ev(PB_PHYS_READ, ooc_ptr(at)), PB_PHYS_DONE);
    EXPECT_EQ(Result().record, nullptr);
    EXPECT_EQ(Result().status, PB_STATUS_NO_MORE);
    // Empty.
    ASSERT_EQ(pmm_record_write(0x3A, 2, nullptr, 0), PMM_OK);
    // A record of length 0 exists in the permanent memory, yet it must be reported just like a
    // missing one.
    EXPECT_EQ(Ev(PB_PHYS_READ, ooc_ptr(at)), PB_PHYS_DONE);
    EXPECT_EQ(Result().record, nullptr);
    EXPECT_EQ(Result().status, PB_STATUS_NO_MORE);
    // No fields: the one byte 00, read back as a record without fields.
    ASSERT_EQ(Ev(PB_PHYS_WRITE, ooc_ptr(at)), PB_PHYS_DONE);
    EXPECT_EQ(Result().status, PB_STATUS_OK);
    // Bytes{0} is one byte of value 0, not an empty vector. That byte, the number of field images,
    // is what sets a record without fields apart from an empty one.
    EXPECT_EQ(Stored(0x3A, 2), Bytes{0});
    ASSERT_EQ(Ev(PB_PHYS_READ, ooc_ptr(at)), PB_PHYS_DONE);
    ASSERT_EQ(Result().status, PB_STATUS_OK);
    Record* back = Take();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->count, 0);
    EXPECT_EQ(back->location, 3);
    // Deleting a missing record: the permanent memory's status.
    Record* none = New(PB_MEM_PHONE, 9);
    EXPECT_EQ(Ev(PB_PHYS_DELETE, ooc_ptr(none)), PB_PHYS_DONE);
    // The expected status comes from deleting the same missing record directly, location 9 being
    // index 8, and converting the answer.
    EXPECT_EQ(Result().status, pb_phys_pmm_status(pmm_record_delete(0x3A, 8)));
}

// A damaged stored image keeps the fields before the damage.
TEST_F(PmmPhys, ADamagedImageGivesTheFieldsBeforeTheDamage) {
    Record* r = New(PB_MEM_PHONE, 1);
    Add(r, Text(PB_FT_NAME, 1, u"Ann"));
    Bytes image = Image(r);
    image[0] = 2;              // two images announced,
    image.push_back(0x40);     // the second cut short
    image.push_back(0x00);
    // Written past the object under test, since its write event builds the image itself and could
    // not store a damaged one.
    ASSERT_EQ(pmm_record_write(0x3A, 0, image.data(), static_cast<std::int32_t>(image.size())), PMM_OK);
    ASSERT_EQ(Ev(PB_PHYS_READ, ooc_ptr(r)), PB_PHYS_DONE);
    ASSERT_EQ(Result().status, PB_STATUS_OK);
    Record* back = Take();
    // The announced number is 2, but only the complete field is counted, and the read still
    // reports OK.
    ASSERT_EQ(back->count, 1);
    EXPECT_EQ(S(pb_field_text(back->fields[0])), u"Ann");
}

// Images of exactly 911 bytes are stored; one byte more refuses the write
// with "no space", and the record stored before stays.
TEST_F(PmmPhys, ImagesPassingOneRecordAreRefusedAndNothingIsWritten) {
    Bytes logo(131, 0x42);
    // Builds a record for location 2 whose size is tuned by its last two fields. The six logos
    // supply the bulk, so that a small change decides between fitting and not fitting.
    auto build = [&](Field* small, int chars) {
        Record* r = New(PB_MEM_CALLER_GROUPS, 2);
        for (int i = 0; i < 6; ++i) Add(r, pb_field_create(PB_FT_GROUP_LOGO, 0, ooc_ptr(logo.data()), 0));
        Add(r, small);
        Add(r, Text(PB_FT_EMAIL, 0, std::u16string(chars, u'e')));
        return r;
    };
    Record* fits = build(pb_field_create(PB_FT_WORD_35, 0, 1, 0), 45);
    ASSERT_EQ(Ev(PB_PHYS_WRITE, ooc_ptr(fits)), PB_PHYS_DONE);
    EXPECT_EQ(Result().status, PB_STATUS_OK);
    const Bytes kept = Stored(0x41, 1);
    EXPECT_EQ(kept.size(), 911u);
    EXPECT_EQ(kept, Image(fits));

    // One more character than before, but a byte field in place of the word field, which brings
    // the image from 911 to 912 bytes. It goes to the same location, so a refused write that
    // touched the record would show in the comparison with kept.
    Record* over = build(pb_field_create(PB_FT_BYTE_33, 0, 1, 0), 46);
    ASSERT_EQ(Ev(PB_PHYS_WRITE, ooc_ptr(over)), PB_PHYS_DONE);
    EXPECT_EQ(Result().status, PB_STATUS_NO_SPACE);
    EXPECT_EQ(Result().record, nullptr);
    EXPECT_EQ(Stored(0x41, 1), kept);
}

TEST_F(PmmPhys, MemoriesWithoutAGroupAnswer0x29) {
    for (std::uint8_t memory : {0x00, 0x04, 0x06, 0x07, 0x0C, 0x13, 0x17, 0x42, 0xFF}) {
        SCOPED_TRACE(static_cast<int>(memory));
        Record* r = New(memory, 1);
        for (std::uint16_t ev : {PB_PHYS_READ, PB_PHYS_WRITE, PB_PHYS_DELETE}) {
            // Preset before each event, so that the cleared record and the new status must come
            // from this event and not from the one before.
            mem->result = {r, PB_STATUS_OK};
            EXPECT_EQ(Ev(ev, ooc_ptr(r)), PB_PHYS_DONE);
            EXPECT_EQ(Result().record, nullptr);
            EXPECT_EQ(Result().status, PB_STATUS_NO_PROPERTY);
        }
        // A marker value: it must survive all three events, as a refused query may not write to
        // the caller's variable.
        std::uint32_t out = 0xABCD;
        for (std::uint16_t ev : {PB_PHYS_FREE_GET, PB_PHYS_RESERVED_GET, PB_PHYS_CLEAR}) {
            mem->result = {r, PB_STATUS_OK};
            // These events take the memory's number itself as first argument, where read, write
            // and delete take it from a record.
            EXPECT_EQ(Ev(ev, memory, ooc_ptr(&out)), PB_PHYS_DONE);
            EXPECT_EQ(Result().record, nullptr);
            EXPECT_EQ(Result().status, PB_STATUS_NO_PROPERTY);
        }
        EXPECT_EQ(out, 0xABCDu);
    }
}

TEST_F(PmmPhys, PermanentMemoryStatusesAsPhonebookStatuses) {
    // Only OK, no space and missing have a status of their own. All the other rows, including the
    // value 0xFF, give 0x23.
    const std::pair<std::uint8_t, std::uint8_t> rows[] = {
        {PMM_OK, 0x01},          {PMM_NO_SPACE, 0x2F}, {PMM_MISSING, 0x3B}, {PMM_UNKNOWN_GROUP, 0x23},
        {PMM_INDEX_RANGE, 0x23}, {PMM_EMPTY, 0x23},    {PMM_STOPPED, 0x23}, {0xFF, 0x23}};
    for (auto [pmm, pb] : rows) EXPECT_EQ(pb_phys_pmm_status(pmm), pb) << int(pmm);
    // A location past the group's records: the permanent memory's refusal.
    Record* r = New(PB_MEM_SPEED_DIAL, 10);
    // Location 10 is index 9. The event still answers PB_PHYS_DONE; the refusal is seen only in
    // the status.
    EXPECT_EQ(Ev(PB_PHYS_WRITE, ooc_ptr(r)), PB_PHYS_DONE);
    EXPECT_EQ(Result().status, 0x23);
}

TEST_F(PmmPhys, ResultSetStoresThePairAndAnswers1) {
    Record* r = New(PB_MEM_PHONE, 1);
    EXPECT_EQ(Ev(PB_PHYS_RESULT_SET, 0x34, ooc_ptr(r)), 1u);
    EXPECT_EQ(Result().record, r);
    EXPECT_EQ(Result().status, 0x34);
    // The answer is the address of the live pair, not of a copy, so a caller that keeps it sees
    // later results too.
    EXPECT_EQ(ooc_as<PbPhysResult>(Ev(PB_PHYS_RESULT_GET)), &mem->result);
    // 0x101 is cut to 0x01, and the record argument 0 clears the pointer to r, which stays with
    // the fixture.
    EXPECT_EQ(Ev(PB_PHYS_RESULT_SET, 0x101, 0), 1u);  // 8 bits of the status
    EXPECT_EQ(Result().status, 0x01);
}

TEST_F(PmmPhys, DataRecordsByKey) {
    // A key's place in this table is its index in group 0x42: key 6 is index 5, key 79 is index 7.
    // The order is not ascending and must stay: a key inserted in the middle would shift the later
    // ones away from data already stored.
    const std::uint16_t keys[PB_PHYS_DATA_KEYS] = {1,   2,  3,  4,  5,  6,   74,  79,  80,  75,  82,  121,
                                                   134, 199, 225, 31, 44, 57, 83, 122, 135, 200, 226, 84};
    for (std::size_t i = 0; i < PB_PHYS_DATA_KEYS; ++i) EXPECT_EQ(pb_phys_data_index(keys[i]), static_cast<int>(i));
    // 0x101 shows that the key is compared in 16 bits; cut to 8 bits it would become key 1 and be
    // found.
    for (std::uint16_t key : {0, 7, 73, 85, 227, 0xFFFF, 0x101}) EXPECT_EQ(pb_phys_data_index(key), -1) << key;

    // Written from the caller's data, which the caller keeps.
    Bytes data = {9, 8, 7, 6};
    EXPECT_EQ(Ev(PB_PHYS_DATA_WRITE, 6, data.size(), ooc_ptr(data.data())), PB_PHYS_DONE);
    EXPECT_EQ(Result().status, PB_STATUS_OK);
    EXPECT_EQ(Result().record, nullptr);
    EXPECT_EQ(Stored(0x42, 5), data);
    EXPECT_EQ(data, (Bytes{9, 8, 7, 6}));
    // A key outside the table.
    mem->result = {nullptr, PB_STATUS_OK};
    EXPECT_EQ(Ev(PB_PHYS_DATA_WRITE, 7, data.size(), ooc_ptr(data.data())), PB_PHYS_DONE);
    EXPECT_EQ(Result().record, nullptr);
    EXPECT_EQ(Result().status, PB_STATUS_NO_PROPERTY);
    // The upper 16 bits of the key word are not part of the key.
    EXPECT_EQ(Ev(PB_PHYS_DATA_WRITE, 0x10054, 2, ooc_ptr(data.data())), PB_PHYS_DONE);
    EXPECT_EQ(Result().status, PB_STATUS_OK);
    EXPECT_EQ(Stored(0x42, 23), (Bytes{9, 8}));

    // 1 byte of key 6: a data record of capacity 0, memory 0x42, location 5
    // (the index, not the key), total size 1.
    std::uint8_t buffer[8] = {0};
    EXPECT_EQ(Ev(PB_PHYS_DATA_READ, 6, 1, ooc_ptr(buffer)), PB_PHYS_DONE);
    ASSERT_EQ(Result().status, PB_STATUS_OK);
    Record* r = Take();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->capacity, 0);
    EXPECT_EQ(r->memory, 0x42);
    EXPECT_EQ(r->location, 5);
    EXPECT_EQ(r->size, 1);
    EXPECT_EQ(r->count, 0);
    // The zeros behind the first byte show that no more than the requested length was copied,
    // although 4 bytes are stored.
    EXPECT_EQ(Bytes(buffer, buffer + 3), (Bytes{9, 0, 0}));
    // More asked than stored: what is stored.
    EXPECT_EQ(Ev(PB_PHYS_DATA_READ, 6, sizeof buffer, ooc_ptr(buffer)), PB_PHYS_DONE);
    ASSERT_EQ(Result().status, PB_STATUS_OK);
    // The size is the number of bytes delivered, 4, not the 8 requested, and the fifth byte of the
    // buffer stays 0.
    EXPECT_EQ(Take()->size, 4);
    EXPECT_EQ(Bytes(buffer, buffer + 5), (Bytes{9, 8, 7, 6, 0}));
    // Unknown key, missing and empty records.
    EXPECT_EQ(Ev(PB_PHYS_DATA_READ, 8, 1, ooc_ptr(buffer)), PB_PHYS_DONE);
    EXPECT_EQ(Result().status, PB_STATUS_NO_PROPERTY);
    // Key 1 is in the table but was never written, so the answer is "no more" and not the unknown
    // key's status.
    EXPECT_EQ(Ev(PB_PHYS_DATA_READ, 1, 1, ooc_ptr(buffer)), PB_PHYS_DONE);
    EXPECT_EQ(Result().status, PB_STATUS_NO_MORE);
    EXPECT_EQ(Result().record, nullptr);
    // Writing length 0 succeeds, but reading it back is answered as if the record were missing.
    EXPECT_EQ(Ev(PB_PHYS_DATA_WRITE, 2, 0, ooc_ptr(buffer)), PB_PHYS_DONE);
    EXPECT_EQ(Result().status, PB_STATUS_OK);
    EXPECT_EQ(Ev(PB_PHYS_DATA_READ, 2, 1, ooc_ptr(buffer)), PB_PHYS_DONE);
    EXPECT_EQ(Result().status, PB_STATUS_NO_MORE);
}

// Data is copied before it is written, whatever its length: the caller keeps
// its block both at 1088 bytes (1100 with the record header) and one byte
// above, where the block was once handed to the permanent memory (and with
// it an order list's entries).
TEST_F(PmmPhys, DataIsCopiedAndTheCallerKeepsItsBlockAtAnyLength) {
    for (const std::uint32_t n : {1088u, 1089u, 3002u}) {
        SCOPED_TRACE(n);
        auto* block = static_cast<std::uint8_t*>(os_block_alloc(n));
        ASSERT_NE(block, nullptr);
        // The fill is the low byte of the length, 0x40, 0x41 and 0xBA for the three lengths, so
        // data left from the pass before cannot pass for the new data.
        std::memset(block, static_cast<int>(n & 0xFF), n);
        EXPECT_EQ(Ev(PB_PHYS_DATA_WRITE, 79, n, ooc_ptr(block)), PB_PHYS_DONE);
        EXPECT_EQ(Result().status, PB_STATUS_OK);
        EXPECT_EQ(Stored(0x42, 7), Bytes(n, static_cast<std::uint8_t>(n & 0xFF)));
        // An ASSERT, since the lines below write to the block and free it, which is allowed only
        // while it is still the caller's.
        ASSERT_EQ(os_block_pointer_valid(block), 1) << "the caller's block was taken";
        block[0] = 0x5A;  // still the caller's to write and free
        // The stored byte keeps its old value after the block was changed, so the permanent memory
        // does not share the caller's buffer.
        EXPECT_EQ(Stored(0x42, 7)[0], static_cast<std::uint8_t>(n & 0xFF));
        os_block_dealloc(block);
    }
    // A buffer that is no memory block (static, stack) is copied as well.
    Bytes data(1089, 0x11);
    EXPECT_EQ(Ev(PB_PHYS_DATA_WRITE, 74, data.size(), ooc_ptr(data.data())), PB_PHYS_DONE);
    EXPECT_EQ(Result().status, PB_STATUS_OK);
    EXPECT_EQ(Stored(0x42, 6), data);
}

TEST_F(PmmPhys, FreeReservedAndClearOfAMemorysGroup) {
    std::uint32_t free_before = 0, reserved = 0, want = 0;
    ASSERT_EQ(Ev(PB_PHYS_RESERVED_GET, PB_MEM_SPEED_DIAL, ooc_ptr(&reserved)), PB_PHYS_DONE);
    EXPECT_EQ(Result().status, PB_STATUS_OK);
    // The expected figures are asked from the permanent memory itself, so the test does not depend
    // on the size set aside for the group.
    ASSERT_EQ(pmm_group_reserved_get(0x3E, &want), PMM_OK);
    EXPECT_EQ(reserved, want);
    ASSERT_EQ(Ev(PB_PHYS_FREE_GET, PB_MEM_SPEED_DIAL, ooc_ptr(&free_before)), PB_PHYS_DONE);
    EXPECT_EQ(Result().status, PB_STATUS_OK);

    Record* r = New(PB_MEM_SPEED_DIAL, 4);
    Add(r, Text(PB_FT_NUMBER, 1, u"123"));
    ASSERT_EQ(Ev(PB_PHYS_WRITE, ooc_ptr(r)), PB_PHYS_DONE);
    std::uint32_t free_after = 0;
    ASSERT_EQ(Ev(PB_PHYS_FREE_GET, PB_MEM_SPEED_DIAL, ooc_ptr(&free_after)), PB_PHYS_DONE);
    ASSERT_EQ(pmm_group_free_get(0x3E, &want), PMM_OK);
    EXPECT_EQ(free_after, want);
    // Guards against an event that gives a constant: the stored record must have used up some
    // space.
    EXPECT_LT(free_after, free_before);

    // Clear returns no figure, so no output address is passed.
    ASSERT_EQ(Ev(PB_PHYS_CLEAR, PB_MEM_SPEED_DIAL), PB_PHYS_DONE);
    EXPECT_EQ(Result().status, PB_STATUS_OK);
    EXPECT_TRUE(Stored(0x3E, 3).empty());
    ASSERT_EQ(Ev(PB_PHYS_FREE_GET, PB_MEM_SPEED_DIAL, ooc_ptr(&free_after)), PB_PHYS_DONE);
    // The group was empty when free_before was taken, so clearing it must give back all the space
    // the record used.
    EXPECT_EQ(free_after, free_before);
}

}  // namespace
}  // namespace pb_physmem_pmm_test
