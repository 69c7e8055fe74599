// The interpreter and the engine API over whole units: the instruction
// slice, frames and returns, external calls, script URL fragments, the end
// of a script and the answers the engine takes.
#include <gtest/gtest.h>

#include "sign_text_double.h"
#include "engine_test_support.h"
#include "rzx_mem_ujx.h"
#include "scr_api.h"
#include "scr_context.h"
#include "scr_handle.h"
#include "scr_val.h"

namespace engine_test {

namespace {

using namespace et;
using Engine = EngineTest;

std::size_t Count(RZ_Uint16 type) { return EventsOf(type).size(); }

// ---- The instruction slice ----

// local0 = 0; do { local0++ } while (local0 < n): 6n + 2 instructions.
Bytes CountingLoop(std::int32_t n) {
    return MainUnit({0x14, 0x40, 0x70, 0xE0, 0x50, 0x2F, 0xC1, 0xA5, 0x3B}, 0, 1, {ConstInt(n)});
}

TEST_F(Engine, AScriptGivesControlBackAfterEveryFourHundredInstructions) {
    struct Case {
        std::int32_t n;  // 6n + 2 instructions
        int yields;
    };
    for (const Case& c : {Case{66, 0}, Case{67, 1}, Case{166, 2}}) {
        script_handler_clear();
        RunScript(CountingLoop(c.n), "main()");
        int yields = 0;
        while (State() == SCRIPT_STATE_YIELDED) {
            ++yields;
            EXPECT_EQ(Count(305), static_cast<std::size_t>(yields)) << c.n;
            EXPECT_EQ(Count(120), 0u) << c.n;
            RZ_Script_Resume();
        }
        EXPECT_EQ(yields, c.yields) << c.n;
        EXPECT_EQ(Count(305), static_cast<std::size_t>(c.yields)) << c.n;
        EXPECT_EQ(FinishCode(), 1) << c.n;
        Reset();
    }
}

TEST_F(Engine, ResumeContinuesOnlyAYieldedScript) {
    RunScript(CountingLoop(100), "main()");
    ASSERT_EQ(State(), SCRIPT_STATE_YIELDED);
    RZ_Script_Ctx_SetState(SCRIPT_STATE_WAIT_UNIT);
    RZ_Script_Resume();
    EXPECT_EQ(Count(305), 1u);
    EXPECT_EQ(FinishCode(), -1);
}

TEST_F(Engine, AContinueRequestThatCannotBeSentEndsTheScript) {
    script_handler_fail_sends(true);
    RunScript(CountingLoop(100), "main()");
    EXPECT_EQ(FinishCode(), 10);
}

// ---- Frames and returns ----

TEST_F(Engine, ReturnFromTheFirstFrameFinishesAndLeavesTheValue) {
    RunScript(Compile("extern function f() { return 42; }"), "f()");
    EXPECT_EQ(FinishCode(), 1);
    EXPECT_EQ(Top(), "i:42");
    EXPECT_TRUE(is_frstack_empty());
}

TEST_F(Engine, ThirtyFramesAreTheLimit) {
    const Bytes unit = Compile(
        "function r(n) { if (n > 0) r(n - 1); }\n"
        "extern function f(n) { r(n); return n; }");
    // f and r(28) to r(0): 30 frames.
    RunScript(unit, "f(28)");
    EXPECT_EQ(FinishCode(), 1);
    EXPECT_EQ(Top(), "i:28");
    Reset();
    script_handler_clear();
    RunScript(unit, "f(29)");
    EXPECT_EQ(NotificationCode(), 136);
    EXPECT_EQ(FinishCode(), -1) << "the finish follows the acknowledgement";
    AcknowledgeError();
    EXPECT_EQ(FinishCode(), 136);
}

TEST_F(Engine, TwentyOneOperandsOverflowTheStack) {
    Bytes code(20, 0x14);
    code.push_back(0x3A);
    RunScript(MainUnit(code), "main()");
    EXPECT_EQ(FinishCode(), 1);
    Reset();
    script_handler_clear();
    code.insert(code.begin(), 0x14);
    RunScript(MainUnit(code), "main()");
    EXPECT_EQ(NotificationCode(), 136);
}

TEST_F(Engine, CallsInsideTheUnitPassTheirArgumentsInOrder) {
    RunScript(Compile("function d(a, b) { return a - b; }\n"
                      "extern function f() { var x = d(10, 3); return d(x, 1) * 2; }"),
              "f()");
    EXPECT_EQ(FinishCode(), 1);
    EXPECT_EQ(Top(), "i:12");
}

TEST_F(Engine, AFunctionWithoutReturnGivesTheEmptyString) {
    RunScript(Compile("function g() { var a = 1; }\n"
                      "extern function f() { return typeof g() + 10; }"),
              "f()");
    EXPECT_EQ(Top(), "i:12");
    Reset();
    RunScript(MainUnit({0x15}), "main()");
    EXPECT_EQ(FinishCode(), 1);
    EXPECT_EQ(Top(), "s:");
}

// ---- Script URL fragments ----

TEST_F(Engine, TheFragmentNamesAnExternFunctionWithLiteralArguments) {
    const Bytes unit = Compile(
        "extern function main() { return 7; }\n"
        "extern function f(a, b, c) { return a + \"|\" + b + \"|\" + c; }\n"
        "extern function g(x) { return x; }\n"
        "function hidden() { return 1; }");
    struct Case {
        const char* call;
        int notification;  // -1: the script finished with status 1
        const char* top;
    };
    const Case cases[] = {
        {"main()", -1, "i:7"},
        {"main", 140, ""},
        {"9main()", 140, ""},
        {"ma-in()", 140, ""},
        {"Main()", 140, ""},
        {"hidden()", 140, ""},
        {"", 140, ""},
        {"f(1,'a',true)", -1, "s:1|a|true"},
        {"f(1,%27a%27,true)", -1, "s:1|a|true"},
        {"g(2.5)", -1, "f:2.5"},
        {"g(invalid)", -1, "invalid"},
        {"g(1x)", 138, ""},
        {"f(1)", 138, ""},
        {"g(1,2)", 138, ""},
    };
    for (const Case& c : cases) {
        script_handler_clear();
        RunScript(unit, c.call);
        if (c.notification < 0) {
            EXPECT_EQ(FinishCode(), 1) << c.call;
            EXPECT_EQ(Top(), c.top) << c.call;
        } else {
            EXPECT_EQ(NotificationCode(), c.notification) << c.call;
            EXPECT_TRUE(is_frstack_empty()) << c.call;
            AcknowledgeError();
            EXPECT_EQ(FinishCode(), c.notification == 140 ? 130 : 138) << c.call;
        }
        Reset();
    }
    script_handler_clear();
    RunUrl(unit, kUnitUrl);
    EXPECT_EQ(NotificationCode(), 140) << "no fragment";
}

TEST_F(Engine, AUnitThatDoesNotReadEndsWithErrorOne) {
    RunScript(Bytes{0x01, 0x05, 0x00}, "main()");
    EXPECT_EQ(NotificationCode(), 139);
}

// ---- The end of a script ----

TEST_F(Engine, LangAbortAndExitFinishWithTheirCodes) {
    RunScript(Compile("extern function f() { Lang.abort(\"x\"); return 1; }"), "f()");
    ASSERT_EQ(Count(120), 1u);
    EXPECT_EQ(EventsOf(120)[0].code, 134);
    EXPECT_EQ(EventsOf(120)[0].texts, std::vector<std::u16string>{u"x"});
    EXPECT_EQ(Count(130), 0u);
    Reset();
    script_handler_clear();
    RunScript(Compile("extern function f() { Lang.exit(\"y\"); return 1; }"), "f()");
    ASSERT_EQ(Count(120), 1u);
    EXPECT_EQ(EventsOf(120)[0].code, 133);
    EXPECT_TRUE(EventsOf(120)[0].texts.empty());
}

TEST_F(Engine, EveryErrorHasItsReport) {
    struct Case {
        RZ_Uint8 error;
        int notification;  // 0: finished at once
    };
    const Case cases[] = {{0, 0},    {1, 139}, {2, 137}, {3, 138}, {4, 140}, {5, 141}, {6, 142},
                          {7, 135},  {8, 136}, {9, 0},   {10, 0},  {11, 0},  {12, 132}, {255, 132}};
    for (const Case& c : cases) EXPECT_EQ(RZ_Script_NotificationCode(c.error), c.notification) << int(c.error);
}

// ---- External units ----

const char* kCaller =
    "use url other \"other.wmlsc\";\n"
    "extern function f() { var r = other#g(1, 2); return r + 1; }";

TEST_F(Engine, ACallIntoAnotherUnitFetchesItAndReturnsThroughTheCallersUnitFetchedAgain) {
    const Bytes caller = Compile(kCaller);
    RunScript(caller, "f()", kReferer, "a=1");
    EXPECT_EQ(State(), SCRIPT_STATE_WAIT_UNIT);
    ASSERT_EQ(Count(0), 1u);
    EXPECT_EQ(Utf8(EventsOf(0)[0].texts[0]), "http://example.test/other.wmlsc");
    ASSERT_TRUE(AnswerUnit(Compile("extern function g(a, b) { return a * 10 + b; }"),
                           "http://example.test/other.wmlsc"));
    EXPECT_EQ(State(), SCRIPT_STATE_WAIT_CALLER);
    ASSERT_EQ(Count(0), 2u);
    EXPECT_EQ(Utf8(EventsOf(0)[1].texts[0]), "http://example.test/s.wmlsc?a=1#f()");
    ASSERT_TRUE(AnswerUnit(caller, "http://example.test/s.wmlsc?a=1"));
    EXPECT_EQ(FinishCode(), 1);
    EXPECT_EQ(Top(), "i:13");
}

TEST_F(Engine, AnExternalCallThatDoesNotMatchEndsTheScript) {
    struct Case {
        const char* callee;
        int notification;
    };
    const Case cases[] = {
        {"extern function g(a, b, c) { return 0; }", 138},
        {"extern function h(a, b) { return 0; }", 140},
        {"function g(a, b) { return 0; } extern function k() {}", 140},
    };
    for (const Case& c : cases) {
        script_handler_clear();
        RunScript(Compile(kCaller), "f()");
        EXPECT_FALSE(AnswerUnit(Compile(c.callee), "http://example.test/other.wmlsc")) << c.callee;
        EXPECT_EQ(NotificationCode(), c.notification) << c.callee;
        EXPECT_FALSE(RZ_Script_Ctx_HasPendingCall());
        Reset();
    }
}

TEST_F(Engine, ACallerUnitChangedMeanwhileEndsTheScript) {
    RunScript(Compile(kCaller), "f()");
    ASSERT_TRUE(AnswerUnit(Compile("extern function g(a, b) { return a + b; }"), "http://example.test/other.wmlsc"));
    ASSERT_EQ(State(), SCRIPT_STATE_WAIT_CALLER);
    const Bytes changed = Compile(
        "use url other \"other.wmlsc\";\n"
        "extern function f() { var r = other#g(1, 2); return r + 2; }");
    EXPECT_FALSE(AnswerUnit(changed, "http://example.test/s.wmlsc"));
    EXPECT_EQ(NotificationCode(), 139);
}

TEST_F(Engine, AUnitLoadThatCannotStartOrFailsEndsTheScript) {
    // The script handler records out of memory when it cannot start a load.
    script_handler_fail_sends(true);
    RunScript(Compile(kCaller), "f()");
    EXPECT_EQ(FinishCode(), 10);
    Reset();
    script_handler_clear();
    // Without an error recorded the load counts as failed.
    script_handler_fail_fetches_quietly(true);
    RunScript(Compile(kCaller), "f()");
    EXPECT_EQ(NotificationCode(), 141);
    EXPECT_FALSE(RZ_Script_Ctx_HasPendingCall());
    Reset();
    script_handler_clear();
    // Nor back into the caller's unit.
    RunScript(Compile(kCaller), "f()");
    script_handler_fail_fetches_quietly(true);
    EXPECT_TRUE(AnswerUnit(Compile("extern function g(a, b) { return 0; }"), "http://example.test/other.wmlsc"));
    EXPECT_EQ(NotificationCode(), 141);
    Reset();
    script_handler_clear();
    RunScript(Compile(kCaller), "f()");
    EXPECT_FALSE(AnswerUnit(Compile("extern function g(a, b) { return 0; }"), "http://example.test/other.wmlsc",
                            RZ_STAT_FAILURE));
    EXPECT_EQ(NotificationCode(), 141);
    Reset();
    script_handler_clear();
    // A unit that arrives when none is awaited.
    RunScript(Compile("extern function f() { return 1; }"), "f()");
    EXPECT_FALSE(AnswerUnit(Compile("extern function g(a, b) { return 0; }"), "http://example.test/other.wmlsc"));
}

// ---- Instructions ----

TEST_F(Engine, FirstBytesSplitIntoOpcodeAndParameter) {
    struct Case {
        RZ_Uint8 byte, opcode, param;
    };
    const Case cases[] = {{0x85, 0x80, 5},  {0xA3, 0xA0, 3},  {0xDF, 0xC0, 31}, {0xE0, 0xE0, 0},
                          {0x4F, 0x40, 15}, {0x50, 0x50, 0},  {0x67, 0x60, 7},  {0x6B, 0x68, 3},
                          {0x77, 0x70, 7},  {0x78, 0x78, 0},  {0x3A, 0x3A, 0},  {0x00, 0x00, 0}};
    for (const Case& c : cases) {
        RZ_Uint8 opcode = 0xFF;
        RZ_Uint8 param = 0xFF;
        RZ_Script_DecodeOpcode(c.byte, &opcode, &param);
        EXPECT_EQ(opcode, c.opcode) << int(c.byte);
        EXPECT_EQ(param, c.param) << int(c.byte);
    }
}

TEST_F(Engine, BytesWithoutHandlerAreBytecodeFaults) {
    for (RZ_Uint8 byte : {0x00, 0x3C, 0x3F, 0x78, 0x7F}) {
        RZ_Script_Ctx_Get()->error = SCR_ERR_NONE;
        EXPECT_FALSE(RZ_Script_Execute(byte));
        EXPECT_EQ(Error(), SCR_ERR_BYTECODE) << int(byte);
        script_handler_clear();
        RunScript(MainUnit({byte}), "main()");
        EXPECT_EQ(NotificationCode(), 139) << int(byte);
        Reset();
    }
}

TEST_F(Engine, InstructionsOfTheInstructionSet) {
    // Dead code between jumps must still be code: CONST_0 fills it.
    constexpr std::uint8_t F = 0x14;
    struct Case {
        const char* what;
        Bytes code;
        std::vector<Bytes> constants;
        const char* top;  // null: the script ends with the notification
        int notification;
    };
    const Case cases[] = {
        // 0: jump to 10; 10: 0x85 skips to 16.
        {"JUMP_FW_S 5 from 10 lands on 16",
         {0x89, F, F, F, F, F, F, F, F, F, 0x85, F, F, F, F, F, 0x15, 0x3A}, {}, "i:1", 0},
        {"JUMP_BW_S 3 from 10 lands on 7", {0x89, F, F, F, F, F, F, 0x15, 0x3A, F, 0xA3}, {}, "i:1", 0},
        {"JUMP_FW 0 from 10 lands on 12", {0x89, F, F, F, F, F, F, F, F, F, 0x01, 0x00, 0x15, 0x3A}, {}, "i:1", 0},
        {"JUMP_BW 2 from 3 lands on 1", {0x82, 0x15, 0x3A, 0x03, 0x02}, {}, "i:1", 0},
        {"JUMP_FW_W", {0x02, 0x00, 0x01, F, 0x15, 0x3A}, {}, "i:1", 0},
        {"TJUMP_FW_S jumps on invalid", {0x18, 0xC2, 0x14, 0x3A, 0x15, 0x3A}, {}, "i:1", 0},
        {"TJUMP_FW_S does not jump on the string 0", {0x50, 0xC2, 0x14, 0x3A, 0x15, 0x3A}, {ConstString("0")}, "i:0", 0},
        {"TJUMP_FW jumps on false", {0x1A, 0x05, 0x02, 0x14, 0x3A, 0x15, 0x3A}, {}, "i:1", 0},
        {"a jump onto the code size returns the empty string", {0x15, 0x80}, {}, "s:", 0},
        {"CALL_LIB_S 0x6B with library 2 calls String.subString",
         {0x50, 0x15, 0x51, 0x6B, 0x02, 0x3A}, {ConstString("abcdef"), ConstInt(3)}, "s:bcd", 0},
        {"CALL_LIB of an unknown function", {0x0A, 0x63, 0x02, 0x3A}, {}, nullptr, 137},
        {"TYPEOF of a float", {0x50, 0x38, 0x3A}, {ConstFloat(1.5f)}, "i:1", 0},
        {"ISVALID of invalid", {0x18, 0x39, 0x3A}, {}, "b:false", 0},
        {"TOBOOL of the empty string", {0x17, 0x36, 0x3A}, {}, "b:false", 0},
        {"TOBOOL of invalid", {0x18, 0x36, 0x3A}, {}, "invalid", 0},
        {"SCAND of false leaves false, false", {0x1A, 0x34, 0x37, 0x3A}, {}, "b:false", 0},
        {"SCAND of true leaves true", {0x19, 0x34, 0x3A}, {}, "b:true", 0},
        {"SCAND of invalid leaves invalid under false", {0x18, 0x34, 0x37, 0x3A}, {}, "invalid", 0},
        {"SCOR of true leaves true, false", {0x19, 0x35, 0x37, 0x3A}, {}, "b:true", 0},
        {"SCOR of false leaves true", {0x1A, 0x35, 0x3A}, {}, "b:true", 0},
        {"SCOR of invalid leaves invalid under false", {0x18, 0x35, 0x37, 0x3A}, {}, "invalid", 0},
        {"POP of an empty stack", {0x37, 0x15, 0x3A}, {}, nullptr, 135},
        {"RETURN of an empty stack", {0x3A}, {}, nullptr, 135},
        {"ADD_ASG pops, then reads its index", {0x15, 0x40, 0x50, 0x1D, 0x00, 0xE0, 0x3A}, {ConstInt(41)}, "i:42", 0},
        {"SUB_ASG", {0x15, 0x40, 0x50, 0x1E, 0x00, 0xE0, 0x3A}, {ConstInt(41)}, "i:-40", 0},
        {"DECR_VAR", {0x15, 0x40, 0x11, 0x00, 0xE0, 0x3A}, {}, "i:0", 0},
        {"LOAD_CONST_W", {0x13, 0x00, 0x01, 0x3A}, {ConstInt(1), ConstInt(2)}, "i:2", 0},
        {"EQ of 1.0 and 1.0000001", {0x50, 0x51, 0x2D, 0x3A}, {ConstFloat(1.0f), ConstFloat(1.0000001f)}, "b:true", 0},
        {"LT of 1.0 and 1.0000001", {0x50, 0x51, 0x2F, 0x3A}, {ConstFloat(1.0f), ConstFloat(1.0000001f)}, "b:true", 0},
        {"CONST_M1 UMINUS", {0x16, 0x1F, 0x3A}, {}, "i:1", 0},
        {"strings are copied on load", {0x50, 0x40, 0xE0, 0xE0, 0x20, 0x3A}, {ConstString("ab")}, "s:abab", 0},
    };
    for (const Case& c : cases) {
        script_handler_clear();
        RunScript(MainUnit(c.code, 0, 1, c.constants), "main()");
        if (c.top) {
            EXPECT_EQ(FinishCode(), 1) << c.what;
            EXPECT_EQ(Top(), c.top) << c.what;
        } else {
            EXPECT_EQ(NotificationCode(), c.notification) << c.what;
        }
        Reset();
    }
}

TEST_F(Engine, ShortCircuitOperatorsOfCompiledCode) {
    const Bytes unit = Compile(
        "extern function and(a) { var n = 0; var r = a && (n = 5); return r + \"/\" + n; }\n"
        "extern function or(a) { var n = 0; var r = a || (n = 5); return r + \"/\" + n; }");
    struct Case {
        const char* call;
        const char* top;
    };
    for (const Case& c : {Case{"and(false)", "s:false/0"}, Case{"and(true)", "s:true/5"},
                          Case{"or(true)", "s:true/0"}, Case{"or(false)", "s:true/5"}}) {
        script_handler_clear();
        RunScript(unit, c.call);
        EXPECT_EQ(FinishCode(), 1) << c.call;
        EXPECT_EQ(Top(), c.top) << c.call;
        Reset();
    }
    RunScript(unit, "and(invalid)");
    EXPECT_EQ(Top(), "invalid");
}

TEST_F(Engine, TheInterpretersOwnChecksOfFramesAndPositions) {
    // A yielded loop keeps its frame: function 0, nine bytes, one local.
    RunScript(CountingLoop(100), "main()");
    ASSERT_EQ(State(), SCRIPT_STATE_YIELDED);
    const auto clear = [] { RZ_Script_Ctx_Get()->error = SCR_ERR_NONE; };
    const RZ_Int32 at = RZ_Script_Frame_GetOffset();
    ASSERT_EQ(RZ_Script_Frame_GetCodeSize(), 9);

    EXPECT_NE(RZ_Script_Frame_GetVar(0), nullptr);
    EXPECT_EQ(RZ_Script_Frame_GetVar(1), nullptr);
    EXPECT_EQ(Error(), SCR_ERR_UNDERFLOW);
    clear();
    EXPECT_FALSE(RZ_Script_Frame_SetVar(1, RZ_Script_Val_Int(1)));
    EXPECT_EQ(Error(), SCR_ERR_UNDERFLOW);
    clear();

    EXPECT_FALSE(RZ_Script_Frame_Step(-at - 1)) << "one byte before the start";
    EXPECT_EQ(Error(), SCR_ERR_BYTECODE);
    clear();
    EXPECT_FALSE(RZ_Script_Frame_Step(9 - at + 1)) << "one byte beyond the end";
    EXPECT_EQ(Error(), SCR_ERR_BYTECODE);
    clear();
    EXPECT_TRUE(RZ_Script_Frame_Step(-at));
    EXPECT_TRUE(RZ_Script_Frame_Step(8));
    RZ_Uint8 byte = 0;
    EXPECT_TRUE(RZ_Script_Frame_FetchByte(&byte));
    EXPECT_EQ(byte, 0x3B);
    EXPECT_FALSE(RZ_Script_Frame_NextByte(&byte)) << "an operand beyond the code";
    EXPECT_EQ(Error(), SCR_ERR_ARGUMENT);
    clear();
    EXPECT_TRUE(RZ_Script_Frame_Step(1)) << "the end of the code itself";

    EXPECT_FALSE(RZ_Script_Frame_Push(nullptr, nullptr, 0, 1, nullptr)) << "no function 1";
    EXPECT_EQ(Error(), SCR_ERR_BYTECODE);
    clear();
    // Calls inside the unit share the first frame's texts; 30 frames at most.
    for (int i = 1; i < SCR_FRAME_STACK_SIZE; ++i) ASSERT_TRUE(RZ_Script_Frame_Push(nullptr, nullptr, 0, 0, nullptr));
    EXPECT_EQ(RZ_Script_Frame_GetChecksum(), RZ_Script_Frame_GetChecksum());
    EXPECT_EQ(bt::S(RZ_Script_Frame_GetReferer()), kReferer);
    EXPECT_EQ(bt::S(RZ_Script_Frame_GetFirstReferer()), kReferer);
    EXPECT_FALSE(RZ_Script_Frame_Push(nullptr, nullptr, 0, 0, nullptr));
    EXPECT_EQ(Error(), SCR_ERR_OVERFLOW);
}

TEST_F(Engine, TheUnitsAccessPragmaIsCheckedAgainstTheReferer) {
    const Bytes unit = Compile("use access domain \"example.test\";\nextern function f() { return 1; }");
    RunScript(unit, "f()", "http://example.test/deck.wml");
    EXPECT_EQ(FinishCode(), 1);
    Reset();
    script_handler_clear();
    RunScript(unit, "f()", "http://other.test/deck.wml");
    EXPECT_EQ(NotificationCode(), 142);
}

TEST_F(Engine, TheChecksumFollowsTheBytes) {
    const Bytes a = Compile("extern function f() { return 1; }");
    Bytes b = a;
    b.back() ^= 1;
    EXPECT_EQ(RZ_Script_UnitChecksum(a.data(), a.size()), RZ_Script_UnitChecksum(a.data(), a.size()));
    EXPECT_NE(RZ_Script_UnitChecksum(a.data(), a.size()), RZ_Script_UnitChecksum(b.data(), b.size()));
    const Bytes swapped{0x02, 0x01};
    const Bytes plain{0x01, 0x02};
    EXPECT_NE(RZ_Script_UnitChecksum(plain.data(), 2), RZ_Script_UnitChecksum(swapped.data(), 2))
        << "each byte counts with its position";
}

}  // namespace

}  // namespace engine_test
