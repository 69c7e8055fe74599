// Prep lists and the pattern checker: the lists' growth and removal, and the
// matcher's escapes with full and prefix results.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "blank_deleg.h"
#include "blank_app.h"
#include "os_mem.h"
#include "prep_list.h"

namespace {

// Widens each char by value, so it suits the plain ASCII patterns and inputs used here.
std::u16string U(const char* s) { return std::u16string(s, s + std::char_traits<char>::length(s)); }

// Each case runs one pattern in a list of its own, so a flag left by an earlier pattern cannot
// colour the result. The checker answers through two flag arrays, one for full matches and one for
// prefixes.
TEST(PrepChecker, PatternsWithEscapes) {
    struct Case {
        const char* pattern;
        const char* input;
        int result;  // 0 none, 1 full, 2 prefix
    };
    // The strings are C++ literals, so "*#\\d2#" is the pattern *#\d2#, where \d2 takes exactly
    // two digits. "*#12#" is a full match. "*#" stops before the escape and counts as a prefix,
    // but "*#1" stops inside it and counts as nothing. \3 and \2 take that many characters, \a2
    // takes two letters. An unknown escape or one without its count matches nothing, and an empty
    // input is not a prefix.
    const Case cases[] = {
        {"*#\\d2#", "*#12#", 1}, {"*#\\d2#", "*#", 2},  {"*#\\d2#", "*#1", 0},  {"*#\\d2#", "*#1a", 0},
        {"12\\", "123", 1},      {"12\\", "12", 2},     {"12\\", "1", 2},
        {"\\3#", "xyz#", 1},     {"\\3#", "xy", 0},
        {"\\2", "ab", 1},        {"\\2", "a", 0},       {"\\2", "abc", 0},
        {"\\a2", "a1", 0},       {"\\a2", "ab", 1},     {"\\a2", "abc", 0},
        {"\\x", "x", 0},         {"\\d", "1", 0},       {"*#06#", "*#06#", 1}, {"*#06#", "*#06#1", 0},
        {"*#06#", "", 0},
    };
    for (const Case& c : cases) {
        const std::u16string pattern = U(c.pattern), input = U(c.input);
        PrepList list = nullptr;
        ASSERT_TRUE(prep_list_new(&list, sizeof(const ucs2_char*)));
        // The list element is the pointer, not the text, which is why its address goes to the
        // append. The pattern string has to stay alive and unchanged until the check is done.
        const auto* p = reinterpret_cast<const ucs2_char*>(pattern.c_str());
        ASSERT_TRUE(prep_list_append(&list, &p));
        std::uint8_t full[2] = {}, prefix[2] = {};
        // The input length travels apart from the text and in eight bits, so an input may have at
        // most 255 characters. The count starts at 0 and the checker has to raise it to 1 for the
        // one pattern.
        PREP_MATCH m{full, prefix, static_cast<std::uint8_t>(input.size()), 0};
        EXPECT_EQ(ooc_send(const_cast<OocClass*>(&PrepChecker_Class), PREP_CHECK_MATCH, ooc_ptr(&m), ooc_ptr(list),
                           ooc_ptr(input.c_str())),
                  1u);
        EXPECT_EQ(m.count, 1);
        // List positions start at 1, so the first pattern's flags are at index 1 and the arrays
        // need one element more than the list. A full match is looked at before a prefix.
        EXPECT_EQ(full[1] ? 1 : prefix[1] ? 2 : 0, c.result) << c.pattern << " with '" << c.input << "'";
        prep_list_free(list);
    }
}

// Sends the manager's messages directly, so that the status word is checked as well as the list.
// Sizes 1, 2, 4 and 8 are accepted; 3 and 16 must be refused with a null list.
TEST(PrepLists, GrowRemoveAndRefuse) {
    struct Case {
        std::uint16_t size;
        bool created;
    };
    for (const Case& c : {Case{1, true}, Case{2, true}, Case{4, true}, Case{8, true}, Case{3, false}, Case{16, false}}) {
        // 7 is neither success nor refusal, so a manager that left the status untouched would fail
        // the first check.
        std::uint32_t status = 7;
        PrepList list = nullptr;
        ooc_send(const_cast<OocClass*>(&PrepListManager_Class), PREP_LIST_NEW, ooc_ptr(&status), ooc_ptr(&list), c.size);
        EXPECT_EQ(status, c.created ? 1u : 0u) << c.size;
        EXPECT_EQ(list != nullptr, c.created);
        if (!list) continue;
        // The address of a 64-bit value serves all four element sizes: on a little-endian machine
        // its first bytes hold 1, 2 or 3 whatever the size.
        for (std::uint64_t v = 1; v <= 3; ++v) {
            ooc_send(const_cast<OocClass*>(&PrepListManager_Class), PREP_LIST_APPEND, ooc_ptr(&status), ooc_ptr(&list),
                     ooc_ptr(&v));
            EXPECT_EQ(status, 1u);
        }
        EXPECT_EQ(prep_list_count(list), 3u);
        // Position 4 is one past the last of three elements and must be refused without a change.
        ooc_send(const_cast<OocClass*>(&PrepListManager_Class), PREP_LIST_REMOVE, ooc_ptr(&status), ooc_ptr(&list), 4);
        EXPECT_EQ(status, 0u);
        // Removing position 1 moves the others down: 1, 2, 3 becomes 2, 3, so position 1 then
        // reads 2.
        ooc_send(const_cast<OocClass*>(&PrepListManager_Class), PREP_LIST_REMOVE, ooc_ptr(&status), ooc_ptr(&list), 1);
        EXPECT_EQ(status, 1u);
        ASSERT_EQ(prep_list_count(list), 2u);
        // Cleared first because the copy fills only the element's own bytes; the rest must be zero
        // for the comparison with 2.
        std::uint64_t first = 0;
        std::memcpy(&first, prep_list_at(list, 1), c.size);
        EXPECT_EQ(first, 2u);  // little-endian: the low bytes of 2
        ooc_send(const_cast<OocClass*>(&PrepListManager_Class), PREP_LIST_FREE, ooc_ptr(&status), ooc_ptr(list), 0);
        EXPECT_EQ(status, 1u);
    }
    // A full list (count 255) takes no more.
    PrepList list = nullptr;
    ASSERT_TRUE(prep_list_new(&list, 1));
    const std::uint8_t b = 9;
    // Fills the list to its limit. The append after it must fail and leave the count at 255.
    for (int i = 0; i < 255; ++i) ASSERT_TRUE(prep_list_append(&list, &b));
    EXPECT_FALSE(prep_list_append(&list, &b));
    EXPECT_EQ(prep_list_count(list), 255u);
    prep_list_free(list);
}

TEST(PrepChecker, EqualStrings) {
    const std::u16string a = u"*#06#", b = u"**04*";
    PrepList list = nullptr;
    ASSERT_TRUE(prep_list_new(&list, sizeof(const ucs2_char*)));
    for (const std::u16string* s : {&a, &b}) {
        const auto* p = reinterpret_cast<const ucs2_char*>(s->c_str());
        ASSERT_TRUE(prep_list_append(&list, &p));
    }
    // The start value 9 proves that the checker writes both answers, the 0 for the string that
    // differs as well as the 1 for the equal one. Index 1 belongs to the first string and index 2
    // to the second.
    std::uint8_t flags[3] = {9, 9, 9};
    ooc_send(const_cast<OocClass*>(&PrepChecker_Class), PREP_CHECK_EQUAL, ooc_ptr(flags), ooc_ptr(list),
             ooc_ptr(u"**04*"));
    EXPECT_EQ(flags[1], 0);
    EXPECT_EQ(flags[2], 1);
    prep_list_free(list);
}

// Checks how a start record, or its absence, decides whether a digit key or the end key ends the
// delegate. The record must be taken before either condition is asked.
TEST(BlankDelegate, ConditionsAndTheStartRecord) {
    struct Case {
        const char* name;
        bool record;
        std::uint8_t keep, digit;  // record bytes 12, 13 or the plain start's flag
        std::uint16_t digit_ends, end_ends;
        OocWord first;
    };
    // Only the keep value 1 holds the delegate open on the end key: 0 and 2 both let it end. The
    // digit flag works on its own, so the third case ends on a digit but not on the end key.
    const Case cases[] = {
        {"plain start", false, 0, 0, BLANK_DELEG_NO, BLANK_DELEG_YES, 0},
        {"plain start keeping the end key", false, 1, 0, BLANK_DELEG_NO, BLANK_DELEG_NO, 0},
        {"record as the applications fill it", true, 1, 1, BLANK_DELEG_YES, BLANK_DELEG_NO, 0x1111},
        {"keep flag 2 ends on the end key", true, 2, 0, BLANK_DELEG_NO, BLANK_DELEG_YES, 0x1111},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so without a record the start pointer is null and both words are
        // expected to stay 0.
        blank_delegApplication d{};
        BLANK_START_RECORD r{0x1111, 0x2222, 0, c.keep, c.digit, {0, 0}};
        if (c.record) {
            d.start = &r;
        } else {
            d.keep_on_end_key = c.keep;
        }
        EXPECT_EQ(blank_deleg_TakeStartRecord(&d), 0);
        EXPECT_EQ(d.first, c.first) << c.name;
        EXPECT_EQ(d.second, c.record ? 0x2222u : 0u) << c.name;
        EXPECT_EQ(blank_deleg_DigitKeyEnds(&d), c.digit_ends) << c.name;
        EXPECT_EQ(blank_deleg_EndKeyEnds(&d), c.end_ends) << c.name;
    }
    // Started with 0x9076 and a null record: the constructor's values stay.
    blank_delegApplication d{};
    blank_deleg_TakeStartRecord(&d);
    EXPECT_EQ(d.first, 0u);
    EXPECT_EQ(blank_deleg_DigitKeyEnds(&d), BLANK_DELEG_NO);
    EXPECT_EQ(blank_deleg_EndKeyEnds(&d), BLANK_DELEG_YES);
}

}  // namespace
