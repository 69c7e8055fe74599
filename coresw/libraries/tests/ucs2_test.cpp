// UCS-2 strings: the string operations, numbers, classes, the 8-bit and the
// UTF-8 conversions.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "corelibs_test_env.h"
#include "ucs2.h"

namespace {

// ---- UTF-8 against glibc's iconv ----

std::string IconvFromUtf32(const std::vector<char32_t>& cps, const char* to) {
    // The encodings name their byte order, so iconv neither expects nor writes a byte order mark.
    // The code points are passed as raw memory, which fits a little-endian host.
    iconv_t cd = iconv_open(to, "UTF-32LE");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::string in(reinterpret_cast<const char*>(cps.data()), cps.size() * 4);
    // A code point takes at most four bytes in UTF-8 and in UTF-16, so the output always fits.
    std::string out(cps.size() * 4 + 16, '\0');
    // iconv moves both pointers forward and counts the remaining bytes down, so it works on copies
    // of them.
    char* inp = in.data();
    size_t inleft = in.size();
    char* outp = out.data();
    size_t outleft = out.size();
    EXPECT_NE(iconv(cd, &inp, &inleft, &outp, &outleft), static_cast<size_t>(-1));
    iconv_close(cd);
    // The size used is the buffer less what iconv left over.
    out.resize(out.size() - outleft);
    return out;
}

TEST(Utf8, RoundTripsEveryScalarValueLikeIconv) {
    constexpr char32_t kChunk = 4096;
    // Starts at 1 because 0 would end a string, and runs in chunks so that a failure message
    // narrows the fault down to 4096 code points.
    for (char32_t first = 1; first <= 0x10FFFF; first += kChunk) {
        std::vector<char32_t> cps;
        for (char32_t c = first; c < first + kChunk && c <= 0x10FFFF; ++c) {
            // Surrogates are not characters of their own, and iconv would refuse them. U+FFFE and
            // U+FFFF do not round-trip, since FromUcs2EdgeCases expects the byte 0xFF for them.
            if ((c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF) continue;
            cps.push_back(c);
        }
        if (cps.empty()) continue;
        const std::string utf8 = IconvFromUtf32(cps, "UTF-8");
        const std::string utf16 = IconvFromUtf32(cps, "UTF-16LE");
        std::vector<ucs2_char> units(utf16.size() / 2 + 1, 0);
        // The UTF-16LE bytes become units by a plain copy, which again relies on a little-endian
        // host.
        std::memcpy(units.data(), utf16.data(), utf16.size());
        const std::uint32_t n_units = static_cast<std::uint32_t>(utf16.size() / 2);

        std::vector<std::uint8_t> bytes(utf8.size() + 8);
        // Counts above 0xFFFD cannot be told from the error values: convert
        // the chunk in halves small enough for that.
        std::uint32_t written = 0;
        // Pieces of 8000 units give at most 24000 bytes, well below the error values. If a piece
        // would end on a high surrogate, it takes one unit more, because a pair cut in two is
        // reported as truncated.
        for (std::uint32_t at = 0; at < n_units;) {
            std::uint32_t take = std::min<std::uint32_t>(n_units - at, 8000);
            if (units[at + take - 1] >= 0xD800 && units[at + take - 1] <= 0xDBFF) ++take;
            const std::uint16_t r = ucs2_to_utf8(units.data() + at, take, bytes.data() + written,
                                                 static_cast<std::uint32_t>(bytes.size() - written));
            // The error values sit at the top of the 16-bit range, so a result below this one is a
            // count of bytes.
            ASSERT_LT(r, UTF_ERR_TRUNCATED) << std::hex << static_cast<std::uint32_t>(first);
            written += r;
            at += take;
        }
        ASSERT_EQ(written, utf8.size()) << std::hex << static_cast<std::uint32_t>(first);
        ASSERT_EQ(std::memcmp(bytes.data(), utf8.data(), written), 0) << std::hex << static_cast<std::uint32_t>(first);

        std::vector<ucs2_char> back(n_units + 4);
        std::uint32_t got = 0;
        // At most 16000 bytes are taken. While the byte after the piece is a continuation byte, of
        // the form 10xxxxxx, the piece is shortened, so it ends between two characters.
        for (std::uint32_t at = 0; at < utf8.size();) {
            // Split on a lead byte.
            std::uint32_t take = std::min<std::uint32_t>(static_cast<std::uint32_t>(utf8.size()) - at, 16000);
            while (at + take < utf8.size() && (static_cast<std::uint8_t>(utf8[at + take]) & 0xC0) == 0x80) --take;
            const std::uint16_t r = utf8_to_ucs2(reinterpret_cast<const std::uint8_t*>(utf8.data()) + at, take,
                                                 back.data() + got, static_cast<std::uint32_t>(back.size() - got));
            ASSERT_LT(r, UTF_ERR_TRUNCATED) << std::hex << static_cast<std::uint32_t>(first);
            got += r;
            at += take;
        }
        // The units must match in number and content, which shows that nothing was lost on the way
        // there or back.
        ASSERT_EQ(got, n_units) << std::hex << static_cast<std::uint32_t>(first);
        ASSERT_EQ(std::memcmp(back.data(), units.data(), n_units * 2), 0) << std::hex << static_cast<std::uint32_t>(first);
    }
}

struct ToUtf8Case {
    const char* name;
    std::vector<ucs2_char> src;  // without terminator
    std::uint32_t src_units;     // 0: up to a terminator appended here
    // Counted in bytes here, while src_units counts 16-bit units.
    std::uint32_t capacity;
    // The number of bytes written or an error value.
    std::uint16_t result;
    // With an error these are the bytes written before it.
    std::vector<std::uint8_t> bytes;
};

TEST(Utf8, FromUcs2EdgeCases) {
    // A low surrogate alone, or a high one before another character, becomes the byte 0xFF. A high
    // surrogate at the very end is an error instead, since its partner may still follow.
    // Characters are written whole or not at all: with room for 3, 'A' leaves 2 bytes, too few for
    // the euro sign, so only 'A' is there.
    const ToUtf8Case cases[] = {
        {"a umlaut", {0x00E4}, 0, 16, 2, {0xC3, 0xA4}},
        {"surrogate pair", {0xD83D, 0xDE00}, 0, 16, 4, {0xF0, 0x9F, 0x98, 0x80}},
        {"lone low surrogate", {0xDC00, 0x41}, 0, 16, 2, {0xFF, 0x41}},
        {"U+FFFE", {0xFFFE}, 0, 16, 1, {0xFF}},
        {"U+FFFF", {0xFFFF}, 0, 16, 1, {0xFF}},
        {"high surrogate before a letter", {0xD800, 0x41}, 0, 16, 2, {0xFF, 0x41}},
        {"final high surrogate", {0x41, 0xD800}, 0, 16, UTF_ERR_TRUNCATED, {0x41}},
        {"high surrogate at the count's end", {0xD800, 0xDC00}, 1, 16, UTF_ERR_TRUNCATED, {}},
        {"count stops early", {0x41, 0x42, 0x43}, 2, 16, 2, {0x41, 0x42}},
        {"full before a three-byte character", {0x41, 0x20AC}, 0, 3, UTF_ERR_FULL, {0x41}},
        {"exactly full", {0x20AC}, 0, 3, 3, {0xE2, 0x82, 0xAC}},
    };
    for (const ToUtf8Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ucs2_char> src = c.src;
        // The terminator is appended in every case and matters where src_units is 0.
        src.push_back(0);
        std::uint8_t out[16] = {};
        EXPECT_EQ(ucs2_to_utf8(src.data(), c.src_units, out, c.capacity), c.result);
        EXPECT_EQ(std::vector<std::uint8_t>(out, out + c.bytes.size()), c.bytes);
    }
}

struct FromUtf8Case {
    const char* name;
    std::vector<std::uint8_t> src;
    bool with_length;  // else terminated by a 0 byte
    // Counted in units, so a character beyond U+FFFF needs two.
    std::uint32_t capacity;
    std::uint16_t result;
    std::vector<ucs2_char> units;
};

TEST(Utf8, ToUcs2EdgeCases) {
    // U+FFFD replaces a broken sequence: in 41 C3 42 the lead wants a continuation, and 42 is used
    // up with it, so two units come out. Overlong forms are decoded to their value: C0 AF gives
    // 0x2F. The bytes 41 E2 82 are truncated when a length is given, but end in U+FFFD when a 0
    // byte cuts them.
    const FromUtf8Case cases[] = {
        {"broken sequence swallows its bad byte", {0x41, 0xC3, 0x42}, false, 8, 2, {0x41, 0xFFFD}},
        {"four bytes give a pair", {0xF0, 0x9F, 0x98, 0x80}, true, 8, 2, {0xD83D, 0xDE00}},
        {"pair without room", {0xF0, 0x9F, 0x98, 0x80}, true, 1, UTF_ERR_FULL, {}},
        {"no room at all", {0x41}, true, 0, UTF_ERR_FULL, {}},
        {"overlong NUL", {0xC0, 0x80, 0x41}, true, 8, 2, {0x0000, 0x41}},
        {"overlong slash", {0xC0, 0xAF}, true, 8, 1, {0x2F}},
        {"overlong three bytes", {0xE0, 0x81, 0x81}, true, 8, 1, {0x41}},
        {"encoded surrogate kept", {0xED, 0xA0, 0x80}, true, 8, 1, {0xD800}},
        {"beyond U+10FFFF", {0xF4, 0x90, 0x80, 0x80}, true, 8, 1, {0xFFFD}},
        {"five-byte lead", {0xF8, 0x88, 0x80, 0x80, 0x80, 0x41}, true, 8, 2, {0xFFFD, 0x41}},
        {"six-byte lead", {0xFC, 0x84, 0x80, 0x80, 0x80, 0x80, 0x41}, true, 8, 2, {0xFFFD, 0x41}},
        {"stray continuation byte", {0x80, 0x41}, true, 8, 2, {0xFFFD, 0x41}},
        {"byte 0xFE", {0xFE, 0x41}, true, 8, 2, {0xFFFD, 0x41}},
        {"byte 0xFF", {0xFF}, true, 8, 1, {0xFFFD}},
        {"bad byte takes the following continuations",
         {0xE2, 0x41, 0x80, 0xBF, 0xFF, 0x42}, true, 8, 2, {0xFFFD, 0x42}},
        {"sequence past the length", {0x41, 0xE2, 0x82}, true, 8, UTF_ERR_TRUNCATED, {0x41}},
        {"cut by a 0 byte", {0x41, 0xE2, 0x82}, false, 8, 2, {0x41, 0xFFFD}},
        {"euro", {0xE2, 0x82, 0xAC}, true, 8, 1, {0x20AC}},
    };
    for (const FromUtf8Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> src = c.src;
        src.push_back(0);
        ucs2_char out[8] = {};
        // A length of 0 means reading up to the 0 byte, so these cases rely on the terminator
        // pushed above.
        const std::uint32_t len = c.with_length ? static_cast<std::uint32_t>(c.src.size()) : 0;
        EXPECT_EQ(utf8_to_ucs2(src.data(), len, out, c.capacity), c.result);
        EXPECT_EQ(std::vector<ucs2_char>(out, out + c.units.size()), c.units);
    }
}

// The count comes from the lead byte alone. The old five- and six-byte leads still have one, 4 and
// 5, while continuation bytes, 0xFE and 0xFF have none.
TEST(Utf8, TrailCounts) {
    const struct {
        std::uint8_t lead;
        std::uint8_t trail;
    } cases[] = {{0x41, 0}, {0x80, 0}, {0xBF, 0}, {0xC0, 1}, {0xDF, 1}, {0xE0, 2}, {0xEF, 2},
                 {0xF0, 3}, {0xF7, 3}, {0xF8, 4}, {0xFB, 4}, {0xFC, 5}, {0xFD, 5}, {0xFE, 0}, {0xFF, 0}};
    for (const auto& c : cases) EXPECT_EQ(utf8_trail_count(c.lead), c.trail) << int(c.lead);
}

// ---- Strings ----

TEST(Ucs2Strings, CopyAndConcatenate) {
    auto src = U(u"abc");
    ucs2_char dst[8];
    // The fill value marks the units a copy has not touched.
    ucs2_memset(dst, 0x7777, 8);
    ucs2_strncpy(dst, src.data(), 3);  // n equal to the length: no terminator
    EXPECT_EQ(dst[2], 'c');
    EXPECT_EQ(dst[3], 0x7777);
    ucs2_memset(dst, 0x7777, 8);
    ucs2_strncpy(dst, src.data(), 6);  // padded with zeros up to n
    EXPECT_EQ(S(dst), u"abc");
    EXPECT_EQ(dst[5], 0);
    EXPECT_EQ(dst[6], 0x7777);
    ucs2_memset(dst, 0x7777, 8);
    // A count of 0 must write nothing, not even a terminator.
    ucs2_strncpy(dst, src.data(), 0);
    EXPECT_EQ(dst[0], 0x7777);

    ucs2_char cat[16] = {'x', 0};
    // The count limits what is appended, not the whole length, and the terminator comes on top of
    // it.
    ucs2_strncat(cat, src.data(), 2);  // cut, still terminated
    EXPECT_EQ(S(cat), u"xab");
    ucs2_strcat(cat, src.data());
    EXPECT_EQ(S(cat), u"xababc");
    EXPECT_EQ(ucs2_strlen(cat), 6u);
    // The size is in bytes and includes the terminator: (6 + 1) * 2.
    EXPECT_EQ(ucs2_strsize(cat), 14u);
}

TEST(Ucs2Strings, ByteOrderCopies) {
    const ucs2_char src[] = {0x1234, 0x00AB, 0};
    ucs2_char dst[4];
    std::uint8_t bytes[4];
    ucs2_strcpy_byteorder(dst, src, UCS2_TO_BIG_ENDIAN);
    // Looks at the units as they lie in memory, so the check is about the real byte order and not
    // about values.
    std::memcpy(bytes, dst, 4);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 4), (std::vector<std::uint8_t>{0x12, 0x34, 0x00, 0xAB}));
    EXPECT_EQ(dst[2], 0);
    ucs2_char back[4];
    ucs2_strcpy_byteorder(back, dst, UCS2_FROM_BIG_ENDIAN);
    EXPECT_EQ(S(back), S(src));
    ucs2_strcpy_byteorder(dst, src, UCS2_TO_LITTLE_ENDIAN);
    std::memcpy(bytes, dst, 4);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 4), (std::vector<std::uint8_t>{0x34, 0x12, 0xAB, 0x00}));
    ucs2_strcpy_byteorder(back, dst, UCS2_FROM_LITTLE_ENDIAN);
    EXPECT_EQ(S(back), S(src));
    ucs2_char pad[4] = {9, 9, 9, 9};
    // Mode 0 copies without swapping. The count of 3 takes in the terminator, and the fourth unit
    // stays as it was.
    ucs2_strncpy_byteorder(pad, src, 3, 0);
    EXPECT_EQ(pad[0], 0x1234);
    EXPECT_EQ(pad[2], 0);
    EXPECT_EQ(pad[3], 9);
}

TEST(Ucs2Strings, Search) {
    auto s = U(u"abcabc");
    EXPECT_EQ(ucs2_strchr(s.data(), 'b'), s.data() + 1);
    EXPECT_EQ(ucs2_strrchr(s.data(), 'b'), s.data() + 4);
    // Searching for 0 finds the terminator, from either end.
    EXPECT_EQ(ucs2_strchr(s.data(), 0), s.data() + 6);
    EXPECT_EQ(ucs2_strrchr(s.data(), 0), s.data() + 6);
    EXPECT_EQ(ucs2_strchr(s.data(), 'z'), nullptr);
    auto empty = U(u"");
    // An empty search string gives the end of the text, where the C library's strstr would give
    // its start.
    EXPECT_EQ(ucs2_strstr(s.data(), empty.data()), s.data() + 6);
    auto ca = U(u"ca");
    EXPECT_EQ(ucs2_strstr(s.data(), ca.data()), s.data() + 2);
    auto cb = U(u"cb");
    EXPECT_EQ(ucs2_strstr(s.data(), cb.data()), nullptr);
    auto set = U(u"dc");
    // The order within the set does not matter: 'c' at index 2 is the first unit of the text found
    // in it.
    EXPECT_EQ(ucs2_strpbrk(s.data(), set.data()), s.data() + 2);
    auto ab = U(u"ba");
    EXPECT_EQ(ucs2_strspn(s.data(), ab.data()), 2u);
    EXPECT_EQ(ucs2_strcspn(s.data(), set.data()), 2u);
}

TEST(Ucs2Strings, Compare) {
    auto a = U(u"a");
    auto ab = U(u"ab");
    // The result is the difference of the first two units that differ: 0 - 0x62. Callers may rely
    // on the sign.
    EXPECT_EQ(ucs2_strcmp(a.data(), ab.data()), -0x62);
    EXPECT_EQ(ucs2_strcmp(ab.data(), ab.data()), 0);
    const ucs2_char high[] = {0x8000, 0};
    // Units compare as unsigned values; taken as signed, 0x8000 would come before 'a'.
    EXPECT_EQ(ucs2_strcmp(high, a.data()), 0x8000 - 'a');
    EXPECT_EQ(ucs2_strncmp(a.data(), ab.data(), 1), 0);
    // With a count of 0 nothing is compared, so any two strings are equal.
    EXPECT_EQ(ucs2_strncmp(a.data(), ab.data(), 0), 0);
}

TEST(Ucs2Numbers, Parsing) {
    const struct {
        std::u16string text;
        // Parsing skips leading blanks and stops at the first unit that is no digit. Arabic digits
        // count and may be mixed with ASCII ones. Values beyond the range wrap modulo 2 to the 32,
        // so 4294967295 becomes -1.
        std::int32_t value;
    } ints[] = {{u"  -12x", -12}, {u"\u0661\u0662", 12}, {u"x", 0}, {u"+\u06F47", 47},
                {u"4294967295", -1}, {u"\t 2147483648", INT32_MIN}};
    for (const auto& c : ints) EXPECT_EQ(ucs2_atoi(U(c.text).data()), c.value);
    const struct {
        std::u16string text;
        // Comma and dot are both decimal points. An exponent far out of range must end in HUGE_VAL
        // or 0.
        double value;
    } doubles[] = {{u"1,5", 1.5}, {u"1.5", 1.5}, {u"2e3", 2000}, {u"-25e-1", -2.5}, {u" 7", 7},
                   {u"1e999999999", HUGE_VAL}, {u"1e-999999999", 0}};
    for (const auto& c : doubles) EXPECT_DOUBLE_EQ(ucs2_atof(U(c.text).data()), c.value);
}

TEST(Ucs2Numbers, Formatting) {
    const struct {
        // At least two digits are written, as in the 8-bit texts. The longest value has ten, so a
        // buffer of 12 units holds it with its terminator.
        std::uint32_t value;
        std::u16string text;
    } cases[] = {{0, u"00"}, {7, u"07"}, {10, u"10"}, {99, u"99"}, {100, u"100"}, {4294967295u, u"4294967295"}};
    for (const auto& c : cases) {
        ucs2_char buf[12];
        EXPECT_EQ(S(ucs2_utoa(c.value, buf)), c.text);
    }
    EXPECT_EQ(ucs2_digit_value(0x0665), 5);
    EXPECT_EQ(ucs2_digit_value(0x06F9), 9);
    // 0x066A comes right after the last Arabic-Indic digit, and 255 means that a unit is no digit.
    EXPECT_EQ(ucs2_digit_value(0x066A), 255);
    EXPECT_EQ(ucs2_isdigit('0'), 1);
    EXPECT_EQ(ucs2_isdigit('a'), 0);
}

TEST(Ucs2Classes, Table) {
    const struct {
        ucs2_char c;
        // Expected results, in the order of the checks in the loop. Letters without case, such as
        // Hebrew 0x05D0, count as upper. A unit may be in two classes: '-' is a sign and
        // punctuation.
        int upper, lower, decpoint, sign, punct, symbol, space;
    } cases[] = {
        {'A', 1, 0, 0, 0, 0, 0, 0},      {'z', 0, 1, 0, 0, 0, 0, 0},      {0x0100, 1, 0, 0, 0, 0, 0, 0},
        {0x0101, 0, 1, 0, 0, 0, 0, 0},   {0x0139, 1, 0, 0, 0, 0, 0, 0},   {0x013A, 0, 1, 0, 0, 0, 0, 0},
        {0x05D0, 1, 0, 0, 0, 0, 0, 0},   {0x0641, 1, 0, 0, 0, 0, 0, 0},   {0x063B, 0, 0, 0, 0, 0, 0, 0},
        {0x00D7, 0, 0, 0, 0, 0, 0, 0},   {0x00DF, 0, 1, 0, 0, 0, 0, 0},   {',', 0, 0, 1, 0, 1, 0, 0},
        {'.', 0, 0, 1, 0, 1, 0, 0},      {'-', 0, 0, 0, 1, 1, 0, 0},      {'+', 0, 0, 0, 1, 1, 0, 0},
        {'/', 0, 0, 0, 0, 1, 0, 0},      {'~', 0, 0, 0, 0, 1, 0, 0},      {0x00A3, 0, 0, 0, 0, 0, 1, 0},
        {0x00A2, 0, 0, 0, 0, 0, 0, 0},   {0x00A4, 0, 0, 0, 0, 0, 1, 0},   {0x20A0, 0, 0, 0, 0, 0, 1, 0},
        {' ', 0, 0, 0, 0, 0, 0, 1},      {'\t', 0, 0, 0, 0, 0, 0, 1},     {0x00A0, 0, 0, 0, 0, 0, 0, 0},
        {0x2000, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.c);
        // The comparison is with 1 itself, so the functions must return exactly 0 or 1 and not
        // just something nonzero.
        EXPECT_EQ(ucs2_isupper(c.c), c.upper);
        EXPECT_EQ(ucs2_islower(c.c), c.lower);
        // A letter is whatever is upper or lower, so this needs no column of its own.
        EXPECT_EQ(ucs2_isalpha(c.c), c.upper | c.lower);
        EXPECT_EQ(ucs2_isdecpoint(c.c), c.decpoint);
        EXPECT_EQ(ucs2_issign(c.c), c.sign);
        EXPECT_EQ(ucs2_ispunct(c.c), c.punct);
        EXPECT_EQ(ucs2_issymbol(c.c), c.symbol);
        EXPECT_EQ(ucs2_isspace(c.c), c.space);
    }
    EXPECT_EQ(ucs2_char_class('A', 0x105, UCS2_BIT_UPPER), 0);  // class 5
    EXPECT_EQ(ucs2_char_class('A', 0x100, UCS2_BIT_UPPER), 1);  // only the low 8 bits count
    EXPECT_EQ(ucs2_isxdigit('f'), 1);
    // The low byte of 0x0166 is 'f', so this fails if the unit is cut to 8 bits before the test.
    EXPECT_EQ(ucs2_isxdigit(0x0166), 0);
    // The delete character counts as visible here, the space does not.
    EXPECT_EQ(ucs2_isgraph_ascii(0x7F), 1);
    EXPECT_EQ(ucs2_isgraph_ascii(' '), 0);
}

// ---- 8-bit conversions ----

TEST(Ucs2EightBit, WithoutCodeTableLatin1) {
    // With no table set, bytes and units up to 0xFF map one to one.
    text_code_table_set_for_test(nullptr);
    ucs2_char u[8];
    // A count of -1 means up to the terminator. A positive count cuts the text, and the result is
    // still terminated.
    ucs2_from_ascii(u, "a\xE4", -1);
    EXPECT_EQ(S(u), u"a\u00E4");
    ucs2_from_ascii(u, "abcdef", 3);
    EXPECT_EQ(S(u), u"abc");
    const ucs2_char src[] = {'a', 0x20AC, 0x00E4, 0};
    char out[8];
    // The euro sign has no 8-bit value here and becomes a question mark, while 0x00E4 passes
    // through as one byte.
    ucs2_to_ascii(out, src, -1);
    EXPECT_STREQ(out, "a?\xE4");
    ucs2_to_ascii(out, src, 1);
    EXPECT_STREQ(out, "a");
}

TEST(Ucs2EightBit, ThroughTheCodeTable) {
    ucs2_char table[256];
    for (int b = 0; b < 256; ++b) table[b] = static_cast<ucs2_char>(b);
    // The table is the identity except for this byte, so a euro sign in the result can only come
    // from the table.
    table[0x80] = 0x20AC;
    text_code_table_set_for_test(table);
    ucs2_char u[8] = {'>', 0};
    // The text is appended after the '>' already there, with each byte looked up in the table.
    ucs2_strcat_ascii(u, "\x80");
    EXPECT_EQ(S(u), u">\u20AC");
    char out[8];
    const ucs2_char src[] = {0x20AC, 0x0394, 0};
    // The way back looks for the unit among the table's entries: 0x20AC is found at 0x80, while
    // 0x0394 is in none and becomes a question mark.
    ucs2_to_ascii(out, src, -1);
    EXPECT_STREQ(out, "\x80?");
    // The table is a local array, so the setting is undone before it goes out of scope.
    text_code_table_set_for_test(nullptr);
}

}  // namespace
