// Records, groups, piecewise records, the buffer hand-over and the
// default-backed record sets.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "os_mem.h"
#include "pmm.h"
#include "pmm_defrec.h"
#include "pmm_test_folder.h"

namespace {

constexpr std::uint8_t kSettings = 13;  // 64 records, 16 KiB
constexpr std::uint8_t kHttp = 230;     // first creatable index 256

// Each test gets a folder and a started manager of its own. A failed assertion in SetUp keeps the
// test body from running. The folder member outlives TearDown, so the manager is stopped before
// its folder object is destroyed.
class PmmTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.path.empty());
        ASSERT_TRUE(pmm_test_start());
    }
    void TearDown() override { pmm_stop(); }

    static std::uint8_t put(std::uint8_t group, std::uint16_t record, const std::vector<std::uint8_t>& bytes) {
        std::vector<std::uint8_t> copy = bytes;
        return pmm_record_write(group, record, copy.data(), static_cast<std::int32_t>(copy.size()));
    }
    // Callers must look at *st: when the read itself fails, the result is still as long as the
    // record, filled with zeros.
    static std::vector<std::uint8_t> get(std::uint8_t group, std::uint16_t record, std::uint8_t* st) {
        std::uint32_t size = 0;
        *st = pmm_record_size_get(group, record, &size);
        std::vector<std::uint8_t> bytes(size);
        if (*st == PMM_OK) *st = pmm_record_read(group, record, 0, -1, bytes.data());
        return bytes;
    }

    PmmTestFolder folder;
};

TEST_F(PmmTest, RecordsAreWrittenReadDeletedAndAGroupCleared) {
    EXPECT_EQ(put(kSettings, 0, {1, 2, 3, 4}), PMM_OK);
    EXPECT_EQ(put(kSettings, 5, {9}), PMM_OK);
    EXPECT_EQ(put(kSettings, 0, {5, 6, 7}), PMM_OK);  // replaces
    std::uint8_t st = 0;
    EXPECT_EQ(get(kSettings, 0, &st), (std::vector<std::uint8_t>{5, 6, 7}));
    EXPECT_EQ(st, PMM_OK);

    std::uint8_t part[2] = {};
    // The record has three bytes. Offset 1 with length 2 ends exactly at 3 and is allowed; offset
    // 2 with length 2, further down, would end at 4 and gives PMM_RANGE.
    EXPECT_EQ(pmm_record_read(kSettings, 0, 1, 2, part), PMM_OK);
    EXPECT_EQ(part[0], 6);
    EXPECT_EQ(part[1], 7);
    EXPECT_EQ(pmm_record_read(kSettings, 0, 3, -1, nullptr), PMM_OK);  // existence test at the end
    EXPECT_EQ(pmm_record_read(kSettings, 0, 2, 2, part), PMM_RANGE);

    std::uint16_t count = 0;
    EXPECT_EQ(pmm_group_record_count_get(kSettings, &count), PMM_OK);
    EXPECT_EQ(count, 2);
    std::uint16_t cursor = PMM_CURSOR_NONE;
    std::vector<std::uint16_t> walked;
    while (pmm_record_next(kSettings, &cursor) == PMM_OK) walked.push_back(cursor);
    EXPECT_EQ(walked, (std::vector<std::uint16_t>{0, 5}));
    // The end of the walk puts the cursor back to its start value, so the same variable can begin
    // another walk.
    EXPECT_EQ(cursor, PMM_CURSOR_NONE);

    EXPECT_EQ(pmm_record_delete(kSettings, 5), PMM_OK);
    EXPECT_EQ(pmm_record_delete(kSettings, 5), PMM_MISSING);
    EXPECT_EQ(pmm_record_read(kSettings, 5, 0, 1, part), PMM_MISSING);

    EXPECT_EQ(put(kSettings, 7, {1}), PMM_OK);
    EXPECT_EQ(pmm_group_clear(kSettings), PMM_OK);
    EXPECT_EQ(pmm_group_record_count_get(kSettings, &count), PMM_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(pmm_record_read(kSettings, 0, 0, 1, part), PMM_MISSING);
}

TEST_F(PmmTest, StatusesOfTheErrorPaths) {
    std::uint8_t byte = 0;
    std::uint16_t max = 0;
    EXPECT_EQ(pmm_record_read(1, 0, 0, 1, &byte), PMM_UNKNOWN_GROUP);
    EXPECT_EQ(pmm_group_max_records_get(kSettings, &max), PMM_OK);
    // The maximum is a count, so the highest valid index is one below it.
    EXPECT_EQ(put(kSettings, max, {1}), PMM_INDEX_RANGE);
    // Group 35 holds one 10-byte record.
    EXPECT_EQ(put(35, 0, std::vector<std::uint8_t>(10, 1)), PMM_OK);
    std::uint32_t free_bytes = 1;
    EXPECT_EQ(pmm_group_free_get(35, &free_bytes), PMM_OK);
    EXPECT_EQ(free_bytes, 0u);
    // Replacing may reuse the space of the old record, but 11 bytes do not fit where the group has
    // room for 10.
    EXPECT_EQ(put(35, 0, std::vector<std::uint8_t>(11, 1)), PMM_NO_SPACE);
    // The group holds 16 KiB, or 16384 bytes, so the index is valid and it is the size that is
    // refused.
    EXPECT_EQ(put(kSettings, 1, std::vector<std::uint8_t>(20000, 1)), PMM_NO_SPACE);

    // Preset to a value that the call does not return, to show that the optional third argument
    // receives the same status as the result.
    std::uint8_t st = 0xAA;
    EXPECT_EQ(pmm_record_delete(kSettings, 3, &st), PMM_MISSING);
    EXPECT_EQ(st, PMM_MISSING);

    pmm_stop();
    EXPECT_EQ(pmm_record_read(kSettings, 0, 0, 1, &byte), PMM_STOPPED);
    EXPECT_EQ(put(kSettings, 0, {1}), PMM_STOPPED);
}

TEST_F(PmmTest, WriteCallsFreeOnlyPhoneMemoryBlocks) {
    // A phone block is freed on success and on failure.
    for (std::uint8_t group : {kSettings, std::uint8_t{1}}) {
        SCOPED_TRACE(group);
        auto* block = static_cast<std::uint8_t*>(os_block_alloc(8));
        ASSERT_NE(block, nullptr);
        std::memset(block, 0x5A, 8);
        pmm_record_write(group, 2, block, 8);
        EXPECT_FALSE(os_block_known(block));
    }
    auto* created = static_cast<std::uint8_t*>(os_block_alloc(4));
    std::uint16_t index = 0;
    EXPECT_EQ(pmm_record_create(kSettings, created, 4, &index), PMM_OK);
    EXPECT_FALSE(os_block_known(created));

    // A stack buffer is left alone (freeing it would crash under the sanitizers).
    std::uint8_t local[4] = {1, 2, 3, 4};
    EXPECT_EQ(pmm_record_write(kSettings, 3, local, 4), PMM_OK);
    EXPECT_EQ(local[3], 4);
    std::uint8_t back[8] = {};
    // The block behind this record was freed by the write, so the bytes read here come from the
    // manager's own copy.
    EXPECT_EQ(pmm_record_read(kSettings, 2, 0, 8, back), PMM_OK);
    EXPECT_EQ(back[7], 0x5A);
}

TEST_F(PmmTest, CreateNumbersFromTheFirstCreatableIndex) {
    std::uint8_t data[3] = {1, 2, 3};
    std::uint16_t index = 0;
    EXPECT_EQ(pmm_record_create(kHttp, data, 3, &index), PMM_OK);
    EXPECT_EQ(index, 256);
    EXPECT_EQ(pmm_record_create(kHttp, data, 3, &index), PMM_OK);
    EXPECT_EQ(index, 257);
    EXPECT_EQ(pmm_record_delete(kHttp, 256), PMM_OK);
    EXPECT_EQ(pmm_record_create(kHttp, data, 3, &index), PMM_OK);
    // The lowest free index is used again; numbering does not simply go on with 258.
    EXPECT_EQ(index, 256);

    // A plain group numbers 0, 1, ... in creation order up to its maximum.
    for (std::uint16_t expect = 0; expect < 3; ++expect) {
        // Group 95 takes two records, numbered 0 and 1. The third create is refused, and index is
        // not looked at then.
        EXPECT_EQ(pmm_record_create(95, data, 1, &index), expect < 2 ? PMM_OK : PMM_INDEX_RANGE);
        if (expect < 2) {
            EXPECT_EQ(index, expect);
        }
    }
}

TEST_F(PmmTest, PiecewiseRecordsReadEmptyUntilCommitted) {
    std::uint16_t index = 0;
    ASSERT_EQ(pmm_record_alloc(51, 100, &index), PMM_OK);
    std::uint8_t part1[3] = {1, 2, 3};
    std::uint8_t part2[2] = {4, 5};
    std::uint32_t size = 0;
    EXPECT_EQ(pmm_record_write_part(51, index, part1, 3), PMM_OK);
    EXPECT_EQ(pmm_record_size_get(51, index, &size), PMM_EMPTY);
    EXPECT_EQ(pmm_record_read(51, index, 0, 1, part1), PMM_EMPTY);
    EXPECT_EQ(pmm_record_write_part(51, index, part2, 2), PMM_OK);
    std::uint8_t big[200] = {};
    // Five of the 100 reserved bytes are used, so 200 more do not fit. The refused piece must not
    // disturb the earlier ones, as the size of 5 after the commit confirms.
    EXPECT_EQ(pmm_record_write_part(51, index, big, 200), PMM_NO_SPACE);
    EXPECT_EQ(pmm_record_commit(51, index), PMM_OK);
    EXPECT_EQ(pmm_record_commit(51, index), PMM_NOT_OPEN);
    EXPECT_EQ(pmm_record_size_get(51, index, &size), PMM_OK);
    // The commit sets the size to what was written, not to the 100 bytes reserved.
    EXPECT_EQ(size, 5u);

    std::uint16_t open_index = 0;
    ASSERT_EQ(pmm_record_alloc(51, 10, &open_index), PMM_OK);
    // Discarding removes the open record only; the committed one in the same group stays readable.
    EXPECT_EQ(pmm_group_discard_open(51), PMM_OK);
    EXPECT_EQ(pmm_record_size_get(51, open_index, &size), PMM_MISSING);
    EXPECT_EQ(pmm_record_size_get(51, index, &size), PMM_OK);
}

// ---- Default-backed record sets ----

constexpr std::uint8_t kDefault0[4] = {10, 20, 30, 40};
constexpr std::uint8_t kMarker[1] = {0x77};
// Three kinds of entry: a four-byte default, an entry without one, and the marker at index 2,
// which a reset stores again.
constexpr pmm_defrec_default kDefaults[3] = {{kDefault0, 4}, {nullptr, 0}, {kMarker, 1}};
const pmm_defrec_set kSet = {0, nullptr, kDefaults, 3, 2, 225, 0, 0, 0, 0, {0, 0}};

// The hook is a plain function without a context argument, so what it sees is collected in this
// variable. A test has to clear it before counting.
std::vector<std::pair<std::uint8_t, std::uint32_t>> changes;
void on_change(std::uint8_t group, std::uint32_t key) { changes.emplace_back(group, key); }

TEST_F(PmmTest, DefaultBackedSetReadsDefaultsForMissingRecords) {
    std::uint8_t buf[4] = {};
    // 0xE1 is 225, the set's group, and the low bits hold index 0. The plain key 0 names the same
    // record, as the later reads show.
    EXPECT_EQ(pmm_defrec_read(&kSet, 0x00E10000, -1, 4, buf), PMM_OK);
    EXPECT_EQ(buf[3], 40);
    EXPECT_EQ(pmm_defrec_read(&kSet, 0, 1, 2, buf), PMM_OK);
    EXPECT_EQ(buf[0], 20);

    std::memset(buf, 0xEE, sizeof buf);
    // Entry 1 has neither a record nor a default. The status says so, and the buffer is zeroed so
    // that no caller goes on with old bytes.
    EXPECT_EQ(pmm_defrec_read(&kSet, 1, -1, 4, buf), PMM_DEFREC_NO_DEFAULT);
    EXPECT_EQ(buf[0], 0);  // never left unfilled
    EXPECT_EQ(pmm_defrec_read(&kSet, 3, -1, 4, buf), PMM_DEFREC_RANGE);

    // A partial write changes the default's bytes and stores the whole record.
    pmm_defrec_change_hook_set(on_change);
    changes.clear();
    std::uint8_t patch[1] = {99};
    // Nothing is stored yet, so the patch is applied to the default: 10, 20, 30, 40 becomes 10,
    // 99, 30, 40, and the hook is called once for it.
    EXPECT_EQ(pmm_defrec_write(&kSet, 0x00E10000, 1, 1, patch, nullptr, 1), PMM_OK);
    EXPECT_EQ(changes.size(), 1u);
    // The hook is global to the process, so it is taken out before the writes that follow and
    // before other tests.
    pmm_defrec_change_hook_set(nullptr);
    EXPECT_EQ(pmm_defrec_read(&kSet, 0, -1, 4, buf), PMM_OK);
    EXPECT_EQ((std::vector<std::uint8_t>(buf, buf + 4)), (std::vector<std::uint8_t>{10, 99, 30, 40}));
    // Offset 3 with length 2 would end at 5, past the four bytes of the record.
    EXPECT_EQ(pmm_defrec_write(&kSet, 0, 3, 2, patch), PMM_DEFREC_RANGE);

    // A whole-record write taken from a phone block.
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(2));
    block[0] = 1;
    block[1] = 2;
    EXPECT_EQ(pmm_defrec_write(&kSet, 1, -1, 2, block), PMM_OK);
    EXPECT_FALSE(os_block_known(block));
    EXPECT_EQ(pmm_defrec_read(&kSet, 1, -1, 2, buf), PMM_OK);
    EXPECT_EQ(buf[1], 2);

    // Reset clears the group and rewrites the marker; delete brings the default back.
    EXPECT_EQ(pmm_defrec_reset(&kSet), PMM_OK);
    // Record 1 was stored just before. The reset removed it, and as it has no default, nothing is
    // left to read.
    EXPECT_EQ(pmm_defrec_read(&kSet, 1, -1, 2, buf), PMM_DEFREC_NO_DEFAULT);
    std::uint32_t size = 0;
    EXPECT_EQ(pmm_record_size_get(225, 2, &size), PMM_OK);
    std::uint8_t whole[4] = {4, 3, 2, 1};
    EXPECT_EQ(pmm_defrec_write(&kSet, 0, -1, 4, whole), PMM_OK);
    EXPECT_EQ(pmm_defrec_delete(&kSet, 0), PMM_OK);
    // Only a stored record can be deleted. The default behind it does not count as one, so the
    // second call finds nothing.
    EXPECT_EQ(pmm_defrec_delete(&kSet, 0), PMM_MISSING);
    EXPECT_EQ(pmm_defrec_read(&kSet, 0, -1, 4, buf), PMM_OK);
    // 20 comes from the default; the deleted record had 3 at this place.
    EXPECT_EQ(buf[1], 20);
}

}  // namespace
