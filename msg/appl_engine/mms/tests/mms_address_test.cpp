// Address entries and the owning entry list of the address fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine_test_support.h"
#include "mms_address.h"

namespace mms_address_test {
namespace {

class MmsAddressEntries : public engine_test::EngineHeapCase {};

MmsAddress* NewEntry(const char* address) {
    auto* entry = new MmsAddress();
    EXPECT_NE(entry, nullptr);
    EXPECT_TRUE(entry->SetAddress(address));
    return entry;
}

TEST_F(MmsAddressEntries, SettersKeepCopiesAndANullTextLeavesTheFieldEmpty) {
    char text[] = "+358401234567/TYPE=PLMN";
    MmsAddress entry;
    EXPECT_EQ(entry.GetName(), nullptr);
    EXPECT_EQ(entry.GetAddress(), nullptr);
    EXPECT_EQ(entry.GetCharset(), nullptr);
    ASSERT_TRUE(entry.SetAddress(text));
    ASSERT_TRUE(entry.SetName("Bob"));
    ASSERT_TRUE(entry.SetCharset("UTF-8"));
    text[0] = '0';
    EXPECT_STREQ(entry.GetAddress(), "+358401234567/TYPE=PLMN");
    EXPECT_NE(entry.GetAddress(), text);
    EXPECT_STREQ(entry.GetName(), "Bob");
    EXPECT_STREQ(entry.GetCharset(), "UTF-8");
    // Replacing frees the old copy (the fixture counts the blocks).
    ASSERT_TRUE(entry.SetAddress("a@b"));
    EXPECT_STREQ(entry.GetAddress(), "a@b");
    ASSERT_TRUE(entry.SetAddress(nullptr));
    EXPECT_EQ(entry.GetAddress(), nullptr);
    ASSERT_TRUE(entry.SetName(nullptr));
    ASSERT_TRUE(entry.SetCharset(nullptr));
    EXPECT_EQ(live_blocks_taken(), 0u);
}

TEST_F(MmsAddressEntries, TheKindChoosesTheCast) {
    MmsAddress address;
    MmsAddress other(3);
    EXPECT_EQ(address.Kind(), 0);
    EXPECT_EQ(address.AsAddress(), &address);
    EXPECT_EQ(address.AsOtherKind(), nullptr);
    EXPECT_EQ(other.AsAddress(), nullptr);
    EXPECT_EQ(other.AsOtherKind(), &other);
}

TEST_F(MmsAddressEntries, TheListKeepsOrderAndDeletesWhatItRemovesOrHoldsAtTheEnd) {
    const std::uint64_t before = live_blocks_taken();
    {
        MmsAddressList list(mms_address_entry_deleter);
        EXPECT_EQ(list.Count(), 0u);
        EXPECT_EQ(list.Entry(0), nullptr);
        MmsAddress* a = NewEntry("a");
        MmsAddress* b = NewEntry("b");
        MmsAddress* c = NewEntry("c");
        ASSERT_TRUE(list.Append(a));
        ASSERT_TRUE(list.Append(b));
        ASSERT_TRUE(list.Append(c));
        ASSERT_EQ(list.Count(), 3u);
        EXPECT_EQ(list.Entry(0), a);
        EXPECT_EQ(list.Entry(2), c);
        // One past the end: no entry, and removing it changes nothing.
        EXPECT_EQ(list.Entry(list.Count()), nullptr);
        EXPECT_TRUE(list.Remove(list.Count()));
        EXPECT_EQ(list.Count(), 3u);
        EXPECT_TRUE(list.Remove(1000));
        EXPECT_EQ(list.Count(), 3u);
        // The middle entry is deleted with its text and its list node.
        const std::uint64_t with_three = live_blocks_taken();
        EXPECT_TRUE(list.Remove(1));
        EXPECT_EQ(list.Count(), 2u);
        EXPECT_EQ(live_blocks_taken(), with_three - 3);
        EXPECT_EQ(list.Entry(0), a);
        EXPECT_EQ(list.Entry(1), c);
        EXPECT_FALSE(list.Append(nullptr));
        EXPECT_EQ(list.Count(), 2u);
    }
    EXPECT_EQ(live_blocks_taken(), before);
}

}  // namespace

}  // namespace mms_address_test
