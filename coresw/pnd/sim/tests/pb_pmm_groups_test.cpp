// The phonebook's permanent-memory groups: each memory's group holds its
// record count of records at the largest record size, one index past its
// last is refused; the phone memory's group holds all 300 at once.
#include <gtest/gtest.h>

#include <vector>

#include "os_mem.h"
#include "pmm.h"
#include "pmm_test_folder.h"

namespace pb_pmm_groups_test {
namespace {

constexpr std::uint32_t kLargestRecord = 897;

// Each test gets a folder of its own; as a member it is created before SetUp starts the storage
// and destroyed after TearDown stops it.
class PhonebookGroups : public ::testing::Test {
protected:
    // A failed assertion here skips the test body, but TearDown still runs.
    void SetUp() override {
        ASSERT_FALSE(folder.path.empty());
        pmm_init();
        ASSERT_TRUE(pmm_started());
    }
    void TearDown() override { pmm_stop(); }

    static std::uint8_t Put(std::uint8_t group, std::uint16_t index, std::uint8_t fill) {
        std::vector<std::uint8_t> record(kLargestRecord, fill);
        return pmm_record_write(group, index, record.data(), static_cast<std::int32_t>(record.size()));
    }
    // Asks for the stored size first, to size the buffer for the read. A failure of either call
    // gives an empty vector, which can't be mistaken for a record because Put writes 897 bytes.
    static std::vector<std::uint8_t> Get(std::uint8_t group, std::uint16_t index) {
        std::uint32_t size = 0;
        if (pmm_record_size_get(group, index, &size) != PMM_OK) return {};
        std::vector<std::uint8_t> record(size);
        if (pmm_record_read(group, index, 0, -1, record.data()) != PMM_OK) return {};
        return record;
    }

    PmmTestFolder folder;
};

TEST_F(PhonebookGroups, EachGroupHoldsItsLastRecordAndRefusesOnePast) {
    struct Row {
        std::uint8_t group;
        std::uint16_t records;
    };
    const Row rows[] = {{0x3A, 300}, {0x3B, 20}, {0x3C, 10}, {0x3D, 10}, {0x3E, 9},
                        {0x3F, 4},   {0x40, 1},  {0x41, 5},  {0x42, 512}};
    for (const Row& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.group));
        std::uint16_t max = 0;
        ASSERT_EQ(pmm_group_max_records_get(r.group, &max), PMM_OK);
        EXPECT_EQ(max, r.records);
        // With 300 records the last index is 299 and 300 is refused; with a single record they are
        // 0 and 1.
        const auto last = static_cast<std::uint16_t>(r.records - 1);
        EXPECT_EQ(Put(r.group, last, r.group), PMM_OK);
        // The fill is the group's own number, so a record that came from another group would show.
        EXPECT_EQ(Get(r.group, last), std::vector<std::uint8_t>(kLargestRecord, r.group));
        EXPECT_EQ(Put(r.group, r.records, r.group), PMM_INDEX_RANGE);
        EXPECT_TRUE(Get(r.group, r.records).empty());
    }
    // The data records' group as it was.
    std::uint32_t reserved = 0;
    ASSERT_EQ(pmm_group_reserved_get(0x42, &reserved), PMM_OK);
    EXPECT_EQ(reserved, 65536u);
}

TEST_F(PhonebookGroups, EveryMemoryFullOfTheLargestRecordsFits) {
    struct Row {
        std::uint8_t group;
        std::uint16_t records;
    };
    // Group 0x42 is not among these: 512 records of 897 bytes are 459264 bytes, against its 65536
    // reserved.
    const Row rows[] = {{0x3A, 300}, {0x3B, 20}, {0x3C, 10}, {0x3D, 10}, {0x3E, 9}, {0x3F, 4}, {0x40, 1}, {0x41, 5}};
    for (const Row& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.group));
        {
            // The inner scope ends the batch before the free space is asked for.
            PmmBatch batch;
            // The fill wraps at 256, so record 299 is filled with 43.
            for (std::uint16_t i = 0; i < r.records; ++i) ASSERT_EQ(Put(r.group, i, static_cast<std::uint8_t>(i)), PMM_OK) << i;
        }
        // Starts at 1 so that a call leaving it untouched can't pass for a full group.
        std::uint32_t free_bytes = 1;
        ASSERT_EQ(pmm_group_free_get(r.group, &free_bytes), PMM_OK);
        EXPECT_EQ(free_bytes, 0u);
        EXPECT_EQ(Get(r.group, static_cast<std::uint16_t>(r.records / 2)),
                  std::vector<std::uint8_t>(kLargestRecord, static_cast<std::uint8_t>(r.records / 2)));
        // One byte more on a full group does not fit.
        std::vector<std::uint8_t> longer(kLargestRecord + 1, 1);
        // Index 0 exists, so the refusal is about space: replacing 897 bytes with 898 needs one
        // byte more than the group has left.
        EXPECT_EQ(pmm_record_write(r.group, 0, longer.data(), static_cast<std::int32_t>(longer.size())), PMM_NO_SPACE);
    }
}

}  // namespace
}  // namespace pb_pmm_groups_test
