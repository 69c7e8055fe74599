// The argument list of a script URL (the text from the opening parenthesis
// after the function name) into the locals of the function's first frame.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser_test_support.h"
#include "rz_reader.h"
#include "rzx_string.h"
#include "scr_context.h"
#include "scr_fcns.h"
#include "scr_reader.h"
#include "scr_str.h"
#include "unit_bytes.h"

namespace arglist_test {

namespace {

// What a local holds afterwards, as text: i:1, f:2.5, s:a, b:true, invalid.
std::string Describe(const ScriptVar* v) {
    // A null pointer gets a text of its own, so a missing local shows up as a failed comparison
    // instead of a crash in the test.
    if (!v) return "<none>";
    switch (v->type) {
    case VAL_TYPE_INT: return "i:" + std::to_string(v->val.i);
    case VAL_TYPE_FLOAT: {
        // The bits of val.f are copied rather than converted, so this holds whether the member is
        // declared as a float or as a plain word of the same size. The static_assert stops the
        // build if the sizes ever differ.
        float f = 0;
        static_assert(sizeof f == sizeof v->val.f);
        std::memcpy(&f, &v->val.f, sizeof f);
        // std::to_string writes six decimals, and the loop below strips the trailing zeros but not
        // the point: 2.500000 becomes "2.5", while -2147483648.000000 becomes "-2147483648." with
        // the point left at the end, which is how the rows spell it.
        std::string text = std::to_string(f);
        while (text.size() > 1 && text.back() == '0') text.pop_back();
        return "f:" + text;
    }
    case VAL_TYPE_STR: {
        std::u16string s;
        // A string value without a string behind it reads as the empty text, "s:".
        if (v->val.s) s.assign(reinterpret_cast<const char16_t*>(str_chars(v->val.s)), str_length(v->val.s));
        return "s:" + bt::S(s);
    }
    case VAL_TYPE_BOOL: return v->val.b ? "b:true" : "b:false";
    case VAL_TYPE_INVALID: return "invalid";
    default: return "empty";
    }
}

class ScriptArgListTest : public bt::BrowserLeakTest {
protected:
    void SetUp() override {
        bt::BrowserLeakTest::SetUp();
        ASSERT_NE(RZ_Script_Ctx_Get(), nullptr);
        // Taken once the context is known to exist, so memory it already holds does not count as a
        // leak of the test.
        TakeBaseline();
    }
    void TearDown() override {
        // The reset has to come before the base class's TearDown, so that the unit, stacks and
        // frame are given back before the leak check looks.
        RZ_Script_Ctx_Reset(RZ_Script_Ctx_Get());
        bt::BrowserLeakTest::TearDown();
    }

    // A unit whose function 0 takes `args` arguments and has one local; its
    // first frame pushed as the engine pushes it.
    void StartFunction(std::uint8_t args) {
        // The rows share one context, so what the previous row left, including locals of a refused
        // list, is dropped first.
        RZ_Script_Ctx_Reset(RZ_Script_Ctx_Get());
        // The tests never run the function, so its code is a single byte that just has to get past
        // ReadUnit.
        const ub::Bytes unit = ub::OneFunction({args, 1, {0x3B}});
        RZ_Reader reader;
        RZ_Reader_Init(&reader, unit.data(), static_cast<RZ_Uint32>(unit.size()), RZ_READER_CHARSET_UTF8);
        ASSERT_TRUE(RZ_ScriptReader_ReadUnit(&reader, nullptr, nullptr));
        // Both stacks must exist before the frame is pushed and before its locals are read through
        // RZ_Script_Frame_GetVar.
        ASSERT_TRUE(RZ_Script_FrameStack_Create());
        ASSERT_TRUE(RZ_Script_EvalStack_Create());
        ASSERT_TRUE(RZ_Script_Frame_Push(RZ_Str_Strdup(bt::P(u"http://h.test/u.wmlsc")), nullptr, 0, 0, nullptr));
    }
};

struct Row {
    std::u16string text;
    // Serves twice: as the argument count of the unit's function and as the count handed to the
    // parser, so the two always agree.
    std::uint8_t expected;
    bool ok;
    std::vector<std::string> locals;  // the arguments, then the one local
    std::size_t consumed = 0;          // with ok: the text up to and with ')'
};

// The own local follows the arguments and must still be the empty string, hence the closing "s:"
// of each accepted row. Spaces are fine around an argument, yet "( )" is refused. 2147483647 stays
// an integer while -2147483648 arrives as a float. "(1)#rest" stops after three units, leaving the
// fragment unread.
std::vector<Row> Rows() {
    return {
        {u"()", 0, true, {"s:"}, 2},
        {u"()", 1, false, {}},
        {u"( )", 0, false, {}},
        {u"(1,'a',true)", 3, true, {"i:1", "s:a", "b:true", "s:"}, 12},
        {u"( 'a' , true )", 2, true, {"s:a", "b:true", "s:"}, 14},
        {u"(\"x\\x41\\u0042\",false)", 2, true, {"s:xAB", "b:false", "s:"}, 21},
        {u"(1,2)", 1, false, {}},
        {u"(1)", 2, false, {}},
        {u"(1,)", 2, false, {}},
        {u"(,1)", 2, false, {}},
        {u"(2.5)", 1, true, {"f:2.5", "s:"}, 5},
        {u"(.5)", 1, true, {"f:0.5", "s:"}, 4},
        {u"( 7 )", 1, true, {"i:7", "s:"}, 5},
        {u"(-2147483648)", 1, true, {"f:-2147483648.", "s:"}, 13},
        {u"(2147483647)", 1, true, {"i:2147483647", "s:"}, 12},
        {u"(1e39)", 1, false, {}},
        {u"(1x)", 1, false, {}},
        {u"(trueish)", 1, false, {}},
        {u"(invalid)", 1, true, {"invalid", "s:"}, 9},
        {u"(invalidity)", 1, false, {}},
        {u"('a)", 1, false, {}},
        {u"('\\q')", 1, false, {}},
        {u"(1", 1, false, {}},
        {u"(1 2)", 1, false, {}},
        {u"1)", 1, false, {}},
        {u"", 0, false, {}},
        {u"(1)#rest", 1, true, {"i:1", "s:"}, 3},
    };
}

TEST_F(ScriptArgListTest, Rows) {
    for (const Row& row : Rows()) {
        SCOPED_TRACE(bt::S(row.text) + " for " + std::to_string(row.expected));
        StartFunction(row.expected);
        const RZ_Ucs2* start = bt::P(row.text);
        const RZ_Ucs2* pos = start;
        EXPECT_EQ(RZ_Script_ParseArgList(&pos, row.expected), row.ok);
        // After a refusal neither the position nor the locals are compared, which is why those
        // rows leave them empty.
        if (!row.ok) continue;
        EXPECT_EQ(static_cast<std::size_t>(pos - start), row.consumed);
        for (std::size_t k = 0; k < row.locals.size(); ++k)
            EXPECT_EQ(Describe(RZ_Script_Frame_GetVar(static_cast<RZ_Int32>(k))), row.locals[k]) << "local " << k;
        EXPECT_EQ(RZ_Script_GetError(), SCR_ERR_NONE);
    }
}

TEST_F(ScriptArgListTest, AStringLiteralLongerThanAScriptString) {
    // 65535 code units fit a script string; one more makes the literal
    // malformed.
    for (std::size_t n : {65535u, 65536u}) {
        SCOPED_TRACE(n);
        StartFunction(1);
        // The text is a named variable because pos points into it throughout the parse.
        const std::u16string text = u"('" + std::u16string(n, u'z') + u"')";
        const RZ_Ucs2* pos = bt::P(text);
        const bool ok = RZ_Script_ParseArgList(&pos, 1);
        EXPECT_EQ(ok, n == 65535u);
        // The string is read just for the accepted length; after a refusal the local need not hold
        // one.
        if (ok) EXPECT_EQ(str_length(RZ_Script_Frame_GetVar(0)->val.s), 65535);
    }
}

}  // namespace

}  // namespace arglist_test
