// The charset conversions of MMS texts and the 8-bit text helpers: tables
// of the inputs at their limits, and random valid texts of every charset
// against glibc's iconv in this process.
#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine_heap.h"
#include "engine_test_support.h"
#include "mms_charset.h"
#include "mms_strings.h"

namespace mms_charset_test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Units = std::vector<ucs2_char>;

// The base class provides the engine heap, to which both forms of Take give the converted texts
// back.
class MmsCharset : public engine_test::EngineHeapCase {};

// The units of a converted text (none: nullopt), freed.
std::optional<Units> Take(ucs2_char* text) {
    // A null result stays apart from an empty text, so a case can ask for a refusal and not just
    // for no units.
    if (!text) return std::nullopt;
    // The length is counted up to the 0 unit, so the units compared do not include it, and a
    // conversion that leaves it out would be read past its end.
    Units units(text, text + ucs2_strlen(text));
    engine_free(text);
    return units;
}

// The same for 8-bit texts: the string is copied before the block is freed.
std::optional<std::string> Take(char* text) {
    if (!text) return std::nullopt;
    std::string s(text);
    engine_free(text);
    return s;
}

// The bytes in a block of exactly their size, so that a read past them is
// the sanitizer's to report.
struct Exact {
    // No 0 is added after the bytes, so a conversion has to stop at its maximum by itself. An
    // empty input still gets a block of one byte, whose value is not set.
    explicit Exact(const Bytes& b) : data(new std::uint8_t[b.empty() ? 1 : b.size()]) {
        std::memcpy(data.get(), b.data(), b.size());
    }
    // The block lives as long as this object, so the conversions are called while a named Exact is
    // in scope.
    std::unique_ptr<std::uint8_t[]> data;
};

// The maximum is separate from the number of bytes. It may be smaller, to cut a text short, or
// larger, as with the 1024 of the header texts, where the 0 byte has to end the reading.
struct ToUcs2Case {
    const char* what;
    const char* name;
    Bytes bytes;
    std::uint32_t maximum;
    std::optional<Units> expected;
};

TEST_F(MmsCharset, CharsetTextsBecomeUcs2ByTheirNamesAndLimits) {
    // The surrogate pair worked out: F0 9F 98 80 is U+1F600; less 0x10000 that is 0xF600, whose
    // upper ten bits 0x3D give D83D and whose lower ten bits 0x200 give DE00. The mark EF BB BF is
    // dropped only when more bytes follow, so at length 3 it comes out as the unit FEFF.
    const std::vector<ToUcs2Case> cases = {
        {"no name: Latin-1", nullptr, {0x41, 0x62, 0x63, 0x00}, 4, Units{0x41, 0x62, 0x63}},
        {"utf-8 in lower case", "utf-8", {0x41, 0x62, 0x63, 0x00}, 4, Units{0x41, 0x62, 0x63}},
        {"UTF-7 is not supported", "UTF-7", {0x41, 0x62, 0x63, 0x00}, 4, std::nullopt},
        {"UTF-8 mark skipped", "UTF-8", {0xEF, 0xBB, 0xBF, 0x41}, 4, Units{0x41}},
        {"UTF-8 mark kept at length 3", "UTF-8", {0xEF, 0xBB, 0xBF}, 3, Units{0xFEFF}},
        {"UTF-8 sequence cut by the maximum", "UTF-8", {0xE2, 0x82}, 2, std::nullopt},
        {"UTF-8 sequence whole at the maximum", "UTF-8", {0xE2, 0x82, 0xAC}, 3, Units{0x20AC}},
        {"UTF-8 sequence cut by a 0 byte", "UTF-8", {0xE2, 0x00, 0xAC}, 3, std::nullopt},
        {"UTF-8 above U+FFFF: a surrogate pair", "UTF-8", {0xF0, 0x9F, 0x98, 0x80}, 4, Units{0xD83D, 0xDE00}},
        {"UTF-8 broken sequence passes over the breaking byte", "UTF-8", {0xE2, 0x41, 0x42}, 3, Units{0xFFFD, 0x42}},
        {"UTF-8 stray trailing byte", "UTF-8", {0x80, 0x41}, 2, Units{0xFFFD, 0x41}},
        {"UTF-8 ends at a 0 byte inside the maximum", "UTF-8", {0x41, 0x00, 0x42}, 3, Units{0x41}},
        {"UTF-8 nothing before the 0", "UTF-8", {0x00, 0x41}, 2, std::nullopt},
        {"UTF-16 with its mark", "UTF-16", {0xFE, 0xFF, 0x00, 0x41, 0x00, 0x42}, 6, Units{0x41, 0x42}},
        {"no name, big-endian mark", nullptr, {0xFE, 0xFF, 0x00, 0x41, 0x00, 0x42}, 6, Units{0x41, 0x42}},
        {"no name, little-endian mark", nullptr, {0xFF, 0xFE, 0x41, 0x00, 0x42, 0x00}, 6, Units{0x41, 0x42}},
        {"UTF-16 without a mark", "UTF-16", {0x00, 0x41, 0x00, 0x42}, 4, std::nullopt},
        {"UTF-16 mark and a half unit", "UTF-16", {0xFE, 0xFF, 0x00}, 3, std::nullopt},
        {"UTF-16 mark alone", "UTF-16", {0xFE, 0xFF}, 2, std::nullopt},
        {"UTF-16 odd byte dropped", "UTF-16", {0xFE, 0xFF, 0x00, 0x41, 0x00}, 5, Units{0x41}},
        {"UTF-16 ends at a 0 unit", "UTF-16", {0xFE, 0xFF, 0x00, 0x41, 0x00, 0x00, 0x00, 0x42}, 8, Units{0x41}},
        {"ISO-10646-UCS-2 takes the mark", "iso-10646-ucs-2", {0xFF, 0xFE, 0xAC, 0x20}, 4, Units{0x20AC}},
        {"UTF-16BE", "UTF-16BE", {0x20, 0xAC, 0x00, 0x41}, 4, Units{0x20AC, 0x41}},
        {"UTF-16LE", "UTF-16LE", {0xAC, 0x20, 0x41, 0x00}, 4, Units{0x20AC, 0x41}},
        {"ISO-8859-1 widens without sign", "ISO-8859-1", {0xE9, 0xFF}, 2, Units{0xE9, 0xFF}},
        {"US-ASCII as Latin-1", "us-ascii", {0x41, 0xE9}, 2, Units{0x41, 0xE9}},
        {"Latin-1 up to the maximum", nullptr, {0x41, 0x42, 0x43}, 2, Units{0x41, 0x42}},
        {"Latin-1 empty", nullptr, {0x00}, 1, std::nullopt},
        {"an unknown name", "KOI8-R", {0x41}, 1, std::nullopt},
        {"maximum 0", nullptr, {0x41}, 0, std::nullopt},
        {"only the maximum's low 16 bits", nullptr, {0x41}, 0x10000, std::nullopt},
        {"low 16 bits 1", nullptr, {0x41, 0x42}, 0x10001, Units{0x41}},
        // A header text is read up to its 0 even with the callers' 1024.
        {"header text, Latin-1", nullptr, {0x48, 0x69, 0x00}, 1024, Units{0x48, 0x69}},
        {"header text, UTF-8", "UTF-8", {0x48, 0x69, 0x00}, 1024, Units{0x48, 0x69}},
        {"header text, empty UTF-8", "UTF-8", {0x00}, 1024, std::nullopt},
    };
    for (const ToUcs2Case& c : cases) {
        // Where the maximum is 0x10000 or 0x10001 the block has only one or two bytes, so taking
        // the whole number as the length would read past it.
        const Exact bytes(c.bytes);
        EXPECT_EQ(Take(mms_charset_to_ucs2(c.name, bytes.data.get(), c.maximum)), c.expected) << c.what;
    }
    EXPECT_EQ(mms_charset_to_ucs2("UTF-8", nullptr, 4), nullptr);
    // The longest text: as many units as the decoder's 16-bit count holds.
    const Exact longest(Bytes(0xFFFF, 0x41));
    // There is no 0 among the 65535 bytes, so the maximum alone ends the reading. With its 0 unit
    // the result has 65536 units, one more than a 16-bit count can hold.
    const auto units = Take(mms_charset_to_ucs2("UTF-8", longest.data.get(), 0xFFFF));
    ASSERT_TRUE(units.has_value());
    EXPECT_EQ(*units, Units(0xFFFF, 0x41));

}

TEST_F(MmsCharset, Utf8SizeCountsTheUnitsTheDecoderWrites) {
    struct Case {
        // The length is in bytes, and 0 means up to the 0 byte, so the rows with length 0 have
        // one. The size is in bytes of UCS-2 without the 0 unit, and -1 means that the text is
        // refused.
        Bytes bytes;
        std::uint32_t length;
        std::int32_t size;
    };
    // At the upper limit F4 8F BF BF still makes a pair, 4 bytes, while F4 90 80 80 would be
    // 0x110000 and makes one replacement unit, 2 bytes. ED A0 80 gives the value D800, which
    // counts as one unit. A sequence cut by the length or by a 0 refuses the whole text.
    const std::vector<Case> cases = {
        {{0x00}, 0, 0},
        {{0x41, 0x00}, 0, 2},
        {{0xC3, 0xA9, 0x00}, 0, 2},
        {{0xF0, 0x9F, 0x98, 0x80}, 4, 4},
        {{0xF4, 0x8F, 0xBF, 0xBF}, 4, 4},        // U+10FFFF
        {{0xF4, 0x90, 0x80, 0x80}, 4, 2},        // above U+10FFFF: U+FFFD
        {{0xF8, 0x88, 0x80, 0x80, 0x80}, 5, 2},  // five bytes
        {{0xFC, 0x84, 0x80, 0x80, 0x80, 0x80}, 6, 2},
        {{0xED, 0xA0, 0x80}, 3, 2},  // a surrogate's value is one unit
        {{0xE2, 0x82}, 2, -1},
        {{0xE2, 0x82, 0x00}, 0, -1},
        {{0xE2, 0x00, 0xAC}, 3, -1},
        {{0xE2, 0x41, 0x80, 0xBF, 0xFE, 0x42}, 6, 4},  // broken: U+FFFD, then B
        {{0xFE, 0xFF, 0x80}, 3, 6},
        {{0x41, 0x00, 0xE2}, 3, 2},  // the 0 ends the walk before the cut
    };
    for (const Case& c : cases) {
        const Exact bytes(c.bytes);
        EXPECT_EQ(mms_utf8_ucs2_size(bytes.data.get(), c.length), c.size) << ::testing::PrintToString(c.bytes);
    }
    // A null text is refused even with a length given.
    EXPECT_EQ(mms_utf8_ucs2_size(nullptr, 3), -1);
}

TEST_F(MmsCharset, Ucs2TextsBecomeUtf8WithTheOneByteOfAUnitThatIsNoCharacter) {
    struct Case {
        const char* what;
        Units units;  // with its 0 unit
        // The maximum is in bytes of UCS-2, two for each unit, while the size next to it is in
        // bytes of UTF-8.
        std::uint32_t maximum;
        std::int32_t size;
        std::optional<std::string> utf8;
    };
    // U+00FC takes two bytes and U+20AC three, so the second row has size 5. A high surrogate with
    // nothing after it inside the bound refuses the text; one followed by an ordinary unit becomes
    // the single byte FF and the text goes on. The literal "\xFF" "A" is in two parts because the
    // A would otherwise be read as one more hex digit.
    const std::vector<Case> cases = {
        {"ASCII", {0x41, 0x42, 0}, 4, 2, "AB"},
        {"two and three bytes", {0xFC, 0x20AC, 0}, 4, 5, "\xC3\xBC\xE2\x82\xAC"},
        {"a surrogate pair", {0xD83D, 0xDE00, 0}, 4, 4, "\xF0\x9F\x98\x80"},
        {"a high surrogate meets the bound", {0xD83D, 0xDE00, 0}, 2, -1, std::nullopt},
        {"a high surrogate meets the end", {0x41, 0xD83D, 0}, 8, -1, std::nullopt},
        {"a high surrogate before another unit", {0xD83D, 0x41, 0}, 4, 2, "\xFF" "A"},
        {"a lone low surrogate", {0xDC00, 0}, 2, 1, "\xFF"},
        {"FFFE and FFFF", {0xFFFE, 0xFFFF, 0}, 4, 2, "\xFF\xFF"},
        {"maximum / 2 units", {0x41, 0x42, 0x43, 0}, 5, 2, "AB"},
        {"maximum 1: no unit", {0x41, 0}, 1, 1, std::nullopt},
        {"only the maximum's low 16 bits", {0x41, 0x42, 0}, 0x10002, 1, "A"},
        {"empty", {0}, 2, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        // The size with the maximum's units as its bound.
        const std::uint32_t units = (c.maximum & 0xFFFF) / 2;
        // A bound of 0 would mean reading up to the 0 unit, not reading nothing, so the row with
        // maximum 1 skips this check and its size is not compared.
        if (units > 0) EXPECT_EQ(mms_ucs2_utf8_size(c.units.data(), units), c.size) << c.what;
        EXPECT_EQ(Take(mms_ucs2_to_utf8(c.units.data(), c.maximum)), c.utf8) << c.what;
    }
    // More UTF-8 bytes than the encoder's 16-bit count holds: 21845 units
    // of three bytes each (65535), and 21846 (65538).
    for (std::size_t n : {21845u, 21846u}) {
        Units euros(n, 0x20AC);
        // The 0 unit comes after the n units and lies outside both the bound and the maximum given
        // below.
        euros.push_back(0);
        std::string expected;
        for (std::size_t i = 0; i < n; ++i) expected += "\xE2\x82\xAC";
        EXPECT_EQ(mms_ucs2_utf8_size(euros.data(), static_cast<std::uint32_t>(n)), static_cast<std::int32_t>(3 * n));
        // The maximum, at most 43692, fits into 16 bits, so only the length of the output passes
        // that limit. The text has to come out whole in both cases.
        EXPECT_EQ(Take(mms_ucs2_to_utf8(euros.data(), static_cast<std::uint32_t>(2 * n))), expected) << n;
    }
    const Units terminated = {0x41, 0x20AC, 0};
    // With a bound of 0 the 0 unit ends the walk: one byte for U+0041 and three for U+20AC make 4.
    EXPECT_EQ(mms_ucs2_utf8_size(terminated.data(), 0), 4);
    EXPECT_EQ(mms_ucs2_utf8_size(nullptr, 0), -1);
    EXPECT_EQ(mms_ucs2_to_utf8(nullptr, 4), nullptr);
}

TEST_F(MmsCharset, SixteenBitAndLatin1Helpers) {
    const Bytes text = {0x00, 0x41, 0x20, 0xAC, 0x00, 0x00, 0x00, 0x42};
    // The walk ends at the 0 unit after two units, which is 4 bytes; the 0x42 behind it is not
    // counted.
    EXPECT_EQ(mms_utf16_size(text.data(), 8), 4u);
    EXPECT_EQ(mms_utf16_size(text.data(), 3), 2u);  // whole units only
    EXPECT_EQ(mms_utf16_size(text.data(), 1), 0u);
    // The first argument is the byte order: with 0 the bytes 00 41 are read as 0x0041, with 1 as
    // 0x4100.
    EXPECT_EQ(Take(mms_utf16_to_ucs2(0, text.data(), 8)), (Units{0x41, 0x20AC}));
    EXPECT_EQ(Take(mms_utf16_to_ucs2(1, text.data(), 8)), (Units{0x4100, 0xAC20}));
    // From offset 4 the first unit is already 0, and an empty text gives null, not an empty block.
    EXPECT_EQ(mms_utf16_to_ucs2(0, text.data() + 4, 4), nullptr);

    const std::uint8_t source[4] = {0x01, 0x02, 0x03, 0x04};
    std::uint8_t swapped[4] = {};
    // The length is in bytes, and the two bytes of each pair change places.
    mms_swap16_copy(swapped, source, 4);
    EXPECT_EQ(Bytes(swapped, swapped + 4), (Bytes{0x02, 0x01, 0x04, 0x03}));

    const Bytes latin = {0x41, 0x42, 0x00, 0x43};
    // The 0 byte ends the text before the length does, so 0x43 is not taken. In the next line the
    // length ends it first.
    EXPECT_EQ(Take(mms_latin1_to_ucs2(latin.data(), 4)), (Units{0x41, 0x42}));
    EXPECT_EQ(Take(mms_latin1_to_ucs2(latin.data(), 1)), (Units{0x41}));
    EXPECT_EQ(mms_latin1_to_ucs2(latin.data(), 0), nullptr);

    struct AsciiCase {
        Bytes bytes;
        std::uint32_t length;
        bool ascii;
    };
    // Only 0x20 to 0x7E count as ASCII, so control characters and 0x7F do not. Length 0 reads up
    // to the 0 byte, and a 0 inside the length ends the walk too, which is why the 0x80 behind it
    // does no harm. The last two rows differ only in whether the length reaches the 0x80.
    const std::vector<AsciiCase> ascii = {
        {{0x20, 0x7E, 0x00}, 0, true},  {{0x1F, 0x00}, 0, false}, {{0x7F, 0x00}, 0, false},
        {{0x41, 0x00, 0x80}, 3, true},  {{0x41, 0x80}, 1, true},  {{0x41, 0x80}, 2, false},
    };
    for (const AsciiCase& c : ascii)
        EXPECT_EQ(mms_is_ascii(c.bytes.data(), c.length), c.ascii) << ::testing::PrintToString(c.bytes);
}

TEST_F(MmsCharset, EightBitTextHelpers) {
    // The comparisons ask only for zero or nonzero, not for the sign. Two nulls are equal, and a
    // null differs from a text on either side.
    EXPECT_EQ(mms_strcasecmp("Content-Type", "content-type"), 0);
    EXPECT_NE(mms_strcasecmp("Content-Type", "content-typ"), 0);
    EXPECT_NE(mms_strcasecmp("a", "b"), 0);
    EXPECT_EQ(mms_strcasecmp(nullptr, nullptr), 0);
    EXPECT_NE(mms_strcasecmp(nullptr, "a"), 0);
    EXPECT_NE(mms_strcasecmp("a", nullptr), 0);

    struct TokenCase {
        const char* text;
        const char* delimiters;
        std::optional<std::string> token;
        std::ptrdiff_t rest;  // offset in text; -1: unchanged
    };
    // The rest begins after the delimiter, so "a;b" gives "a" and offset 2. Without a delimiter
    // there is no token and the rest stays as it was, unless the set contains a newline: then the
    // end of the text counts as one too, and "ab" is given whole. A delimiter at the start gives
    // an empty token, not null.
    const std::vector<TokenCase> tokens = {
        {"a;b", ";", "a", 2},
        {"ab", ";", std::nullopt, -1},
        {"ab", ";\n", "ab", 2},
        {";b", ";", "", 1},
        {"a b;c", "; ", "a", 2},
        {"", ";\n", "", 0},
    };
    for (const TokenCase& c : tokens) {
        // The sentinel's address lies in none of the texts, so finding it again afterwards proves
        // that the pointer was not written.
        const char sentinel = 0;
        const char* rest = &sentinel;
        EXPECT_EQ(Take(mms_token_next(c.text, c.delimiters, &rest)), c.token) << c.text;
        if (c.rest < 0)
            EXPECT_EQ(rest, &sentinel) << c.text;
        else
            EXPECT_EQ(rest, c.text + c.rest) << c.text;
    }

    // Five characters and the 0 after them fill the block exactly. Filling it with x beforehand
    // shows which bytes the copy has written.
    char out[6];
    std::memset(out, 'x', sizeof out);
    // The result points to the 0 that ends the copy: five on for the text that is cut, two on for
    // "ab".
    EXPECT_EQ(mms_strncpy_term("abcdefgh", out, 5), out + 5);
    EXPECT_STREQ(out, "abcde");
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(mms_strncpy_term("ab", out, 5), out + 2);
    // The block is compared over its full six bytes, with the length given because a string made
    // from the literal alone would end at its first 0. The rest after "ab" has to be filled with
    // 0.
    EXPECT_EQ(std::string(out, 6), std::string("ab\0\0\0\0", 6));

    const char* blanks = " \t x ";
    // The caller's pointer itself is moved on to the first character that is not blank; the blank
    // at the end stays.
    mms_skip_blanks(blanks);
    EXPECT_STREQ(blanks, "x ");
    // The trim shortens the text in place, so it needs an array of its own and not a literal,
    // which must not be written to.
    char trailing[] = "a b \t ";
    mms_trim_right(trailing);
    EXPECT_STREQ(trailing, "a b");
    // With nothing but blanks the trim has to stop at the start of the text and leave it empty.
    char all_blank[] = " \t";
    mms_trim_right(all_blank);
    EXPECT_STREQ(all_blank, "");
}

// ---- Against iconv ----

// The bytes iconv makes of `input` from one charset to another; the test
// fails when it refuses them.
Bytes Iconv(const char* to, const char* from, const Bytes& input) {
    iconv_t cd = iconv_open(to, from);
    // The checks here are EXPECT because ASSERT can only be used in a function returning void. The
    // early return below therefore keeps iconv from being called with a descriptor that was not
    // opened.
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << from << " to " << to;
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    // Four bytes for each input byte are more than these charsets need: a Latin-1 byte becomes
    // two, a UTF-16 unit at most three. The 16 more leave room for short inputs.
    Bytes out(input.size() * 4 + 16);
    // The cast is there because iconv takes a pointer to non-const input, though it only reads it.
    char* in_p = reinterpret_cast<char*>(const_cast<std::uint8_t*>(input.data()));
    std::size_t in_left = input.size();
    char* out_p = reinterpret_cast<char*>(out.data());
    std::size_t out_left = out.size();
    // The call moves both pointers on and lowers both counts, so out_left is afterwards the part
    // of the output not used.
    const std::size_t r = iconv(cd, &in_p, &in_left, &out_p, &out_left);
    EXPECT_NE(r, static_cast<std::size_t>(-1)) << from << " to " << to << ": " << std::strerror(errno);
    iconv_close(cd);
    // For example, the two bytes of U+20AC get 24 bytes of room; as UTF-8 they use three, 21 are
    // left, and the result is cut to 3.
    out.resize(out.size() - out_left);
    return out;
}

Units LittleEndianUnits(const Bytes& b) {
    Units u;
    // The bytes AC 20 make 0x20AC. A single byte at the end is dropped, as the loop needs both.
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) u.push_back(static_cast<ucs2_char>(b[i] | b[i + 1] << 8));
    return u;
}

// Random code points of the range, no 0, no surrogate, no FFFE or FFFF,
// encoded as UTF-16LE.
Bytes RandomUtf16le(std::mt19937& random, std::uint32_t top, std::size_t count) {
    Bytes out;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t cp;
        do {
            // The draw gives 1 to top, as a 0 would end the texts under test. Values that are no
            // characters are drawn again, and so is U+FEFF in the first place, where it would be
            // taken for a byte order mark.
            cp = 1 + random() % top;
        } while ((cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF || (i == 0 && cp == 0xFEFF));
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600 here, makes the units D83D and DE00, and is written as the
            // bytes 3D D8 00 DE.
            const std::uint32_t v = cp - 0x10000;
            for (std::uint32_t unit : {0xD800 + (v >> 10), 0xDC00 + (v & 0x3FF)}) {
                out.push_back(static_cast<std::uint8_t>(unit));
                out.push_back(static_cast<std::uint8_t>(unit >> 8));
            }
        } else {
            out.push_back(static_cast<std::uint8_t>(cp));
            out.push_back(static_cast<std::uint8_t>(cp >> 8));
        }
    }
    return out;
}

TEST_F(MmsCharset, RandomTextsOfEveryCharsetConvertAsIconvConvertsThem) {
    // With a fixed start number the texts are the same in every run, so the round printed on a
    // failure is enough to find its text again.
    std::mt19937 random(31136);
    for (int round = 0; round < 300; ++round) {
        const std::size_t count = 1 + random() % 60;
        // Mostly the BMP, a third of the rounds beyond it.
        const std::uint32_t top = round % 3 == 0 ? 0x10FFFF : 0xFFFF;
        const Bytes utf16le = RandomUtf16le(random, top, count);
        const Units expected = LittleEndianUnits(utf16le);
        // iconv's UCS-2 has no surrogate pairs; its UTF-16 does.
        const char* units_form = top == 0xFFFF ? "UCS-2LE" : "UTF-16LE";
        // This first checks that iconv takes the generated text and gives it back unchanged, so
        // that a later difference is not due to the input.
        ASSERT_EQ(LittleEndianUnits(Iconv(units_form, "UTF-16LE", utf16le)), expected);

        struct Form {
            const char* ours;  // null: no name
            const char* iconv_name;
        };
        for (const Form form : {Form{"UTF-8", "UTF-8"}, Form{"utf-16be", "UTF-16BE"}, Form{"UTF-16LE", "UTF-16LE"},
                                Form{"UTF-16", "UTF-16BE"}, Form{"UTF-16", "UTF-16LE"}, Form{nullptr, "UTF-16BE"},
                                Form{nullptr, "UTF-16LE"}}) {
            Bytes encoded = Iconv(form.iconv_name, "UTF-16LE", utf16le);
            // Without a name, or with plain "UTF-16", the byte order is known only from the mark,
            // so these forms get one. The names ending in BE and LE state the order and are tried
            // without it.
            const bool marked = form.ours == nullptr || std::strcmp(form.ours, "UTF-16") == 0;
            if (marked) {
                const bool big = std::strcmp(form.iconv_name, "UTF-16BE") == 0;
                encoded.insert(encoded.begin(), big ? std::initializer_list<std::uint8_t>{0xFE, 0xFF}
                                                    : std::initializer_list<std::uint8_t>{0xFF, 0xFE});
                // The marked text read back by iconv's UTF-16, which takes the mark.
                ASSERT_EQ(LittleEndianUnits(Iconv("UTF-16LE", "UTF-16", encoded)), expected);
            }
            // No 0 follows the encoded bytes, so the size passed below is what ends the reading.
            const Exact bytes(encoded);
            const auto ours = Take(mms_charset_to_ucs2(form.ours, bytes.data.get(),
                                                      static_cast<std::uint32_t>(encoded.size())));
            ASSERT_TRUE(ours.has_value()) << (form.ours ? form.ours : "no name") << " " << form.iconv_name;
            // The two bytes of the mark are left out for iconv, since with the byte order named it
            // would turn them into a unit FEFF of their own.
            EXPECT_EQ(*ours, LittleEndianUnits(Iconv(units_form, form.iconv_name, Bytes(encoded.begin() + (marked ? 2 : 0), encoded.end()))))
                << (form.ours ? form.ours : "no name") << " " << form.iconv_name << " round " << round;
        }

        // The way back: UCS-2 to UTF-8.
        Units terminated = expected;
        // The 0 unit is needed by the size call below, whose bound of 0 reads up to it. The
        // maximum given to the conversion counts it as well.
        terminated.push_back(0);
        const auto utf8 = Take(mms_ucs2_to_utf8(terminated.data(), static_cast<std::uint32_t>(terminated.size() * 2)));
        const Bytes iconv_utf8 = Iconv("UTF-8", units_form, utf16le);
        ASSERT_TRUE(utf8.has_value());
        EXPECT_EQ(Bytes(utf8->begin(), utf8->end()), iconv_utf8) << "round " << round;
        EXPECT_EQ(mms_ucs2_utf8_size(terminated.data(), 0), static_cast<std::int32_t>(iconv_utf8.size()));
        const Exact utf8_bytes(iconv_utf8);
        // The size is two bytes for each unit, so a character beyond the BMP counts as four.
        EXPECT_EQ(mms_utf8_ucs2_size(utf8_bytes.data.get(), static_cast<std::uint32_t>(iconv_utf8.size())),
                  static_cast<std::int32_t>(expected.size() * 2));
    }

    // The 8-bit charsets: every byte but 0.
    for (int round = 0; round < 100; ++round) {
        Bytes latin, ascii;
        for (int i = 0, n = 1 + random() % 80; i < n; ++i) {
            // The draws leave out 0, which would end the text: Latin-1 gets 1 to 255. ASCII stops
            // at 127 because iconv refuses higher bytes as US-ASCII, while the conversion under
            // test widens them as Latin-1.
            latin.push_back(static_cast<std::uint8_t>(1 + random() % 255));
            ascii.push_back(static_cast<std::uint8_t>(1 + random() % 127));
        }
        const Exact latin_bytes(latin), ascii_bytes(ascii);
        EXPECT_EQ(Take(mms_charset_to_ucs2("ISO-8859-1", latin_bytes.data.get(), static_cast<std::uint32_t>(latin.size()))),
                  LittleEndianUnits(Iconv("UCS-2LE", "ISO-8859-1", latin)));
        EXPECT_EQ(Take(mms_charset_to_ucs2("US-ASCII", ascii_bytes.data.get(), static_cast<std::uint32_t>(ascii.size()))),
                  LittleEndianUnits(Iconv("UCS-2LE", "US-ASCII", ascii)));
        // The same range, 0x20 to 0x7E, is worked out here on its own and compared with the
        // helper. There is no 0 in the bytes, so the helper has to look at the full length.
        const bool ascii_only = std::all_of(latin.begin(), latin.end(), [](std::uint8_t b) { return b >= 0x20 && b <= 0x7E; });
        EXPECT_EQ(mms_is_ascii(latin.data(), static_cast<std::uint32_t>(latin.size())), ascii_only);
    }
}

}  // namespace

}  // namespace mms_charset_test
