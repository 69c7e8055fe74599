// The Lang and Float libraries, called through the library table.
#include <gtest/gtest.h>

#include "lib_call_support.h"
#include "rzx_math.h"
#include "scr_context.h"

namespace lib_lang_test {

namespace {

using namespace libtest;

// One call and the text its result must have. The type prefix is part of the comparison, so "i:1"
// and "f:1" are different results.
struct Row {
    const char* name;
    RZ_Uint16 library;
    RZ_Int32 index;
    std::vector<Arg> args;
    const char* expected;
};

// Lang indexes.
enum { kAbs, kMin, kMax, kParseInt, kParseFloat, kIsInt, kIsFloat, kMaxInt, kMinInt, kFloatFn, kExit, kAbort,
       // The position of each name is its index in the library table, which makes kRandom 12 and
       // kCharacterSet 14. A name inserted or moved would silently make the rows call other
       // functions.
       kRandom, kSeed, kCharacterSet };
// Float indexes.
enum { kInt, kFloor, kCeil, kPow, kRound, kSqrt, kMaxFloat, kMinFloat };

// The lowest integer is written as -2147483647 - 1 because 2147483648 does not fit an int before
// the minus applies; for the same reason its abs has no positive counterpart and stays as it is.
// min and max hand back the chosen argument in its own type, the first one on a tie, so the order
// of 1 and 1.0 decides between "i:1" and "f:1". pow accepts a negative base only with an integer
// exponent: -2 to the 3 is -8, but the float 2.0 gives invalid.
const Row kLangRows[] = {
    {"abs of a negative integer", 0, kAbs, {I(-5)}, "i:5"},
    {"abs of minInt stays minInt", 0, kAbs, {I(-2147483647 - 1)}, "i:-2147483648"},
    {"abs of a float", 0, kAbs, {F(-2.5f)}, "f:2.5"},
    {"abs of true", 0, kAbs, {B(true)}, "i:1"},
    {"abs of an integer string", 0, kAbs, {S("-7")}, "i:7"},
    {"abs of a float string", 0, kAbs, {S("-7.5")}, "f:7.5"},
    {"abs of a non-numeric string", 0, kAbs, {S("abc")}, "invalid"},
    {"abs of invalid", 0, kAbs, {Inv()}, "invalid"},
    {"min of 1 and 1.0 is the integer", 0, kMin, {I(1), F(1.0f)}, "i:1"},
    {"min of 1.0 and 1 is the float", 0, kMin, {F(1.0f), I(1)}, "f:1"},
    {"min picks the smaller", 0, kMin, {I(3), I(-4)}, "i:-4"},
    {"min compares mixed as floats", 0, kMin, {F(2.5f), I(2)}, "i:2"},
    {"max of 2 and 2.5 is the float", 0, kMax, {I(2), F(2.5f)}, "f:2.5"},
    {"max of equal values is the first", 0, kMax, {F(2.0f), I(2)}, "f:2"},
    {"max with a string number", 0, kMax, {S("10"), I(9)}, "i:10"},
    {"min with invalid", 0, kMin, {I(1), Inv()}, "invalid"},
    {"max with a non-numeric string", 0, kMax, {S("x"), I(1)}, "invalid"},
    {"parseInt of 12abc", 0, kParseInt, {S("12abc")}, "i:12"},
    {"parseInt of abc", 0, kParseInt, {S("abc")}, "invalid"},
    {"parseInt of a float's text", 0, kParseInt, {F(3.5f)}, "i:3"},
    {"parseInt of invalid", 0, kParseInt, {Inv()}, "invalid"},
    {"parseFloat of 2.5e1x", 0, kParseFloat, {S("2.5e1x")}, "f:25"},
    {"parseFloat of an integer", 0, kParseFloat, {I(4)}, "f:4"},
    {"parseFloat of x", 0, kParseFloat, {S("x")}, "invalid"},
    {"isInt of 42", 0, kIsInt, {S("42")}, "b:true"},
    {"isInt of a float's text 1.5", 0, kIsInt, {F(1.5f)}, "b:true"},
    {"isInt of abc", 0, kIsInt, {S("abc")}, "b:false"},
    {"isInt of invalid", 0, kIsInt, {Inv()}, "invalid"},
    {"isFloat of .5", 0, kIsFloat, {S(".5")}, "b:true"},
    {"isFloat of true", 0, kIsFloat, {B(true)}, "b:false"},
    {"isFloat of invalid", 0, kIsFloat, {Inv()}, "invalid"},
    {"maxInt", 0, kMaxInt, {}, "i:2147483647"},
    {"minInt", 0, kMinInt, {}, "i:-2147483648"},
    {"float", 0, kFloatFn, {}, "b:true"},
    {"characterSet", 0, kCharacterSet, {}, "i:1000"},
    {"random(0)", 0, kRandom, {I(0)}, "i:0"},
    {"random(-1)", 0, kRandom, {I(-1)}, "invalid"},
    {"random of a text", 0, kRandom, {S("x")}, "invalid"},
    {"random of invalid", 0, kRandom, {Inv()}, "invalid"},
    {"random beyond the integer range", 0, kRandom, {F(3e9f)}, "invalid"},
    {"seed(-1)", 0, kSeed, {I(-1)}, "invalid"},
    {"seed(5)", 0, kSeed, {I(5)}, "s:"},
    {"int(16777217) unchanged", 1, kInt, {I(16777217)}, "i:16777217"},
    {"int(-2.7)", 1, kInt, {F(-2.7f)}, "i:-2"},
    {"int of a float string", 1, kInt, {S("3.9")}, "i:3"},
    {"int(-2147483648.0)", 1, kInt, {F(-2147483648.0f)}, "i:-2147483648"},
    {"int(2147483648.0)", 1, kInt, {F(2147483648.0f)}, "invalid"},
    {"int(x)", 1, kInt, {S("x")}, "invalid"},
    {"floor(-2.0)", 1, kFloor, {F(-2.0f)}, "i:-2"},
    {"floor(-2.5)", 1, kFloor, {F(-2.5f)}, "i:-3"},
    {"floor(2.5)", 1, kFloor, {F(2.5f)}, "i:2"},
    {"floor of true", 1, kFloor, {B(true)}, "i:1"},
    {"floor(-2147483648.0) at the bottom", 1, kFloor, {F(-2147483648.0f)}, "i:-2147483648"},
    {"floor one float below the bottom", 1, kFloor, {F(-2147483904.0f)}, "invalid"},
    {"floor(1e10)", 1, kFloor, {F(1e10f)}, "invalid"},
    {"floor(invalid)", 1, kFloor, {Inv()}, "invalid"},
    {"ceil(-2.5)", 1, kCeil, {F(-2.5f)}, "i:-2"},
    {"ceil(2.1)", 1, kCeil, {F(2.1f)}, "i:3"},
    {"ceil(5)", 1, kCeil, {I(5)}, "i:5"},
    {"ceil(2147483520.0) at the top", 1, kCeil, {F(2147483520.0f)}, "i:2147483520"},
    {"ceil(2147483648.0)", 1, kCeil, {F(2147483648.0f)}, "invalid"},
    {"round(-2.5)", 1, kRound, {F(-2.5f)}, "i:-2"},
    {"round(2.5)", 1, kRound, {F(2.5f)}, "i:3"},
    {"round(-2.6)", 1, kRound, {F(-2.6f)}, "i:-3"},
    {"round(0.49999997)", 1, kRound, {F(0.49999997f)}, "i:0"},
    {"round(-2147483648.0)", 1, kRound, {F(-2147483648.0f)}, "i:-2147483648"},
    {"round(3e9)", 1, kRound, {F(3e9f)}, "invalid"},
    {"pow(-2, 2.0)", 1, kPow, {I(-2), F(2.0f)}, "invalid"},
    {"pow(-2, 3)", 1, kPow, {I(-2), I(3)}, "f:-8"},
    {"pow(0, -1)", 1, kPow, {I(0), I(-1)}, "invalid"},
    {"pow(0, 0)", 1, kPow, {I(0), I(0)}, "f:1"},
    {"pow(0, 0.5)", 1, kPow, {I(0), F(0.5f)}, "f:0"},
    {"pow(2, -2)", 1, kPow, {I(2), I(-2)}, "f:0.25"},
    {"pow(2, 0.5)", 1, kPow, {I(2), F(0.5f)}, "f:1.4142135"},
    {"pow(2.0, 3.0)", 1, kPow, {F(2.0f), F(3.0f)}, "f:8"},
    {"pow(2, 127)", 1, kPow, {I(2), I(127)}, "f:1.7014118e+38"},
    {"pow(2, 128) beyond the float range", 1, kPow, {I(2), I(128)}, "invalid"},
    {"pow(10, 38.5) within the float range", 1, kPow, {I(10), F(38.5f)}, "f:3.1622777e+38"},
    {"pow(10, 38.6) beyond the float range", 1, kPow, {I(10), F(38.6f)}, "invalid"},
    {"pow(2, -149) underflows to 0", 1, kPow, {I(2), I(-149)}, "f:0"},
    {"pow(1, 2000000000) by squaring", 1, kPow, {I(1), I(2000000000)}, "f:1"},
    {"pow(-1, 2000000001)", 1, kPow, {I(-1), I(2000000001)}, "f:-1"},
    {"pow(x, 2)", 1, kPow, {S("x"), I(2)}, "invalid"},
    {"pow(2, invalid)", 1, kPow, {I(2), Inv()}, "invalid"},
    {"sqrt(0)", 1, kSqrt, {I(0)}, "f:0"},
    {"sqrt(-1)", 1, kSqrt, {I(-1)}, "invalid"},
    {"sqrt(16)", 1, kSqrt, {I(16)}, "f:4"},
    {"sqrt(2)", 1, kSqrt, {I(2)}, "f:1.4142135"},
    {"sqrt(x)", 1, kSqrt, {S("x")}, "invalid"},
    {"maxFloat", 1, kMaxFloat, {}, "f:3.4028235e+38"},
    {"minFloat", 1, kMinFloat, {}, "f:1.1754944e-38"},
};

using LangFloatTest = LibTest;

// An "invalid" result still counts as success here, with ok set, no yield and no error, unlike a
// refused request. Halves round upwards, so -2.5 gives -2 and 2.5 gives 3. 0.49999997 must give 0,
// although adding 0.5 to it in float arithmetic rounds to 1. The range rows use neighbouring
// floats: 2147483520 is the last one below 2147483648, and -2147483904 the first one below the
// lowest integer. exit and abort are not in the table because they leave no value.
TEST_F(LangFloatTest, EachFunctionLeavesOneValue) {
    for (const Row& row : kLangRows) {
        const Outcome out = Call(row.library, row.index, row.args);
        EXPECT_EQ(out.value, row.expected) << row.name;
        EXPECT_EQ(out.left, 1) << row.name;
        EXPECT_TRUE(out.ok) << row.name;
        EXPECT_EQ(out.yield, 0) << row.name;
        EXPECT_EQ(out.error, SCR_ERR_NONE) << row.name;
    }
}

// The text form shows only as many digits as are needed to read the value back, so the bits are
// compared as well. 0x00800000 is the smallest normal float; the smaller denormal ones do not
// count for minFloat.
TEST_F(LangFloatTest, TheFloatLimitsHaveTheirBitPatterns) {
    EXPECT_EQ(Call(1, kMaxFloat, {}).floatBits, 0x7F7FFFFFu);
    EXPECT_EQ(Call(1, kMinFloat, {}).floatBits, 0x00800000u);
}

// Two draws are compared rather than one, so that the sequence after the restart is seen to
// continue alike and not just to begin alike.
TEST_F(LangFloatTest, SeedZeroRestartsTheBuiltInSequence) {
    EXPECT_EQ(Call(0, kSeed, {I(0)}).value, "s:");
    const std::string first = Call(0, kRandom, {I(100)}).value;
    const std::string second = Call(0, kRandom, {I(100)}).value;
    EXPECT_EQ(Call(0, kSeed, {I(0)}).value, "s:");
    EXPECT_EQ(Call(0, kRandom, {I(100)}).value, first);
    EXPECT_EQ(Call(0, kRandom, {I(100)}).value, second);
    // The built-in sequence: 47594118 * 23 mod 100000001, then modulo 101.
    RZ_Math_SetSeed(RZ_MATH_DEFAULT_SEED);
    // With the numbers above, the product 1094664714 leaves 94664704, and that modulo 101 gives
    // 30. The divisor is 101 and not 100 because random's limit is itself a possible result.
    EXPECT_EQ(first, "i:" + std::to_string(RZ_Math_Random() % 101));
}

// Each expectation builds on the state the call before it left, so the order matters. 77.9 is cut
// to 77, not rounded to 78, and the refused -3 must leave that 77 in place.
TEST_F(LangFloatTest, SeedSetsTheGeneratorAndARefusedSeedLeavesItAlone) {
    Call(0, kSeed, {I(12345)});
    EXPECT_EQ(RZ_Math_GetSeed(), 12345);
    Call(0, kSeed, {F(77.9f)});
    EXPECT_EQ(RZ_Math_GetSeed(), 77);
    Call(0, kSeed, {I(-3)});
    EXPECT_EQ(RZ_Math_GetSeed(), 77);
}

// The limit 2.9 is cut to 2 and counts as a possible result.
TEST_F(LangFloatTest, RandomStaysWithinItsLimit) {
    bool sawTwo = false;
    for (int i = 0; i < 200; ++i) {
        const Outcome out = Call(0, kRandom, {F(2.9f)});
        ASSERT_TRUE(out.value == "i:0" || out.value == "i:1" || out.value == "i:2") << out.value;
        // The check above would also pass if 2 were never drawn; remembering it over 200 draws
        // shows that the limit is included.
        sawTwo |= out.value == "i:2";
    }
    EXPECT_TRUE(sawTwo) << "random(2.9) draws from 0..2";
    // With the largest integer as limit, adding 1 to it in 32 bits would overflow, and a negative
    // result would be the sign of that.
    for (int i = 0; i < 50; ++i) {
        const Outcome out = Call(0, kRandom, {I(2147483647)});
        // Asserted first because the rest after "i:" is parsed as a number, and std::stoll would
        // throw on the remains of "invalid".
        ASSERT_EQ(out.value.rfind("i:", 0), 0u);
        EXPECT_GE(std::stoll(out.value.substr(2)), 0);
    }
}

// The function succeeds and takes its argument, and the recorded SCR_ERR_EXIT is what marks the
// end of the script. Unlike abort, it leaves no exit text behind.
TEST_F(LangFloatTest, ExitEndsTheScriptWithoutAValue) {
    const Outcome out = Call(0, kExit, {S("bye")});
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.value, "none");
    EXPECT_EQ(out.error, SCR_ERR_EXIT);
    EXPECT_EQ(RZ_Script_GetExitText(), nullptr);
}

// The argument is turned into text whatever its type, and invalid becomes the word "invalid"
// instead of making the call fail.
TEST_F(LangFloatTest, AbortKeepsItsText) {
    struct {
        Arg arg;
        const char* text;
    } rows[] = {{S("x"), "x"}, {Inv(), "invalid"}, {F(2.5f), "2.5"}};
    for (const auto& row : rows) {
        const Outcome out = Call(0, kAbort, {row.arg});
        EXPECT_EQ(out.value, "none") << row.text;
        EXPECT_EQ(out.error, SCR_ERR_ABORT) << row.text;
        // The text has to be read before the context is destroyed below, since it belongs to the
        // script that was just ended.
        EXPECT_EQ(bt::S(RZ_Script_GetExitText()), row.text);
        // The next script starts afresh.
        RZ_Script_Ctx_DestroyForTest();
        // The old stack went with the context, and Call for the next row pushes before it does
        // anything else.
        ASSERT_TRUE(RZ_Script_EvalStack_Create());
        TakeBaseline();
    }
}

}  // namespace

}  // namespace lib_lang_test
