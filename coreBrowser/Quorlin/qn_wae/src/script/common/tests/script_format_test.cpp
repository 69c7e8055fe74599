// The value formatter of String.format: conversions with width and
// precision applied to each value type, %f from a string's own digits, the
// conversion parser and the 128-character limit.
#include <gtest/gtest.h>

#include <string>

#include "browser_test_support.h"
#include "scr_context.h"
#include "scr_conv.h"
#include "script_value_support.h"

namespace script_format_test {

namespace {

using st::Val;
using ScriptFormatTest = st::ScriptLeakTest;

// The formatted text, or "<fails>".
std::string Format(const std::string& format, const ScriptVar& value) {
    // The converted format is kept in a named local because bt::P passes it on by pointer and the
    // text has to outlive the call.
    const std::u16string f = bt::U(format);
    // Starting from false, ok can only be true if the formatter set it, so a success that forgets
    // to report itself is caught below.
    bool ok = false;
    ScriptStr* s = RZ_Script_FormatValue(bt::P(f), value, &ok);
    // A null result and ok must agree: no string goes with false, a string with true. An empty
    // result is a string too, so it is told apart from a failure.
    if (!s) {
        EXPECT_FALSE(ok);
        return "<fails>";
    }
    EXPECT_TRUE(ok);
    return st::Take(s);
}

// The value is a function rather than a finished ScriptVar, so each one is made inside the loop of
// RunRows when its row is reached. Lambdas without captures convert to this pointer type.
struct Row {
    const char* format;
    ScriptVar (*value)();
    const char* expected;
};

ScriptVar Int7() { return RZ_Script_Val_Int(7); }

void RunRows(std::initializer_list<Row> rows) {
    for (const Row& r : rows) {
        // One value serves both the trace text and the formatting, so the trace shows exactly what
        // was formatted.
        Val v(r.value());
        SCOPED_TRACE(std::string(r.format) + " with " + st::Describe(v.v));
        EXPECT_EQ(Format(r.format, v.v), r.expected);
    }
}

// Only the first conversion gets the value. Later valid ones write nothing: x%dy%sz%f with 7 gives
// x7yz. The rest of the format is still parsed, so a bad conversion or a lone percent sign at the
// end fails the whole call even after %d has been served.
TEST_F(ScriptFormatTest, PercentSignsAndTheFirstConversion) {
    RunRows({
        {"%d%%", Int7, "7%"},
        {"x%dy%dz", Int7, "x7yz"},
        {"x%dy%sz%f", Int7, "x7yz"},
        {"no conversion", Int7, "no conversion"},
        {"", Int7, ""},
        {"%%d", Int7, "%d"},
        {"100%", Int7, "<fails>"},
        {"%d %", Int7, "<fails>"},
        {"%x", Int7, "<fails>"},
        {"%d%q", Int7, "<fails>"},  // a later bad conversion fails too
        {"%5.2q", Int7, "<fails>"},
        {"%-5d", Int7, "<fails>"},
    });
    // Bad formats are reported through the null result and ok alone; the script's error stays
    // unset.
    EXPECT_EQ(RZ_Script_GetError(), SCR_ERR_NONE);
}

// Width pads on the left and never cuts, precision cuts and never pads. A width above the
// precision has no effect: %5.2s of abc is ab without blanks, while %3.5s of ab is padded to
// three. Padding stops at 15 characters even for %20s. An invalid value fails only where a
// conversion uses it, so the plain format x still succeeds.
TEST_F(ScriptFormatTest, Strings) {
    RunRows({
        {"%5s", [] { return st::StrVal("abc"); }, "  abc"},
        {"%2s", [] { return st::StrVal("abc"); }, "abc"},
        {"%.2s", [] { return st::StrVal("abc"); }, "ab"},
        {"%5.2s", [] { return st::StrVal("abc"); }, "ab"},
        {"%3.5s", [] { return st::StrVal("ab"); }, " ab"},
        {"%2.5s", [] { return st::StrVal("abc"); }, "abc"},
        {"%.0s", [] { return st::StrVal("abc"); }, ""},
        {"%.s", [] { return st::StrVal("abc"); }, "abc"},
        {"[%s]", [] { return RZ_Script_Val_EmptyString(); }, "[]"},
        {"%20s", [] { return st::StrVal("a"); }, "              a"},
        {"%s", [] { return RZ_Script_Val_Int(-4); }, "-4"},
        {"%s", [] { return RZ_Script_Val_Float(2.5f); }, "2.5"},
        {"%s", [] { return RZ_Script_Val_Bool(false); }, "false"},
        {"%s", [] { return RZ_Script_Val_Invalid(); }, "<fails>"},
        {"x", [] { return RZ_Script_Val_Invalid(); }, "x"},
    });
}

// A float is cut towards zero, so -3.7 gives -3, but a string must hold a whole number: 12.5 as
// text fails. Precision is the least number of digits, filled with zeros, and 15 is the highest
// accepted. It is judged by its value, not its length, so a long run of leading zeros before 3
// still means 3. Zero with precision 0 writes nothing, and 3e9 fails because it exceeds 32 bits.
TEST_F(ScriptFormatTest, Integers) {
    RunRows({
        {"%d", [] { return RZ_Script_Val_Float(3.7f); }, "3"},
        {"%d", [] { return RZ_Script_Val_Float(-3.7f); }, "-3"},
        {"%d", [] { return st::StrVal("12"); }, "12"},
        {"%d", [] { return st::StrVal("12.5"); }, "<fails>"},
        {"%d", [] { return RZ_Script_Val_Bool(true); }, "1"},
        {"%d", [] { return RZ_Script_Val_Invalid(); }, "<fails>"},
        {"%5d", [] { return RZ_Script_Val_Int(-42); }, "  -42"},
        {"%20d", [] { return RZ_Script_Val_Int(7); }, "              7"},
        {"%.3d", [] { return RZ_Script_Val_Int(7); }, "007"},
        {"%.15d", [] { return RZ_Script_Val_Int(7); }, "000000000000007"},
        {"%.16d", [] { return RZ_Script_Val_Int(7); }, "<fails>"},
        {"%.940285414d", [] { return RZ_Script_Val_Int(7); }, "<fails>"},
        {"%.0000000000000000000003d", [] { return RZ_Script_Val_Int(7); }, "007"},
        {"%.0d", [] { return RZ_Script_Val_Int(0); }, ""},
        {"%5.d", [] { return RZ_Script_Val_Int(7); }, "    7"},
        {"%d", [] { return RZ_Script_Val_Int(-2147483647 - 1); }, "-2147483648"},
        {"%d", [] { return RZ_Script_Val_Float(3e9f); }, "<fails>"},
    });
}

// Strings are rounded on their decimal digits: 1.005 gives 1.01, although the nearest binary float
// lies just below 1.005 and would give 1.00. Halves go away from zero, so -1.25 becomes -1.3. A
// point without digits writes no decimals, where %f alone writes six. Text such as 1e3 is no plain
// decimal but still formats as a number.
TEST_F(ScriptFormatTest, FloatsAndDecimalStrings) {
    RunRows({
        {"%.2f", [] { return st::StrVal("1.005"); }, "1.01"},
        {"%.2f", [] { return st::StrVal("1.2345"); }, "1.23"},
        {"%.2f", [] { return st::StrVal("9.996"); }, "10.00"},
        {"%.2f", [] { return st::StrVal("-9.996"); }, "-10.00"},
        {"%.2f", [] { return st::StrVal("12"); }, "12.00"},
        {"%.2f", [] { return st::StrVal("+1.5"); }, "+1.50"},
        {"%.0f", [] { return st::StrVal("2.5"); }, "3"},
        {"%.0f", [] { return st::StrVal("2.4"); }, "2"},
        {"%f", [] { return st::StrVal("3.14159"); }, "3.141590"},
        {"%f", [] { return st::StrVal("  3.14159  "); }, "3.141590"},
        {"%8.1f", [] { return st::StrVal("99.96"); }, "   100.0"},
        {"%f", [] { return st::StrVal("1e3"); }, "1000.000000"},
        {"%f", [] { return st::StrVal("abc"); }, "<fails>"},
        {"%f", [] { return RZ_Script_Val_Invalid(); }, "<fails>"},
        {"%.2f", [] { return RZ_Script_Val_Float(2.5f); }, "2.50"},
        {"%f", [] { return RZ_Script_Val_Int(3); }, "3.000000"},
        {"%6.1f", [] { return RZ_Script_Val_Float(-1.25f); }, "  -1.3"},
        {"%.f", [] { return RZ_Script_Val_Float(7.0f); }, "7"},
        {"%f", [] { return RZ_Script_Val_Bool(true); }, "1.000000"},
        // Too many digits for 15 characters: no number rather than a cut one.
        {"%f", [] { return RZ_Script_Val_Float(1e20f); }, "<fails>"},
        {"%.3f", [] { return st::StrVal("123456789012.5"); }, "<fails>"},
    });
}

// The digit routine on its own, without the number conversion behind %f, so 1e3 is refused here.
// Reading ends at a blank after the digits: "1.5 x" passes and 1.5x does not. Sign and missing
// leading zero are kept, as in -0.00 and .50. The 15 characters include sign, point and added
// decimals: 12345678901234 with one decimal would need 16.
TEST_F(ScriptFormatTest, DecimalText) {
    struct DecimalRow {
        const char* text;
        int precision;
        const char* expected;  // "-": not a plain decimal or too long
    };
    const DecimalRow rows[] = {
        {"1.005", 2, "1.01"},   {"9.996", 2, "10.00"},  {"99.5", 0, "100"},    {"0.5", 0, "1"},
        {"12", -1, "12.000000"}, {"-0.004", 2, "-0.00"}, {"1.5", 3, "1.500"},   {".5", 2, ".50"},
        {"1.2.3", 2, "-"},      {"1.5x", 2, "-"},       {"1.5 x", 2, "1.50"},  {"", 2, "-"},
        {"  ", 2, "-"},         {"+", 2, "-"},          {".", 2, "-"},         {"1e3", 2, "-"},
        {"123456789012345", 0, "123456789012345"},  {"1234567890123456", 0, "-"},
        {"12345678901234", 1, "-"},                  {"1234567890123.4", 1, "1234567890123.4"},
        {"9999999999999", 1, "9999999999999.0"},
        {"-999999999999.96", 1, "-"},  // the carry needs a 16th character
        {"999999999999.96", 1, "1000000000000.0"},
    };
    for (const DecimalRow& r : rows) {
        SCOPED_TRACE(std::string(r.text) + " " + std::to_string(r.precision));
        Val v(st::StrVal(r.text));
        RZ_Ucs2 out[SCR_FORMAT_NUMBER_CHARS];
        const bool ok = RZ_Script_FormatDecimalText(out, SCR_FORMAT_NUMBER_CHARS, r.precision, v.v);
        // The buffer is not initialised, so its text is read only after a success. A failure
        // becomes a lone minus sign, which no successful row expects.
        EXPECT_EQ(ok ? bt::S(out) : "-", std::string(r.expected));
    }
    // The value's type counts too: a float is refused although 1.5 could be written, and so is the
    // empty string value.
    RZ_Ucs2 out[SCR_FORMAT_NUMBER_CHARS];
    EXPECT_FALSE(RZ_Script_FormatDecimalText(out, SCR_FORMAT_NUMBER_CHARS, 2, RZ_Script_Val_Float(1.5f)));
    EXPECT_FALSE(RZ_Script_FormatDecimalText(out, SCR_FORMAT_NUMBER_CHARS, 2, RZ_Script_Val_EmptyString()));
}

// The text begins after the percent sign. The length counts up to and including the type letter,
// so 5.2f takes 4 characters and ".3d rest" takes 3. A missing width or precision is -1, also when
// the point stands without digits.
TEST_F(ScriptFormatTest, ConversionParser) {
    struct SpecRow {
        const char* text;
        bool ok;
        int width, precision;
        char type;
        int length;
    };
    const SpecRow rows[] = {
        {"d", true, -1, -1, 'd', 1},     {"5s", true, 5, -1, 's', 2},       {"5.2f", true, 5, 2, 'f', 4},
        {".3d rest", true, -1, 3, 'd', 3}, {"5.d", true, 5, -1, 'd', 3},    {"12.34s", true, 12, 34, 's', 6},
        {"q", false, 0, 0, 0, 0},        {"", false, 0, 0, 0, 0},           {"5", false, 0, 0, 0, 0},
        {"5.", false, 0, 0, 0, 0},       {"D", false, 0, 0, 0, 0},          {"-5d", false, 0, 0, 0, 0},
    };
    for (const SpecRow& r : rows) {
        SCOPED_TRACE(r.text);
        const std::u16string t = bt::U(r.text);
        // These start at 0 and not at -1, so the parser has to write the -1 of an absent part
        // itself.
        RZ_Int32 width = 0, precision = 0, length = 0;
        RZ_Ucs2 type = 0;
        EXPECT_EQ(RZ_Script_ParseFormatSpec(bt::P(t), &width, &precision, &type, &length), r.ok);
        // For a refused text only the return value counts; the zeros in those rows are fillers and
        // are not compared.
        if (!r.ok) continue;
        EXPECT_EQ(width, r.width);
        EXPECT_EQ(precision, r.precision);
        EXPECT_EQ(type, r.type);
        EXPECT_EQ(length, r.length);
    }
}

// 128 characters are the most a format writes.
TEST_F(ScriptFormatTest, TheResultHoldsAtMost128Characters) {
    Val v(st::StrVal("abc"));
    EXPECT_EQ(Format(std::string(128, 'x'), v.v), std::string(128, 'x'));
    EXPECT_EQ(Format(std::string(129, 'x'), v.v), "<fails>");
    // The limit applies to the finished text: 125 and the three of abc make 128, one more
    // character in front makes 129.
    EXPECT_EQ(Format(std::string(125, 'x') + "%s", v.v), std::string(125, 'x') + "abc");
    EXPECT_EQ(Format(std::string(126, 'x') + "%s", v.v), "<fails>");
    // A doubled percent sign counts as the one character it writes, so 127 before it still fit.
    EXPECT_EQ(Format(std::string(127, 'x') + "%%", v.v), std::string(127, 'x') + "%");
    EXPECT_EQ(Format(std::string(128, 'x') + "%%", v.v), "<fails>");
    // The value itself may be longer than the limit as long as the precision cuts what is written.
    Val big(st::StrVal(std::string(300, 'y')));
    EXPECT_EQ(Format("%.128s", big.v), std::string(128, 'y'));
    EXPECT_EQ(Format("%s", big.v), "<fails>");
    EXPECT_EQ(RZ_Script_GetError(), SCR_ERR_NONE);
}

}  // namespace

}  // namespace script_format_test
