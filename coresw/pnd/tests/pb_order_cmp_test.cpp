// The compare managers: empty texts, numbers by their last 7 characters
// with international, national and service prefixes and pauses, the fixed
// dialling numbers' prefixes and '?', number keys, the dial-string check,
// and names through the collation (plain, strict and Chinese).
#include <gtest/gtest.h>

#include <string>

#include "collation_tables.h"
#include "pb_collate.h"
#include "pb_order_test_support.h"

namespace pb_order_cmp_test {
namespace {

using namespace pb_order_test_support;

struct Manager {
    explicit Manager(const OocClass* cls) : m{cls, 0, 0} {}
    OocWord Compare(const char16_t* a, const char16_t* b, std::uint8_t kind) {
        return ooc_send(&m, PB_CMP_COMPARE, ooc_ptr(a), ooc_ptr(b), kind);
    }
    std::u16string Key(const char16_t* dial, OocWord* result = nullptr) {
        ucs2_char out[PB_CMP_NUMBER_KEY_SIZE];
        const OocWord r = ooc_send2(&m, PB_CMP_NUMBER_KEY, ooc_ptr(out), ooc_ptr(dial));
        if (result) *result = r;
        return S(out);
    }
    CompareMgr m;
};

struct Row {
    const char16_t* a;
    const char16_t* b;
    OocWord want;
};

void ExpectRows(Manager& m, std::uint8_t kind, const std::vector<Row>& rows) {
    for (const Row& r : rows)
        EXPECT_EQ(m.Compare(r.a, r.b, kind), r.want)
            << (r.a ? std::string(r.a, r.a + std::char_traits<char16_t>::length(r.a)) : "null") << " / "
            << (r.b ? std::string(r.b, r.b + std::char_traits<char16_t>::length(r.b)) : "null");
}

class CompareMgrTest : public ::testing::Test {
protected:
    void TearDown() override { pb_collate_reset(); }
};

// Empty texts sort after all others, in names and numbers, in both managers.
TEST_F(CompareMgrTest, EmptyTextsSortLast) {
    for (const OocClass* cls : {&CompareMgr_Class, &FDNCompareMgr_Class}) {
        Manager m(cls);
        for (std::uint8_t kind : {PB_ORDER_NAME, PB_ORDER_NUMBER, PB_ORDER_NAME_CN_PINYIN}) {
            for (std::uint8_t strict : {0, 1}) {
                m.m.strict = strict;
                ExpectRows(m, kind, {
                    {nullptr, u"a1", PB_CMP_AFTER},
                    {u"a1", nullptr, PB_CMP_BEFORE},
                    {nullptr, nullptr, PB_CMP_EQUAL},
                    {u"", nullptr, PB_CMP_EQUAL},
                    {u"", u"1", PB_CMP_AFTER},
                    {u"1", u"", PB_CMP_BEFORE},
                });
            }
        }
    }
}

TEST_F(CompareMgrTest, NumbersByTheirLastSevenCharacters) {
    Manager m(&CompareMgr_Class);
    for (std::uint8_t strict : {0, 1}) {
        m.m.strict = strict;  // numbers do not use it
        ExpectRows(m, PB_ORDER_NUMBER, {
            // International with '+' and national prefixes: the last 7 agree.
            {u"+441234567890", u"01234567890", PB_CMP_EQUAL},
            {u"00441234567890", u"+441234567890", PB_CMP_EQUAL},
            {u"1234567", u"91234567", PB_CMP_EQUAL},   // 7 characters: equal
            {u"123456", u"9123456", PB_CMP_PREFIX},    // 6: a proper tail
            {u"9123456", u"123456", PB_CMP_LONGER},
            {u"1234", u"51234", PB_CMP_PREFIX},        // 4 digits and one more
            {u"51234", u"1234", PB_CMP_LONGER},
            {u"1234", u"1234", PB_CMP_EQUAL},
            {u"1234", u"1235", PB_CMP_BEFORE},         // the last digit decides
            {u"1236", u"1245", PB_CMP_AFTER},
            {u"2234567", u"1234568", PB_CMP_BEFORE},   // from the end backwards
            {u"12345678", u"22345678", PB_CMP_EQUAL},  // the 8th from the end is not looked at
            // A service prefix, with and without the '+' after it.
            {u"*31#+441234567890", u"01234567890", PB_CMP_EQUAL},
            {u"#31#01234567890", u"+441234567890", PB_CMP_EQUAL},
            // Compared only up to a pause or wait.
            {u"0123456789p123", u"0123456789", PB_CMP_EQUAL},
            {u"0123456789w9", u"+44123456789", PB_CMP_EQUAL},
            {u"0123456789p123", u"0123456123", PB_CMP_AFTER},
            // A key that is empty counts as ended at once.
            {u"+", u"12", PB_CMP_PREFIX},
            {u"12", u"*#06#", PB_CMP_LONGER},
        });
    }
}

TEST_F(CompareMgrTest, NumberKeys) {
    Manager m(&CompareMgr_Class);
    struct Case {
        const char16_t* dial;
        const char16_t* key;
    };
    const Case cases[] = {
        {u"01234", u"01234"},          // a digit first: unchanged
        {u"12+34", u"12"},             // cut at '+'
        {u"0123p45", u"0123"},         // cut at a pause
        {u"0123w45", u"0123"},         // and at a wait
        {u"+4412345", u"4412345"},     // the leading '+'
        {u"*31#+4412345", u"4412345"}, // service prefix and '+'
        {u"*31#4412345", u"4412345"},  // service prefix
        {u"#31#", u""},                // nothing after it
        {u"*#06#", u""},
        {u"*123+5", u"5"},             // '+' at position 5: the prefix ends there
        {u"*1234+5", u"1234"},         // at position 6 after a digit: cut there
        {u"*1234#+5", u"5"},           // after '#': skipped wherever it is
        {u"*12*34", u"34"},            // the last '*' or '#' ends the prefix
        {u"a123", u"a123"},            // no prefix to skip
        {u"+", u""},
        {u"", u""},
    };
    for (const Case& c : cases) {
        OocWord r = 9;
        EXPECT_EQ(m.Key(c.dial, &r), c.key) << std::string(c.dial, c.dial + std::char_traits<char16_t>::length(c.dial));
        EXPECT_EQ(r, c.key[0] != 0 ? 1u : 0u);
    }
    OocWord r = 9;
    EXPECT_EQ(m.Key(nullptr, &r), u"");
    EXPECT_EQ(r, 0u);
    // A long dial string is cut to the buffer.
    const std::u16string longer(80, u'7');
    EXPECT_EQ(m.Key(longer.c_str()), std::u16string(PB_CMP_NUMBER_KEY_SIZE - 1, u'7'));
    // The fixed dialling key is the text itself.
    Manager fdn(&FDNCompareMgr_Class);
    EXPECT_EQ(fdn.Key(u"*31#+44?1"), u"*31#+44?1");
    EXPECT_EQ(fdn.Key(longer.c_str()), std::u16string(PB_CMP_NUMBER_KEY_SIZE - 1, u'7'));
}

// The fixed dialling numbers: from the front, '?' matches any character, an
// entry that starts a dialled number equals it unless strict.
TEST_F(CompareMgrTest, FixedDiallingPrefixesAndWildcards) {
    Manager m(&FDNCompareMgr_Class);
    m.m.strict = 0;
    ExpectRows(m, PB_ORDER_NUMBER, {
        {u"0123456", u"0123", PB_CMP_EQUAL},    // the entry starts the dialled number
        {u"0123", u"0123456", PB_CMP_PREFIX},   // the other way round
        {u"0123", u"0123", PB_CMP_EQUAL},
        {u"0193456", u"01?3", PB_CMP_EQUAL},    // '?' matches a digit
        {u"01?3", u"0193", PB_CMP_EQUAL},
        {u"0183", u"01?4", PB_CMP_BEFORE},
        {u"01", u"01?", PB_CMP_PREFIX},         // '?' needs a character
        {u"+441234567890", u"01234567890", PB_CMP_BEFORE},  // no tail rule
        {u"*31#0123", u"0123", PB_CMP_BEFORE},  // no prefix skipped
    });
    m.m.strict = 1;
    ExpectRows(m, PB_ORDER_NUMBER, {
        {u"0123456", u"0123", PB_CMP_LONGER},
        {u"0123", u"0123456", PB_CMP_PREFIX},
        {u"0193456", u"01?3", PB_CMP_LONGER},
        {u"0193", u"01?3", PB_CMP_EQUAL},
    });
    EXPECT_EQ(ooc_send1(&m.m, PB_CMP_HAS_SS_CHARS, ooc_ptr(u"*31#")), 0u);
}

TEST_F(CompareMgrTest, ServiceCharactersAndDialStrings) {
    Manager m(&CompareMgr_Class);
    EXPECT_EQ(ooc_send1(&m.m, PB_CMP_HAS_SS_CHARS, ooc_ptr(u"*31#")), 1u);
    EXPECT_EQ(ooc_send1(&m.m, PB_CMP_HAS_SS_CHARS, ooc_ptr(u"12#")), 1u);
    EXPECT_EQ(ooc_send1(&m.m, PB_CMP_HAS_SS_CHARS, ooc_ptr(u"+4412")), 0u);
    EXPECT_EQ(ooc_send1(&m.m, PB_CMP_HAS_SS_CHARS, 0), 0u);
    struct Case {
        const char16_t* dial;
        std::uint8_t mode;
        OocWord invalid;
    };
    const Case cases[] = {
        {u"0123456789#*+psw", 1, 0}, {u"12a", 1, 1}, {u"12 3", 1, 1}, {u"12?", 1, 1}, {u"12?", 7, 0},
        {u"12?x", 7, 1},             {u"", 1, 0},    {u"P", 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ooc_send2(&m.m, PB_CMP_IS_INVALID_NUMBER, ooc_ptr(c.dial), c.mode), c.invalid) << int(c.mode);
    EXPECT_EQ(ooc_send2(&m.m, PB_CMP_IS_INVALID_NUMBER, 0, 1), 0u);
    Manager fdn(&FDNCompareMgr_Class);  // the same check
    EXPECT_EQ(ooc_send2(&fdn.m, PB_CMP_IS_INVALID_NUMBER, ooc_ptr(u"12?"), 7), 0u);
    EXPECT_EQ(ooc_send2(&fdn.m, PB_CMP_IS_INVALID_NUMBER, ooc_ptr(u"12?"), 3), 1u);
}

TEST_F(CompareMgrTest, StrictFlag) {
    Manager m(&CompareMgr_Class);
    std::uint8_t previous = 9;
    EXPECT_EQ(ooc_send1(&m.m, PB_CMP_STRICT_ON, ooc_ptr(&previous)), 0u);
    EXPECT_EQ(previous, 0);
    EXPECT_EQ(m.m.strict, 1);
    EXPECT_EQ(ooc_send1(&m.m, PB_CMP_STRICT_ON, 0), 0u);
    EXPECT_EQ(ooc_send1(&m.m, PB_CMP_STRICT_OFF, ooc_ptr(&previous)), 0u);
    EXPECT_EQ(previous, 1);
    EXPECT_EQ(m.m.strict, 0);
}

// Names through the collation: capitals and small letters share their
// primaries; the strict order puts capitals first; leading spaces skipped.
TEST_F(CompareMgrTest, NamesThroughTheCollation) {
    ppmgen::Bytes letters;
    for (char16_t c = u'A'; c <= u'z'; ++c)
        letters.push_back(c <= u'Z' ? c - u'A' + 1 : (c >= u'a' ? c - u'a' + 1 : 0));
    const ppmgen::Bytes table = ppmgen::collation_table(35, {ppmgen::direct_range(u'A', u'z', 0x200, letters)});
    pb_collate_use_tables(table.data(), table.size(), nullptr, 0, nullptr, 0);
    for (const OocClass* cls : {&CompareMgr_Class, &FDNCompareMgr_Class}) {
        Manager m(cls);
        ExpectRows(m, PB_ORDER_NAME, {
            {u"anna", u"Anna", PB_CMP_EQUAL},
            {u"Ann", u"anna", PB_CMP_PREFIX},
            {u"Anna", u"Ann", PB_CMP_LONGER},
            {u"  Bo", u"bo", PB_CMP_EQUAL},
            {u"Bo", u"anna", PB_CMP_AFTER},
            {u"   ", u"a", PB_CMP_BEFORE},  // spaces only are not empty here
        });
        m.m.strict = 1;
        ExpectRows(m, PB_ORDER_NAME, {
            {u"anna", u"Anna", PB_CMP_AFTER},
            {u"Anna", u"anna", PB_CMP_BEFORE},
            {u"Ann", u"anna", PB_CMP_BEFORE},
            {u"Bo", u"Bo", PB_CMP_EQUAL},
        });
    }
}

// The collation mode chooses the Chinese order; the fixed dialling
// manager does not use it.
TEST_F(CompareMgrTest, ChineseModes) {
    const ppmgen::Bytes db = ppmgen::pack_chinese_database(22);
    ppmgen::Bytes table;
    for (auto& [id, t] : ppmgen::pack_collation_tables())
        if (id == 22) table = t;
    ASSERT_FALSE(table.empty());
    pb_collate_use_tables(table.data(), table.size(), nullptr, 0, nullptr, 0);
    ASSERT_TRUE(pb_collate_chinese_use(db.data(), db.size()));
    const char16_t wang[] = u"\u738B";  // wang, first stroke 1
    const char16_t liu[] = u"\u5218";   // liu, first stroke 4
    ASSERT_EQ(pb_collate_compare_chinese(wang, liu, PB_COLL_MODE_PINYIN, false), PB_COLL_AFTER);
    ASSERT_EQ(pb_collate_compare_chinese(wang, liu, PB_COLL_MODE_STROKES, false), PB_COLL_BEFORE);
    Manager m(&CompareMgr_Class);
    m.m.mode = PB_CMP_MODE_PINYIN;
    EXPECT_EQ(m.Compare(wang, liu, PB_ORDER_NAME_CN_PINYIN), PB_CMP_AFTER);
    m.m.mode = PB_CMP_MODE_STROKES;
    EXPECT_EQ(m.Compare(wang, liu, PB_ORDER_NAME_CN_STROKES), PB_CMP_BEFORE);
    m.m.strict = 1;
    EXPECT_EQ(m.Compare(wang, liu, PB_ORDER_NAME_CN_STROKES),
              pb_collate_compare_chinese(wang, liu, PB_COLL_MODE_STROKES, true));
    m.m.strict = 0;
    m.m.mode = PB_CMP_MODE_NONE;
    EXPECT_EQ(m.Compare(wang, liu, PB_ORDER_NAME), pb_collate_compare(wang, liu));
    Manager fdn(&FDNCompareMgr_Class);
    fdn.m.mode = PB_CMP_MODE_STROKES;
    EXPECT_EQ(fdn.Compare(wang, liu, PB_ORDER_NAME), pb_collate_compare(wang, liu));
}

}  // namespace
}  // namespace pb_order_cmp_test
