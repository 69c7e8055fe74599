// The operators on script values: one table per group, each row an
// operation on two (or one) operands and the value it gives. Operands are
// written "i:5" (integer), "f:2.5" (float), "s:abc" (string), "b:1"
// (boolean), "inv" (invalid); results as st::Describe writes them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "browser_test_support.h"
#include "scr_context.h"
#include "scr_valexpr.h"
#include "script_value_support.h"

namespace script_operator_test {

namespace {

using st::Describe;
using st::Val;
using ScriptOperatorTest = st::ScriptLeakTest;

// The text "inv" has no prefix, so it is tested before the first two characters are cut off. The
// rest may be empty: "s:" is the empty string.
ScriptVar Make(const std::string& text) {
    if (text == "inv") return RZ_Script_Val_Invalid();
    const std::string body = text.substr(2);
    switch (text[0]) {
        case 'i':
            return RZ_Script_Val_Int(static_cast<RZ_Int32>(std::stoll(body)));
        case 'f':
            // Rounds to the nearest float, which some rows rely on: 1.0000001 becomes the next
            // float above 1, and 1e-45 the smallest one above zero.
            return RZ_Script_Val_Float(std::strtof(body.c_str(), nullptr));
        case 's':
            return st::StrVal(body);
        case 'b':
            return RZ_Script_Val_Bool(body == "1");
        default:
            ADD_FAILURE() << "operand " << text;
            return RZ_Script_Val_Invalid();
    }
}

using Binary = ScriptVar (*)(const ScriptVar&, const ScriptVar&);
using Unary = ScriptVar (*)(const ScriptVar&);

struct BinaryRow {
    const char* left;
    const char* right;
    const char* expected;
};

// Runs the rows and checks that the operands are left as they were.
void RunBinary(const char* name, Binary op, std::initializer_list<BinaryRow> rows) {
    for (const BinaryRow& r : rows) {
        SCOPED_TRACE(std::string(r.left) + " " + name + " " + r.right);
        Val a(Make(r.left));
        Val b(Make(r.right));
        // Taken before the call, because Describe names the type as well as the value: an operator
        // that turned the string "5" into the integer 5 in place would fail the last check in this
        // loop.
        const std::string before = Describe(a.v) + "|" + Describe(b.v);
        Val result(op(a.v, b.v));
        EXPECT_EQ(Describe(result.v), r.expected);
        EXPECT_EQ(Describe(a.v) + "|" + Describe(b.v), before);
    }
    // Rows that give invalid are included: invalid is an ordinary result and must not set the
    // script error. The check comes after the loop, so a failure names the operator and not the
    // row.
    EXPECT_EQ(RZ_Script_GetError(), SCR_ERR_NONE) << name;
}

struct UnaryRow {
    const char* operand;
    const char* expected;
};

// Works like RunBinary, but does not compare the operand before and after.
void RunUnary(const char* name, Unary op, std::initializer_list<UnaryRow> rows) {
    for (const UnaryRow& r : rows) {
        SCOPED_TRACE(std::string(name) + " " + r.operand);
        Val a(Make(r.operand));
        Val result(op(a.v));
        EXPECT_EQ(Describe(result.v), r.expected);
    }
    EXPECT_EQ(RZ_Script_GetError(), SCR_ERR_NONE) << name;
}

TEST_F(ScriptOperatorTest, Addition) {
    // Invalid wins over everything, then a string on either side makes it a concatenation: "5" + 2
    // is "52". Otherwise the operands are added as numbers, with true as 1 and a float on either
    // side giving a float. An integer sum that does not fit is invalid and does not wrap:
    // 2147483646 + 1 is the last to pass. A float sum past the range is invalid too, while 1e-38 +
    // 1e-45, below the smallest normal float, is expected as 0.0.
    RunBinary("+", RZ_Script_ValExpr_Add,
              {
                  {"i:2", "i:3", "int 5"},
                  {"i:2147483647", "i:1", "invalid"},
                  {"i:2147483646", "i:1", "int 2147483647"},
                  {"i:-2147483647", "i:-2", "invalid"},
                  {"i:-2147483647", "i:-1", "int -2147483648"},
                  {"s:5", "i:2", "string \"52\""},
                  {"i:2", "s:5", "string \"25\""},
                  {"s:", "s:", "string \"\""},
                  {"s:a", "f:2.5", "string \"a2.5\""},
                  {"s:a", "b:1", "string \"atrue\""},
                  {"inv", "s:a", "invalid"},
                  {"s:a", "inv", "invalid"},
                  {"b:1", "i:1", "int 2"},
                  {"b:1", "f:1.5", "float 2.5"},
                  {"f:1.5", "i:2", "float 3.5"},
                  {"f:3e38", "f:3e38", "invalid"},
                  {"f:1e-38", "f:1e-45", "float 0.0"},
                  {"i:1", "inv", "invalid"},
                  {"f:1", "inv", "invalid"},
              });
}

// A concatenation past 65535 code units gives invalid; at 65535 it is kept.
TEST_F(ScriptOperatorTest, ConcatenationAtTheLengthLimit) {
    // The integer 1 joins as the one-unit text "1", so the results would be 65535 and 65536 units
    // long.
    for (const std::size_t n : {65534u, 65535u}) {
        SCOPED_TRACE(n);
        // release gives up the smart pointer's hold, so that the string is not freed a second time
        // beside the value that takes it.
        ScriptStr* big = st::Str16(std::u16string(n, u'a')).release();
        Val a(RZ_Script_Val_TakeString(&big));
        Val b(RZ_Script_Val_Int(1));
        Val result(RZ_Script_ValExpr_Add(a.v, b.v));
        if (n == 65534) {
            // An assertion, since val.s may be read only when the value is a string.
            ASSERT_EQ(result.v.type, VAL_TYPE_STR);
            EXPECT_EQ(str_length(result.v.val.s), 65535);
        } else {
            EXPECT_EQ(result.v.type, VAL_TYPE_INVALID);
        }
    }
    EXPECT_EQ(RZ_Script_GetError(), SCR_ERR_NONE);
}

TEST_F(ScriptOperatorTest, SubtractionAndMultiplication) {
    // Unlike +, strings are read as numbers here: "5" - 2 is the integer 3, "1.5" - 1 the float
    // 0.5, and "a" gives invalid. The rows with -2147483648 on the right rule out adding the
    // negated operand, as its negation does not fit: -1 minus it is 2147483647 and valid, 1 minus
    // it is one of the overflows.
    RunBinary("-", RZ_Script_ValExpr_Sub,
              {
                  {"i:5", "i:7", "int -2"},
                  {"i:-2147483648", "i:1", "invalid"},
                  {"i:1", "i:-2147483648", "invalid"},
                  {"i:-1", "i:-2147483648", "int 2147483647"},
                  {"s:5", "i:2", "int 3"},
                  {"s:1.5", "i:1", "float 0.5"},
                  {"f:2.0", "i:1", "float 1.0"},
                  {"b:1", "b:0", "int 1"},
                  {"s:a", "i:1", "invalid"},
                  {"inv", "i:1", "invalid"},
                  {"f:-3e38", "f:3e38", "invalid"},
              });
    // The overflow check needs the full product: 65536 * 65536 is 2 to the power 32, whose low 32
    // bits are 0 and look harmless. The range is not symmetric either: -65536 * 32768 is exactly
    // -2147483648 and fits, while 65536 * 32768 is one too large.
    RunBinary("*", RZ_Script_ValExpr_Mul,
              {
                  {"i:6", "i:7", "int 42"},
                  {"i:65536", "i:65536", "invalid"},
                  {"i:-2147483648", "i:-1", "invalid"},
                  {"i:2147483647", "i:1", "int 2147483647"},
                  {"i:-2147483648", "i:1", "int -2147483648"},
                  {"i:46341", "i:46340", "int 2147441940"},
                  {"i:-65536", "i:32768", "int -2147483648"},
                  {"i:65536", "i:32768", "invalid"},
                  {"f:1e38", "i:10", "invalid"},
                  {"f:1e-30", "f:1e-30", "float 0.0"},
                  {"s:2", "s:3", "int 6"},
                  {"s:2", "f:0.5", "float 1.0"},
                  {"s:x", "i:3", "invalid"},
              });
}

TEST_F(ScriptOperatorTest, Division) {
    // The result is a float even when two integers divide evenly: 6 / 3 is 2.0. A zero divisor
    // gives invalid for floats too, not an infinity. 1e38 / 0.1 leaves the float range and is
    // invalid; 1e-30 / 1e10 is too small and becomes 0.0.
    RunBinary("/", RZ_Script_ValExpr_Div,
              {
                  {"i:7", "i:2", "float 3.5"},
                  {"i:6", "i:3", "float 2.0"},
                  {"i:5", "i:0", "invalid"},
                  {"f:5", "f:0", "invalid"},
                  {"f:1e-30", "f:1e10", "float 0.0"},
                  {"f:1e38", "f:0.1", "invalid"},
                  {"s:1", "s:4", "float 0.25"},
                  {"inv", "i:1", "invalid"},
              });
    // Rounds toward zero, so -7 div 2 is -3 and not -4. A float is refused even when whole, but a
    // string holding an integer is converted. -2147483648 div -1 would be 2147483648, which does
    // not fit; in C++ that division is undefined, so it has to be caught before the operator is
    // applied.
    RunBinary("div", RZ_Script_ValExpr_Idiv,
              {
                  {"i:7", "i:2", "int 3"},
                  {"i:-7", "i:2", "int -3"},
                  {"i:7", "i:-2", "int -3"},
                  {"i:5", "i:0", "invalid"},
                  {"f:5.0", "i:2", "invalid"},
                  {"s:9", "i:2", "int 4"},
                  {"i:-2147483648", "i:-1", "invalid"},
                  {"i:-2147483648", "i:1", "int -2147483648"},
                  {"i:2147483647", "i:-1", "int -2147483647"},
              });
    // The sign follows the left operand: -7 % 3 is -1 and 7 % -3 is 1. -2147483648 % -1 is 0 here,
    // though div refuses the same pair; the plain C++ operator is undefined for it.
    RunBinary("%", RZ_Script_ValExpr_Rem,
              {
                  {"i:7", "i:3", "int 1"},
                  {"i:-7", "i:3", "int -1"},
                  {"i:7", "i:-3", "int 1"},
                  {"i:-7", "i:-3", "int -1"},
                  {"i:5", "i:0", "invalid"},
                  {"f:5", "i:3", "invalid"},
                  {"i:-2147483648", "i:-1", "int 0"},
                  {"i:-2147483648", "i:3", "int -2"},
              });
}

TEST_F(ScriptOperatorTest, BitOperationsAndShifts) {
    RunBinary("&", RZ_Script_ValExpr_BitAnd, {{"i:12", "i:10", "int 8"}, {"i:-1", "s:5", "int 5"}, {"f:1", "i:1", "invalid"}});
    RunBinary("|", RZ_Script_ValExpr_BitOr, {{"i:12", "i:10", "int 14"}, {"b:1", "i:2", "int 3"}, {"inv", "i:1", "invalid"}});
    RunBinary("^", RZ_Script_ValExpr_BitXor, {{"i:12", "i:10", "int 6"}, {"i:-1", "i:0", "int -1"}});
    // Only the low five bits of the count matter: 33 shifts by 1, 32 by 0, and -1 by 31, which
    // moves the 1 into the sign bit.
    RunBinary("<<", RZ_Script_ValExpr_Lshift,
              {{"i:1", "i:33", "int 2"}, {"i:1", "i:31", "int -2147483648"}, {"i:1", "i:-1", "int -2147483648"},
               {"i:3", "i:32", "int 3"}, {"f:1", "i:1", "invalid"}});
    // The sign bit is copied in from the left, so -8 >> 28 ends at -1. A count of 34 acts as 2: 16
    // >> 2 is 4.
    RunBinary(">>", RZ_Script_ValExpr_Rsshift,
              {{"i:-8", "i:1", "int -4"}, {"i:-8", "i:28", "int -1"}, {"i:16", "i:34", "int 4"}});
    // Zeros come in from the left: -8 has its top 29 bits set, and a shift by 28 leaves four of
    // them, 15. The result is still a signed integer, so -1 >>> 0 stays -1.
    RunBinary(">>>", RZ_Script_ValExpr_Rszshift,
              {{"i:-8", "i:28", "int 15"}, {"i:-1", "i:0", "int -1"}, {"i:-1", "i:31", "int 1"}, {"i:8", "i:1", "int 4"}});
    RunUnary("~", RZ_Script_ValExpr_BitNot, {{"i:0", "int -1"}, {"i:5", "int -6"}, {"s:5", "int -6"}, {"f:1", "invalid"}});
}

TEST_F(ScriptOperatorTest, NegationIncrementNot) {
    // Negating -2147483648 gives the same number back, where the arithmetic operators above give
    // invalid on overflow. Zero is expected as 0.0, without a minus sign.
    RunUnary("-", RZ_Script_ValExpr_Neg,
             {{"i:5", "int -5"}, {"i:-2147483648", "int -2147483648"}, {"f:2.5", "float -2.5"}, {"f:0", "float 0.0"},
              {"s:3", "int -3"}, {"s:1.5", "float -1.5"}, {"b:1", "int -1"}, {"s:x", "invalid"}, {"inv", "invalid"}});
    // A string is read as a number, so ++ on "5" is 6 where + would join the texts. The largest
    // float stays as it is and is not an overflow: neighbouring floats there are so far apart that
    // adding 1 is lost in rounding.
    RunUnary("++", RZ_Script_ValExpr_Incr,
             {{"i:5", "int 6"}, {"i:2147483647", "invalid"}, {"i:2147483646", "int 2147483647"}, {"s:5", "int 6"},
              {"b:1", "int 2"}, {"f:1.5", "float 2.5"}, {"f:3.4028234e38", "float 0.340283E39"}, {"inv", "invalid"}});
    RunUnary("--", RZ_Script_ValExpr_Decr,
             {{"i:5", "int 4"}, {"i:-2147483648", "invalid"}, {"i:-2147483647", "int -2147483648"},
              {"f:1.5", "float 0.5"}, {"s:a", "invalid"}});
    // A string is judged by its length and not its text: "false" is not empty, so it counts as
    // true and its negation is false.
    RunUnary("!", RZ_Script_ValExpr_Not,
             {{"s:false", "bool false"}, {"s:", "bool true"}, {"i:0", "bool true"}, {"f:0.5", "bool false"},
              {"b:1", "bool false"}, {"inv", "invalid"}});
}

TEST_F(ScriptOperatorTest, Comparisons) {
    struct Row {
        const char* left;
        const char* right;
        const char* results;  // EQ LE LT GE GT NE as 1 and 0, or "invalid"
    };
    // A string on either side makes it a text comparison, so 10 is less than "9" because the unit
    // 1 sorts before 9. Float equality allows a small difference, but LT and GT stay exact: 1.0
    // against 1.0000001 is "111100", that is EQ, LE, LT and GE together. Code must not take EQ and
    // LT as excluding each other.
    const Row rows[] = {
        {"s:abc", "s:abd", "011001"},
        {"s:ab", "s:abc", "011001"},
        {"i:10", "s:9", "011001"},  // the texts 10 and 9
        {"s:", "s:", "110100"},
        {"s:b", "s:a", "000111"},
        {"s:\u00e9", "s:z", "000111"},
        {"i:3", "f:3.0", "110100"},
        {"f:1.0", "f:1.0000001", "111100"},  // nearly equal, and less
        {"f:1.0", "f:1.00001", "011001"},
        {"f:0", "f:0", "110100"},
        {"f:0", "f:1e-30", "011001"},  // zero equals only zero
        {"f:-2", "f:-2.0000003", "110110"},
        {"i:2", "i:3", "011001"},
        {"i:3", "i:3", "110100"},
        {"b:1", "i:1", "110100"},
        {"s:1", "b:1", "011001"},  // the texts 1 and true
        {"inv", "inv", "invalid"},
        {"i:1", "inv", "invalid"},
        {"s:a", "inv", "invalid"},
        {"f:1", "inv", "invalid"},
    };
    // This order gives the digits in results their meaning: "011001" says that LE, LT and NE hold.
    const RZ_Uint8 relations[] = {SCR_CMP_EQ, SCR_CMP_LE, SCR_CMP_LT, SCR_CMP_GE, SCR_CMP_GT, SCR_CMP_NE};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.left) + " ? " + r.right);
        Val a(Make(r.left));
        Val b(Make(r.right));
        std::string got;
        for (RZ_Uint8 relation : relations) {
            Val result(RZ_Script_ValExpr_Compare(a.v, b.v, relation));
            // One invalid relation marks the whole row, and later results are not appended, so a
            // row reads as six digits only if all six gave a value.
            if (result.v.type == VAL_TYPE_INVALID) got = "invalid";
            else if (got != "invalid") got += Describe(result.v) == "bool true" ? "1" : "0";
        }
        EXPECT_EQ(got, r.results);
    }
    Val one(RZ_Script_Val_Int(1));
    // Both operands are the integer 1, which compares without trouble, so invalid can come only
    // from the relation.
    EXPECT_EQ(RZ_Script_ValExpr_Compare(one.v, one.v, 0x33).type, VAL_TYPE_INVALID) << "no such relation";
    EXPECT_EQ(RZ_Script_GetError(), SCR_ERR_NONE);
}

}  // namespace

}  // namespace script_operator_test
