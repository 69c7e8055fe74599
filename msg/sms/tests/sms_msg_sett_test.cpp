// The message settings: their defaults, sizes and records in groups 0xC2
// and 0x98, the items above 9, and the reading layout chosen by item 7.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pmm.h"
#include "sms_test_support.h"
#include "sms_ui_params.h"

namespace sms_msg_sett_test {

namespace {

// Runs the message settings through their read, write, size and default calls, and checks with
// direct pmm calls what the writes leave in storage. Every test begins on a fresh phone from
// SetUp, so an item that has not been written reads its default, and TearDown stops pmm again.
// Stored fetches a raw record, which lets a test judge a write without relying on msg_sett_read.
// Items 0 to 6 are expected as records 0 to 6 of group 0xC2, and items 7 to 9 as records 0 to 2 of
// group 0x98.
class SmsMsgSett : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sms_test::FreshPhone()); }
    void TearDown() override { pmm_stop(); }

    // An empty result means that the size could not be had, which is how the tests recognise a
    // record that does not exist. A failed read is only a non-fatal failure, and the zero-filled
    // bytes are still returned.
    static std::vector<std::uint8_t> Stored(std::uint8_t group, std::uint16_t record) {
        std::uint32_t size = 0;
        if (pmm_record_size_get(group, record, &size) != PMM_OK) return {};
        std::vector<std::uint8_t> bytes(size);
        EXPECT_EQ(pmm_record_read(group, record, 0, -1, bytes.data()), PMM_OK);
        return bytes;
    }
    // As a member it is built before SetUp and destroyed after TearDown, so it outlasts pmm_stop.
    PmmTestFolder folder;
};

TEST_F(SmsMsgSett, ItemsReadTheirDefaultsBeforeAnythingIsWritten) {
    const std::uint16_t sizes[10] = {12, 42, 1340, 2, 2, 68, 68, 1, 1, 1};
    for (std::uint8_t item = 0; item < 10; ++item) {
        EXPECT_EQ(msg_sett_size(item), sizes[item]);
        // 1400 bytes is more than the largest item (1340), so a 0xEE byte remains just behind each
        // item to show an overrun.
        std::vector<std::uint8_t> buffer(1400, 0xEE);
        ASSERT_TRUE(msg_sett_read(item, buffer.data(), static_cast<std::uint32_t>(buffer.size()))) << int(item);
        const std::uint8_t expected = item == 7 ? 3 : item == 9 ? 1 : 0;
        for (std::uint16_t i = 0; i < sizes[item]; ++i) ASSERT_EQ(buffer[i], expected) << int(item) << " " << i;
        EXPECT_EQ(buffer[sizes[item]], 0xEE) << "at most the item's size is read";
    }
    EXPECT_TRUE(Stored(MSG_SETT_GROUP_ITEMS, 0).empty()) << "defaults are not stored";
}

TEST_F(SmsMsgSett, WritesKeepTheItemsSizeInTheirRecords) {
    std::vector<std::uint8_t> data(1400);
    // The pattern wraps at 256, so offset 255 holds 0. Offsets 2 and 67 hold 3 and 68, which the
    // check after the short write relies on.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i + 1);
    for (std::uint8_t item = 0; item < 10; ++item) {
        // The length passed is larger than any item, so the write has to cut it to the item's own
        // size.
        ASSERT_TRUE(msg_sett_write(item, data.data(), static_cast<std::uint32_t>(data.size()))) << int(item);
        const std::uint8_t group = item < 7 ? 0xC2 : 0x98;
        const std::uint16_t record = item < 7 ? item : item - 7;
        EXPECT_EQ(Stored(group, record), std::vector<std::uint8_t>(data.begin(), data.begin() + msg_sett_size(item)))
            << int(item);
    }
    // A shorter write changes the item's start and keeps the rest.
    const std::uint8_t start[2] = {0xA1, 0xA2};
    ASSERT_TRUE(msg_sett_write(5, start, 2));
    std::vector<std::uint8_t> item5(68);
    ASSERT_TRUE(msg_sett_read(5, item5.data(), 68));
    EXPECT_EQ(item5[0], 0xA1);
    EXPECT_EQ(item5[1], 0xA2);
    EXPECT_EQ(item5[2], 3);
    EXPECT_EQ(item5[67], 68);
    std::uint16_t count = 0;
    EXPECT_EQ(pmm_group_record_count_get(0xC2, &count), PMM_OK);
    // Seven records for items 0 to 6: the second write to item 5 must reuse its record.
    EXPECT_EQ(count, 7);
    EXPECT_EQ(pmm_group_record_count_get(0x98, &count), PMM_OK);
    EXPECT_EQ(count, 3);
}

TEST_F(SmsMsgSett, ItemsAbove9AreRefused) {
    std::uint8_t buffer[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_TRUE(msg_sett_read(9, buffer, 1));
    EXPECT_FALSE(msg_sett_read(10, buffer, 1));
    EXPECT_FALSE(msg_sett_write(10, buffer, 1));
    EXPECT_FALSE(msg_sett_read(255, buffer, 1));
    EXPECT_EQ(msg_sett_size(10), 0);
    EXPECT_FALSE(msg_sett_read(1, nullptr, 4));
    EXPECT_FALSE(msg_sett_write(1, nullptr, 4));
}

// Unlike msg_sett_read, which gives zeros for items 3 and 6, msg_sett_default_get returns false
// for them and leaves the buffer alone. Item 0 gets only four bytes although its size is 12, and
// item 2 is cut to the length passed.
TEST_F(SmsMsgSett, DefaultsOfItems0To2And7To9) {
    struct Case {
        std::uint8_t item;
        std::uint32_t length;
        bool known;
        std::vector<std::uint8_t> bytes;  // of 6 bytes filled with 0xEE
    } cases[] = {
        {0, 6, true, {0, 0, 0, 0, 0xEE, 0xEE}}, {2, 2, true, {0, 0, 0xEE, 0xEE, 0xEE, 0xEE}},
        {3, 6, false, std::vector<std::uint8_t>(6, 0xEE)}, {6, 6, false, std::vector<std::uint8_t>(6, 0xEE)},
        {7, 6, true, {3, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},   {8, 6, true, {0, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
        {9, 6, true, {1, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},   {10, 6, false, std::vector<std::uint8_t>(6, 0xEE)},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> buffer(6, 0xEE);
        EXPECT_EQ(msg_sett_default_get(c.item, buffer.data(), c.length), c.known) << int(c.item);
        EXPECT_EQ(buffer, c.bytes) << int(c.item);
    }
}

TEST_F(SmsMsgSett, Item7ChoosesTheReadingLayout) {
    const MsgReadingLayout* first = &msg_sett_reading_layouts[0];
    const MsgReadingLayout* second = &msg_sett_reading_layouts[1];
    EXPECT_EQ(msg_sett_reading_layout(0), first) << "item 7 reads 3 before anything is written";
    EXPECT_TRUE(msg_sett_item7_not_2());
    const std::pair<std::uint8_t, const MsgReadingLayout*> values[] = {
        {1, first}, {2, second}, {3, first}, {4, second}, {0xFF, second}};
    // Nothing is stored yet, so item 7 still reads 3. That 2 gives the second layout shows that a
    // non-zero argument is used instead of the item.
    for (auto [value, layout] : values) EXPECT_EQ(msg_sett_reading_layout(value), layout) << int(value);
    for (auto [value, layout] : values) {
        ASSERT_TRUE(msg_sett_write(MSG_SETT_READING, &value, 1));
        // The argument 0 makes the stored item decide.
        EXPECT_EQ(msg_sett_reading_layout(0), layout) << int(value);
        // This is not the same question as the layout: 4 and 0xFF choose the second layout, yet
        // the answer for them is true.
        EXPECT_EQ(msg_sett_item7_not_2(), value != 2);
    }
}

}  // namespace

}  // namespace sms_msg_sett_test
