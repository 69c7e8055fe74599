// The UCS-2 string library: allocation and 16-bit limits, search, compare,
// classes, numbers in both directions, trimming and the hash.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "browser_test_support.h"
#include "rzx_memseg_ujx.h"
#include "rzx_string.h"

namespace {

using bt::P;
using bt::S;
using bt::U;

using BrowserString = bt::BrowserTest;

// Frees a library string at the end of the scope, also when an assertion leaves early, and may
// hold null. It must not be copied, as both copies would delete the same string.
struct Owned {
    RZ_Ucs2* s;
    explicit Owned(RZ_Ucs2* p) : s(p) {}
    ~Owned() { RZ_Str_Delete(s); }
};

TEST_F(BrowserString, AllocationCopyAndConcatenation) {
    const std::u16string abc = U("abc"), de = U("de");
    Owned dup(RZ_Str_Strdup(P(abc)));
    EXPECT_EQ(S(dup.s), "abc");
    Owned cat(RZ_Str_Newcat(P(abc), P(de)));
    EXPECT_EQ(S(cat.s), "abcde");
    Owned sub(RZ_Str_Substr(P(abc), 1, 2));
    EXPECT_EQ(S(sub.s), "bc");
    // A start equal to the length is still valid for a count of 0 and gives an empty string, not
    // null.
    Owned empty(RZ_Str_Substr(P(abc), 3, 0));
    EXPECT_EQ(S(empty.s), "");
    // The result stops before the character found. If the character does not occur, there is no
    // string at all.
    Owned before(RZ_Str_SubstrToChar(P(abc), 'c'));
    EXPECT_EQ(S(before.s), "ab");
    EXPECT_EQ(RZ_Str_SubstrToChar(P(abc), 'x'), nullptr);
    Owned fresh(RZ_Str_New(5));
    EXPECT_EQ(S(fresh.s), "");
    RZ_Str_Delete(nullptr);

    RZ_Ucs2 buffer[8];
    // All 5 units are written: the three letters, then zeros up to the count. The return value
    // points behind the last unit, not to the start.
    EXPECT_EQ(RZ_Str_Strncpy(buffer, P(abc), 5), buffer + 5);
    EXPECT_EQ(buffer[2], 'c');
    EXPECT_EQ(buffer[3], 0);
    EXPECT_EQ(buffer[4], 0);
    RZ_Str_Strcpy(buffer, P(abc));
    // The return value is the place where the appended text begins, here behind "abc", unlike
    // strcat's start of the buffer.
    EXPECT_EQ(RZ_Str_Strcat(buffer, P(de)), buffer + 3);
    EXPECT_EQ(S(buffer), "abcde");
    RZ_Str_StrcpyConst(buffer, "x");
    RZ_Str_StrcatConst(buffer, "yz");
    EXPECT_EQ(S(buffer), "xyz");
}

TEST_F(BrowserString, LengthsNeverWrapIntoAnAllocation) {
    const std::u16string half(40000, u'a');
    // In 16 bits the sum 80,000 would wrap to 14,464 and give a buffer far too small for the text,
    // so the call has to return null.
    EXPECT_EQ(RZ_Str_Newcat(P(half), P(half)), nullptr) << "80,000 characters";
    EXPECT_EQ(RZ_Str_New(65536), nullptr);
    Owned most(RZ_Str_New(65535));
    EXPECT_NE(most.s, nullptr);
    // A range beyond the string is reported and refused.
    EXPECT_EQ(RZ_Str_Substr(P(U("abc")), 2, 2), nullptr);
    // Start plus count wraps to 1 in 32 bits, so a check of the plain sum would let this range
    // through.
    EXPECT_EQ(RZ_Str_Substr(P(U("abc")), 0xFFFFFFFF, 2), nullptr);
    // The size in bytes fits 16 bits up to 32,766 characters.
    const std::u16string fits(32766, u'a'), over(32767, u'a');
    // 32,766 characters and the terminator take 32,767 * 2 = 65,534 bytes. One more character
    // makes 65,536, which does not fit 16 bits and is reported as 0.
    EXPECT_EQ(RZ_Str_Strsize(P(fits)), 65534);
    EXPECT_EQ(RZ_Str_Strsize(P(over)), 0);
    const std::u16string huge(70000, u'a');
    // The length stops at 65,535 instead of wrapping to 4,464.
    EXPECT_EQ(RZ_Str_Strlen(P(huge)), 65535);
}

TEST_F(BrowserString, SegmentStrings) {
    const RZ_Uint32 sid = RZ_MemSeg_Initialize();
    // Strings made in a segment belong to it. They are not deleted one by one but go together when
    // the segment is freed, and may not be used afterwards.
    RZ_Ucs2* copy = RZ_Str_SegNewcpy(P(U("segment")), sid);
    EXPECT_EQ(S(copy), "segment");
    EXPECT_EQ(S(RZ_Str_SegSubstr(copy, 3, 4, sid)), "ment");
    EXPECT_EQ(S(RZ_Str_SegNew(3, sid)), "");
    RZ_MemSeg_FreeSegment(sid);
}

TEST_F(BrowserString, SearchAndReplace) {
    std::u16string s = U("abcabc");
    // Points into s itself, so the replacement at the end changes s and the expected positions are
    // plain offsets.
    RZ_Ucs2* p = const_cast<RZ_Ucs2*>(P(s));
    EXPECT_EQ(RZ_Str_Strchr(p, 'c'), p + 2);
    // Searching for 0 finds the terminator, from either direction.
    EXPECT_EQ(RZ_Str_Strchr(p, 0), p + 6);
    EXPECT_EQ(RZ_Str_Strchr(p, 'x'), nullptr);
    EXPECT_EQ(RZ_Str_Strrchr(p, 'c'), p + 5);
    EXPECT_EQ(RZ_Str_Strrchr(p, 0), p + 6);
    EXPECT_EQ(RZ_Str_Strrchr(p, 'x'), nullptr);
    EXPECT_EQ(RZ_Str_Strstr(p, P(U("ca"))), p + 2);
    EXPECT_EQ(RZ_Str_Strstr(p, P(U(""))), p);
    EXPECT_EQ(RZ_Str_Strstr(p, P(U("cb"))), nullptr);
    // The replacement works in place and returns how many characters it changed.
    EXPECT_EQ(RZ_Str_StrcharReplace(p, 'b', 'x'), 2u);
    EXPECT_EQ(S(s), "axcaxc");
}

// Reduces a comparison result to -1, 0 or 1, since the table below fixes just the direction and
// not the size of the difference.
int Sign(int v) { return (v > 0) - (v < 0); }

TEST_F(BrowserString, Compare) {
    struct Case {
        const char* a;
        const char* b;
        int exact, folded;
    };
    // Folding covers ASCII letters only: "abc" and "ABC" become equal, while "Ä" and "ä" stay
    // different. A string that is the beginning of another sorts first.
    const Case cases[] = {{"abc", "abc", 0, 0}, {"abc", "ABC", 1, 0}, {"ab", "abc", -1, -1},
                          {"b", "a", 1, 1},     {"Ä", "ä", -1, -1}, {"", "", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        const std::u16string a = U(c.a), b = U(c.b);
        EXPECT_EQ(Sign(RZ_Str_Strcmp(P(a), P(b))), c.exact);
        EXPECT_EQ(Sign(RZ_Str_Stricmp(P(a), P(b))), c.folded);
    }
    EXPECT_EQ(RZ_Str_Strcmp(P(U("a")), P(U("c"))), -2) << "the difference of the units";
    EXPECT_EQ(RZ_Str_Strncmp(P(U("abX")), P(U("abY")), 2), 0);
    EXPECT_EQ(RZ_Str_Strncmp(P(U("x")), P(U("y")), 0), 0);
    EXPECT_EQ(RZ_Str_Strnicmp(P(U("ABx")), P(U("aby")), 2), 0);
    EXPECT_EQ(RZ_Str_StrcmpConst(P(U("http")), "http"), 0);
    EXPECT_EQ(RZ_Str_StricmpConst(P(U("HTTP")), "http"), 0);
    // This variant compares the first characters before it looks at the count, so a count of 0
    // does not mean equal as it does for RZ_Str_Strncmp.
    EXPECT_NE(RZ_Str_StrncmpConst(P(U("x")), "y", 0), 0) << "the first characters count even for 0";
    EXPECT_EQ(RZ_Str_StrncmpConst(P(U("xa")), "xb", 1), 0);
    EXPECT_EQ(RZ_Str_StrnicmpConst(P(U("Xa")), "xb", 1), 0);
    EXPECT_EQ(RZ_Str_AsciiStricmp("Abc", "aBC"), 0);
    EXPECT_LT(RZ_Str_AsciiStrcmp("a", "b"), 0);
    EXPECT_EQ(RZ_Str_AsciiStrnicmp("abX", "ABy", 2), 0);
    EXPECT_EQ(RZ_Str_AsciiStrnicmp("x", "y", 0), 0);
}

TEST_F(BrowserString, ClassesAreAscii) {
    EXPECT_TRUE(RZ_Str_Isalpha('z'));
    // 0xE4 is the letter "ä", which lies outside ASCII and so is neither a letter here nor changed
    // by the case functions below.
    EXPECT_FALSE(RZ_Str_Isalpha(0xE4));
    EXPECT_TRUE(RZ_Str_Isxdigit('F'));
    EXPECT_FALSE(RZ_Str_Isxdigit('g'));
    for (RZ_Ucs2 c : {9, 10, 11, 12, 13, 32}) EXPECT_TRUE(RZ_Str_Isspace(c)) << c;
    EXPECT_FALSE(RZ_Str_Isspace(0xA0));
    // 0xAD is the soft hyphen, accepted as a separator beside the ordinary "-".
    EXPECT_TRUE(RZ_Str_IsSeparator(0xAD));
    EXPECT_TRUE(RZ_Str_IsSeparator('-'));
    EXPECT_TRUE(RZ_Str_Iscntrl(1));
    // Tab counts as white space and not as a control character.
    EXPECT_FALSE(RZ_Str_Iscntrl(9));
    EXPECT_EQ(RZ_Str_ToUpper(0xE4), 0xE4);
    std::u16string s = U("MiXeD ä");
    RZ_Str_Strupr(const_cast<RZ_Ucs2*>(P(s)));
    EXPECT_EQ(S(s), "MIXED ä");
    RZ_Str_Strlwr(const_cast<RZ_Ucs2*>(P(s)));
    EXPECT_EQ(S(s), "mixed ä");
}

TEST_F(BrowserString, Conversions) {
    char* narrow = RZ_Str_CvtToAscii(P(U("aé中")));
    // Each unit keeps its low byte only: "é" (00E9) gives E9 and "中" (4E2D) gives 2D, which is a
    // hyphen. The loss is not reported.
    EXPECT_EQ(std::string(narrow), std::string("a\xE9\x2D"));
    RZ_Str_AsciiDelete(narrow);
    Owned wide(RZ_Str_CvtFromAscii("Ab"));
    EXPECT_EQ(S(wide.s), "Ab");
    Owned signedByte(RZ_Str_Ucs2FromAscii("\xE9"));
    // The byte E9 is -23 as a signed char, and extending it to 16 bits gives FFE9 instead of 00E9.
    EXPECT_EQ(signedByte.s[0], 0xFFE9) << "bytes are taken as signed";
    char buffer[16] = "ab";
    // Returns the position of the new terminator, behind the three copied characters.
    EXPECT_EQ(RZ_Str_AsciiStrcpy(buffer, "xyz"), buffer + 3);
    RZ_Str_AsciiStrcat(buffer, "!");
    EXPECT_STREQ(buffer, "xyz!");
    EXPECT_EQ(RZ_Str_AsciiStrlen(buffer), 4u);
    EXPECT_EQ(RZ_Str_AsciiToUpper('q'), 'Q');
}

TEST_F(BrowserString, Strtol) {
    struct Case {
        const char* text;
        int base;
        RZ_Int32 value;
        int end;  // -1: null end position
    };
    // A "+" may be followed by "-": in "  +-12x" two blanks, two signs and two digits are
    // consumed, so the end is 6. A value outside the signed 32-bit range gives 0 with a null end,
    // which sets it apart from a real 0. Without any digit the result is 0 and the end is not
    // null.
    const Case cases[] = {
        {"  +-12x", 10, -12, 6},     {"2147483648", 10, 0, -1},       {"2147483647", 10, 2147483647, 10},
        {"-2147483648", 10, INT32_MIN, 11}, {"-2147483649", 10, 0, -1}, {"4294967296", 10, 0, -1},
        {"99999999999", 10, 0, -1},  {"abc", 10, 0, 0},              {"1g", 16, 1, 2},
        {"ff", 16, 255, 2},          {"7fffffff", 16, INT32_MAX, 8}, {"80000000", 16, 0, -1},
        {"19", 8, 1, 2},             {"+", 10, 0, 1},                {"", 10, 0, 0},
        {"\t 42 ", 10, 42, 4},       {"0", 10, 0, 1},                {"12ab", 10, 12, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::u16string s = U(c.text);
        // Starts at a position that no case expects, so the call must set the end itself on
        // success and on overflow.
        const RZ_Ucs2* end = P(s) + 100;
        EXPECT_EQ(RZ_Str_Strtol(P(s), &end, c.base), c.value);
        if (c.end < 0)
            EXPECT_EQ(end, nullptr);
        else
            EXPECT_EQ(end, P(s) + c.end);
    }
    // Without the minus sign; the signed range stays the limit.
    const std::u16string minus = U("-5"), big = U("2147483648");
    const RZ_Ucs2* end = nullptr;
    // The minus sign is not accepted here, so nothing is consumed and the end stays at the start
    // of the text.
    EXPECT_EQ(RZ_Str_Strtoul(P(minus), &end, 10), 0);
    EXPECT_EQ(end, P(minus));
    EXPECT_EQ(RZ_Str_Strtoul(P(big), &end, 10), 0);
    EXPECT_EQ(end, nullptr);
    RZ_Int32 value = 7;
    // The status variant reports overflow as an error code, so the caller need not examine the end
    // for null.
    EXPECT_EQ(RZ_Str_StrtolStatus(P(big), &end, 10, &value), RZ_STAT_BAD_INPUT_PARAM);
    EXPECT_EQ(RZ_Str_StrtolStatus(P(U("-3")), &end, 10, &value), RZ_STAT_SUCCESS);
    EXPECT_EQ(value, -3);
    EXPECT_EQ(RZ_Str_Atoi(P(U(" 77z"))), 77);
}

TEST_F(BrowserString, StrtolAgreesWithTheCLibraryWithinRange) {
    unsigned seed = 99;
    for (int i = 0; i < 2000; ++i) {
        seed = seed * 1103515245u + 12345u;
        // The factor 0, 1 or 2 takes part of the values beyond 32 bits, so both branches below are
        // exercised. The 64-bit strtoll still reads those exactly and can serve as the reference.
        const long long v = static_cast<long long>(static_cast<int>(seed)) * ((seed >> 3) % 3);
        const std::string text = std::to_string(v);
        const std::u16string s = U(text);
        const RZ_Ucs2* end = nullptr;
        const RZ_Int32 parsed = RZ_Str_Strtol(P(s), &end, 10);
        errno = 0;
        const long long oracle = std::strtoll(text.c_str(), nullptr, 10);
        if (oracle >= INT32_MIN && oracle <= INT32_MAX) {
            EXPECT_EQ(parsed, oracle) << text;
            EXPECT_NE(end, nullptr) << text;
        } else {
            EXPECT_EQ(end, nullptr) << text;
        }
    }
}

TEST_F(BrowserString, CvtToFloat32) {
    struct Case {
        const char* text;
        bool ok;
        float value;
        int end;  // characters consumed (-1: not checked)
    };
    // Digits on one side of the point are enough, but "." alone or an exponent without digits
    // fails. Too large a number is an error, as with 1e39, while too small a one succeeds as 0.
    // That includes 5e-39, which a float could hold only in subnormal form.
    const Case cases[] = {
        {"-.5", true, -0.5f, 3},     {"1e-80", true, 0.0f, 5},   {"1e39", false, 0, -1},   {".", false, 0, -1},
        {"3.", true, 3.0f, 2},       {"2e", false, 0, -1},       {"1.5x", true, 1.5f, 3},  {"+", false, 0, -1},
        {"-", false, 0, -1},         {"", false, 0, -1},         {"   ", false, 0, -1},    {"x1", false, 0, -1},
        {" \t12.25", true, 12.25f, 7}, {"1e+2", true, 100.0f, 4}, {"2E-1", true, 0.2f, 4}, {"1e+", false, 0, -1},
        {"7", true, 7.0f, 1},        {"3.4e38", true, 3.4e38f, 6}, {"1e-45", true, 0.0f, 5}, {"5e-39", true, 0.0f, 5},
        {"1e77", false, 0, -1},      {"0.000001", true, 1e-6f, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::u16string s = U(c.text);
        // A marker value that no case expects, so a failing call that wrote to the output would be
        // noticed.
        float out = 42.0f;
        const RZ_Ucs2* end = nullptr;
        const RZ_Status_t status = RZ_Str_CvtToFloat32(P(s), &end, &out);
        EXPECT_EQ(status, c.ok ? RZ_STAT_SUCCESS : RZ_STAT_BAD_INPUT_PARAM);
        if (!c.ok) {
            EXPECT_EQ(out, 42.0f) << "unchanged on failure";
            continue;
        }
        // The tolerance is relative, so where 0 is expected the result must be exactly 0.
        EXPECT_NEAR(out, c.value, std::fabs(c.value) * 1e-6f);
        if (c.end >= 0) {
            EXPECT_EQ(end - P(s), c.end);
        }
    }
}

TEST_F(BrowserString, CvtToFloat32AgreesWithStrtof) {
    unsigned seed = 2024;
    for (int i = 0; i < 2000; ++i) {
        seed = seed * 1103515245u + 12345u;
        // The mantissa has three decimals below 1000 and the exponent runs from -30 to 30.
        // Magnitudes other than 0 thus lie between about 1e-33 and 1e33, inside the normal float
        // range, and each conversion has to succeed.
        const double mantissa = (seed >> 8) % 1000000 / 1000.0;
        const int exponent = static_cast<int>((seed >> 4) % 61) - 30;
        char text[64];
        std::snprintf(text, sizeof text, "%.3fe%d", (seed & 1) ? -mantissa : mantissa, exponent);
        const std::u16string s = U(text);
        float out = 0;
        const RZ_Ucs2* end = nullptr;
        ASSERT_EQ(RZ_Str_CvtToFloat32(P(s), &end, &out), RZ_STAT_SUCCESS) << text;
        const float oracle = std::strtof(text, nullptr);
        EXPECT_NEAR(out, oracle, std::fabs(oracle) * 2e-6f) << text;
    }
}

TEST_F(BrowserString, IntegerText) {
    RZ_Ucs2 buffer[40];
    struct Case {
        RZ_Int32 value;
        int base;
        const char* text;
    };
    // Digits above 9 are small letters up to "z" for 35. INT32_MIN has no positive counterpart in
    // 32 bits, so negating it before the conversion would overflow.
    const Case cases[] = {{0, 10, "0"},   {-7, 10, "-7"},  {255, 16, "ff"}, {35, 36, "z"},
                          {INT32_MAX, 10, "2147483647"}, {INT32_MIN, 10, "-2147483648"}, {5, 2, "101"}};
    for (const Case& c : cases) {
        EXPECT_EQ(S(RZ_Str_ItoaBase(c.value, buffer, c.base)), c.text);
    }
    EXPECT_EQ(S(RZ_Str_Itoa(-42, buffer)), "-42");
    // Lies above INT32_MAX and would come out negative if it were treated as signed.
    EXPECT_EQ(S(RZ_Str_Uitoa(4000000000u, buffer)), "4000000000");
    EXPECT_EQ(S(RZ_Str_UitoaBase(0xABCu, buffer, 16)), "abc");
    char narrow[16];
    EXPECT_STREQ(RZ_Str_AsciiItoa(-305, narrow), "-305");
    EXPECT_STREQ(RZ_Str_AsciiItoa(INT32_MIN, narrow), "-2147483648");
}

TEST_F(BrowserString, ValidityTests) {
    // A leading "+" and zeros are accepted. A minus sign, a blank, a sign without digits and the
    // empty text are not.
    for (const char* yes : {"+12", "007", "5"}) EXPECT_TRUE(RZ_Str_IsValidInt(P(U(yes)))) << yes;
    for (const char* no : {"", "+", "-1", "1a", " 1"}) EXPECT_FALSE(RZ_Str_IsValidInt(P(U(no)))) << no;
    const std::u16string phone = U("+358 (40) 123-4567w#");
    // A limit beyond the length is fine, the check ends at the terminator. A small "w" is allowed,
    // a capital one is not.
    EXPECT_TRUE(RZ_Str_IsPhoneNumberChars(P(phone), 100));
    EXPECT_FALSE(RZ_Str_IsPhoneNumberChars(P(U("12W")), 3));
    // The limit of 2 stops before the "W" that made the same text fail with 3. A limit of 0 is
    // false, not true for lack of characters.
    EXPECT_TRUE(RZ_Str_IsPhoneNumberChars(P(U("12W")), 2));
    EXPECT_FALSE(RZ_Str_IsPhoneNumberChars(P(phone), 0));
}

TEST_F(BrowserString, Trim) {
    struct Case {
        const char* text;
        int type;
        const char* result;  // null: no result
    };
    // Type 0 trims the front, 1 the end and 2 both; 3 is no valid type and gives null. Text of
    // blanks alone becomes an empty string, and blanks between words stay.
    const Case cases[] = {{"  a b  ", 2, "a b"}, {"   ", 2, ""},       {"  a b  ", 3, nullptr},
                          {"\t a ", 0, "a "},    {"\t a \n", 1, "\t a"}, {"", 2, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The result is a new string that the caller must delete, even when it is empty or nothing
        // was trimmed.
        Owned r(RZ_Str_Trim(P(U(c.text)), c.type));
        if (c.result)
            EXPECT_EQ(S(r.s), c.result);
        else
            EXPECT_EQ(r.s, nullptr);
    }
    EXPECT_EQ(RZ_Str_Trim(nullptr, 2), nullptr);
}

TEST_F(BrowserString, Hash) {
    // The empty string: four rounds of the table's first value (worked by hand).
    EXPECT_EQ(RZ_Str_Hash(P(U(""))), 0x2C91FD9Du);
    // The same letters in another order must hash differently, so position counts.
    EXPECT_NE(RZ_Str_Hash(P(U("ab"))), RZ_Str_Hash(P(U("ba"))));
    // The two arguments are separate strings, which shows that the hash depends on the text and
    // not on its address.
    EXPECT_EQ(RZ_Str_Hash(P(U("same"))), RZ_Str_Hash(P(U("same"))));
}

}  // namespace
