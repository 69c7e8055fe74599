// The number cleaning of received cards and the replay of its fuzz entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bcardrec.h"
#include "bcardrec_fuzz_entry.h"
#include "cm_commgr.h"
#include "tasks.h"

namespace {

std::u16string Clean(std::u16string text, unsigned capacity = 0) {
    std::vector<ucs2_char> buffer(text.begin(), text.end());
    buffer.push_back(0);
    const unsigned n = bcardrec_clean_number(buffer.data(), capacity ? capacity : static_cast<unsigned>(buffer.size()));
    EXPECT_EQ(buffer[n], 0);
    return std::u16string(buffer.begin(), buffer.begin() + n);
}

struct CleanCase {
    std::u16string in, out;
};
const CleanCase kCases[] = {
    {u"+49 (30) 123-45,6W", u"+493012345p6w"},
    {u"0123456789*#+pw", u"0123456789*#+pw"},
    {u"1,2P3W4", u"1p2p3w4"},
    {u"abc xyz-()./", u""},
    {u"", u""},
    {u"12\u0663\uff14", u"12"},  // digits of other scripts go
    {u"\u00a0+1 2", u"+12"},
};

TEST(BcardrecNumber, CleanedAsThePhonebookTakesThem) {
    for (const CleanCase& c : kCases) {
        SCOPED_TRACE(std::string(c.in.begin(), c.in.end()));
        EXPECT_EQ(Clean(c.in), c.out);
    }
}

// Nothing is read at or beyond the capacity: a text without a terminator
// inside it ends in its last unit.
TEST(BcardrecNumber, CapacityBoundsTheText) {
    ucs2_char text[4] = {'1', '2', '3', '4'};
    EXPECT_EQ(bcardrec_clean_number(text, 4), 3u);
    EXPECT_EQ(text[3], 0);
    ucs2_char spaced[4] = {'1', ' ', '2', '3'};
    EXPECT_EQ(bcardrec_clean_number(spaced, 3), 2u);
    EXPECT_EQ(spaced[0], '1');
    EXPECT_EQ(spaced[1], '2');
    EXPECT_EQ(spaced[2], 0);
    EXPECT_EQ(spaced[3], '3');
    EXPECT_EQ(bcardrec_clean_number(nullptr, 4), 0u);
}

TEST(BcardrecNumber, FuzzEntryReplay) {
    const std::vector<std::vector<std::uint8_t>> inputs = {
        {'+', 0, '4', 0, ' ', 0, ',', 0, 'W', 0},
        {'1', 0, '2', 0, '3', 0},
        {0xFF, 0xFF, 0x30, 0x00, 0x00, 0x00, 'P', 0},
        {0xFF, 0xFF, 0x81},  // nothing kept of one unit
        {'x'},
        {},
    };
    for (const auto& in : inputs) EXPECT_EQ(bcardrec_fuzz_one(in.data(), in.size()), 0);
}

// Object 0xA4 of the UI task is the reception, made at start-up.
TEST(BcardrecStart, MadeAtStartUpAsObjectA4) {
    unsigned seen = 0;
    for (const CM_StartEntry* e = tasks::ui_task_start_table(); e->create; ++e) {
        if (e->object != BCARDREC_OBJECT) continue;
        ++seen;
        EXPECT_EQ(e->create, &bcardrecApplication_create);
        EXPECT_EQ(e->flags & 1, 0);
    }
    EXPECT_EQ(seen, 1u);
}

}  // namespace
