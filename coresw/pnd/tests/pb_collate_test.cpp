// Name collation: the comparisons over tables of the tests' own, the
// table walk on damaged tables, a sort of random names against an oracle
// computed from the fixture's weights, and the tables of the pack.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "collation_tables.h"
#include "pack_file.h"
#include "pb_collate.h"
#include "pb_collate_oracle.h"

namespace pb_collate_test {
namespace {

using ppmgen::Bytes;
using ppmgen::CollationRange;

// Digits before letters; capital and small letters share a weight.
std::vector<CollationRange> LatinRanges() {
    Bytes digits, letters;
    for (int i = 0; i < 10; ++i) digits.push_back(static_cast<std::uint8_t>(i + 1));
    for (char16_t c = u'A'; c <= u'z'; ++c)
        letters.push_back(c <= u'Z' ? c - u'A' + 1 : (c >= u'a' ? c - u'a' + 1 : 0));
    return {ppmgen::direct_range(u'0', u'9', 0x100, digits), ppmgen::direct_range(u'A', u'z', 0x200, letters)};
}

CollationRange Accents() {
    return ppmgen::list_range(0xC0, 0xFF, {{u'\u00C9', u'E'}, {u'\u00E9', u'e'}, {u'\u00C4', u'A'}, {u'\u00E4', u'a'},
                                           {u'\u00D6', u'O'}, {u'\u00F6', u'o'}, {u'\u00FC', u'u'}, {u'\u00E7', u'c'},
                                           {u'\u00F1', u'n'}, {u'\u00C5', u'A'}, {u'\u00E5', u'a'}});
}

class Collate : public ::testing::Test {
protected:
    void TearDown() override { pb_collate_reset(); }
    void Use(Bytes language, Bytes fallback = {}, Bytes chinese = {}) {
        language_ = std::move(language);
        fallback_ = std::move(fallback);
        chinese_ = std::move(chinese);
        auto p = [](const Bytes& b) { return b.empty() ? nullptr : b.data(); };
        pb_collate_use_tables(p(language_), language_.size(), p(chinese_), chinese_.size(), p(fallback_),
                              fallback_.size());
    }
    void UseLatin(std::vector<CollationRange> more = {}) {
        std::vector<CollationRange> ranges = LatinRanges();
        ranges.insert(ranges.end(), more.begin(), more.end());
        Use(ppmgen::collation_table(35, ranges), ppmgen::collation_table(53, {Accents()}));
    }
    Bytes language_, fallback_, chinese_;
};

struct Pair {
    const char16_t* a;
    const char16_t* b;
    std::uint8_t ordinary;
    std::uint8_t strict;
};

std::string Hex(const char16_t* s) {
    std::string out;
    char buffer[8];
    for (; *s; ++s) {
        std::snprintf(buffer, sizeof buffer, "%04X ", static_cast<unsigned>(*s));
        out += buffer;
    }
    return out;
}

void ExpectPairs(const std::vector<Pair>& pairs) {
    for (const Pair& p : pairs) {
        EXPECT_EQ(int(pb_collate_compare(p.a, p.b)), int(p.ordinary)) << Hex(p.a) << "/ " << Hex(p.b);
        EXPECT_EQ(int(pb_collate_compare_strict(p.a, p.b)), int(p.strict)) << Hex(p.a) << "/ " << Hex(p.b);
    }
}

// Without a table names compare by code point: b after B, 10 before 9.
TEST_F(Collate, WithoutATableByCodePoint) {
    EXPECT_EQ(pb_collate_language(), 0);
    ExpectPairs({
        {u"b", u"B", PB_COLL_AFTER, PB_COLL_AFTER},
        {u"10", u"9", PB_COLL_BEFORE, PB_COLL_BEFORE},
        {u"Bob", u"Bobby", PB_COLL_PREFIX, PB_COLL_BEFORE},
        {u"Bobby", u"Bob", PB_COLL_LONGER, PB_COLL_AFTER},
        {u"", u"", PB_COLL_EQUAL, PB_COLL_EQUAL},
        {u"", u"a", PB_COLL_BEFORE, PB_COLL_BEFORE},
        {u"a", u"", PB_COLL_AFTER, PB_COLL_AFTER},
    });
    EXPECT_EQ(pb_collate_first_letter(64), 0);
    EXPECT_EQ(pb_collate_first_letter(65), 0xFFFF);
}

// The edge cases of an authored table: equal primaries with different
// secondaries, spaces only, space runs, the default table's letters and
// the skipped weight 24.
TEST_F(Collate, LatinTable) {
    // '-' weighs 24: skipped.
    UseLatin({ppmgen::direct_range(u'-', u'-', 0, Bytes{24})});
    EXPECT_EQ(pb_collate_language(), 35);
    ExpectPairs({
        // Equal primaries, different secondaries: capitals first when strict.
        {u"anna", u"Anna", PB_COLL_EQUAL, PB_COLL_AFTER},
        {u"Anna", u"anna", PB_COLL_EQUAL, PB_COLL_BEFORE},
        {u"b", u"B", PB_COLL_EQUAL, PB_COLL_AFTER},
        {u"Anna", u"Anna", PB_COLL_EQUAL, PB_COLL_EQUAL},
        // Spaces only (both kinds) are the empty name.
        {u"   ", u"", PB_COLL_EQUAL, PB_COLL_EQUAL},
        {u"\u00A0 \u00A0", u"", PB_COLL_EQUAL, PB_COLL_EQUAL},
        {u"", u"  ", PB_COLL_EQUAL, PB_COLL_EQUAL},
        {u"  ", u"a", PB_COLL_BEFORE, PB_COLL_BEFORE},
        {u"  Ann", u"Ann", PB_COLL_EQUAL, PB_COLL_EQUAL},
        // A run of spaces is one element; when strict the shorter name first.
        {u"Ann  Lee", u"Ann Lee", PB_COLL_EQUAL, PB_COLL_AFTER},
        {u"Ann Lee", u"Ann \u00A0 Lee", PB_COLL_EQUAL, PB_COLL_BEFORE},
        {u"Ann Lee", u"AnnLee", PB_COLL_BEFORE, PB_COLL_BEFORE},
        // Prefixes.
        {u"Ann", u"Anna", PB_COLL_PREFIX, PB_COLL_BEFORE},
        {u"Anna", u"ann", PB_COLL_LONGER, PB_COLL_AFTER},
        // Digits before letters, by value.
        {u"9", u"10", PB_COLL_AFTER, PB_COLL_AFTER},
        {u"9", u"a", PB_COLL_BEFORE, PB_COLL_BEFORE},
        // Accented letters through the default table.
        {u"\u00C9mile", u"Emile", PB_COLL_EQUAL, PB_COLL_AFTER},
        {u"\u00C9mile", u"Emma", PB_COLL_BEFORE, PB_COLL_BEFORE},
        {u"M\u00FCller", u"Mueller", PB_COLL_AFTER, PB_COLL_AFTER},
        // Characters no table knows: by class, digits 0x40000, signs 0x50000.
        {u"\u0416", u"z", PB_COLL_AFTER, PB_COLL_AFTER},
        {u"!", u"\u0416", PB_COLL_AFTER, PB_COLL_AFTER},
        // The weight 24 is skipped; when strict the shorter name first.
        {u"Jean-Paul", u"JeanPaul", PB_COLL_EQUAL, PB_COLL_AFTER},
        {u"-", u"", PB_COLL_AFTER, PB_COLL_AFTER},
    });
}

// The sparse kinds, the character list and contractions.
TEST_F(Collate, RangeKindsAndContractions) {
    // Kind 1 over U+0100..U+01FF: a rising run d 0..3 from 10, a flat run d
    // 8..10 at 20, a plain entry d 16 = 30 and a contraction at d 32: U+0120
    // alone 40, followed by U+0121 5, followed by U+0121 U+0122 50.
    std::vector<std::uint16_t> area;
    const std::uint16_t at = ppmgen::add_contraction(area, 0x1000 + 40, {{0x1000 + 50, u"\u0121\u0122"}, {0x1000 + 5, u"\u0121"}});
    CollationRange k1;
    k1.first = 0x100;
    k1.last = 0x1FF;
    k1.base = 0x1000;
    k1.kind = 1;
    k1.data = {0, 10, 0xFF, 3, 8, 20, 0xFF, 0x82, 16, 30, 32, static_cast<std::uint8_t>(0x80 | at)};
    k1.contraction = static_cast<std::uint16_t>(k1.data.size());
    ppmgen::append_units(k1.data, area);
    // Kind 2 over U+0200..U+02FF: a run d 0..1 at 7 (n = 2), a plain d 4 = 9.
    CollationRange k2;
    k2.first = 0x200;
    k2.last = 0x2FF;
    k2.base = 0x2000;
    k2.kind = 2;
    k2.level = 1;
    k2.data = {0, 7, 0xFF, 2, 4, 9};
    // Kind 3 over U+0300..U+03FF.
    CollationRange k3 = ppmgen::list_range(0x300, 0x3FF, {{0x310, 0x3000}, {0x305, 0x3001}});
    // Kind 0 with a contraction: 'c' 'h' after 'h'.
    Bytes letters;
    for (char16_t c = u'a'; c <= u'z'; ++c) letters.push_back(static_cast<std::uint8_t>(2 * (c - u'a') + 2));
    std::vector<std::uint16_t> ch_area;
    ppmgen::add_contraction(ch_area, 0x500 + 6, {{0x500 + 17, u"h"}});  // c alone 6, "ch" 17 (after h = 16)
    CollationRange k0 = ppmgen::direct_range(u'a', u'z', 0x500, letters);
    k0.data[u'c' - u'a'] = 0x80;
    k0.contraction = static_cast<std::uint16_t>(k0.data.size());
    ppmgen::append_units(k0.data, ch_area);
    Use(ppmgen::collation_table(1, {k1, k2, k3, k0}));

    ExpectPairs({
        {u"\u0101", u"\u0102", PB_COLL_BEFORE, PB_COLL_BEFORE},  // rising run
        {u"\u0103", u"\u0104", PB_COLL_BEFORE, PB_COLL_BEFORE},  // d 4 outside the run: by class, after
        {u"\u0108", u"\u010A", PB_COLL_EQUAL, PB_COLL_BEFORE},   // flat run
        {u"\u010A", u"\u0110", PB_COLL_BEFORE, PB_COLL_BEFORE},  // 20 before 30
        {u"\u0120", u"\u0110", PB_COLL_AFTER, PB_COLL_AFTER},    // 40 after 30
        {u"\u0120\u0121", u"\u0101", PB_COLL_BEFORE, PB_COLL_BEFORE},                // contraction 5
        {u"\u0120\u0121\u0122", u"\u0120\u0121", PB_COLL_AFTER, PB_COLL_AFTER},      // 50, one element
        {u"\u0120\u0121\u0122", u"\u0120", PB_COLL_AFTER, PB_COLL_AFTER},
        {u"\u0200", u"\u0201", PB_COLL_EQUAL, PB_COLL_BEFORE},   // kind 2 run
        {u"\u0202", u"\u0204", PB_COLL_AFTER, PB_COLL_AFTER},    // d 2 outside: class
        {u"\u0204", u"\u0110", PB_COLL_AFTER, PB_COLL_AFTER},    // level 1
        {u"\u0310", u"\u0305", PB_COLL_BEFORE, PB_COLL_BEFORE},  // kind 3 by value
        {u"\u0305", u"\u0306", PB_COLL_BEFORE, PB_COLL_BEFORE},  // not listed: class
        {u"ca", u"ha", PB_COLL_BEFORE, PB_COLL_BEFORE},
        {u"cha", u"hz", PB_COLL_AFTER, PB_COLL_AFTER},           // "ch" after h
        {u"cha", u"i", PB_COLL_BEFORE, PB_COLL_BEFORE},
        {u"c", u"ch", PB_COLL_BEFORE, PB_COLL_BEFORE},
    });
}

// Thai leading vowels sort by the consonant after them; a vowel at the end
// stays.
TEST_F(Collate, ThaiLeadingVowelSortsByTheConsonant) {
    Bytes thai;
    for (char16_t c = 0x0E01; c <= 0x0E4E; ++c) thai.push_back(static_cast<std::uint8_t>(c - 0x0E00));
    const CollationRange range = ppmgen::direct_range(0x0E01, 0x0E4E, 0x400, thai);
    Use(ppmgen::collation_table(33, {range}));
    ExpectPairs({
        {u"\u0E40\u0E01", u"\u0E02", PB_COLL_BEFORE, PB_COLL_BEFORE},  // เก before ข
        {u"\u0E40\u0E02", u"\u0E01", PB_COLL_AFTER, PB_COLL_AFTER},
        {u"\u0E40\u0E01", u"\u0E01\u0E40", PB_COLL_EQUAL, PB_COLL_EQUAL},
        {u"\u0E01\u0E40", u"\u0E01", PB_COLL_LONGER, PB_COLL_AFTER},  // vowel at the end stays
        {u"\u0E44\u0E01\u0E40\u0E02", u"\u0E01\u0E44", PB_COLL_LONGER, PB_COLL_AFTER},  // both exchanged
    });
    // Another language: no exchange, the vowel's own weight decides.
    Use(ppmgen::collation_table(35, {range}));
    EXPECT_EQ(pb_collate_compare(u"\u0E40\u0E01", u"\u0E02"), PB_COLL_AFTER);
}

// The characters each language ignores.
TEST_F(Collate, IgnoredMarks) {
    for (const auto& [language, mark] : std::vector<std::pair<std::uint8_t, char16_t>>{
             {16, 0x064D}, {16, 0x0655}, {16, 0x0670}, {25, 0x0591}, {25, 0x05BB}, {25, 0x05C4}, {34, 0x0301}, {34, 0x0323}}) {
        Use(ppmgen::collation_table(language, LatinRanges()));
        const std::u16string marked = std::u16string(u"ab") + mark + u"c";
        EXPECT_EQ(pb_collate_compare(marked.c_str(), u"abc"), PB_COLL_EQUAL) << int(language) << " " << int(mark);
    }
    // Outside the lists: U+05A2 and U+05BA for Hebrew, and another language.
    Use(ppmgen::collation_table(25, LatinRanges()));
    EXPECT_NE(pb_collate_compare(u"ab\u05A2c", u"abc"), PB_COLL_EQUAL);
    EXPECT_NE(pb_collate_compare(u"ab\u05BAc", u"abc"), PB_COLL_EQUAL);
    Use(ppmgen::collation_table(35, LatinRanges()));
    EXPECT_NE(pb_collate_compare(u"ab\u0591c", u"abc"), PB_COLL_EQUAL);
}

// Damaged tables: a range whose data passes the chunk ends the list (one
// byte inside it is used), a direct range shorter than its characters, a
// contraction area passing the data, a list longer than the data.
TEST_F(Collate, DamagedTablesReadNothingOutside) {
    Bytes letters(26, 0);
    for (int i = 0; i < 26; ++i) letters[i] = static_cast<std::uint8_t>(26 - i);  // reversed alphabet
    Bytes table = ppmgen::collation_table(35, {ppmgen::direct_range(u'a', u'z', 0x100, letters)});
    // Exactly fitting: the reversed alphabet holds.
    Use(table);
    EXPECT_EQ(pb_collate_compare(u"a", u"b"), PB_COLL_AFTER);
    // One byte cut off the end: the range passes the chunk and is not used.
    table.pop_back();
    Use(table);
    EXPECT_EQ(pb_collate_compare(u"a", u"b"), PB_COLL_BEFORE);
    // A range head cut: no range.
    Use(Bytes(table.begin(), table.begin() + 16 + 11));
    EXPECT_EQ(pb_collate_compare(u"a", u"b"), PB_COLL_BEFORE);
    // A chunk shorter than the table head is no table.
    Use(Bytes(table.begin(), table.begin() + 15));
    EXPECT_EQ(pb_collate_language(), 0);

    // A direct range of a..z with 2 bytes of data: c..z get no weight.
    Use(ppmgen::collation_table(35, {ppmgen::direct_range(u'a', u'z', 0x100, Bytes{9, 8})}));
    EXPECT_EQ(pb_collate_compare(u"a", u"b"), PB_COLL_AFTER);
    EXPECT_EQ(pb_collate_compare(u"b", u"c"), PB_COLL_BEFORE);  // c by class 0x20000

    // A contraction whose area claims more than the data: what lies inside.
    // (Contraction weights are taken as they stand, without the base.)
    CollationRange r = ppmgen::direct_range(u'a', u'b', 0, Bytes{0x80, 5});
    r.contraction = 2;
    ppmgen::append_units(r.data, {200, 7, 2, 3, u'x'});  // length 200 units
    Use(ppmgen::collation_table(35, {r}));
    EXPECT_EQ(pb_collate_compare(u"ax", u"b"), PB_COLL_BEFORE);  // 3 before 5
    EXPECT_EQ(pb_collate_compare(u"a", u"b"), PB_COLL_AFTER);    // default 7
    // An alternative running past the area is not tried.
    CollationRange cut = ppmgen::direct_range(u'a', u'b', 0, Bytes{0x80, 5});
    cut.contraction = 2;
    ppmgen::append_units(cut.data, {4, 7, 3, 3});  // 3 units, 2 characters missing
    Use(ppmgen::collation_table(35, {cut}));
    EXPECT_EQ(pb_collate_compare(u"a", u"b"), PB_COLL_AFTER);

    // A list whose contraction offset counts more entries than the data has.
    CollationRange list = ppmgen::list_range(u'a', u'z', {{u'a', 9}, {u'b', 8}});
    list.contraction = 400;
    Use(ppmgen::collation_table(35, {list}));
    EXPECT_EQ(pb_collate_compare(u"a", u"b"), PB_COLL_AFTER);
    EXPECT_EQ(pb_collate_compare(u"c", u"b"), PB_COLL_AFTER);
}

// The first-letter helper.
TEST_F(Collate, FirstLetter) {
    UseLatin();
    EXPECT_EQ(pb_collate_first_letter(0), 0);
    EXPECT_EQ(pb_collate_first_letter(64), 0);
    EXPECT_EQ(pb_collate_first_letter(65), 681);  // no Chinese table
    EXPECT_EQ(pb_collate_first_letter(680), 681);
    EXPECT_EQ(pb_collate_first_letter(681), 0xFFFF);  // above the table
    // A table reaching above 680.
    Use(ppmgen::collation_table(35, {ppmgen::direct_range(u'A', 0x0400, 0x100, Bytes{1})}));
    EXPECT_EQ(pb_collate_first_letter(100), 0xFFFF);
    EXPECT_EQ(pb_collate_first_letter(0x0400), 65);
    EXPECT_EQ(pb_collate_first_letter(0x0401), 0xFFFF);
    // A Chinese table whose first range lists characters: the one of the
    // smallest value above 680 (the first of equal values).
    Use(ppmgen::collation_table(35, LatinRanges()), {},
        ppmgen::collation_table(22, {ppmgen::list_range(0x100, 0x9FFF, {{0x200, 1}, {0x5F20, 9}, {0x738B, 3}, {0x7FDF, 3}})}));
    EXPECT_EQ(pb_collate_first_letter(100), 0x738B);
    EXPECT_EQ(pb_collate_first_letter(100), 0x738B);
    // First range of another kind: 0.
    Use(ppmgen::collation_table(35, LatinRanges()), {}, ppmgen::collation_table(22, LatinRanges()));
    EXPECT_EQ(pb_collate_first_letter(100), 0);
}

// ---- 300 random names against the fixture's weights ----

using pb_collate_oracle::Oracle;


TEST_F(Collate, RandomNamesSortLikeTheFixtureWeights) {
    const Oracle oracle;
    Use(oracle.Language(), oracle.Default());
    const std::vector<std::u16string> names = pb_collate_oracle::RandomNames(oracle, 151);
    std::vector<std::u16string> expected = names, sorted = names;
    std::sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) { return oracle.Less(a, b); });
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return pb_collate_compare_strict(a.c_str(), b.c_str()) == PB_COLL_BEFORE;
    });
    EXPECT_TRUE(sorted == expected);
    for (std::size_t i = 0; i < names.size(); ++i)
        for (std::size_t j = i; j < names.size(); j += 7)
            ASSERT_EQ(pb_collate_compare(names[i].c_str(), names[j].c_str()), oracle.Ordinary(names[i], names[j]))
                << i << " " << j;
}

// ---- The Chinese orders ----

// The pack's Chinese database and tables of the generator.
class Chinese : public Collate {
protected:
    void UseChinese(std::uint16_t language, std::uint32_t table_language) {
        db_ = ppmgen::pack_chinese_database(language);
        for (auto& [id, table] : ppmgen::pack_collation_tables())
            if (id == table_language) Use(table);
        ASSERT_TRUE(pb_collate_chinese_use(db_.data(), db_.size()));
        EXPECT_EQ(pb_collate_chinese_available(), language);
    }
    Bytes db_;
};

constexpr char16_t kWang[] = u"\u738B";    // wang, strokes 1 1 2 1
constexpr char16_t kWang2[] = u"\u6C6A";   // wang, strokes 4 4 1 1 1 2 1
constexpr char16_t kLi[] = u"\u674E";      // li, 1 2 3 4 5 2 1
constexpr char16_t kLiu[] = u"\u5218";     // liu, 4 1 3 4 2 2
constexpr char16_t kZhai[] = u"\u7FDF";    // di (taken as zhai), 5 4 1 ...
constexpr char16_t kZhang[] = u"\u5F20";   // zhang, 5 1 5 3 1 5 4
constexpr char16_t kZhong[] = u"\u4E2D";   // zhong, 2 5 1 2
constexpr char16_t kRen[] = u"\u4EBA";     // ren, 3 4

struct ChinesePair {
    std::u16string a;
    std::u16string b;
    std::uint8_t ordinary;
    std::uint8_t strict;
};

void ExpectChinese(std::uint8_t mode, const std::vector<ChinesePair>& pairs) {
    for (const ChinesePair& p : pairs) {
        EXPECT_EQ(int(pb_collate_compare_chinese(p.a.c_str(), p.b.c_str(), mode, false)), int(p.ordinary))
            << Hex(p.a.c_str()) << "/ " << Hex(p.b.c_str());
        EXPECT_EQ(int(pb_collate_compare_chinese(p.a.c_str(), p.b.c_str(), mode, true)), int(p.strict))
            << Hex(p.a.c_str()) << "/ " << Hex(p.b.c_str());
    }
}

// Pinyin: the spelling decides, two characters of the same spelling (or of
// the same first letters) are ordered by the table; a "di" spelling is taken
// as "zhai"; typed letters match a character's spelling.
TEST_F(Chinese, PinyinOrder) {
    UseChinese(22, 22);
    const std::u16string wang = kWang, wang2 = kWang2, li = kLi, liu = kLiu, zhai = kZhai, zhang = kZhang;
    ExpectChinese(PB_COLL_MODE_PINYIN, {
        {wang, wang2, PB_COLL_BEFORE, PB_COLL_BEFORE},  // the same spelling: the table's order
        {wang2, wang, PB_COLL_AFTER, PB_COLL_AFTER},
        {wang, wang, PB_COLL_EQUAL, PB_COLL_EQUAL},
        {li, wang, PB_COLL_BEFORE, PB_COLL_BEFORE},
        {zhai, li, PB_COLL_AFTER, PB_COLL_AFTER},      // zhai, not di
        {zhai, zhang, PB_COLL_BEFORE, PB_COLL_BEFORE},
        {u"wang", wang, PB_COLL_EQUAL, PB_COLL_EQUAL},  // typed spelling
        {u"Li", li, PB_COLL_EQUAL, PB_COLL_EQUAL},
        {u"li", liu, PB_COLL_PREFIX, PB_COLL_BEFORE},
        {liu, u"li", PB_COLL_LONGER, PB_COLL_AFTER},
        {u"  " + li + wang, li + wang2, PB_COLL_BEFORE, PB_COLL_BEFORE},
        {li + wang, li, PB_COLL_LONGER, PB_COLL_AFTER},
        {u"", li, PB_COLL_BEFORE, PB_COLL_BEFORE},
        {li, u" ", PB_COLL_AFTER, PB_COLL_AFTER},
        {u" ", u"", PB_COLL_EQUAL, PB_COLL_EQUAL},
    });
    // Through the Chinese table of another sort language: the same.
    for (auto& [id, table] : ppmgen::pack_collation_tables()) {
        if (id == 35) language_ = table;
        if (id == 22) chinese_ = table;
    }
    pb_collate_use_tables(language_.data(), language_.size(), chinese_.data(), chinese_.size(), nullptr, 0);
    EXPECT_EQ(pb_collate_compare_chinese(kWang, kWang2, PB_COLL_MODE_PINYIN, false), PB_COLL_BEFORE);
    EXPECT_EQ(pb_collate_compare_chinese(kWang2, kWang, PB_COLL_MODE_PINYIN, true), PB_COLL_AFTER);
    // Without any table the code points order them (U+6C6A before U+738B).
    pb_collate_use_tables(nullptr, 0, nullptr, 0, nullptr, 0);
    EXPECT_EQ(pb_collate_compare_chinese(kWang, kWang2, PB_COLL_MODE_PINYIN, false), PB_COLL_AFTER);
}

// Traditional Chinese spells with Bopomofo symbols: l (U+310C) comes after
// w, which has no symbol.
TEST_F(Chinese, TraditionalSpellsWithBopomofo) {
    UseChinese(23, 23);
    EXPECT_EQ(pb_collate_compare_chinese(kLi, kWang, PB_COLL_MODE_PINYIN, false), PB_COLL_AFTER);
    EXPECT_EQ(pb_collate_compare_chinese(u"\u310C\u3127", kLi, PB_COLL_MODE_PINYIN, false), PB_COLL_EQUAL);
    EXPECT_EQ(pb_collate_compare_chinese(u"li", kLi, PB_COLL_MODE_PINYIN, false), PB_COLL_BEFORE);
}

// Strokes: the five stroke characters typed as the first text stand for
// the codes 1 to 5 and match the first strokes of the second text's first
// character.
TEST_F(Chinese, StrokesOneToFive) {
    UseChinese(22, 22);
    const char16_t strokes[] = {0x4E00, 0x4E28, 0x4E3F, 0x4E36, 0x4E5B};
    // Characters whose first strokes are 1 to 5.
    const char16_t* const first_stroke[] = {kWang, kZhong, kRen, kLiu, kZhang};
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
            const char16_t typed[2] = {strokes[i], 0};
            const std::uint8_t want = i == j ? PB_COLL_PREFIX : (i < j ? PB_COLL_BEFORE : PB_COLL_AFTER);
            EXPECT_EQ(pb_collate_compare_chinese(typed, first_stroke[j], PB_COLL_MODE_STROKES, false), want)
                << i << " " << j;
        }
    }
    const std::u16string wang = kWang, wang2 = kWang2, li = kLi;
    const std::u16string h = u"\u4E00", v = u"\u4E28";
    ExpectChinese(PB_COLL_MODE_STROKES, {
        {h + h, wang, PB_COLL_PREFIX, PB_COLL_BEFORE},            // 1 1 of 1 1 2 1
        {h + v, wang, PB_COLL_AFTER, PB_COLL_BEFORE},             // 1 2 after 1 1
        // All four strokes; strict: the first characters' strokes, 1 a prefix
        // of 1 1 2 1.
        {h + h + v + h, wang, PB_COLL_EQUAL, PB_COLL_BEFORE},
        {h + h + v + h + h, wang, PB_COLL_AFTER, PB_COLL_BEFORE},  // one stroke more
        {h, wang + li, PB_COLL_PREFIX, PB_COLL_BEFORE},
        {wang, wang2, PB_COLL_BEFORE, PB_COLL_BEFORE},            // 1 before 4
        {wang, wang, PB_COLL_PREFIX, PB_COLL_EQUAL},              // typed: the first stroke only
        {wang2, wang, PB_COLL_AFTER, PB_COLL_AFTER},
        {wang, h, PB_COLL_EQUAL, PB_COLL_AFTER},                  // strict: 1 1 2 1 after 1
    });
}

// The set-up from the language pack: Chinese is offered when the pack has a
// database chunk and its engine opens it; a damaged chunk leaves Chinese
// unavailable and a later set-up tries again after the release.
TEST_F(Chinese, SetUpFromThePack) {
    pack_test::PackFile file;
    auto pack_with = [](std::uint16_t language, const Bytes& db, bool tables) {
        ppmgen::PackWriter w("collation test", "US");
        if (tables) {
            w.begin_section(PB_COLL_SECTION, "COLLATE");
            for (const auto& [id, table] : ppmgen::pack_collation_tables()) w.add_chunk(id, table);
        }
        w.begin_section(PB_COLL_CN_SECTION, "LANGDB");
        if (!db.empty()) w.add_chunk(language, db);
        return w.finish();
    };
    file.Use(pack_with(23, {}, true));
    EXPECT_EQ(pb_collate_chinese_available(), 0);
    EXPECT_FALSE(pb_collate_chinese_setup());
    EXPECT_EQ(pb_collate_compare_chinese(kWang, kWang2, PB_COLL_MODE_PINYIN, false),
              pb_collate_compare(kWang, kWang2));

    file.Use(pack_with(23, ppmgen::pack_chinese_database(23), true));
    EXPECT_EQ(pb_collate_chinese_available(), 23);
    EXPECT_EQ(pb_collate_load(35), 35);
    // The Chinese table of 23 is loaded: its first character in pinyin
    // order (chen).
    EXPECT_EQ(pb_collate_first_letter(100), 0x9648);
    ASSERT_TRUE(pb_collate_chinese_setup());
    EXPECT_EQ(pb_collate_chinese_available(), 23);
    EXPECT_EQ(pb_collate_compare_chinese(kLi, kWang, PB_COLL_MODE_PINYIN, false), PB_COLL_AFTER);
    // The Chinese language's own table: no second Chinese table.
    EXPECT_EQ(pb_collate_load(23), 23);
    EXPECT_EQ(pb_collate_first_letter(100), 0xFFFF);  // the table reaches above 680
    pb_collate_chinese_free();

    Bytes damaged = ppmgen::pack_chinese_database(23);
    damaged[0] ^= 1;  // the magic
    file.Use(pack_with(23, damaged, true));
    EXPECT_EQ(pb_collate_chinese_available(), 23);  // not tried yet
    EXPECT_FALSE(pb_collate_chinese_setup());
    EXPECT_EQ(pb_collate_chinese_available(), 0);
    pb_collate_chinese_free();
    EXPECT_EQ(pb_collate_chinese_available(), 23);
}

// A table of the pack whose second range passes the chunk: the first range
// is used, the second not (and the load reports it).
TEST_F(Collate, DamagedPackTableUsedAsFarAsSound) {
    pack_test::PackFile file;
    Bytes reversed(26);
    for (int i = 0; i < 26; ++i) reversed[i] = static_cast<std::uint8_t>(26 - i);
    Bytes table = ppmgen::collation_table(35, {ppmgen::direct_range(u'a', u'z', 0x100, reversed),
                                               ppmgen::direct_range(u'A', u'Z', 0x100, reversed)});
    table.resize(table.size() - 1);
    ppmgen::PackWriter w("collation test", "US");
    w.begin_section(PB_COLL_SECTION, "COLLATE");
    w.add_chunk(35, table);
    file.Use(w.finish());
    EXPECT_EQ(pb_collate_load(35), 35);
    EXPECT_EQ(pb_collate_compare(u"a", u"b"), PB_COLL_AFTER);  // the first range
    EXPECT_EQ(pb_collate_compare(u"A", u"B"), PB_COLL_BEFORE); // by code point
    // Too short to be a table: none.
    ppmgen::PackWriter w2("collation test", "US");
    w2.begin_section(PB_COLL_SECTION, "COLLATE");
    w2.add_chunk(35, Bytes(table.begin(), table.begin() + 15));
    file.Use(w2.finish());
    EXPECT_EQ(pb_collate_load(35), 0);
}

// ---- The tables of the pack ----

TEST_F(Collate, PackTables) {
    pack_test::PackFile::UseRunDirectoryPack();
    EXPECT_EQ(pb_collate_load(35), 35);
    EXPECT_EQ(pb_collate_language(), 35);
    EXPECT_EQ(pb_collate_compare(u"\u00E9mile", u"Emma"), PB_COLL_BEFORE);
    EXPECT_EQ(pb_collate_compare(u"anna", u"ANNA"), PB_COLL_EQUAL);
    EXPECT_EQ(pb_collate_compare_strict(u"anna", u"ANNA"), PB_COLL_AFTER);
    EXPECT_EQ(pb_collate_compare(u"9", u"10"), PB_COLL_AFTER);
    EXPECT_EQ(pb_collate_load(36), 36);  // Spanish: ñ between n and o
    EXPECT_EQ(pb_collate_compare(u"\u00F1u", u"nz"), PB_COLL_AFTER);
    EXPECT_EQ(pb_collate_compare(u"\u00D1u", u"o"), PB_COLL_BEFORE);
    EXPECT_EQ(pb_collate_compare(u"\u00E9mile", u"Emma"), PB_COLL_BEFORE);
    EXPECT_EQ(pb_collate_load(33), 33);
    EXPECT_EQ(pb_collate_compare(u"\u0E40\u0E01", u"\u0E02"), PB_COLL_BEFORE);
    EXPECT_EQ(pb_collate_load(25), 25);
    EXPECT_EQ(pb_collate_compare(u"\u05DA", u"\u05DB"), PB_COLL_EQUAL);  // final kaf with kaf
    EXPECT_EQ(pb_collate_compare(u"\u05D0", u"b"), PB_COLL_AFTER);
    // The run directory's Chinese database.
    EXPECT_EQ(pb_collate_chinese_available(), 22);
    ASSERT_TRUE(pb_collate_chinese_setup());
    EXPECT_EQ(pb_collate_load(35), 35);
    EXPECT_EQ(pb_collate_compare_chinese(u"\u738B", u"\u6C6A", PB_COLL_MODE_PINYIN, false), PB_COLL_BEFORE);
    EXPECT_EQ(pb_collate_compare_chinese(u"\u4E36", u"\u6C6A", PB_COLL_MODE_STROKES, false), PB_COLL_PREFIX);
    // A language without a table: none.
    EXPECT_EQ(pb_collate_load(99), 0);
    EXPECT_EQ(pb_collate_language(), 0);
    EXPECT_EQ(pb_collate_compare(u"b", u"B"), PB_COLL_AFTER);
}

}  // namespace
}  // namespace pb_collate_test
