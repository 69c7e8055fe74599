// The browser printf (its integer, string and "%g" tables, counts and the
// directives it refuses) and the math routines behind it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <string>

#include "browser_test_support.h"
#include "rzx_ctx_ujx.h"
#include "rzx_math.h"
#include "rzx_sprintf.h"

namespace {

using bt::P;
using bt::S;
using bt::U;

using BrowserPrintf = bt::BrowserTest;

// Formats with a count; the text and the result.
struct Formatted {
    std::string text;
    int result;
};

// The buffer is filled with a nonzero pattern so that a missing terminator shows up as stray text.
// The count leaves out the terminator, so it must stay below the 256 units of the buffer.
Formatted FormatN(int count, const char* format, ...) {
    RZ_Ucs2 buffer[256];
    for (RZ_Ucs2& c : buffer) c = 0xBEEF;
    const std::u16string f = U(format);
    va_list args;
    va_start(args, format);
    const int result = RZ_Str_Vsprintf(buffer, count, P(f), args);
    va_end(args);
    return {S(buffer), result};
}

// The arguments pass through a C variadic call: a float arrives as double, and a "%s" argument
// must be a pointer to RZ_Ucs2 text, not a char string.
template <class... A>
std::string Format(const char* format, A... args) {
    return FormatN(200, format, args...).text;
}

TEST_F(BrowserPrintf, Integers) {
    EXPECT_EQ(Format("%d", 0), "0");
    // Precision 0 with value 0 writes no digits at all.
    EXPECT_EQ(Format("%.0d", 0), "");
    EXPECT_EQ(Format("%5.0d|", 0), "|") << "not even padding";
    EXPECT_EQ(Format("%5d", -42), "  -42");
    EXPECT_EQ(Format("%.4d", -42), "-0042");
    // The precision first fills with zeros to 4 digits, then the width fills with blanks to 6
    // characters.
    EXPECT_EQ(Format("%6.4d", 42), "  0042");
    // The h modifier cuts the value to a signed 16-bit number, where 65535 is -1.
    EXPECT_EQ(Format("%hd", 65535), "-1");
    // Written as a subtraction because 2147483648 does not fit an int literal.
    EXPECT_EQ(Format("%ld", -2147483647 - 1), "-2147483648");
    EXPECT_EQ(Format("%i,%d", 3, 4), "3,4");
    // "%X" writes small letters as well.
    EXPECT_EQ(Format("%x %X", 255, 255), "ff ff");
    EXPECT_EQ(Format("%4x", 10), "   a");
    EXPECT_EQ(Format("%x", -1), "ffffffff");
    EXPECT_EQ(Format("%-5d", 7), "    7") << "flags are read and ignored";
    EXPECT_EQ(Format("%+ #d", 7), "7");
    EXPECT_EQ(Format("100%%"), "100%");
}

TEST_F(BrowserPrintf, Strings) {
    const std::u16string abc = U("abc"), ab = U("ab");
    EXPECT_EQ(Format("[%s]", static_cast<const RZ_Ucs2*>(nullptr)), "[]");
    EXPECT_EQ(Format("%.2s", P(abc)), "ab");
    // The precision shortens a string, but the width does not pad it, unlike with numbers.
    EXPECT_EQ(Format("%5s", P(ab)), "ab");
    EXPECT_EQ(Format("%s=%d", P(U("é")), 1), "é=1");
}

TEST_F(BrowserPrintf, RefusedDirectivesEndTheCall) {
    // Each of these formats makes the whole call return -1, including a "*" width and a lone "%"
    // at the end of the format.
    for (const char* f : {"a%ub", "%o", "%e", "%E", "%G", "%c", "%p", "%n", "%*d", "%Ld", "%q", "%"}) {
        const Formatted r = FormatN(200, f, 1);
        EXPECT_EQ(r.result, -1) << f;
    }
    const Formatted r = FormatN(200, "ab%uc", 5);
    EXPECT_EQ(r.text, "ab") << "what came before stays, terminated";
}

TEST_F(BrowserPrintf, CountLimitsWhatIsWritten) {
    RZ_Ucs2 buffer[8];
    for (RZ_Ucs2& c : buffer) c = 0xBEEF;
    const std::u16string f = U("abcdef");
    // The format has no directives, so an empty argument list is enough.
    va_list none{};
    EXPECT_EQ(RZ_Str_Vsprintf(buffer, 3, P(f), none), 3);
    EXPECT_EQ(S(buffer), "abc");
    // Three characters and the terminator fill units 0 to 3. Unit 4 must keep its pattern.
    EXPECT_EQ(buffer[4], 0xBEEF);
    // At full width the text would be two blanks and "123". With a count of 4 one blank is dropped
    // and the digits stay whole.
    EXPECT_EQ(FormatN(4, "%5d", 123).text, " 123") << "the width is cut to the count";
    EXPECT_EQ(FormatN(0, "x").result, 0);
    EXPECT_EQ(FormatN(3, "%d%d", 12, 345).text, "123");
    // The result is the number of characters written, 3, and not the 5 that the full text would
    // need as with the C library's snprintf.
    EXPECT_EQ(FormatN(3, "%d%d", 12, 345).result, 3);
}

TEST_F(BrowserPrintf, Floats) {
    struct Case {
        const char* format;
        double value;
        const char* text;
    };
    // "%g" stays in fixed notation up to 100000.0 and down to 0.0001, and beyond that writes a
    // mantissa below 1 with an exponent: 7654321 becomes 0.765432E7. Six significant digits
    // survive, so "%f" turns 76543218 into 76543200. A precision counts decimals for "%g" too:
    // "%.3g" gives 3.142.
    const Case cases[] = {
        {"%g", 12.0, "12.0"},           {"%g", 3.14159, "3.14159"},       {"%g", 123.456, "123.456"},
        {"%g", 100000.0, "100000.0"},   {"%g", 0.5, "0.5"},               {"%g", 0.9999999, "1.0"},
        {"%g", 1000000.0, "0.100000E7"}, {"%g", -2.5, "-2.5"},            {"%g", 0.00001, "0.100000E-4"},
        {"%g", 0.0, "0.0"},             {"%g", 7654321.0, "0.765432E7"}, {"%g", 0.0001, "0.0001"},
        {"%f", 1.5, "1.500000"},        {"%f", 76543218.0, "76543200.000000"}, {"%.2f", 0.006, "0.01"},
        {"%.0f", 0.7, "1"},             {"%.3g", 3.14159, "3.142"},       {"%8.2f", -1.25, "   -1.25"},
        {"%g", -1e-10, "-0.100000E-9"},
    };
    for (const Case& c : cases) EXPECT_EQ(Format(c.format, c.value), c.text) << c.format << " " << c.value;
    // Infinity and NaN have no text here; they fail the call like a refused directive.
    EXPECT_EQ(FormatN(200, "%g", INFINITY).result, -1);
    EXPECT_EQ(FormatN(200, "%f", NAN).result, -1);
    // Doubles far beyond the float range stay within the scratch text.
    EXPECT_EQ(FormatN(200, "%f", 1e-300).result, 50);
    // The mantissa is 0.1, so the exponent is one higher than in the usual form: 1e300 is 0.1
    // times 10 to the 301.
    EXPECT_EQ(Format("%g", 1e300), "0.100000E301");
}

// "%g" of many floats read back: within one unit of the last digit written,
// in both notations.
TEST_F(BrowserPrintf, FloatsReadBackWithinTheirLastDigit) {
    // A fixed seed and wrapping unsigned arithmetic give the same 1000 values on each run.
    unsigned seed = 4711;
    int fixed = 0, exponent = 0;
    for (int i = 0; i < 1000; ++i) {
        seed = seed * 1103515245u + 12345u;
        const double magnitude = std::pow(10.0, static_cast<int>((seed >> 4) % 21) - 10);
        // A number from 0 to 9.99999 is scaled by a power of ten from -10 to 10, with the sign
        // taken from the lowest bit. That range reaches well into both notations.
        const float value = static_cast<float>(((seed >> 8) % 1000000) / 100000.0 * magnitude * ((seed & 1) ? -1 : 1));
        const std::string text = Format("%g", static_cast<double>(value));
        const double back = std::strtod(text.c_str(), nullptr);
        // One unit of the last digit: after the '.', scaled by the exponent.
        const std::size_t e = text.find('E');
        const std::size_t dot = text.find('.');
        ASSERT_NE(dot, std::string::npos) << text;
        // Counts the characters between the point and the "E" or the end. "0.765432E7" has 6
        // decimals and power 7, so its unit is 10 to the 1; "123.456" has 3 decimals and a unit of
        // 0.001.
        const int decimals = static_cast<int>((e == std::string::npos ? text.size() : e) - dot - 1);
        const int power = e == std::string::npos ? 0 : std::atoi(text.c_str() + e + 1);
        (e == std::string::npos ? fixed : exponent)++;
        const double unit = std::pow(10.0, power - decimals);
        // The small factor leaves room for rounding in the double arithmetic of the test itself.
        EXPECT_LE(std::fabs(back - static_cast<double>(value)), unit * 1.0000001) << text << " for " << value;
    }
    // Guards the test's own input: each notation must have come up more than 100 times for the
    // loop to mean anything.
    EXPECT_GT(fixed, 100);
    EXPECT_GT(exponent, 100);
}

using BrowserMath = bt::BrowserTest;

TEST_F(BrowserMath, RandomSequence) {
    // Zero and negative seeds are replaced by the default. After seeding, the math slot of the
    // context is filled.
    EXPECT_EQ(RZ_Math_Seed(0), RZ_MATH_DEFAULT_SEED);
    EXPECT_EQ(RZ_Math_Seed(-5), RZ_MATH_DEFAULT_SEED);
    EXPECT_NE(RZ_Ctx_Get(RZ_CTX_MATH, 0), nullptr);
    RZ_Math_Seed(1);
    // Each number is 23 times the one before: 23, 529, 12167.
    EXPECT_EQ(RZ_Math_Random(), 23);
    EXPECT_EQ(RZ_Math_Random(), 529);
    EXPECT_EQ(RZ_Math_Random(), 12167);
    RZ_Math_SetSeed(100000000);
    // 100000000 * 23 is 2300000000, which as a signed 32-bit number is -1994967296. Its remainder
    // by 100000001 is -94967277, and without the sign that is the expected number. The result is
    // also the next seed.
    EXPECT_EQ(RZ_Math_Random(), 94967277);
    EXPECT_EQ(RZ_Math_GetSeed(), 94967277);
}

TEST_F(BrowserMath, IntegerParts) {
    struct Case {
        float x;
        RZ_Int32 trunc;
        float floor, ceil, round;
    };
    // Trunc goes toward zero, so -2.7 gives -2 where floor gives -3. Round takes halves upward:
    // 2.5 becomes 3, but -2.5 becomes -2.
    const Case cases[] = {
        {-2.7f, -2, -3, -2, -3}, {-2.0f, -2, -2, -2, -2}, {2.1f, 2, 2, 3, 2},    {2.5f, 2, 2, 3, 3},
        {-2.5f, -2, -3, -2, -2}, {0.0f, 0, 0, 0, 0},      {0.4f, 0, 0, 1, 0},    {-0.4f, 0, -1, 0, 0},
        {12345.0f, 12345, 12345, 12345, 12345},           {13.0f, 13, 13, 13, 13},
        {99999.9f, 99999, 99999, 100000, 100000},         {1e9f, 1000000000, 1e9f, 1e9f, 1e9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(RZ_Math_FloatTrunc(c.x), c.trunc);
        EXPECT_EQ(RZ_Math_Floor(c.x), c.floor);
        EXPECT_EQ(RZ_Math_Ceil(c.x), c.ceil);
        EXPECT_EQ(RZ_Math_Round(c.x), c.round);
    }
    // Every integer-valued float keeps its value; every other floors down.
    for (int v = -20000; v <= 20000; v += 7) {
        EXPECT_EQ(RZ_Math_Floor(static_cast<float>(v)), static_cast<float>(v)) << v;
        // A quarter is exact in a float at these magnitudes, so the sum really lies between two
        // integers and must floor to v, for negative v as well.
        EXPECT_EQ(RZ_Math_Floor(v + 0.25f), static_cast<float>(v)) << v;
        EXPECT_EQ(RZ_Math_FloatTrunc(static_cast<float>(v)), v);
    }
    EXPECT_EQ(RZ_Math_IntPart(4321.5), 4321);
    // The value needs a double: the nearest float to -7654321.9 is -7654322, which would give a
    // different integer part.
    EXPECT_EQ(RZ_Math_IntPart(-7654321.9), -7654321);
    EXPECT_EQ(RZ_Math_Abs(-3), 3);
    EXPECT_EQ(RZ_Math_FloatAbs(-3.5f), 3.5f);
}

TEST_F(BrowserMath, Powers) {
    EXPECT_EQ(RZ_Math_IntPow(3, 4), 81);
    EXPECT_EQ(RZ_Math_IntPow(3, -2), 9) << "|exponent| times";
    EXPECT_EQ(RZ_Math_IntPow(7, 0), 1);
    // This power does honor a negative exponent and gives the reciprocal, unlike RZ_Math_IntPow
    // above.
    EXPECT_FLOAT_EQ(RZ_Math_FloatPowInt(2.0f, -2), 0.25f);
    EXPECT_DOUBLE_EQ(RZ_Math_PowInt(10.0f, 3), 1000.0);
    EXPECT_NEAR(RZ_Math_Pow(2.0f, 0.5f), 1.4142135f, 1e-5f);
    // A negative or zero base gives 0 here, where the C library returns NaN for the negative one.
    // The comparison with std::pow below therefore uses positive bases.
    EXPECT_EQ(RZ_Math_Pow(-8.0f, 0.5f), 0.0f);
    EXPECT_EQ(RZ_Math_Pow(0.0f, 0.5f), 0.0f);
    for (const auto& [x, y] : {std::pair{10.0f, 2.0f}, {2.0f, 10.0f}, {0.5f, 3.0f}, {9.0f, -0.5f}, {123.0f, 1.5f}})
        EXPECT_NEAR(RZ_Math_Pow(x, y), std::pow(x, y), std::pow(x, y) * 1e-4) << x << "^" << y;
}

TEST_F(BrowserMath, RangesAndDecimalSplit) {
    // The limits are those of a float although the arguments are doubles: the largest is about
    // 3.403e38, and the smallest normal one about 1.175e-38.
    EXPECT_TRUE(RZ_Math_IsFiniteFloat(3.4e38));
    EXPECT_FALSE(RZ_Math_IsFiniteFloat(-3.5e38));
    EXPECT_TRUE(RZ_Math_IsTinyFloat(1e-39));
    EXPECT_FALSE(RZ_Math_IsTinyFloat(1.2e-38));
    struct Case {
        double x;
        RZ_Int32 base, exp;
    };
    // The base holds seven decimals of a mantissa below 1, so x is base / 10000000 times 10 to the
    // exp. 4321.5 is 0.43215 * 10^4, hence 4321500 and 4; 0.1 needs exponent 0.
    for (const Case c : {Case{4321.5, 4321500, 4}, Case{-0.05, -5000000, -1}, Case{0.0, 0, 0}, Case{1.0, 1000000, 1},
                         Case{0.1, 1000000, 0}}) {
        // Both start at 7 so that the zeros expected for 0.0 must really have been written.
        RZ_Int32 base = 7, exp = 7;
        RZ_Math_SplitDecimal(c.x, &base, &exp);
        EXPECT_EQ(base, c.base) << c.x;
        EXPECT_EQ(exp, c.exp) << c.x;
    }
}

}  // namespace
