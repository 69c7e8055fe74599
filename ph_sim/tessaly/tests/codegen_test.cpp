// Units, code and constants the compiler writes for small sources.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Tessaly.h"
#include "unit_reader.h"

using namespace tessaly_test;

namespace {

class TessalyCodegen : public ::testing::Test {
protected:
    // Runs before each test. Nothing here stops the library, so after the first test the call
    // finds it started and does nothing.
    void SetUp() override { ASSERT_EQ(WMLS_Startup(), 0); }
};

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST_F(TessalyCodegen, SmallestUnitIsFourteenBytes) {
    Result r = compile("extern function f() {}");
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.unit, (Bytes{0x01, 0x0C, 0x00, 0x6A, 0x00, 0x01, 0x01, 0x00, 0x01, 0x66, 0x00, 0x00, 0x01, 0x3B}));
    EXPECT_EQ(r.line, 0);
    EXPECT_EQ(r.column, 0);
    EXPECT_EQ(r.name, "");
}

TEST_F(TessalyCodegen, PoolTotalOf16383BytesGivesTwoByteCodeSize) {
    // The rest of the unit takes 16 bytes: 16367 and 16 make 16383, or 0x3FFF, the largest number
    // that fits two groups of seven bits. The whole unit is then one version byte, two size bytes
    // and 16383.
    std::string s(16367, 's');
    Result r = compile("extern function f() { return \"" + s + "\"; }");
    ASSERT_EQ(r.rc, 0);
    ASSERT_EQ(r.unit.size(), 16386u);
    EXPECT_EQ(r.unit[1], 0xFF);
    EXPECT_EQ(r.unit[2], 0x7F);
}

struct CodeCase {
    // Names the case in the failure output.
    const char* what;
    const char* src;
    // The complete code of the one function looked at, including its final return.
    Bytes code;
};

// Instruction forms and statement shapes.
TEST_F(TessalyCodegen, CodeOfConstructs) {
    // Forward jumps count from the byte after the jump, backward ones from the jump itself. In "if
    // else", 0xC3 skips 0x15, 0x3A, 0x82 to reach the else part, and 0x82 skips the two bytes of
    // that part. In "while with break", 0xA3 stands at index 3 and goes back three bytes to the
    // condition at 0.
    const CodeCase cases[] = {
        {"return constant one", "extern function f() { return 1; }", {0x15, 0x3A}},
        {"empty body", "function g() {} extern function f() {}", {0x3B}},
        {"store and add-assign", "extern function f() { var a; a = 5; a += 1; }", {0x50, 0x40, 0x15, 0x1D, 0x00, 0x3B}},
        {"library call as statement", "extern function f() { Dialogs.alert(\"x\"); }", {0x50, 0x6A, 0x05, 0x37, 0x3B}},
        {"minus one is joined", "extern function f() { Lang.abs(-1); }", {0x16, 0x68, 0x00, 0x37, 0x3B}},
        {"minus blank one is joined", "extern function f() { var x; x = - 1; }", {0x16, 0x40, 0x3B}},
        {"subtraction stays", "extern function f() { var x; x = 0 - 1; }", {0x14, 0x15, 0x21, 0x40, 0x3B}},
        {"variable statement emits nothing", "extern function f() { var x; x; }", {0x3B}},
        {"logical and as statement", "extern function f(a, b) { a && b; }", {0xE0, 0x34, 0xC2, 0xE1, 0x36, 0x37, 0x3B}},
        {"logical or for a value", "extern function f(a, b) { return a || b; }", {0xE0, 0x35, 0xC2, 0xE1, 0x36, 0x3A}},
        {"comma drops the call's value", "extern function t() { var x, y; x = (g(), y + 1); } function g() {}",
         {0x61, 0x37, 0xE1, 0x15, 0x20, 0x40, 0x3B}},
        {"continue jumps to the increment", "extern function f() { var i; for (; i < 3; i++) { continue; } }",
         {0xE0, 0x50, 0x2F, 0xC3, 0x80, 0x70, 0xA6, 0x3B}},
        {"while with break", "extern function f(a) { while (a) { break; } }", {0xE0, 0xC2, 0x81, 0xA3, 0x3B}},
        {"while continue goes back", "extern function f(a) { while (a) continue; }", {0xE0, 0xC2, 0xA2, 0xA3, 0x3B}},
        {"if else", "extern function f(a) { if (a) return 1; else return 0; }", {0xE0, 0xC3, 0x15, 0x3A, 0x82, 0x14, 0x3A, 0x3B}},
        {"else without code has no skip jump", "extern function f(a) { if (a) a = 1; else ; }", {0xE0, 0xC2, 0x15, 0x40, 0x3B}},
        {"conditional expression", "extern function f(a) { return a ? 1 : 0; }", {0xE0, 0xC2, 0x15, 0x81, 0x14, 0x3A}},
        {"conditional as statement", "extern function f(a, b) { a ? b++ : b--; }", {0xE0, 0xC2, 0x71, 0x82, 0x11, 0x01, 0x3B}},
        {"pre and post increment for a value", "extern function f(a) { var b; b = ++a + a++; }",
         {0x70, 0xE0, 0xE0, 0x70, 0x20, 0x41, 0x3B}},
        {"compound operator assignment", "extern function f(a) { a *= 2; }", {0xE0, 0x50, 0x22, 0x40, 0x3B}},
        {"assignment used as value", "extern function f(a) { return a = 1; }", {0x15, 0x40, 0xE0, 0x3A}},
        {"unary operators", "extern function f(a) { return -a + ~a + !a + +a; }",
         {0xE0, 0x1F, 0xE0, 0x29, 0x20, 0xE0, 0x33, 0x20, 0xE0, 0x15, 0x22, 0x20, 0x3A}},
        {"typeof and isvalid", "extern function f(a) { return typeof a == isvalid a; }", {0xE0, 0x38, 0xE0, 0x39, 0x2D, 0x3A}},
        {"special constants", "extern function f() { Lang.max(true, false); Lang.abs(invalid); }",
         {0x19, 0x1A, 0x6A, 0x00, 0x37, 0x18, 0x68, 0x00, 0x37, 0x3B}},
        {"div and div-assign", "extern function f(a) { a div= a div 2; }", {0xE0, 0xE0, 0x50, 0x24, 0x24, 0x40, 0x3B}},
        {"shift operators", "extern function f(a) { return a << 2 >> 2 >>> 2; }",
         {0xE0, 0x50, 0x2A, 0x50, 0x2B, 0x50, 0x2C, 0x3A}},
        {"external call", "use url ext \"http://h/l.wmls\"; extern function f() { return ext#go(1); }",
         {0x15, 0x0C, 0x01, 0x02, 0x01, 0x3A}},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes code;
        // Functions are numbered in source order, so where g stands before the extern function the
        // code to check is at index 1. The cases that define g after it still use index 0.
        ASSERT_NO_THROW(code = codeOf(c.src, std::strstr(c.src, "function g() {} extern") ? 1 : 0));
        EXPECT_EQ(code, c.code);
    }
}

TEST_F(TessalyCodegen, ElseBindsToTheNearestIf) {
    // if (a) if (b) x(); else y();  -- the else belongs to the inner if.
    Bytes code = codeOf("extern function f(a, b) { if (a) if (b) x(); else y(); } function x() {} function y() {}");
    // 0xC7 skips seven bytes from index 2 to the final return at 9, past both branches. 0xC3 skips
    // three bytes from index 4 to the call of y at 7, so a false b reaches the else and a false a
    // does not.
    EXPECT_EQ(code, (Bytes{0xE0, 0xC7, 0xE1, 0xC3, 0x61, 0x37, 0x82, 0x62, 0x37, 0x3B}));
}

TEST_F(TessalyCodegen, ForwardJumpWidthFollowsTheCountedBytes) {
    // Each "a = b;" counts and takes two bytes; "return;" one.
    std::string then31 = repeat("a = b; ", 15) + "return;";
    // Sixteen assignments give 32 bytes, one more than the 15 assignments and the return above.
    std::string then32 = repeat("a = b; ", 16);
    Bytes c31 = codeOf("extern function f(g, a, b) { if (g) { " + then31 + " } }");
    Bytes c32 = codeOf("extern function f(g, a, b) { if (g) { " + then32 + " } }");
    // Index 0 loads g and the jump follows. An offset of 31 still fits into the jump byte itself,
    // while 32 moves to a byte of its own after 0x05.
    EXPECT_EQ(c31[1], 0xC0 + 31);
    EXPECT_EQ(c32[1], 0x05);
    EXPECT_EQ(c32[2], 32);
    // A then part too long for one offset byte takes the 16-bit form.
    Bytes c300 = codeOf("extern function f(g, a, b) { if (g) { " + repeat("a = b; ", 150) + " } }");
    EXPECT_EQ(c300[1], 0x06);
    // The offset is written high byte first: 300 is 0x01, 0x2C.
    EXPECT_EQ((c300[2] << 8) | c300[3], 300);
}

TEST_F(TessalyCodegen, BackwardJumpWidths) {
    // Condition of 5 bytes, body of 30: back jump offset 37 takes two bytes.
    Bytes code = codeOf("extern function f(a, b, c) { while (a < b + c) { " + repeat("a = b; ", 15) + "} }");
    // Condition, forward jump, body, backward jump and final return, in that order.
    ASSERT_EQ(code.size(), 5u + 2 + 30 + 2 + 1);
    EXPECT_EQ(code[5], 0x05);
    // The forward offset covers the 30 bytes of the body and the two of the backward jump, and so
    // leads out of the loop.
    EXPECT_EQ(code[6], 32);
    EXPECT_EQ(code[37], 0x03);
    // The backward jump starts at index 37 and the condition at 0, so the offset is the jump's own
    // position.
    EXPECT_EQ(code[38], 37);
    // A long body needs the 16-bit back jump.
    Bytes wide = codeOf("extern function f(a, b) { while (a) { " + repeat("a = b; ", 200) + "} }");
    // Both jumps take three bytes here. The backward one starts after 1 + 3 + 400 bytes, at index
    // 404, which is also its offset.
    ASSERT_EQ(wide.size(), 1u + 3 + 400 + 3 + 1);
    EXPECT_EQ(wide[1], 0x06);
    EXPECT_EQ(wide[404], 0x04);
    EXPECT_EQ((wide[405] << 8) | wide[406], 404);
}

TEST_F(TessalyCodegen, BreakAndContinueInNestedLoopsResolve) {
    // Nested loops: break leaves the inner loop only; every jump lands on
    // an instruction boundary inside the function.
    Bytes code = codeOf(
        "extern function f(n) { var i, j; for (i = 0; i < n; i++) { j = 0; while (true) { j++; if (j > 3) break;"
        " if (j == 2) continue; } if (i == 5) break; } return j; }");
    // The last statement returns a value, so the function ends with that return and gets no empty
    // one after it.
    EXPECT_EQ(code.back(), 0x3A);
    // The 150 assignments take 300 bytes, so the jumps across them cannot keep their offset in one
    // byte.
    Bytes wide = codeOf("extern function f(n) { var i, j; for (i = 0; i < n; i++) { if (i == 1) continue; " +
                        repeat("j = i; ", 150) + " if (j) break; } }");
    EXPECT_EQ(wide.back(), 0x3B);
}

TEST_F(TessalyCodegen, VariableAndFunctionIndexes) {
    // The call comes before the definition of f, so its index and argument count have to be
    // settled afterwards.
    Result r = compile("extern function g() { f(1, 2); } function f(a, b) { var c; c = a; }");
    ASSERT_EQ(r.rc, 0);
    Unit u = parseUnit(r.unit);
    ASSERT_EQ(u.functions.size(), 2u);
    EXPECT_EQ(u.functions[0].name, "g");
    EXPECT_EQ(u.functions[1].args, 2);
    EXPECT_EQ(u.functions[1].locals, 1);
    // Parameters and locals share one numbering: a is 0, b is 1 and c is 2, hence the store 0x42.
    EXPECT_EQ(u.functions[1].code, (Bytes{0xE0, 0x42, 0x3B}));
    // f is the second function in the source and is called as index 1 with 0x61. The value it
    // leaves is dropped, as the call is a statement.
    EXPECT_EQ(u.functions[0].code, (Bytes{0x15, 0x50, 0x61, 0x37, 0x3B}));
}

TEST_F(TessalyCodegen, WideIndexForms) {
    // 40 variables: the last one needs the long load, store and increment.
    std::string vars;
    for (int i = 0; i < 40; ++i) vars += (i ? ", v" : "v") + std::to_string(i);
    Bytes code = codeOf("extern function f() { var " + vars + "; v39 = v39 + 1; v39++; --v39; }");
    // Each of the four instructions carries the index 39 in a byte of its own. The increment and
    // the decrement leave no value, so nothing has to be dropped after them.
    EXPECT_EQ(code, (Bytes{0x0E, 39, 0x15, 0x20, 0x0F, 39, 0x10, 39, 0x11, 39, 0x3B}));
    // 20 constants: the 17th is loaded with a one-byte index.
    std::string sum = "0";
    // The leading 0 has an instruction of its own and takes no place in the pool, so 100 to 116
    // get the indexes 0 to 16.
    for (int i = 0; i < 17; ++i) sum += " + " + std::to_string(100 + i);
    Bytes c = codeOf("extern function f() { return " + sum + "; }");
    // The code ends with the load, its index, the addition and the return, which puts the last
    // load four bytes from the end.
    EXPECT_EQ(c[c.size() - 4], 0x12);
    EXPECT_EQ(c[c.size() - 3], 16);
    // Ten functions: calls to the ninth use the long call form.
    std::string fns;
    for (int i = 1; i <= 9; ++i) fns += "function h" + std::to_string(i) + "() {} ";
    // f comes after nine functions and has index 9. h9 is index 8 and needs the long form, h1 is
    // index 0 and gets 0x60.
    Bytes calls = codeOf(fns + "extern function f() { h9(); h1(); }", 9);
    EXPECT_EQ(calls, (Bytes{0x09, 8, 0x37, 0x60, 0x37, 0x3B}));
}

struct ConstCase {
    const char* literal;
    int type;
    int64_t integer;
};

TEST_F(TessalyCodegen, ConstantTypesZeroToFive) {
    Result r = compile(
        "extern function f() { var a; a = 100; a = 200; a = 70000; a = 1.5; a = \"abc\"; a = \"\"; a = -2147483648; a = "
        "-129; }");
    ASSERT_EQ(r.rc, 0);
    Unit u = parseUnit(r.unit);
    EXPECT_EQ(u.charset, 106);
    // The constants stand in the order of their first use, so index i belongs to the i-th
    // assignment of the source.
    ASSERT_EQ(u.constants.size(), 8u);
    EXPECT_EQ(u.constants[0].type, 0);
    EXPECT_EQ(u.constants[0].integer, 100);
    // The integer types are signed, so 200 is past the 127 of one byte and takes two.
    EXPECT_EQ(u.constants[1].type, 1);
    EXPECT_EQ(u.constants[1].integer, 200);
    EXPECT_EQ(u.constants[2].type, 2);
    EXPECT_EQ(u.constants[2].integer, 70000);
    EXPECT_EQ(u.constants[3].type, 3);
    EXPECT_EQ(u.constants[3].real, 1.5f);
    EXPECT_EQ(u.constants[4].type, 4);
    EXPECT_EQ(u.constants[4].text, "abc");
    EXPECT_EQ(u.constants[5].type, 5);
    EXPECT_EQ(u.constants[6].type, 2);
    // The minus belongs to the constant. The digits alone would be past the largest integer and
    // refused.
    EXPECT_EQ(u.constants[6].integer, -2147483648LL);
    EXPECT_EQ(u.constants[7].type, 1);
    EXPECT_EQ(u.constants[7].integer, -129);
    // The raw bytes of 200 and 1.5.
    Bytes unit = r.unit;
    // The type byte comes first and the value follows with its high byte first: 200 is 0x00C8, and
    // 1.5 in single precision is 0x3FC00000.
    const Bytes two00 = {0x01, 0x00, 0xC8};
    const Bytes onePointFive = {0x03, 0x3F, 0xC0, 0x00, 0x00};
    EXPECT_NE(std::search(unit.begin(), unit.end(), two00.begin(), two00.end()), unit.end());
    EXPECT_NE(std::search(unit.begin(), unit.end(), onePointFive.begin(), onePointFive.end()), unit.end());
}

TEST_F(TessalyCodegen, IntegerConstantsTakeTheSmallestTypeThatHoldsThem) {
    // One step inside and one step outside each width.
    struct {
        const char* lit;
        // The two bytes after the type 0x01 hold -129 as 0xFF7F. The last literal, 0200, is octal
        // for 128 and so gives the same entry as 128.
        Bytes entry;  // type and big-endian value
    } cases[] = {
        {"127", {0x00, 0x7F}},
        {"128", {0x01, 0x00, 0x80}},
        {"-128", {0x00, 0x80}},
        {"-129", {0x01, 0xFF, 0x7F}},
        {"32767", {0x01, 0x7F, 0xFF}},
        {"32768", {0x02, 0x00, 0x00, 0x80, 0x00}},
        {"-32768", {0x01, 0x80, 0x00}},
        {"-32769", {0x02, 0xFF, 0xFF, 0x7F, 0xFF}},
        {"2", {0x00, 0x02}},
        {"-2", {0x00, 0xFE}},
        {"0x7f", {0x00, 0x7F}},
        {"0200", {0x01, 0x00, 0x80}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lit);
        Result r = compile(std::string("extern function f() { return ") + c.lit + "; }");
        ASSERT_EQ(r.rc, 0);
        // Version, unit size (one byte here), then the constant pool: one
        // entry in character set 106.
        Bytes pool = {0x01, 0x6A};
        // The entry follows the count and the character set directly, since the pool holds nothing
        // else.
        pool.insert(pool.end(), c.entry.begin(), c.entry.end());
        // Must hold before the range below is taken from the unit, or it would run past the end.
        ASSERT_GT(r.unit.size(), 2 + pool.size());
        EXPECT_EQ(Bytes(r.unit.begin() + 2, r.unit.begin() + 2 + static_cast<long>(pool.size())), pool);
    }
}

TEST_F(TessalyCodegen, ConstantsAreKeyedByText) {
    Result r = compile(
        "extern function f() { var a; a = 16; a = 0x10; a = 5; a = +5; a = 'q'; a = \"q\"; a = \"\\x41\"; a = \"A\";"
        " a = \"7\"; a = 7; a = 010; a = 8; }");
    ASSERT_EQ(r.rc, 0);
    Unit u = parseUnit(r.unit);
    // 16/0x10 share; 5 and +5 do not; quotes share; escape and character
    // differ; a string and a number never share; 010 shares with 8.
    ASSERT_EQ(u.constants.size(), 9u);
    // 010 is octal for 8 and was met first; the decimal 8 after it finds the same entry and adds
    // none.
    EXPECT_EQ(u.constants[8].integer, 8);
    EXPECT_EQ(u.constants[0].integer, 16);
    EXPECT_EQ(u.constants[1].integer, 5);
    // The sign is part of the key, so +5 gets a second entry with the same value as 5.
    EXPECT_EQ(u.constants[2].integer, 5);
    EXPECT_EQ(u.constants[3].text, "q");
    EXPECT_EQ(u.constants[4].text, "A");
    // "\x41" and "A" have different source texts and stay two entries, although both end up as the
    // same character.
    EXPECT_EQ(u.constants[5].text, "A");
    EXPECT_EQ(u.constants[6].text, "7");
    EXPECT_EQ(u.constants[7].integer, 7);
}

TEST_F(TessalyCodegen, IntegerLimitsAndSpecials) {
    // The limits are tested with the sign included: 0x80000000 is refused and -0x80000000
    // accepted. The length of the text counts too, as 0000000000001 is refused although its value
    // is 1. 089 fails on digits that octal does not have, and 1e39 and 1e-40 lie outside the
    // normal range of single precision.
    struct {
        const char* lit;
        int rc;
        int64_t value;  // when accepted as a pool constant
    } cases[] = {
        {"2147483647", 0, 2147483647}, {"2147483648", WMLS_ERR_NUMBER, 0}, {"-2147483648", 0, -2147483648LL},
        {"-2147483649", WMLS_ERR_NUMBER, 0}, {"0x7FFFFFFF", 0, 2147483647}, {"0x80000000", WMLS_ERR_NUMBER, 0},
        {"-0x80000000", 0, -2147483648LL}, {"0x000000002", 0, 2}, {"017777777777", 0, 2147483647},
        {"020000000000", WMLS_ERR_NUMBER, 0}, {"-020000000000", 0, -2147483648LL},
        {"0000000000001", WMLS_ERR_NUMBER, 0}, {"089", WMLS_ERR_NUMBER, 0}, {"0x1ffffffff", WMLS_ERR_NUMBER, 0},
        {"12345678901", WMLS_ERR_NUMBER, 0}, {"0.0", 0, 0}, {"1e-40", WMLS_ERR_NUMBER, 0},
        {"1e39", WMLS_ERR_NUMBER, 0}, {"3.4e38", 0, 0}, {"1.e5", 0, 0}, {".5", 0, 0}, {"1.5E-3", 0, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.lit);
        Result r = compile(std::string("extern function f() { return ") + c.lit + "; }");
        ASSERT_EQ(r.rc, c.rc);
        // A refused literal leaves no unit to read.
        if (c.rc) {
            continue;
        }
        Unit u = parseUnit(r.unit);
        ASSERT_EQ(u.constants.size(), 1u);
        // Types 0 to 2 are the integers. For a float only the acceptance and the single pool entry
        // are checked.
        if (u.constants[0].type <= 2) {
            EXPECT_EQ(u.constants[0].integer, c.value);
        }
    }
    // Octal and hexadecimal texts that end up as -1, 0 or 1 use the
    // one-byte constants.
    EXPECT_EQ(codeOf("extern function f() { return 0x1 + 00 + -0x1; }"), (Bytes{0x15, 0x14, 0x20, 0x16, 0x20, 0x3A}));
    // A float keeps the value of its text rounded to single precision.
    Unit u = parseUnit(compile("extern function f() { return -2.5e2; }").unit);
    // Here too the minus goes into the constant, which holds -250 and needs no negation in the
    // code.
    EXPECT_EQ(u.constants[0].real, -250.0f);
}

TEST_F(TessalyCodegen, StringEscapesAreWrittenAsUtf8) {
    Result r = compile(
        "extern function f() { var a; a = \"\\u00E9\"; a = \"\\x41\\101\\t\\\"\\'\\\\\\/\"; a = \"\\u20AC\\0z\"; a = "
        "'\\377'; }");
    ASSERT_EQ(r.rc, 0);
    Unit u = parseUnit(r.unit);
    ASSERT_EQ(u.constants.size(), 4u);
    // An escape names a character, not a byte: U+00E9 is written as two bytes of UTF-8.
    EXPECT_EQ(u.constants[0].text, "\xC3\xA9");
    EXPECT_EQ(u.constants[1].text, "AA\t\"'\\/");
    // The length is given because the text holds a zero byte, at which the string would otherwise
    // end: three bytes for U+20AC, the zero and the "z".
    EXPECT_EQ(u.constants[2].text, std::string("\xE2\x82\xAC\0z", 5));
    // Octal 377 is 255, the character U+00FF, and so takes two bytes as well.
    EXPECT_EQ(u.constants[3].text, "\xC3\xBF");
}

TEST_F(TessalyCodegen, PragmaPoolAndMetaLists) {
    Result r = compile(
        "use url other \"http://h/o.wmls\";\n"
        "use access domain \"h.com\" path \"/p\";\n"
        "use meta user agent \"prop\" 'val';\n"
        "use meta user agent \"prop2\" \"val2\" \"scheme\";\n"
        "use meta name \"author\" \"me\";\n"
        "use meta http equiv \"Expires\" \"0\" \"s\\n\";\n"
        "use meta name \"k\" \"v\" \"sch\";\n"
        "extern function f() {}");
    ASSERT_EQ(r.rc, 0);
    Unit u = parseUnit(r.unit);
    // The script name and URL of "use url" are constants only.
    ASSERT_GE(u.constants.size(), 2u);
    EXPECT_EQ(u.constants[0].text, "other");
    EXPECT_EQ(u.constants[1].text, "http://h/o.wmls");
    ASSERT_EQ(u.pragmas.size(), 4u);
    EXPECT_EQ(u.pragmas[0].type, 0);
    EXPECT_EQ(u.constants[u.pragmas[0].indexes[0]].text, "h.com");
    EXPECT_EQ(u.pragmas[1].type, 1);
    EXPECT_EQ(u.constants[u.pragmas[1].indexes[0]].text, "/p");
    EXPECT_EQ(u.pragmas[2].type, 2);
    EXPECT_EQ(u.constants[u.pragmas[2].indexes[0]].text, "prop");
    // The indexes of an entry point into the constant pool, so each text is looked up there.
    EXPECT_EQ(u.constants[u.pragmas[2].indexes[1]].text, "val");
    EXPECT_EQ(u.pragmas[3].type, 3);
    // A property with a scheme has an entry type of its own with a third index.
    EXPECT_EQ(u.constants[u.pragmas[3].indexes[2]].text, "scheme");
    // Meta name and http equiv are handed back, escapes untouched.
    EXPECT_EQ(r.metaNames, (std::vector<std::vector<std::string>>{{"author", "me", ""}, {"k", "v", "sch"}}));
    EXPECT_EQ(r.httpEquivs, (std::vector<std::vector<std::string>>{{"Expires", "0", "s\\n"}}));
}

TEST_F(TessalyCodegen, UseUrlAloneLeavesThePragmaPoolEmpty) {
    Result r = compile("use url a \"http://h/a\"; use url b \"http://h/a\"; extern function f() { a#x(); b#y(); }");
    ASSERT_EQ(r.rc, 0);
    Unit u = parseUnit(r.unit);
    EXPECT_TRUE(u.pragmas.empty());
    // Both script names share one URL constant; each call names it.
    ASSERT_EQ(u.constants.size(), 5u);
    EXPECT_EQ(u.constants[1].text, "http://h/a");
    // Each call gives the index of the URL, the index of the function name and the argument count:
    // 1, 3, 0 for a#x() and 1, 4, 0 for b#y().
    EXPECT_EQ(u.functions[0].code, (Bytes{0x0C, 1, 3, 0, 0x37, 0x0C, 1, 4, 0, 0x37, 0x3B}));
}

TEST_F(TessalyCodegen, UrlOfEachPragmaIsKeptWhenNamesShareConstants) {
    // The second pragma's URL text is already a constant (the first name),
    // so the constant after its name is not its URL.
    Result r = compile("use url a \"http://h/b\"; use url x \"a\"; extern function f() { x#g(); }");
    ASSERT_EQ(r.rc, 0);
    Unit u = parseUnit(r.unit);
    const Bytes& code = u.functions[0].code;
    ASSERT_EQ(code[0], 0x0C);
    // The pool is a, the first URL, x and g. The second URL is the text "a" at index 0, while the
    // entry right after x is g at index 3, which would be taken as the URL by counting on from the
    // name.
    EXPECT_EQ(u.constants[code[1]].text, "a");
    EXPECT_EQ(u.constants[code[2]].text, "g");
}

TEST_F(TessalyCodegen, StandardLibraryCalls) {
    struct Lib {
        const char* name;
        int id;
        // The position in this list is the function's index in its library, so the order matters;
        // the number is the argument count.
        std::vector<std::pair<const char*, int>> fns;
    };
    const Lib libs[] = {
        {"Lang", 0, {{"abs", 1}, {"min", 2}, {"max", 2}, {"parseInt", 1}, {"parseFloat", 1}, {"isInt", 1},
                     {"isFloat", 1}, {"maxInt", 0}, {"minInt", 0}, {"float", 0}, {"exit", 1}, {"abort", 1},
                     {"random", 1}, {"seed", 1}, {"characterSet", 0}}},
        {"Float", 1, {{"int", 1}, {"floor", 1}, {"ceil", 1}, {"pow", 2}, {"round", 1}, {"sqrt", 1},
                      {"maxFloat", 0}, {"minFloat", 0}}},
        {"String", 2, {{"length", 1}, {"isEmpty", 1}, {"charAt", 2}, {"subString", 3}, {"find", 2},
                       {"replace", 3}, {"elements", 2}, {"elementAt", 3}, {"removeAt", 3}, {"replaceAt", 4},
                       {"insertAt", 4}, {"squeeze", 1}, {"trim", 1}, {"compare", 2}, {"toString", 1},
                       {"format", 2}}},
        {"URL", 3, {{"isValid", 1}, {"getScheme", 1}, {"getHost", 1}, {"getPort", 1}, {"getPath", 1},
                    {"getParameters", 1}, {"getQuery", 1}, {"getFragment", 1}, {"getBase", 0},
                    {"getReferer", 0}, {"resolve", 2}, {"escapeString", 1}, {"unescapeString", 1},
                    {"loadString", 2}}},
        {"WMLBrowser", 4, {{"getVar", 1}, {"setVar", 2}, {"go", 1}, {"prev", 0}, {"newContext", 0},
                           {"getCurrentCard", 0}, {"refresh", 0}}},
        {"Dialogs", 5, {{"prompt", 2}, {"confirm", 3}, {"alert", 1}}},
    };
    for (const Lib& lib : libs) {
        for (size_t i = 0; i < lib.fns.size(); ++i) {
            const auto& [fn, argc] = lib.fns[i];
            SCOPED_TRACE(std::string(lib.name) + "." + fn);
            std::string args;
            for (int a = 0; a < argc; ++a) args += a ? ", 0" : "0";
            Bytes code = codeOf(std::string("extern function f() { return ") + lib.name + "." + fn + "(" + args + "); }");
            // Each argument is a 0 and loads with one byte, so the code starts with as many of
            // them as the function has arguments.
            Bytes expect(static_cast<size_t>(argc), 0x14);
            // The first eight functions have the index inside the call byte; later ones put it in
            // a byte after 0x0A. The library id follows in both forms. String.toString has index
            // 14 and library 2, so its call is 0x0A, 14, 2.
            if (i <= 7) {
                expect.push_back(static_cast<uint8_t>(0x68 + i));
            } else {
                expect.push_back(0x0A);
                expect.push_back(static_cast<uint8_t>(i));
            }
            expect.push_back(static_cast<uint8_t>(lib.id));
            expect.push_back(0x3A);
            EXPECT_EQ(code, expect);
            // One argument too many is refused.
            Result r = compile(std::string("extern function f() { return ") + lib.name + "." + fn + "(" + args +
                               (argc ? ", 0" : "0") + "); }");
            // A function without arguments is tried with one, so the empty list is covered as
            // well.
            EXPECT_EQ(r.rc, WMLS_ERR_ARG_COUNT);
        }
    }
}

TEST_F(TessalyCodegen, CallerBufferIsNotChanged) {
    // A minus with blanks before its number is joined with it, and a line break stands in an
    // expression. Such places would show a compiler that edits the text it was given.
    std::string src = "extern function f() { var x; x = -   1; x = 2 - \n 3; }";
    const std::string copy = src;
    int len = 0;
    unsigned char* unit = nullptr;
    // Only the two cells for the unit are given; the remaining ones are null.
    ASSERT_EQ(WMLS_Encode(static_cast<int>(src.size()), src.data(), &len, &unit, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(src, copy);
    WMLS_FreeBuffers(&unit, nullptr, nullptr);
    EXPECT_EQ(unit, nullptr);
}

TEST_F(TessalyCodegen, SourceNeedsNoTerminator) {
    const std::string src = "extern function f() { return 12; }garbage";
    int len = 0;
    unsigned char* unit = nullptr;
    // The length stops seven bytes short, right before "garbage". A read past it would meet text
    // that is no WMLScript.
    ASSERT_EQ(WMLS_Encode(static_cast<int>(src.size()) - 7, src.data(), &len, &unit, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    WMLS_FreeBuffers(&unit, nullptr, nullptr);
}

TEST_F(TessalyCodegen, LongExternNameIsCut) {
    std::string name(300, 'n');
    Result r = compile("extern function " + name + "() {}");
    // The result 34 is a warning, so a unit comes back and can be read, with the first 255 of the
    // 300 characters as the name.
    ASSERT_EQ(r.rc, WMLS_WARN_NAME_CUT);
    Unit u = parseUnit(r.unit);
    EXPECT_EQ(u.functions[0].name, name.substr(0, 255));
}

TEST_F(TessalyCodegen, SizeLimits) {
    // 255 functions fit; a 256th is refused.
    std::string src255 = "extern function f() {}";
    // The extern function and 254 more make 255.
    for (int i = 1; i < 255; ++i) src255 += " function g" + std::to_string(i) + "() {}";
    Result r = compile(src255);
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(parseUnit(r.unit).functions.size(), 255u);
    EXPECT_EQ(compile(src255 + " function last() {}").rc, WMLS_ERR_MEMORY);
    // 200 parameters and 55 locals fit; one more local does not.
    std::string params, locals;
    for (int i = 0; i < 200; ++i) params += (i ? ", p" : "p") + std::to_string(i);
    // Parameters and locals are limited together: 200 and 55 reach 255 exactly, and the extra
    // variable below would be the 256th.
    for (int i = 0; i < 55; ++i) locals += " var l" + std::to_string(i) + ";";
    r = compile("extern function f(" + params + ") {" + locals + " }");
    ASSERT_EQ(r.rc, 0);
    Unit u = parseUnit(r.unit);
    EXPECT_EQ(u.functions[0].args, 200);
    EXPECT_EQ(u.functions[0].locals, 55);
    EXPECT_EQ(compile("extern function f(" + params + ") {" + locals + " var extra; }").rc, WMLS_ERR_LOCALS);
    // Code above 32766 bytes is refused.
    EXPECT_EQ(compile("extern function f(a, b) { " + repeat("a = b; ", 16400) + "}").rc, WMLS_ERR_MEMORY);
}

TEST_F(TessalyCodegen, AUnitOf32766BytesIsTheLargest) {
    // The unit: version, three-byte size, then 17 + n bytes of pools for a
    // returned string of n bytes.
    Result r = compile("extern function f() { return \"" + std::string(32745, 's') + "\"; }");
    ASSERT_EQ(r.rc, 0);
    // One version byte, three size bytes and 17 + 32745 bytes of pools make 32766. A single
    // further character is refused.
    EXPECT_EQ(r.unit.size(), 32766u);
    EXPECT_EQ(compile("extern function f() { return \"" + std::string(32746, 's') + "\"; }").rc, WMLS_ERR_MEMORY);
}

// Lines 1 to `lines` of a source, with the given ending.
std::string firstLines(const std::string& src, int lines, const std::string& ending) {
    size_t at = 0;
    // Each step moves just behind the next line end, so the cut falls between two lines.
    for (int i = 0; i < lines && at != std::string::npos; ++i) at = src.find('\n', at) + 1;
    return src.substr(0, at) + ending;
}

TEST_F(TessalyCodegen, ASourcePastTheUnitLimitStopsWhereItPassesIt) {
    // A line adds over 100 bytes to the unit: the compilation stops where the
    // unit passes 32766 bytes, long before the source ends. The error is
    // reported at the token after the line that passed the limit, and the
    // function's own entry (a few bytes) is counted only once it is complete:
    // the source up to the line before the one that passed it compiles.
    struct Shape {
        const char* what;
        std::string head;
        // Builds line i of the source. A plain function pointer is enough because the lambdas
        // below capture nothing.
        std::string (*line)(int);
        // Closes what the head opened, so that a shortened source is still complete.
        std::string ending;
    };
    const Shape shapes[] = {
        {"string constants", "extern function f(a) {\n",
         [](int i) { return "  a = \"" + std::to_string(i) + std::string(100, 'c') + "\";\n"; }, "}\n"},
        {"code of many functions", "extern function f() {}\n",
         [](int i) { return "function g" + std::to_string(i) + "(a) {" + repeat(" a = a + a;", 40) + " }\n"; },
         ""},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        std::string src = shape.head;
        const int lines = 1000;
        for (int i = 0; i < lines; ++i) src += shape.line(i);
        src += shape.ending;
        Result r = compile(src);
        ASSERT_EQ(r.rc, WMLS_ERR_MEMORY);
        // 1000 lines are written, but at over 100 bytes each the limit comes within the first 400.
        // A line number near the end would mean that the whole source was read first.
        EXPECT_GT(r.line, 100);
        EXPECT_LT(r.line, 400);
        // Going back three lines from the reported one leaves out the line that passed the limit,
        // and what remains has to fit.
        EXPECT_EQ(compile(firstLines(src, r.line - 3, shape.ending)).rc, 0);
    }
}

TEST_F(TessalyCodegen, DeepButBoundedNestingCompiles) {
    std::string open(2000, '('), close(2000, ')');
    // All 2000 parentheses are open at once when the parser reaches the 1, and this depth must not
    // give the error for nesting.
    EXPECT_EQ(compile("extern function f() { return " + open + "1" + close + "; }").rc, 0);
    // Long left-leaning chains need no parser stack at all.
    EXPECT_EQ(compile("extern function f(a) { return a" + repeat(" + a", 10000) + "; }").rc, 0);
}

// The corpus compiles to the units kept beside it, byte for byte: the
// units were written before the compiler's reading was made faster, and
// stay the reference for any later change of its speed.
TEST_F(TessalyCodegen, TheCorpusGivesTheKeptUnits) {
    auto read = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    int compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TESSALY_CORPUS_DIR)) {
        // Other files in the corpus directory are passed over and not counted.
        if (entry.path().extension() != ".wmls") continue;
        const std::filesystem::path kept =
            std::filesystem::path(TESSALY_UNITS_DIR) / (entry.path().stem().string() + ".wmlsc");
        // Without this check a missing unit would be read as an empty one and reported as a
        // difference in the bytes.
        ASSERT_TRUE(std::filesystem::exists(kept)) << kept;
        Result r = compile(read(entry.path()));
        // The warning 34 fails here too, as the corpus has to compile without one.
        ASSERT_EQ(r.rc, 0) << entry.path();
        const std::string unit = read(kept);
        EXPECT_EQ(r.unit, Bytes(unit.begin(), unit.end())) << entry.path();
        ++compared;
    }
    // An empty or wrong directory would otherwise pass without a comparison. The number has to
    // change whenever a source is added to the corpus or removed.
    EXPECT_EQ(compared, 8);
}

}  // namespace
