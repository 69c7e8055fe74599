// The UCS-2 formatter: glibc's swprintf as the oracle where the two agree,
// a table of the phone's own cases, the bounds of the destination, %n, and
// the digits and decimal separator of a second language.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cwchar>
#include <limits>
#include <string>
#include <vector>

#include "language_texts.h"
#include "text.h"
#include "texts_en.h"
#include "ucs2.h"
#include "ucs2_format.h"

namespace {

constexpr std::uint8_t kEnglish = 35;
constexpr std::uint8_t kSecond = 16;  // a language with digits of its own
constexpr std::uint16_t kSeparatorText = 0x60A;
constexpr std::uint16_t kNameText = 0x239;

std::u16string Widened(const char* s) {
    std::u16string out;
    for (; *s; ++s) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*s)));
    return out;
}

const ucs2_char* Units(const std::u16string& s) { return reinterpret_cast<const ucs2_char*>(s.c_str()); }

std::u16string Text(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s; ++s) out.push_back(static_cast<char16_t>(*s));
    return out;
}

// Formats into a roomy buffer; the return value must be the text's length.
std::u16string Format(const char* format, ...) {
    ucs2_char buffer[512];
    va_list ap;
    va_start(ap, format);
    const int n = ucs2_vformat(buffer, 512, Units(Widened(format)), ap);
    va_end(ap);
    const std::u16string out = Text(buffer);
    EXPECT_EQ(n, static_cast<int>(out.size())) << format;
    return out;
}

int FormatInto(ucs2_char* dst, std::size_t capacity, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    const int n = ucs2_vformat(dst, capacity, Units(Widened(format)), ap);
    va_end(ap);
    return n;
}

int FormatNull(ucs2_char* dst, std::size_t capacity, ...) {
    va_list ap;
    va_start(ap, capacity);
    const int n = ucs2_vformat(dst, capacity, nullptr, ap);
    va_end(ap);
    return n;
}

// A text argument, given to us as UCS-2 and to swprintf as wchar_t.
struct Str {
    std::u16string ours;
    std::wstring theirs;
    explicit Str(const char16_t* s) : ours(s), theirs(ours.begin(), ours.end()) {}
};

template <typename T>
T Ours(T v) { return v; }
const ucs2_char* Ours(const Str& s) { return Units(s.ours); }
template <typename T>
T Theirs(T v) { return v; }
const wchar_t* Theirs(const Str& s) { return s.theirs.c_str(); }

// The format as swprintf wants it: %s and %c take wide arguments there.
std::wstring ForC(const char* format) {
    std::wstring out;
    for (const char* p = format; *p; ++p) {
        out.push_back(static_cast<wchar_t>(*p));
        if (*p != '%') continue;
        for (++p; *p && std::string("-+ #0123456789.*hl").find(*p) != std::string::npos; ++p)
            out.push_back(static_cast<wchar_t>(*p));
        if (*p == 's' || *p == 'c') out.push_back(L'l');
        if (!*p) break;
        out.push_back(static_cast<wchar_t>(*p));
    }
    return out;
}

template <typename... A>
void ExpectLikeC(const char* format, const A&... args) {
    wchar_t buffer[512];
    const int n = std::swprintf(buffer, 512, ForC(format).c_str(), Theirs(args)...);
    ASSERT_GE(n, 0) << format;
    const std::u16string want(buffer, buffer + n);
    EXPECT_EQ(Format(format, Ours(args)...), want) << format;
}

class Ucs2FormatTest : public ::testing::Test {
protected:
    void SetUp() override {
        // English as the pack generator writes it, and a second language
        // with its own separator and name text.
        std::vector<std::u16string> english = ppmgen::english_texts();
        english[kNameText] = u"Gallery";
        std::vector<std::u16string> second = english;
        second[kSeparatorText] = u"\u066B";
        second[kNameText] = u"\u0627\u0644\u0635\u0648\u0631";
        texts_.use({{kEnglish, english}, {kSecond, second}});
        text_code_table_set_for_test(nullptr);
        text_current_language = kEnglish;
    }
    void TearDown() override {
        text_code_table_set_for_test(nullptr);
        text_current_language = kEnglish;
    }

private:
    ppmgen::LanguageTexts texts_;
};

// ---- Where C and the phone agree ----

TEST_F(Ucs2FormatTest, SignedDecimalLikeC) {
    EXPECT_EQ(Format("%5d|%-5d|%05d|%#x|%#x", 42, 42, 42, 0u, 255u), u"   42|42   |00042|0|0xff");
    ExpectLikeC("%d|%i|%d|%d|%d", 0, -7, 42, INT_MIN, INT_MAX);
    ExpectLikeC("%5d|%-5d|%05d|", 42, 42, 42);
    ExpectLikeC("%+d|% d|%+d|% d|%+ d", 5, 5, -5, -5, 5);
    ExpectLikeC("%-+6d|%05d|%+05d|%06d", 42, -42, 42, INT_MIN);
    ExpectLikeC("%.3d|%8.3d|%-8.3d|%.1d", 7, -7, 7, 123);
    ExpectLikeC("%*d|%*d|%.*d|%-*d", 6, 42, -6, 42, 4, 42, 3, 1);
    ExpectLikeC("%hd|%hd", 0x18000, 0x7FFF);
    ExpectLikeC("%ld|%ld|%li", LONG_MIN, LONG_MAX, -1L);
}

TEST_F(Ucs2FormatTest, UnsignedOctalAndHexadecimalLikeC) {
    ExpectLikeC("%u|%u|%o|%#o|%#o|%o", 0u, UINT_MAX, 8u, 8u, 0u, UINT_MAX);
    ExpectLikeC("%x|%X|%#x|%#X|%#x", 255u, 255u, 255u, 0xBEEFu, 0u);
    ExpectLikeC("%#06x|%08X|%-#8x|%.4x|%6.3x", 255u, 0xBEEFu, 255u, 0xAu, 0xAu);
    ExpectLikeC("%ho|%lu|%lx|%#lX", 0x12345u, ULONG_MAX, ULONG_MAX, 0xABCDEF012345UL);
}

TEST_F(Ucs2FormatTest, StringsAndCharactersLikeC) {
    const Str ab(u"ab");
    const Str word(u"\u0416\u0438\u0437\u043D\u044C");  // not 8-bit
    const Str empty(u"");
    ExpectLikeC("%s|%5s|%-5s|%.1s|%5.1s|%-5.3s|", ab, ab, ab, ab, ab, word);
    ExpectLikeC("[%s][%3s][%.0s]", empty, empty, word);
    ExpectLikeC("%c%c%c", 'A', 0x416, '%');
    ExpectLikeC("100%% of %s%%", word);
}

TEST_F(Ucs2FormatTest, FixedPointLikeC) {
    ExpectLikeC("%.2f|%.0f|%.0f|%.3f|%.1f", 3.14159, 2.5, 3.5, -0.0005, -0.0);
    ExpectLikeC("%10.2f|%-10.2f|%010.2f|%06.1f|", 1234.5, -1.25, -1.25, -1.5);
    ExpectLikeC("%.2f|%.1f|%.10f", 0.125, 1e20, 1.0 / 3);
    ExpectLikeC("%.30f", 0.1);
    ExpectLikeC("%.2f|%.3f", 1.7976931348623157e308, 5e-324);
    ExpectLikeC("%.1f|%.1f|%8.1f|%-8.1f|%08.1f", std::numeric_limits<double>::infinity(),
                -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity());
    ExpectLikeC("%.1f|%6.1f", std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN());
    // %f between other conversions: its argument is a double, not two words.
    ExpectLikeC("%d %.1f %d %.2f %c", 1, 2.25, 3, -4.5, 'z');
}

// ---- The phone's own cases ----

TEST_F(Ucs2FormatTest, CasesWhereThePhoneDiffersFromC) {
    const ucs2_char counted16[] = {3, 'a', 'b', 'c', 'd', 0};
    const ucs2_char counted16_high[] = {0x7702, 'x', 'y', 'z', 0};  // only the low byte counts
    const char counted8[] = "\x02xyz";
    const ucs2_char* none16 = nullptr;
    const char* none8 = nullptr;
    struct Case {
        std::u16string got;
        std::u16string want;
    };
    const Case cases[] = {
        // The zero flag fills the width even with a precision.
        {Format("%08.3d|%06.2x", 42, 255u), u"00000042|0000ff"},
        // The zero flag wins over left-justify.
        {Format("%-05d|", 42), u"00042|"},
        // Precision 0 of 0 still puts the digit.
        {Format("%.0d|%.0u|%.0x|%.0o", 0, 0u, 0u, 0u), u"0|0|0|0"},
        // "h" applies to d, i and o only.
        {Format("%ho|%hx|%hu|%hi", 0x12345u, 0x12345u, 0x12345u, 0x1FFFF), u"21505|12345|74565|-1"},
        // N is decimal, U a UCS-2 text; a and S 8-bit texts.
        {Format("%N|%U|%S|%4a|%-4S|%.1a", 7u, Units(u"uv"), "ab", "cd", "e", "fg"), u"7|uv|ab|  cd|e   |f"},
        // Counted strings.
        {Format("%#s|%#5s|%#-5s|%#s", counted16, counted16, counted16, counted16_high), u"abc|  abc|abc  |xy"},
        {Format("%#S|%#4a", counted8, counted8), u"xy|  xy"},
        // Missing texts.
        {Format("%s|%8s|%-8U|%S|%a", none16, none16, none16, none8, none8), u"(null)|  (null)|(null)  |(null)|(null)"},
        // A character takes no padding.
        {Format("%-3c|%3c|", 'q', 'r'), u"q|r|"},
        // Pointers.
        {Format("%p|%p|%8p", reinterpret_cast<void*>(0x1234), nullptr, reinterpret_cast<void*>(0xAB)),
         u"0x1234|0x0|    0xab"},
        // Without a precision %f has the fewest digits that read back.
        {Format("%f|%f|%f|%f", 1.5, 0.1, 100.0, -2.0), u"1.5|0.1|100|-2"},
        // Any other conversion character stands for itself; a format that
        // ends inside a conversion ends there.
        {Format("%q|%5%|%y"), u"q|%|y"},
        {Format("ab%"), u"ab"},
        {Format("ab%-08.3l"), u"ab"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST_F(Ucs2FormatTest, TextIdsInTheCurrentLanguage) {
    EXPECT_EQ(Format("[%s] %-9s|", TEXT_ID(kNameText), TEXT_ID(kNameText)), u"[Gallery] Gallery  |");
    text_current_language = kSecond;
    EXPECT_EQ(Format("[%s]", TEXT_ID(kNameText)), u"[\u0627\u0644\u0635\u0648\u0631]");
    EXPECT_EQ(Format("[%3.1U]", TEXT_ID(kNameText)), u"[  \u0627]");
}

TEST_F(Ucs2FormatTest, EightBitTextsGoThroughTheCodeTable) {
    EXPECT_EQ(Format("%S", "\x80\xE9"), u"\u0080\u00E9");  // no table: Latin-1
    const ppmgen::CodeTable table = ppmgen::default_code_table();
    text_code_table_set_for_test(reinterpret_cast<const ucs2_char*>(table.data()));
    EXPECT_EQ(Format("%S|%#a", "\x80\xE9", "\x01\x80"), u"\u20AC\u00E9|\u20AC");
}

// ---- The destination ----

TEST_F(Ucs2FormatTest, CapacityBoundsWhatIsStored) {
    // "%5d|%s" of 42 and "abc": 10 units.
    struct Case {
        std::size_t capacity;
        std::u16string stored;
    };
    const Case cases[] = {
        {1, u""},
        {2, u" "},
        {10, u"   42|abc"},  // one short of the terminator's room
        {11, u"   42|abc!"},
        {12, u"   42|abc!"},
    };
    for (const Case& c : cases) {
        std::vector<ucs2_char> buffer(c.capacity + 2, 0xEEEE);
        EXPECT_EQ(FormatInto(buffer.data(), c.capacity, "%5d|%s!", 42, Units(u"abc")), 10) << c.capacity;
        EXPECT_EQ(Text(buffer.data()), c.stored) << c.capacity;
        EXPECT_EQ(buffer[c.stored.size()], 0) << c.capacity;
        EXPECT_EQ(buffer[c.capacity], 0xEEEE) << c.capacity;  // nothing at or past the capacity
    }
    // Capacity 0 and no destination only count.
    ucs2_char untouched[1] = {0xEEEE};
    EXPECT_EQ(FormatInto(untouched, 0, "%d", 12345), 5);
    EXPECT_EQ(untouched[0], 0xEEEE);
    EXPECT_EQ(FormatInto(nullptr, 100, "%s%d", Units(u"abc"), 12345), 8);
    // A null format is an empty one.
    ucs2_char buffer[4] = {0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE};
    EXPECT_EQ(FormatNull(buffer, 4), 0);
    EXPECT_EQ(buffer[0], 0);
}

TEST_F(Ucs2FormatTest, CountConversionStoresTheCountSoFar) {
    int n = -1, m = -1;
    EXPECT_EQ(Format("ab%ncd%5d%n|", &n, 7, &m), u"abcd    7|");
    EXPECT_EQ(n, 2);
    EXPECT_EQ(m, 9);
    // The count goes on past the capacity.
    ucs2_char buffer[3];
    EXPECT_EQ(FormatInto(buffer, 3, "abcdef%n", &n), 6);
    EXPECT_EQ(n, 6);
    // "h": a 16-bit word, its neighbour untouched; "l": a long.
    std::int16_t words[2] = {-1, -1};
    long wide = -1;
    EXPECT_EQ(Format("xyz%hn%ln", &words[0], &wide), u"xyz");
    EXPECT_EQ(words[0], 3);
    EXPECT_EQ(words[1], -1);
    EXPECT_EQ(wide, 3);
    // A null target is skipped.
    EXPECT_EQ(Format("a%nb", static_cast<int*>(nullptr)), u"ab");
}

// ---- Languages ----

TEST_F(Ucs2FormatTest, DigitsAndSeparatorOfTheCurrentLanguage) {
    // English: plain digits, the pack's separator.
    EXPECT_EQ(Format("%.1f|%d", 2.25, 1234), u"2.2|1234");
    text_current_language = kSecond;
    struct Case {
        std::u16string got;
        std::u16string want;
    };
    const Case cases[] = {
        {Format("%d|%-5d|%05d", 1234, 42, -42), u"\u0661\u0662\u0663\u0664|\u0664\u0662   |-\u0660\u0660\u0664\u0662"},
        {Format("%.3u|%o", 5u, 8u), u"\u0660\u0660\u0665|\u0661\u0660"},
        // Hexadecimal letters stay letters.
        {Format("%#x|%X|%#x", 0x1Au, 0xB0u, 0u), u"0x\u0661a|B\u0660|\u0660"},
        {Format("%.2f|%07.2f|%.0f", 3.14159, -3.5, 7.0),
         u"\u0663\u066B\u0661\u0664|-\u0660\u0660\u0663\u066B\u0665\u0660|\u0667"},
        {Format("%f|%.1f", 0.5, std::numeric_limits<double>::infinity()), u"\u0660\u066B\u0665|inf"},
        // Texts are not touched.
        {Format("%s", Units(u"a1")), u"a1"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
    // Back in English the digits and separator are plain again.
    text_current_language = kEnglish;
    EXPECT_EQ(Format("%07.2f", -3.5), u"-003.50");
}

}  // namespace
