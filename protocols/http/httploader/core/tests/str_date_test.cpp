// The loader's strings, numbers, hash and dates.
#include <gtest/gtest.h>

#include <string>

#include "http_str.h"
#include "http_test_support.h"

namespace str_date_test {

namespace {

using namespace http_test;

TEST(HttpStr, CopiesAndPieces) {
    EXPECT_EQ(Take(HTTP_Str_Dup("text")), "text");
    EXPECT_EQ(Take(HTTP_Str_DupN("text", 2)), "te");
    EXPECT_EQ(Take(HTTP_Str_DupN("te", 10)), "te");  // never past the end
    EXPECT_EQ(Take(HTTP_Str_Sub("abcdef", 2, 3)), "cde");
    EXPECT_EQ(Take(HTTP_Str_Sub("abc", 5, 3)), "");
    EXPECT_EQ(Take(HTTP_Str_Concat("ab", "cd")), "abcd");
    EXPECT_EQ(Take(HTTP_Str_Dup(nullptr)), "<null>");
    char* s = HTTP_Str_New(4);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "");
    HTTP_Str_Free(&s);
    EXPECT_EQ(s, nullptr);
}

TEST(HttpStr, SearchAndCompare) {
    const char* s = "Content-Type: text";
    EXPECT_EQ(HTTP_Str_Find(s, "Type"), s + 8);
    EXPECT_EQ(HTTP_Str_Find(s, "type"), nullptr);
    EXPECT_EQ(HTTP_Str_FindNoCase(s, "TYPE"), s + 8);
    EXPECT_EQ(HTTP_Str_Find(s, ""), s);
    EXPECT_EQ(HTTP_Str_FindNoCase(s, ""), s);
    EXPECT_EQ(HTTP_Str_FindNoCase(s, "xyz"), nullptr);
    EXPECT_EQ(HTTP_Str_FindChar("a:b:c", 5, ':'), 1);
    EXPECT_EQ(HTTP_Str_FindChar("a:b:c", 1, ':'), -1);
    EXPECT_EQ(HTTP_Str_SpanN("  \tx", " \t", 10), 3u);
    EXPECT_EQ(HTTP_Str_SpanN("    ", " ", 2), 2u);

    EXPECT_EQ(HTTP_Str_CompareNoCase("Content-Type", "content-type"), 0);
    EXPECT_EQ(HTTP_Str_NCompareNoCase("max-age=5", "MAX-AGE", 7), 0);
    EXPECT_EQ(HTTP_Str_NCompareNoCase("abc", "xyz", 0), 0);
    EXPECT_LT(HTTP_Str_CompareNoCase("abc", "abd"), 0);
    EXPECT_EQ(HTTP_Str_CompareNoCase("a", "B"), 'A' - 'B');
    EXPECT_EQ(HTTP_Str_NCompare("abc", "abd", 2), 0);
    EXPECT_EQ(HTTP_Str_NCompare("abc", "abd", 3), 'c' - 'd');
    EXPECT_EQ(HTTP_Str_NCompare("a", "b", 0), 0);
}

TEST(HttpStr, InPlaceCaseAndTrimming) {
    const struct {
        char* (*op)(char*);
        const char* in;
        const char* out;
    } cases[] = {
        {HTTP_Str_ToLower, "MiXeD-1", "mixed-1"},   {HTTP_Str_TrimLeft, "  a b  ", "a b  "},
        {HTTP_Str_TrimRight, "  a b  ", "  a b"},    {HTTP_Str_Trim, "  a b  ", "a b"},
        {HTTP_Str_Trim, "\ta\t", "\ta\t"},           {HTTP_Str_Trim, "   ", ""},
    };
    for (const auto& c : cases) {
        std::string text = c.in;
        std::vector<char> buffer(text.begin(), text.end());
        buffer.push_back(0);
        EXPECT_STREQ(c.op(buffer.data()), c.out) << c.in;
    }
}

TEST(HttpStr, NumbersFromText) {
    const struct {
        const char* text;
        int base;
        std::uint32_t value;
        int end;  // index of the end pointer; -1 for null (overflow)
    } cases[] = {
        {"  +42x", 10, 42, 5},       {"-5", 10, 0, 0},          {"2147483648", 10, 0, -1},
        {"2147483647", 10, 2147483647u, 10}, {"ff", 16, 255, 2}, {"FfZ", 16, 255, 2},
        {"", 10, 0, 0},              {"+", 10, 0, 1},           {"z", 36, 35, 1},
        {"\t\n 7", 10, 7, 4},        {"12", 2, 1, 1},
    };
    for (const auto& c : cases) {
        const char* end = "untouched";
        EXPECT_EQ(HTTP_Str_ToULong(c.text, &end, c.base), c.value) << c.text;
        if (c.end < 0) {
            EXPECT_EQ(end, nullptr) << c.text;
        } else {
            EXPECT_EQ(end, c.text + c.end) << c.text;
        }
    }
    const char* end = nullptr;
    EXPECT_EQ(HTTP_Str_ToLong(" -307z", &end, 10), -307);
    EXPECT_STREQ(end, "z");
    EXPECT_EQ(HTTP_Str_ToLong("+-8", nullptr, 10), -8);
    EXPECT_EQ(HTTP_Str_ToInt("-2147483647"), -2147483647);

    char buffer[40];
    EXPECT_STREQ(HTTP_Str_FromSignedDecimal(-307, buffer), "-307");
    EXPECT_STREQ(HTTP_Str_FromSignedDecimal(0, buffer), "0");
    EXPECT_STREQ(HTTP_Str_FromSignedDecimal(INT32_MIN, buffer), "-2147483648");
    EXPECT_STREQ(HTTP_Str_FromDecimal(4294967295u, buffer), "4294967295");
    EXPECT_STREQ(HTTP_Str_FromInt(255, buffer, 16), "ff");
    EXPECT_STREQ(HTTP_Str_FromInt(35, buffer, 36), "z");
    EXPECT_STREQ(HTTP_Str_FromSignedInt(-5, buffer, 2), "-101");
}

TEST(HttpStr, HashIsTheFixedTableFunctionOfTheTextAndItsNul) {
    EXPECT_EQ(HTTP_Str_Hash(""), 0x8F419B4Eu);
    EXPECT_EQ(HTTP_Str_Hash("abc"), 0x4CF0BE1Cu);
    EXPECT_NE(HTTP_Str_Hash("abd"), HTTP_Str_Hash("abc"));
}

TEST(HttpChar, AsciiClassesOnly) {
    for (int c = 0; c < 256; ++c) {
        EXPECT_EQ(HTTP_Char_IsSpace(c) != 0, c == ' ' || (c >= 9 && c <= 13)) << c;
        EXPECT_EQ(HTTP_Char_IsAlpha(c) != 0, (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) << c;
        EXPECT_EQ(HTTP_Char_IsHexDigit(c) != 0, std::string("0123456789abcdefABCDEF").find(static_cast<char>(c)) !=
                                                    std::string::npos && c != 0)
            << c;
    }
    EXPECT_EQ(HTTP_Char_ToLower(0xC4), 0xC4);
    EXPECT_EQ(HTTP_Char_ToUpper('q'), 'Q');
}

TEST(HttpDate, TheThreeFormsAndTheirLimits) {
    const struct {
        const char* text;
        std::int32_t seconds;
    } cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", 0},    // before 2000
        {"Sunday, 06-Nov-94 08:49:37 GMT", 0},   // two-digit year: before 2000
        {"Sat, 01 Jan 2000 00:00:00 GMT", 0},
        {"Sun, 02 Jan 2000 00:00:01 GMT", 86401},
        {"Thu, 01 Mar 2001 00:00:00 GMT", 36720000},  // 2000 is a leap year
        {"Mon Jan  3 10:00:00 2000", 208800},
        {"Tue, 29 Feb 2000 12:00:00 GMT", 59 * 86400 + 43200},
        {"Fri, 31 Feb 2006 10:00:00 GMT", HTTP_DATE_INVALID},
        {"Sun, 06 Xyz 2005 08:49:37 GMT", HTTP_DATE_INVALID},
        {"Sun, 06 Nov 2005 24:00:00 GMT", HTTP_DATE_INVALID},
        {"Sun, 06 Nov 2005 08:60:00 GMT", HTTP_DATE_INVALID},
        {"Sun, 00 Nov 2005 08:00:00 GMT", HTTP_DATE_INVALID},
        {"Sun, 06 Xyz 1999 08:49:37 GMT", 0},  // the year is checked first
        {"Sunday 06-Nov-2005", HTTP_DATE_INVALID},  // no comma, fourth character not a blank
        {"Sun, 06 Nov 2005 08:49", HTTP_DATE_INVALID},  // too short for its form
        {"Sunday, 06-Nov-05 08:4", HTTP_DATE_INVALID},
        {"Sun Nov  6 08:49:37 ", HTTP_DATE_INVALID},
        {"Mo, 06 Nov 2005 08:49:37 GMT", HTTP_DATE_INVALID},  // comma at index 2
        {"", HTTP_DATE_INVALID},
        {"Tue, 19 Jan 2068 03:14:07 GMT", 0x7FFFFFFF},
        {"Tue, 19 Jan 2068 03:14:08 GMT", 0x7FFFFFFF},  // later dates do not wrap
        {"Fri, 31 Dec 9999 23:59:59 GMT", 0x7FFFFFFF},
        {"Mon, 18 Jan 2068 23:59:59 GMT", 0x7FFFFFFF - 3 * 3600 - 14 * 60 - 8},
    };
    for (const auto& c : cases) EXPECT_EQ(HTTP_Date_Parse(c.text), c.seconds) << c.text;
    EXPECT_EQ(HTTP_Date_Parse(nullptr), HTTP_DATE_INVALID);
}

TEST(HttpDate, FieldsMonthsAndLeapYears) {
    EXPECT_TRUE(HTTP_Date_IsLeapYear(2000));
    EXPECT_FALSE(HTTP_Date_IsLeapYear(2100));
    EXPECT_TRUE(HTTP_Date_IsLeapYear(2024));
    EXPECT_EQ(HTTP_Date_DaysInMonth(2024, 1), 29u);
    EXPECT_EQ(HTTP_Date_DaysInMonth(2023, 1), 28u);
    EXPECT_EQ(HTTP_Date_MonthIndex("dec"), 11);
    EXPECT_EQ(HTTP_Date_MonthIndex("JANUARY"), 0);
    EXPECT_EQ(HTTP_Date_MonthIndex("Ja"), -1);
    EXPECT_EQ(HTTP_Date_ToSeconds(2000, 12, 1, 0, 0, 0), HTTP_DATE_INVALID);
    EXPECT_EQ(HTTP_Date_ToSeconds(1999, 12, 99, 99, 99, 99), 0);
    // Every day of a leap and a plain year counts once.
    std::int32_t last = -1;
    for (std::uint32_t year : {2003u, 2004u}) {
        for (std::uint32_t m = 0; m < 12; ++m) {
            for (std::uint32_t d = 1; d <= HTTP_Date_DaysInMonth(year, m); ++d) {
                const std::int32_t s = HTTP_Date_ToSeconds(year, m, d, 0, 0, 0);
                if (last >= 0) {
                    EXPECT_EQ(s - last, 86400) << year << "-" << m << "-" << d;
                }
                last = s;
            }
        }
    }
}

}  // namespace

}  // namespace str_date_test
