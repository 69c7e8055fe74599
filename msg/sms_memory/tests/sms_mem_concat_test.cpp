// The concatenated message table: groups of three parts, removal, the
// completeness of a group, free reference numbers, parts from headers.
#include <gtest/gtest.h>

#include <cstring>

#include "os_mem.h"
#include "sms_mem_concat.h"

namespace sms_mem_concat_test {

namespace {

// Tests the concatenation table alone, with no memory behind it: parts are made by hand, entered
// and looked up by location, memory and folder. The table is global, so each test constructs it
// and clears it afterwards.
class SmsMemConcat : public ::testing::Test {
protected:
    void SetUp() override {
        sms_concat_table_construct();
        t_ = sms_concat_table();
    }
    void TearDown() override { ooc_send0(t_, CT_CLEAR); }

    // The defaults describe parts of one and the same message, so a test names only what should
    // differ. Of the key, only the third byte varies, to stand for another address.
    static SmsConcatPart Part(std::uint16_t location, std::uint8_t part, std::uint8_t total,
                              std::uint16_t reference = 7, std::uint8_t address = 0x11, std::uint8_t memory = 2,
                              std::uint8_t folder = 2) {
        SmsConcatPart p{};
        p.location = location;
        p.reference = reference;
        p.total = total;
        p.part = part;
        p.memory = memory;
        p.folder = folder;
        p.key[0] = 4;
        p.key[1] = 0x91;
        p.key[2] = address;
        return p;
    }
    bool Add(const SmsConcatPart& p) { return ooc_send1(t_, CT_ADD, ooc_ptr(&p)) != 0; }
    // Folder 0 in the key matches any folder; Find works the same way.
    bool Remove(std::uint16_t location, std::uint8_t memory = 2, std::uint8_t folder = 0) {
        const SmsConcatKey k{location, memory, folder};
        return ooc_send1(t_, CT_REMOVE, ooc_ptr(&k)) != 0;
    }
    // Returns the entry itself, so tests can compare pointers to see whether two locations share
    // one.
    void* Find(std::uint16_t location, std::uint8_t memory = 2, std::uint8_t folder = 0) {
        const SmsConcatKey k{location, memory, folder};
        return ooc_as<void>(ooc_send1(t_, CT_FIND, ooc_ptr(&k)));
    }
    int Entries() {
        int n = 0;
        for (SmsConcatEntry* e = t_->head; e; e = e->next) ++n;
        return n;
    }
    // Uses the same reference and address bytes as Part does by default, so that the header leads
    // to the entries made from such parts.
    static SmsMessageHeader Header(std::uint16_t location, std::uint8_t sequence, std::uint8_t total) {
        SmsMessageHeader h{};
        h.location = location;
        h.parts = total;
        h.sequence = sequence;
        h.reference = 7;
        h.party[0] = 4;
        h.party[1] = 0x91;
        h.party[2] = 0x11;
        return h;
    }
    bool Complete(std::uint16_t location, std::uint8_t sequence, std::uint8_t total) {
        const SmsMessageHeader h = Header(location, sequence, total);
        return sms_concat_complete(t_, &h, 2, 2);
    }

    SMSMemoryConcat* t_ = nullptr;
};

// An entry has three slots: parts 1 to 3 at locations 11 to 13 fill the first, parts 4 and 5 at 14
// and 15 start a second.
TEST_F(SmsMemConcat, FivePartsUseTwoEntriesAndTheLastGroupIsCompleteWithTwo) {
    for (std::uint8_t part = 1; part <= 5; ++part) ASSERT_TRUE(Add(Part(10 + part, part, 5)));
    EXPECT_EQ(Entries(), 2);
    SmsConcatParts parts{};
    const SmsConcatKey k4{14, 2, 0};
    // Returns the group that holds location 14, in part order; the third slot stays 0 because the
    // message ends at part 5.
    ASSERT_EQ(ooc_send2(t_, CT_GET_PARTS, ooc_ptr(&parts), ooc_ptr(&k4)), 1u);
    EXPECT_EQ(parts.location[0], 14);
    EXPECT_EQ(parts.location[1], 15);
    EXPECT_EQ(parts.location[2], 0);
    EXPECT_EQ(parts.memory[0], 2);
    // The part record names the part by the group's base.
    SmsConcatPart got{};
    const SmsConcatKey k5{15, 2, 2};
    // The part number follows from the group and the slot: location 15 is the second slot of the
    // group that starts at part 4, which gives 5.
    ASSERT_EQ(ooc_send2(t_, CT_GET_PART, ooc_ptr(&k5), ooc_ptr(&got)), 1u);
    EXPECT_EQ(got.part, 5);
    EXPECT_EQ(got.total, 5);
    EXPECT_EQ(got.reference, 7);

    // Completeness is judged for the group of the given part, not the whole message. Parts 4 and 5
    // are enough here, as the total leaves no part 6.
    EXPECT_TRUE(Complete(15, 5, 5));
    EXPECT_TRUE(Complete(12, 2, 5));
    ASSERT_TRUE(Remove(14));
    EXPECT_FALSE(Complete(15, 5, 5));  // one of the last two parts missing
    EXPECT_FALSE(Complete(99, 1, 5));  // no entry
}

TEST_F(SmsMemConcat, EntryLivesUntilItsLastPartIsRemoved) {
    for (std::uint8_t part = 1; part <= 3; ++part) ASSERT_TRUE(Add(Part(20 + part, part, 3)));
    ASSERT_EQ(Entries(), 1);
    EXPECT_TRUE(Remove(21));
    EXPECT_TRUE(Remove(23));
    EXPECT_EQ(Entries(), 1);  // two of three erased
    // An erased part can no longer be found, although its entry still lives for the part that is
    // left.
    EXPECT_EQ(Find(21), nullptr);
    EXPECT_NE(Find(22), nullptr);
    EXPECT_FALSE(Complete(22, 2, 3));
    EXPECT_TRUE(Remove(22));
    EXPECT_EQ(Entries(), 0);
    // Removing a location that is no longer entered reports failure.
    EXPECT_FALSE(Remove(22));
}

TEST_F(SmsMemConcat, FolderOfTheKeyAndTheFirstPart) {
    ASSERT_TRUE(Add(Part(31, 2, 3)));
    // Part 3 gets a lower location than part 2, so the checks below show that "first" goes by part
    // number and not by location.
    ASSERT_TRUE(Add(Part(30, 3, 3)));
    EXPECT_NE(Find(31, 2, 2), nullptr);
    EXPECT_EQ(Find(31, 2, 6), nullptr);  // another folder
    EXPECT_EQ(Find(31, 1, 0), nullptr);  // another memory
    const SmsConcatKey first{31, 2, 0}, second{30, 2, 2};
    // Slot 0 is empty: part 2 is the first filled slot.
    EXPECT_EQ(ooc_send1(t_, CT_IS_FIRST, ooc_ptr(&first)), 1u);
    EXPECT_EQ(ooc_send1(t_, CT_IS_FIRST, ooc_ptr(&second)), 0u);
    // Part 1 joins the existing entry through its empty slot and takes the first place from part
    // 2.
    ASSERT_TRUE(Add(Part(29, 1, 3)));
    EXPECT_EQ(ooc_send1(t_, CT_IS_FIRST, ooc_ptr(&first)), 0u);
    EXPECT_EQ(Entries(), 1);
}

TEST_F(SmsMemConcat, SameReferenceOtherAddressOrTotalIsAnotherMessage) {
    ASSERT_TRUE(Add(Part(1, 1, 2, 9, 0x11)));
    ASSERT_TRUE(Add(Part(2, 1, 2, 9, 0x22)));  // other address
    ASSERT_TRUE(Add(Part(3, 1, 3, 9, 0x11)));  // other total
    ASSERT_TRUE(Add(Part(4, 2, 2, 9, 0x11)));  // the first one's second part
    // Four parts make three entries, since only locations 1 and 4 agree in reference, address and
    // total.
    EXPECT_EQ(Entries(), 3);
    EXPECT_EQ(Find(1), Find(4));
    EXPECT_NE(Find(1), Find(2));
    // A part whose slot is taken by another location makes an entry of its own.
    ASSERT_TRUE(Add(Part(5, 2, 2, 9, 0x11)));
    // Location 4 already holds part 2, so location 5 cannot replace it and opens a fourth entry.
    EXPECT_EQ(Entries(), 4);
}

TEST_F(SmsMemConcat, PartNumberOutsideItsTotalStaysASingleMessage) {
    // A part is entered only if it lies from 1 to its total; 4 of 3, 0 of 3 and 1 of 0 are
    // refused, and so is 255 of 254 at the top of the byte range.
    const struct {
        std::uint8_t part, total;
        bool entered;
    } cases[] = {{0, 3, false}, {1, 3, true}, {3, 3, true}, {4, 3, false}, {1, 0, false}, {255, 254, false}};
    std::uint16_t location = 40;
    for (const auto& c : cases) {
        EXPECT_EQ(Add(Part(location, c.part, c.total)), c.entered) << int(c.part) << "/" << int(c.total);
        EXPECT_EQ(Find(location) != nullptr, c.entered) << int(c.part) << "/" << int(c.total);
        // A new location for each case keeps Find from hitting an entry left by an earlier one.
        ++location;
    }
}

TEST_F(SmsMemConcat, FreeReferenceNumbers) {
    // Starts at a value the call should not leave, so that the 0 below proves it was written.
    std::uint8_t result = 0xEE;
    // An empty table offers 1; reference 0 is not given out.
    EXPECT_EQ(ooc_send1(t_, CT_FREE_REFERENCE, ooc_ptr(&result)), 1u);
    EXPECT_EQ(result, 0);
    ASSERT_TRUE(Add(Part(1, 1, 2, 1)));
    ASSERT_TRUE(Add(Part(2, 1, 2, 3)));
    // With 1 and 3 in use, the lowest gap is 2.
    EXPECT_EQ(ooc_send1(t_, CT_FREE_REFERENCE, ooc_ptr(&result)), 2u);
    // References 1 and 3 are entered a second time at new locations; that only adds entries and
    // does not change which numbers are taken.
    for (std::uint16_t r = 1; r <= 254; ++r) ASSERT_TRUE(Add(Part(static_cast<std::uint16_t>(100 + r), 1, 2, r)));
    EXPECT_EQ(ooc_send1(t_, CT_FREE_REFERENCE, ooc_ptr(&result)), 255u);
    EXPECT_EQ(result, 0);
    ASSERT_TRUE(Add(Part(999, 1, 2, 255)));
    // With 1 to 255 all taken the answer is 256, which no longer fits in one byte, and result 8
    // tells the caller so.
    EXPECT_EQ(ooc_send1(t_, CT_FREE_REFERENCE, ooc_ptr(&result)), 256u);
    EXPECT_EQ(result, 8);
}

TEST_F(SmsMemConcat, PartFromHeader) {
    SmsMessageHeader h = Header(12, 2, 3);
    SmsConcatPart p{};
    ASSERT_TRUE(sms_concat_part_from_header(&h, 1, 3, &p));
    EXPECT_EQ(p.location, 12);
    EXPECT_EQ(p.part, 2);
    EXPECT_EQ(p.total, 3);
    EXPECT_EQ(p.memory, 1);
    EXPECT_EQ(p.folder, 3);
    // The address is taken over in full, as the key is what tells apart messages with the same
    // reference.
    EXPECT_EQ(std::memcmp(p.key, h.party, sizeof p.key), 0);
    // A header with no parts describes a single message, so there is nothing to enter in the
    // table.
    h.parts = 0;
    EXPECT_FALSE(sms_concat_part_from_header(&h, 1, 3, &p));
}

}  // namespace

}  // namespace sms_mem_concat_test
