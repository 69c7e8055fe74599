/*
 * Builds binary tables that give characters their sort weights, one per language number, and a
 * database made from a short list of Chinese characters. Small builders describe runs of
 * characters as ranges, collation_table turns a list of ranges into bytes in the order given, and
 * pack_collation_tables pairs each result with its language number. The Chinese entries feed both
 * the database and two of the tables, so a change to that list changes both outputs. Apart from
 * that constant list nothing is kept between calls.
 */
#include "collation_tables.h"

#include <algorithm>
#include <stdexcept>

namespace ppmgen {

// Writes a 16-byte header, then for each range 12 bytes and its data. The two checks match the
// field widths: the range count has one byte and a data length 16 bits. That length leaves out the
// 12 bytes, so the ten digits store 10 and take 22.
Bytes collation_table(std::uint32_t language, const std::vector<CollationRange>& ranges) {
    if (ranges.size() > 255) throw std::runtime_error("collation table with over 255 ranges");
    Bytes out;
    put_u32(out, language);
    put_u32(out, 0);
    put_u32(out, 0);
    out.push_back(static_cast<std::uint8_t>(ranges.size()));
    out.insert(out.end(), 3, 0);
    for (const CollationRange& r : ranges) {
        if (r.data.size() > 0xFFFF) throw std::runtime_error("collation range over 65535 bytes");
        put_u16(out, static_cast<std::uint16_t>(r.data.size()));
        put_u16(out, r.first);
        put_u16(out, r.last);
        put_u16(out, r.base);
        put_u16(out, r.contraction);
        out.push_back(r.kind);
        out.push_back(r.level);
        out.insert(out.end(), r.data.begin(), r.data.end());
    }
    return out;
}

// For runs without large gaps: one byte per character from first to last, found by position, and
// added to base for the weight. With base 0x200 and byte 1, A weighs 0x201.
CollationRange direct_range(char16_t first, char16_t last, std::uint16_t base, const Bytes& bytes,
                            std::uint8_t level) {
    CollationRange r;
    r.first = first;
    r.last = last;
    r.base = base;
    r.kind = 0;
    r.level = level;
    r.data = bytes;
    return r;
}

CollationRange list_range(char16_t first, char16_t last, std::vector<std::pair<char16_t, std::uint16_t>> entries,
                          std::uint8_t level) {
    // Pairs are stored in ascending character order, so callers may list them in any order. Each
    // pair holds a full 16-bit weight and takes four bytes.
    std::sort(entries.begin(), entries.end());
    CollationRange r;
    r.first = first;
    r.last = last;
    r.kind = 3;
    r.level = level;
    for (const auto& [c, w] : entries) {
        put_u16(r.data, c);
        put_u16(r.data, w);
    }
    return r;
}

// Appends one record and returns its offset in 16-bit units. With an empty area, default weight 9
// and the alternative {7, "h"} the record is {5, 9, 2, 7, 'h'}: total length, default, then
// length, weight and text. The alternative's length counts its weight but not itself.
std::uint16_t add_contraction(std::vector<std::uint16_t>& area, std::uint16_t default_weight,
                              const std::vector<std::pair<std::uint16_t, std::u16string>>& alternatives) {
    const std::size_t at = area.size();
    area.push_back(0);
    area.push_back(default_weight);
    for (const auto& [weight, following] : alternatives) {
        area.push_back(static_cast<std::uint16_t>(following.size() + 1));
        area.push_back(weight);
        for (char16_t c : following) area.push_back(c);
    }
    // The total is known only now, so the slot reserved at the start is filled last. An index is
    // used because growing the vector can move its contents.
    area[at] = static_cast<std::uint16_t>(area.size() - at);
    return static_cast<std::uint16_t>(at);
}

void append_units(Bytes& data, const std::vector<std::uint16_t>& units) {
    for (std::uint16_t u : units) put_u16(data, u);
}

namespace {

// Digits before letters; a letter's capital and small forms share a weight.
std::vector<CollationRange> latin_ranges() {
    Bytes digits;
    for (int i = 0; i < 10; ++i) digits.push_back(static_cast<std::uint8_t>(i + 1));
    Bytes letters;
    // The run from A to z includes the six signs between Z and a, which get byte 0 so that the
    // letters after them keep their positions. Q and q both get 17.
    for (char16_t c = u'A'; c <= u'z'; ++c) {
        if (c >= u'A' && c <= u'Z')
            letters.push_back(static_cast<std::uint8_t>(c - u'A' + 1));
        else if (c >= u'a' && c <= u'z')
            letters.push_back(static_cast<std::uint8_t>(c - u'a' + 1));
        else
            letters.push_back(0);
    }
    return {direct_range(u'0', u'9', 0x100, digits), direct_range(u'A', u'z', 0x200, letters)};
}

// Spanish: ñ a letter of its own after n (the letters' weights leave room).
std::vector<CollationRange> spanish_ranges() {
    std::vector<CollationRange> ranges = latin_ranges();
    // Relies on the letters being the second range of latin_ranges. Doubling leaves every odd
    // weight free, z becomes 52, and the zero bytes stay zero.
    for (std::uint8_t& w : ranges[1].data)
        if (w) w = static_cast<std::uint8_t>(2 * w);
    // n is the 14th letter and now weighs 0x21C, o weighs 0x21E, and ñ takes 0x21D between them.
    const std::uint16_t enye = static_cast<std::uint16_t>(0x200 + 2 * (u'n' - u'a' + 1) + 1);
    ranges.push_back(list_range(0x00D1, 0x00F1, {{u'\u00D1', enye}, {u'\u00F1', enye}}));
    return ranges;
}

// The default table: accented Latin letters onto their base letters.
CollationRange latin_accents() {
    const char16_t* const from =
        u"\u00C0\u00C1\u00C2\u00C3\u00C4\u00C5\u00C6\u00C7\u00C8\u00C9\u00CA\u00CB\u00CC\u00CD\u00CE\u00CF"
        u"\u00D0\u00D1\u00D2\u00D3\u00D4\u00D5\u00D6\u00D8\u00D9\u00DA\u00DB\u00DC\u00DD\u00DF"
        u"\u00E0\u00E1\u00E2\u00E3\u00E4\u00E5\u00E6\u00E7\u00E8\u00E9\u00EA\u00EB\u00EC\u00ED\u00EE\u00EF"
        u"\u00F0\u00F1\u00F2\u00F3\u00F4\u00F5\u00F6\u00F8\u00F9\u00FA\u00FB\u00FC\u00FD\u00FF"
        u"\u010C\u010D\u0141\u0142\u0150\u0151\u0160\u0161\u0170\u0171\u017D\u017E";
    const char16_t* const to =
        u"AAAAAAACEEEEIIII"
        u"DNOOOOOOUUUUYs"
        u"aaaaaaaceeeeiiii"
        u"dnoooooouuuuyy"
        u"CcLlOoSsUuZz";
    std::vector<std::pair<char16_t, std::uint16_t>> entries;
    // The two strings run in parallel, so an addition to one needs its partner at the same place
    // in the other. The second value is the base letter's character code, not a weight: É maps to
    // 0x45.
    for (std::size_t i = 0; from[i] != 0; ++i) entries.emplace_back(from[i], to[i]);
    return list_range(0x00C0, 0x017F, entries);
}

// Hebrew letters in alphabet order, the final forms with their letters.
CollationRange hebrew_letters() {
    // U+05D0 to U+05EA.
    const std::uint8_t weights[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 11, 12, 13,
                                    13, 14, 14, 15, 16, 17, 17, 18, 18, 19, 20, 21, 22};
    // The weights start at U+05D0 by position. A final form repeats its letter's number, as U+05DA
    // and U+05DB both have 11.
    return direct_range(0x05D0, 0x05EA, 0x300, Bytes(std::begin(weights), std::end(weights)));
}

// Thai consonants, vowels and signs in code order.
CollationRange thai_letters() {
    Bytes bytes;
    for (char16_t c = 0x0E01; c <= 0x0E4E; ++c) bytes.push_back(static_cast<std::uint8_t>(c - 0x0E00));
    return direct_range(0x0E01, 0x0E4E, 0x400, bytes);
}

// The Chinese characters of the database in pinyin order (from 0x1000,
// above every other weight of the tables).
CollationRange chinese_characters() {
    std::vector<const T9ChineseEntry*> by_spelling;
    for (const T9ChineseEntry& e : pack_chinese_entries()) by_spelling.push_back(&e);
    // The sort is stable, so characters with the same spelling, such as the two read "wang", keep
    // their order in the list. The entry spelled "di" is placed as "zhai"; its stored spelling is
    // unchanged.
    std::stable_sort(by_spelling.begin(), by_spelling.end(), [](const T9ChineseEntry* a, const T9ChineseEntry* b) {
        const std::string sa = a->spelling == "di" ? "zhai" : a->spelling;
        const std::string sb = b->spelling == "di" ? "zhai" : b->spelling;
        return sa < sb;
    });
    std::vector<std::pair<char16_t, std::uint16_t>> entries;
    // Weights follow the sorted position in steps of 0x10: "chen" gets 0x1000 and "gun" 0x1010. Up
    // to 3840 entries fit in 16 bits this way. list_range then reorders the pairs by character,
    // which leaves the weights as they are.
    for (std::size_t i = 0; i < by_spelling.size(); ++i)
        entries.emplace_back(by_spelling[i]->character, static_cast<std::uint16_t>(0x1000 + 0x10 * i));
    return list_range(0x4E00, 0x9FFF, entries);
}

// latin_first sets only where the digit and letter ranges stand in the table, not their weights.
// Hebrew and Thai follow them, Chinese precedes them.
std::vector<CollationRange> with_latin(std::vector<CollationRange> ranges, bool latin_first) {
    std::vector<CollationRange> latin = latin_ranges();
    if (latin_first) {
        latin.insert(latin.end(), ranges.begin(), ranges.end());
        return latin;
    }
    ranges.insert(ranges.end(), latin.begin(), latin.end());
    return ranges;
}

}  // namespace

std::vector<std::pair<std::uint32_t, Bytes>> pack_collation_tables() {
    return {
        {35, collation_table(35, latin_ranges())},
        {36, collation_table(36, spanish_ranges())},
        {22, collation_table(22, with_latin({chinese_characters()}, false))},
        {23, collation_table(23, with_latin({chinese_characters()}, false))},
        {25, collation_table(25, with_latin({hebrew_letters()}, true))},
        {33, collation_table(33, with_latin({thai_letters()}, true))},
        {53, collation_table(53, {latin_accents()})},
    };
}

const std::vector<T9ChineseEntry>& pack_chinese_entries() {
    // Built once and returned by reference, so the pointers chinese_characters sorts stay valid.
    static const std::vector<T9ChineseEntry> entries = {
        {u'\u4E00', "yi", {1}},
        {u'\u4E28', "gun", {2}},
        {u'\u4E3F', "pie", {3}},
        {u'\u4E36', "zhu", {4}},
        {u'\u4E2D', "zhong", {2, 5, 1, 2}},
        {u'\u4EBA', "ren", {3, 4}},
        {u'\u738B', "wang", {1, 1, 2, 1}},
        {u'\u6C6A', "wang", {4, 4, 1, 1, 1, 2, 1}},
        {u'\u674E', "li", {1, 2, 3, 4, 5, 2, 1}},
        {u'\u5218', "liu", {4, 1, 3, 4, 2, 2}},
        {u'\u5F20', "zhang", {5, 1, 5, 3, 1, 5, 4}},
        {u'\u9648', "chen", {5, 2, 1, 5, 2, 3, 4}},
        {u'\u7FDF', "di", {5, 4, 1, 5, 4, 1, 3, 2, 4, 1, 1, 1, 2, 1}},
    };
    return entries;
}

Bytes pack_chinese_database(std::uint16_t language) { return t9_cn_build_database(pack_chinese_entries(), language); }

}  // namespace ppmgen
