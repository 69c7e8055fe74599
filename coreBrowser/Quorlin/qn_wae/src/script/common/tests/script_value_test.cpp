// Script values: constructors, copy and access, the conversions between the
// types, the integer and float literal parsers, the text forms of numbers,
// the quoted literals of call arguments and the argument helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "browser_test_support.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"
#include "scr_context.h"
#include "scr_str.h"
#include "scr_val.h"
#include "scr_valexpr.h"
#include "script_value_support.h"

namespace script_value_test {

namespace {

using st::Describe;
using st::Str;
using st::StrVal;
using st::Take;
using st::Val;
using ScriptValueTest = st::ScriptLeakTest;

// The float constructor keeps normal numbers and turns anything closer to zero into +0.0. The
// smallest normal float is 1.1754944e-38 and is stored as it is, with either sign; 1.1754942e-38,
// the next float below it, is stored as 0.
TEST_F(ScriptValueTest, FloatsBelowTheSmallestNormalAreZero) {
    struct Row {
        float in;
        float stored;
    };
    const Row rows[] = {
        {1.1754944e-38f, 1.1754944e-38f}, {-1.1754944e-38f, -1.1754944e-38f}, {1.1754942e-38f, 0.0f},
        {-1e-40f, 0.0f},                  {-0.0f, 0.0f},                      {2.5f, 2.5f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.in);
        ScriptVar v = RZ_Script_Val_Float(r.in);
        EXPECT_EQ(v.type, VAL_TYPE_FLOAT);
        const float f = st::FloatOf(v);
        EXPECT_EQ(f, r.stored);
        // The comparison above takes -0.0 and 0.0 as equal, so a kept minus sign would pass
        // unseen. The sign bit is tested on its own, which matters for the rows -1e-40 and -0.0.
        EXPECT_FALSE(std::signbit(f) && f == 0.0f) << "zero is +0.0";
    }
    // NaN compares unequal even to itself, so it cannot be a row checked with EXPECT_EQ. Neither
    // NaN nor infinity may be caught by the rule for tiny numbers.
    EXPECT_TRUE(std::isnan(st::FloatOf(RZ_Script_Val_Float(std::numeric_limits<float>::quiet_NaN()))));
    EXPECT_TRUE(std::isinf(st::FloatOf(RZ_Script_Val_Float(std::numeric_limits<float>::infinity()))));
}

TEST_F(ScriptValueTest, StringValuesOwnTheirStrings) {
    EXPECT_EQ(RZ_Script_Val_CopyString(nullptr).type, VAL_TYPE_INVALID);
    st::StrPtr empty(str_empty());
    // CopyString leaves its argument with the caller, so `empty` still frees it. The value made
    // from it holds no string at all, which is why `e` can go without a Val to free it.
    ScriptVar e = RZ_Script_Val_CopyString(empty.get());
    EXPECT_EQ(e.type, VAL_TYPE_STR);
    EXPECT_EQ(e.val.s, nullptr) << "the empty string has a null payload";
    {
        Val a(StrVal("abc"));
        Val copy(RZ_Script_Val_Copy(a.v));
        // Each Val frees its own payload at the end of the block, so a copy must hold a string of
        // its own; with a shared pointer the same string would be freed twice.
        EXPECT_NE(copy.v.val.s, a.v.val.s);
        EXPECT_EQ(Describe(copy.v), "string \"abc\"");
        Val fromEmpty(RZ_Script_Val_Copy(e));
        EXPECT_EQ(Describe(fromEmpty.v), "string \"\"");
        // TakeString gets the address of the pointer and nulls it, so after the call the value is
        // the only owner. Code that reads val.s of a string value must accept null, because
        // copying this zero-length string gives a string value without a payload.
        ScriptStr* zeroLength = str_empty();
        Val taken(RZ_Script_Val_TakeString(&zeroLength));
        EXPECT_EQ(zeroLength, nullptr);
        Val copied(RZ_Script_Val_Copy(taken.v));
        EXPECT_EQ(copied.v.type, VAL_TYPE_STR);
        EXPECT_EQ(copied.v.val.s, nullptr) << "a copy of a string of length 0 has a null payload";
        ScriptStr* none = nullptr;
        EXPECT_EQ(RZ_Script_Val_TakeString(&none).type, VAL_TYPE_INVALID);
        EXPECT_EQ(RZ_Script_Val_TakeString(nullptr).type, VAL_TYPE_INVALID);
        // GetString gives a string that the caller frees, here through Take, while the value keeps
        // its own. For `e` it must be a real empty string and not null, since Take would turn null
        // into "<null>".
        EXPECT_EQ(Take(RZ_Script_Val_GetString(e)), "");
        EXPECT_EQ(Take(RZ_Script_Val_GetString(a.v)), "abc");
    }
    // Copying knows no "none" result: both an invalid value and a none value come back as invalid.
    EXPECT_EQ(RZ_Script_Val_Copy(RZ_Script_Val_Invalid()).type, VAL_TYPE_INVALID);
    EXPECT_EQ(RZ_Script_Val_Copy(RZ_Script_Val_None()).type, VAL_TYPE_INVALID);
    EXPECT_EQ(Describe(RZ_Script_Val_Copy(RZ_Script_Val_Bool(true))), "bool true");
    EXPECT_EQ(Describe(RZ_Script_Val_Copy(RZ_Script_Val_Int(-7))), "int -7");
    EXPECT_EQ(RZ_Script_GetError(), SCR_ERR_NONE);
}

// The getters do not convert. Asking for a type the value does not have gives 0, false or null and
// records SCR_ERR_BYTECODE, even where a conversion exists, as from int 1 to float.
TEST_F(ScriptValueTest, TakingThePayloadOfAnotherTypeIsErrorOne) {
    EXPECT_EQ(RZ_Script_Val_GetInt(RZ_Script_Val_Int(5)), 5);
    EXPECT_EQ(RZ_Script_Val_GetFloat(RZ_Script_Val_Float(1.5f)), 1.5f);
    EXPECT_TRUE(RZ_Script_Val_GetBool(RZ_Script_Val_Bool(true)));
    EXPECT_EQ(RZ_Script_GetError(), SCR_ERR_NONE);
    struct Row {
        const char* what;
        bool (*take)();
    };
    const Row rows[] = {
        {"int of a float", [] { return RZ_Script_Val_GetInt(RZ_Script_Val_Float(1.0f)) == 0; }},
        {"float of an int", [] { return RZ_Script_Val_GetFloat(RZ_Script_Val_Int(1)) == 0.0f; }},
        {"bool of an int", [] { return !RZ_Script_Val_GetBool(RZ_Script_Val_Int(1)); }},
        {"string of a bool", [] { return RZ_Script_Val_GetString(RZ_Script_Val_Bool(true)) == nullptr; }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The error stays recorded until it is cleared, so without this line the error of the
        // first row would satisfy the check in the rows after it.
        ClearError();
        EXPECT_TRUE(r.take());
        EXPECT_EQ(RZ_Script_GetError(), SCR_ERR_BYTECODE);
    }
}

// Conversions: "-" marks a conversion that fails.
TEST_F(ScriptValueTest, Conversions) {
    struct Row {
        const char* what;
        ScriptVar (*make)();
        const char* asBool;
        const char* asInt;
        const char* asFloat;
        const char* asString;
    };
    // An int conversion never cuts a fraction off: float 42.0 fails, and the string "4.2" fails
    // because text is left after the 4. The string "-2147483648" fails too, though the same number
    // as an int value has a text. The string "false" is true because it is not empty. Large floats
    // print six digits of a fraction and a power of ten, so 2147483647 becomes 0.214748E10.
    const Row rows[] = {
        {"int 42", [] { return RZ_Script_Val_Int(42); }, "true", "42", "42.0", "42"},
        {"int 0", [] { return RZ_Script_Val_Int(0); }, "false", "0", "0.0", "0"},
        {"int min", [] { return RZ_Script_Val_Int(-2147483647 - 1); }, "true", "-2147483648", "-0.214748E10", "-2147483648"},
        {"float 42.0", [] { return RZ_Script_Val_Float(42.0f); }, "true", "-", "42.0", "42.0"},
        {"float 0.0", [] { return RZ_Script_Val_Float(0.0f); }, "false", "-", "0.0", "0.0"},
        {"float NaN", [] { return RZ_Script_Val_Float(std::numeric_limits<float>::quiet_NaN()); }, "false", "-", "nan", "-"},
        {"string 42", [] { return StrVal("42"); }, "true", "42", "42.0", "42"},
        {"string  42 ", [] { return StrVal(" \t42\n "); }, "true", "42", "42.0", " \t42\n "},
        {"string 42abc", [] { return StrVal("42abc"); }, "true", "-", "-", "42abc"},
        {"string 4.2", [] { return StrVal("4.2"); }, "true", "-", "4.2", "4.2"},
        {"string -2147483648", [] { return StrVal("-2147483648"); }, "true", "-", "-0.214748E10", "-2147483648"},
        {"string 2147483647", [] { return StrVal("2147483647"); }, "true", "2147483647", "0.214748E10", "2147483647"},
        {"string false", [] { return StrVal("false"); }, "true", "-", "-", "false"},
        {"string empty", [] { return RZ_Script_Val_EmptyString(); }, "false", "-", "-", ""},
        {"bool true", [] { return RZ_Script_Val_Bool(true); }, "true", "1", "1.0", "true"},
        {"bool false", [] { return RZ_Script_Val_Bool(false); }, "false", "0", "0.0", "false"},
        {"invalid", [] { return RZ_Script_Val_Invalid(); }, "-", "-", "-", "-"},
        {"none", [] { return RZ_Script_Val_None(); }, "-", "-", "-", "-"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Val frees the made value at the end of the row, so the conversions below must leave it
        // whole; all four read the same value in turn.
        Val v(r.make());
        bool b = false;
        EXPECT_EQ(RZ_Script_Val_ToBool(v.v, &b) ? (b ? "true" : "false") : "-", std::string(r.asBool));
        RZ_Int32 n = 0;
        EXPECT_EQ(RZ_Script_Val_ToInt(v.v, &n) ? std::to_string(n) : "-", std::string(r.asInt));
        float f = 0;
        std::string floatText = "-";
        // NaN does convert to a float but has no text form, as its "-" in the string column shows,
        // so it is named here before FloatToStr is asked for one.
        if (RZ_Script_Val_ToFloat(v.v, &f)) floatText = std::isnan(f) ? "nan" : Take(RZ_Script_FloatToStr(f));
        EXPECT_EQ(floatText, r.asFloat);
        ScriptStr* s = nullptr;
        EXPECT_EQ(RZ_Script_Val_ToString(v.v, &s) ? Take(s) : "-", std::string(r.asString));
    }
    // A conversion that fails reports it by its return value only. The rows with "-" must leave no
    // script error behind, unlike the getters with a wrong type.
    EXPECT_EQ(RZ_Script_GetError(), SCR_ERR_NONE);
}

TEST_F(ScriptValueTest, MoveToStringHandsTheStringOver) {
    ScriptVar v = StrVal("abc");
    ScriptStr* inside = v.val.s;
    ScriptStr* out = nullptr;
    ASSERT_TRUE(RZ_Script_Val_MoveToString(&v, &out));
    // The same pointer comes out, so no second string is made. The value is left uninitialized and
    // owns nothing, and the string now has to be freed through `out`.
    EXPECT_EQ(out, inside);
    EXPECT_EQ(v.type, VAL_TYPE_UNINITIALIZED);
    EXPECT_EQ(Take(out), "abc");
    // An empty string value has a null payload, so there is nothing to hand over and a real empty
    // string must be supplied instead.
    ScriptVar e = RZ_Script_Val_EmptyString();
    ASSERT_TRUE(RZ_Script_Val_MoveToString(&e, &out));
    EXPECT_EQ(Take(out), "");
    ScriptVar i = RZ_Script_Val_Int(7);
    ASSERT_TRUE(RZ_Script_Val_MoveToString(&i, &out));
    // A value that is not a string has no string to give up. It gets a newly made text and keeps
    // its type and number, so only string values are used up by the move.
    EXPECT_EQ(i.type, VAL_TYPE_INT);
    EXPECT_EQ(Take(out), "7");
    ScriptVar bad = RZ_Script_Val_Invalid();
    EXPECT_FALSE(RZ_Script_Val_MoveToString(&bad, &out));
}

TEST_F(ScriptValueTest, TerminatedAndEightBitTexts) {
    Val v(StrVal(" \t a b \r\n"));
    // Both calls return separate zero-terminated buffers that the caller deletes, and both leave
    // the value as it was. Trimming takes white space off the two ends only: the blank between a
    // and b stays.
    RZ_Ucs2* plain = RZ_Script_Val_ToUcs2(v.v);
    RZ_Ucs2* trimmed = RZ_Script_Val_ToTrimmedUcs2(v.v);
    EXPECT_EQ(bt::S(plain), " \t a b \r\n");
    EXPECT_EQ(bt::S(trimmed), "a b");
    RZ_Str_Delete(plain);
    RZ_Str_Delete(trimmed);
    // Vertical tab and form feed count as white space too, and a text of nothing else trims to an
    // empty one.
    Val blank(StrVal(" \x0b\x0c "));
    trimmed = RZ_Script_Val_ToTrimmedUcs2(blank.v);
    EXPECT_EQ(bt::S(trimmed), "");
    RZ_Str_Delete(trimmed);
    EXPECT_EQ(RZ_Script_Val_ToUcs2(RZ_Script_Val_Invalid()), nullptr);
    RZ_Ucs2* number = RZ_Script_Val_ToTrimmedUcs2(RZ_Script_Val_Float(2.5f));
    EXPECT_EQ(bt::S(number), "2.5");
    RZ_Str_Delete(number);

    char* ascii = RZ_Script_StrToAscii(Str("ab~\x7f").get());
    EXPECT_STREQ(ascii, "ab~\x7f");
    RZ_Str_AsciiDelete(ascii);
    // U+007F is the last character accepted and U+0080 the first refused. One such character makes
    // the whole result null; it is neither dropped nor replaced, and no script error is recorded.
    EXPECT_EQ(RZ_Script_StrToAscii(Str("ab\u0080").get()), nullptr);
    EXPECT_EQ(RZ_Script_StrToAscii(Str("\u00e9").get()), nullptr);
    EXPECT_EQ(RZ_Script_GetError(), SCR_ERR_NONE);
    EXPECT_EQ(Take(RZ_Script_CharToStr(0x4E2D)), "\u4e2d");
}

TEST_F(ScriptValueTest, DigitAndDialStrings) {
    struct Row {
        const char* text;
        bool digits;
        bool dial;
    };
    // A digit string is at least one digit after at most one plus sign. A dial string takes
    // digits, *, #, comma and capital A to D but no plus, and it may be empty. So "+123" is only
    // the first kind and "" only the second.
    const Row rows[] = {
        {"123", true, true},   {"+123", true, false}, {"+", false, false},   {"", false, true},
        {"12a", false, false}, {"-1", false, false},  {"12*#A,B", false, true}, {"ABCD", false, true},
        {"E", false, false},   {"a", false, false},   {"12 3", false, false}, {"++1", false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        const std::u16string t = bt::U(r.text);
        EXPECT_EQ(RZ_Script_IsDigitString(bt::P(t)), r.digits);
        EXPECT_EQ(RZ_Script_IsDialString(bt::P(t)), r.dial);
    }
}

TEST_F(ScriptValueTest, IntegerLiterals) {
    struct Row {
        const char* text;
        const char* result;  // "-": fails
        bool all;
    };
    // The literal "\x01\x1f" is closed before 42 because a hex escape would otherwise swallow the
    // digits that follow. Characters below the space are skipped like blanks. The range is the
    // same on both sides of zero, so -2147483648 is refused although an RZ_Int32 can hold it.
    // Leading zeros do not count towards overflow: thirteen digits ending in 42 give 42.
    const Row rows[] = {
        {"42", "42", true},          {"  42  ", "42", true},    {"\x01\x1f" "42\x20", "42", true},
        {"42abc", "42", false},      {"42 x", "42", false},     {"4.2", "4", false},
        {"+7", "7", true},           {"-7", "-7", true},        {"- 7", "-", false},
        {"+", "-", false},           {"", "-", false},          {"   ", "-", false},
        {"abc", "-", false},         {"2147483647", "2147483647", true}, {"2147483648", "-", false},
        {"-2147483647", "-2147483647", true}, {"-2147483648", "-", false},
        {"0000000000042", "42", true}, {"99999999999999999999", "-", false}, {".5", "-", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        RZ_Int32 n = -99;
        // `all` starts as true so that a parser that forgets to set it is caught: it must be false
        // after a failure and also when text follows the number, as in "42 x".
        bool all = true;
        const bool ok = RZ_Script_ParseInt(Str(r.text).get(), &n, &all);
        EXPECT_EQ(ok ? std::to_string(n) : "-", std::string(r.result));
        if (ok) EXPECT_EQ(all, r.all);
        else EXPECT_FALSE(all);
    }
}

TEST_F(ScriptValueTest, FloatLiterals) {
    struct Row {
        const char* text;
        float result;
        bool ok;
        bool all;
    };
    // Overflow is judged on the finished number, not on the exponent: 1e39 fails, but 0.000001e39
    // is 1e33 and fits. Too small a number is no failure and gives 0, so 1e-38 is 0 while 1.2e-38,
    // just above the smallest normal, is kept. An exponent without digits spoils the whole
    // literal: "1e" fails, whereas "42abc" gives 42 with `all` false.
    const Row rows[] = {
        {"42", 42.0f, true, true},
        {".5", 0.5f, true, true},
        {"5.", 5.0f, true, true},
        {"-2147483648", -2147483648.0f, true, true},
        {" 2.5e3 ", 2500.0f, true, true},
        {"2.5E+3", 2500.0f, true, true},
        {"25e-1", 2.5f, true, true},
        {"-.25", -0.25f, true, true},
        {"1e-80", 0.0f, true, true},
        {"1e-45", 0.0f, true, true},
        {"1e-38", 0.0f, true, true},
        {"1.2e-38", 1.2e-38f, true, true},
        {"1e38", 1e38f, true, true},
        {"3.4028234e38", 3.4028234e38f, true, true},
        {"1e39", 0, false, false},
        {"1e400", 0, false, false},
        {"0.000001e39", 1e33f, true, true},
        {"1e-999", 0.0f, true, true},
        {"1e", 0, false, false},
        {"1e+", 0, false, false},
        {"1ex", 0, false, false},
        {"-", 0, false, false},
        {"+", 0, false, false},
        {".", 0, false, false},
        {"", 0, false, false},
        {"e5", 0, false, false},
        {"-.", 0, false, false},
        {"+.e5", 0, false, false},
        {".e5", 0, false, false},
        {"-e5", 0, false, false},
        {"-.e-5", 0, false, false},
        {"-0", 0.0f, true, true},
        {"0.e1", 0.0f, true, true},
        {".5e1", 5.0f, true, true},
        {"42abc", 42.0f, true, false},
        {"1.5.5", 1.5f, true, false},
        {"9876.54", 9876.54f, true, true},
        {"0.1", 0.1f, true, true},
        {"123456789012345678901234567890123456789", 1.2345679e38f, true, true},
        {"1234567890123456789012345678901234567890", 0, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        float f = -99;
        bool all = true;
        const bool ok = RZ_Script_ParseFloat(Str(r.text).get(), &f, &all);
        EXPECT_EQ(ok, r.ok);
        if (ok) EXPECT_EQ(all, r.all);
        // EXPECT_FLOAT_EQ accepts a difference of up to four units in the last place, so the
        // parser need not round exactly. The value is compared only where success was both
        // expected and reached.
        if (ok && r.ok) EXPECT_FLOAT_EQ(f, r.result);
    }
}

TEST_F(ScriptValueTest, NumberTexts) {
    struct Row {
        float value;
        const char* text;
    };
    // Plain texts have at most six decimals, with trailing zeros dropped down to one. 9876.54
    // shows as 9876.540039 because that is the nearest float. From 1000000 upwards, and for
    // 0.00001, the form changes to a fraction with an exponent: 7654321 is 0.765432 times ten to
    // the seventh.
    const Row rows[] = {
        {0.1f, "0.1"},           {3.0f, "3.0"},          {2.5f, "2.5"},         {9876.54f, "9876.540039"},
        {-9876.54f, "-9876.540039"}, {0.0001f, "0.0001"}, {999999.9f, "999999.875"}, {1.0f / 3, "0.333333"},
        {0.0f, "0.0"},           {1000000.0f, "0.100000E7"},  {7654321.0f, "0.765432E7"}, {0.00001f, "0.100000E-4"},
        {-1e-30f, "-0.100000E-29"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        std::string text = Take(RZ_Script_FloatToStr(r.value));
        EXPECT_EQ(text, r.text);
        EXPECT_LE(text.size(), 15u);
    }
    // The smallest int is written as a subtraction because 2147483648 alone does not fit an int;
    // the minus sign would be applied only afterwards.
    EXPECT_EQ(Take(RZ_Script_IntToStr(-2147483647 - 1)), "-2147483648");
    EXPECT_EQ(Take(RZ_Script_IntToStr(0)), "0");
    EXPECT_EQ(Take(RZ_Script_BoolToStr(true)), "true");
    EXPECT_EQ(Take(RZ_Script_BoolToStr(false)), "false");
}

TEST_F(ScriptValueTest, QuotedLiterals) {
    struct Row {
        const char* text;
        std::u16string result;  // u"<null>": malformed
        int used;               // units read, quotes included
    };
    // An octal escape takes up to three digits but stops before the value passes 255. \477 would
    // be 319, so \47 is read, which is 39, the apostrophe, and the 7 stays an ordinary character.
    // \1234 is \123, which is 83 or S, followed by 4. Hex escapes need exactly two digits after x
    // and four after u. Only the quote that opened the literal closes it.
    const std::vector<Row> rows = {
        {"'abc'", u"abc", 5},
        {"\"abc\"x", u"abc", 5},
        {"'a\"b'", u"a\"b", 5},
        {"\"a'b\"", u"a'b", 5},
        {"'\\x41z'", u"Az", 7},
        {"'\\u0041z'", u"Az", 9},
        {"'\\101z'", u"Az", 7},
        {"'\\u4e2D'", u"\u4e2d", 8},
        {"'\\uFFFF'", u"\uffff", 8},
        {"'\\7'", u"\x07", 4},
        {"'\\477'", u"'7", 6},
        {"'\\377'", u"\u00ff", 6},
        {"'\\1234'", u"S4", 7},
        {"'\\'\\\"\\\\\\/'", u"'\"\\/", 10},
        {"'\\b\\f\\n\\r\\t'", u"\b\f\n\r\t", 12},
        {"''", u"", 2},
        {"'\\q'", u"<null>", 0},
        {"'\\x4'", u"<null>", 0},
        {"'\\x4g'", u"<null>", 0},
        {"'\\u004'", u"<null>", 0},
        {"'abc", u"<null>", 0},
        {"'abc\\", u"<null>", 0},
        {"'abc\\'", u"<null>", 0},
        {"abc'", u"<null>", 0},
        {"", u"<null>", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        const std::u16string t = bt::U(r.text);
        const RZ_Ucs2* pos = bt::P(t);
        RZ_Ucs2* out = RZ_Script_ReadStringLiteral(&pos);
        EXPECT_EQ(out ? std::u16string(reinterpret_cast<const char16_t*>(out)) : u"<null>", r.result);
        // The position moves over the literal as it is spelled, not over the result: '\x41z'
        // yields two units but takes seven. It stops right after the closing quote, so the x in
        // the second row is left for the caller.
        if (out) EXPECT_EQ(pos - bt::P(t), r.used);
        else EXPECT_EQ(pos, bt::P(t)) << "a malformed literal leaves the position";
        RZ_Str_Delete(out);
    }
}

// A literal of 65535 units is read; one more unit makes it malformed (it
// could not become a script string).
TEST_F(ScriptValueTest, QuotedLiteralAtTheLengthLimit) {
    for (const std::size_t n : {65535u, 65536u}) {
        SCOPED_TRACE(n);
        const std::u16string t = u"'" + std::u16string(n, u'a') + u"'";
        const RZ_Ucs2* pos = bt::P(t);
        RZ_Ucs2* out = RZ_Script_ReadStringLiteral(&pos);
        if (n == 65535) {
            ASSERT_NE(out, nullptr);
            // The quotes are not counted: the source text here is 65537 units long, the result
            // 65535.
            EXPECT_EQ(RZ_Str_StrlenWide(out), 65535u);
        } else {
            EXPECT_EQ(out, nullptr);
        }
        RZ_Str_Delete(out);
    }
    EXPECT_EQ(RZ_Script_GetError(), SCR_ERR_NONE);
}

TEST_F(ScriptValueTest, ArgumentHelpersPushInvalidOnFailure) {
    ASSERT_TRUE(RZ_Script_EvalStack_Create());
    ScriptEvalStack* stack = RZ_Script_Ctx_Get()->es;
    // The text is made before the value is freed because Describe reads the string inside it.
    auto popTop = [] {
        ScriptVar v = RZ_Script_EvalStack_Pop();
        std::string d = Describe(v);
        RZ_Script_Val_Free(&v);
        return d;
    };
    RZ_Script_PushValue(StrVal("  x y "));
    RZ_Ucs2* t = RZ_Script_PopTrimmedUcs2();
    EXPECT_EQ(bt::S(t), "x y");
    RZ_Str_Delete(t);
    RZ_Script_PushValue(RZ_Script_Val_Int(12));
    t = RZ_Script_PopUcs2();
    EXPECT_EQ(bt::S(t), "12");
    RZ_Str_Delete(t);
    EXPECT_EQ(stack->size, 0);

    RZ_Script_PushValue(RZ_Script_Val_Invalid());
    // The argument is taken off and an invalid value is pushed in its place, so the stack holds
    // one entry after a failure and none after a success.
    EXPECT_EQ(RZ_Script_PopUcs2(), nullptr);
    EXPECT_EQ(stack->size, 1);
    EXPECT_EQ(popTop(), "invalid");

    struct Row {
        const char* what;
        ScriptVar (*make)();
        const char* result;  // "-": invalid pushed
    };
    // PopInt follows the value conversions, so true gives 1 and " 12 " gives 12. Float 1.0 is
    // refused, and so is "1x", although the literal parser alone would read a 1 from it.
    const Row rows[] = {
        {"int", [] { return RZ_Script_Val_Int(-3); }, "-3"},
        {"string 12", [] { return StrVal(" 12 "); }, "12"},
        {"bool", [] { return RZ_Script_Val_Bool(true); }, "1"},
        {"float", [] { return RZ_Script_Val_Float(1.0f); }, "-"},
        {"string 1x", [] { return StrVal("1x"); }, "-"},
        {"invalid", [] { return RZ_Script_Val_Invalid(); }, "-"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        RZ_Script_PushValue(r.make());
        RZ_Int32 n = 0;
        const bool ok = RZ_Script_PopInt(&n);
        EXPECT_EQ(ok ? std::to_string(n) : "-", std::string(r.result));
        // popTop also removes the pushed invalid value, which is why the size is 0 below for good
        // and bad rows alike.
        if (!ok) EXPECT_EQ(popTop(), "invalid");
        EXPECT_EQ(stack->size, 0);
    }
    EXPECT_EQ(RZ_Script_GetError(), SCR_ERR_NONE);
    RZ_Script_EvalStack_Delete(stack);
    // The context would otherwise keep a pointer to the deleted stack.
    RZ_Script_Ctx_Get()->es = nullptr;
}

RZ_Uint32 NoMemory() { return 0; }

// With the heap used up every operation that allocates fails with error 9
// (which ends the script) and gives null, a failed conversion or invalid.
TEST_F(ScriptValueTest, MemoryFailuresAreErrorNine) {
    // The operands are made while memory is still available, so that each row tests the failure of
    // its own operation. They reach the rows as parameters because a lambda with captures does not
    // convert to a plain function pointer.
    Val a(StrVal("ab"));
    Val b(RZ_Script_Val_Int(1));
    st::StrPtr s = Str("ab");
    struct Row {
        const char* what;
        bool (*failed)(const ScriptVar& a, const ScriptVar& b, const ScriptStr* s);
    };
    const Row rows[] = {
        {"concat", [](const ScriptVar&, const ScriptVar&, const ScriptStr* s) { return str_concat(s, s) == nullptr; }},
        {"empty", [](const ScriptVar&, const ScriptVar&, const ScriptStr*) { return str_empty() == nullptr; }},
        {"copy", [](const ScriptVar& a, const ScriptVar&, const ScriptStr*) {
             return RZ_Script_Val_Copy(a).type == VAL_TYPE_INVALID;
         }},
        {"to string", [](const ScriptVar&, const ScriptVar& b, const ScriptStr*) {
             ScriptStr* out = nullptr;
             return !RZ_Script_Val_ToString(b, &out);
         }},
        {"to text", [](const ScriptVar& a, const ScriptVar&, const ScriptStr*) { return RZ_Script_Val_ToUcs2(a) == nullptr; }},
        {"ascii", [](const ScriptVar&, const ScriptVar&, const ScriptStr* s) { return RZ_Script_StrToAscii(s) == nullptr; }},
        {"add", [](const ScriptVar& a, const ScriptVar& b, const ScriptStr*) {
             return RZ_Script_ValExpr_Add(a, b).type == VAL_TYPE_INVALID;
         }},
        {"literal", [](const ScriptVar&, const ScriptVar&, const ScriptStr*) {
             const std::u16string t = u"'x'";
             const RZ_Ucs2* pos = bt::P(t);
             return RZ_Script_ReadStringLiteral(&pos) == nullptr;
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ClearError();
        RZ_Mem_ResetForTest();
        RZ_Mem_SetFreeBytesReaderForTest(NoMemory);
        const bool failed = r.failed(a.v, b.v, s.get());
        // Only the one operation runs with no free memory. The usual reader is put back before the
        // result is checked and before the next row begins.
        RZ_Mem_SetFreeBytesReaderForTest(nullptr);
        RZ_Mem_ResetForTest();
        EXPECT_TRUE(failed);
        EXPECT_EQ(RZ_Script_GetError(), SCR_ERR_MEMORY);
    }
}

}  // namespace

}  // namespace script_value_test
