// The library table and the libraries that send requests: WMLBrowser,
// Dialogs, Crypto, WTAPublic and the vendor library.
#include <gtest/gtest.h>

#include "script_handler_view.h"
#include "sign_text_double.h"
#include "rz_wae.h"
#include "rzx_ctx_ujx.h"
#include "lib_call_support.h"
#include "scr_context.h"
#include "scr_lib.h"

namespace lib_browser_test {

namespace {

using namespace libtest;

using LibraryTableTest = LibTest;

// Each row pairs a library number with how many functions it has, so the last valid index is count
// - 1: library 4 with 7 functions accepts 6 and refuses 7. The test of -1 matters because the
// index is signed, and a check of the upper bound alone would let it through.
TEST_F(LibraryTableTest, IndexesAreValidBelowEachLibrarysCount) {
    struct {
        RZ_Uint16 library;
        RZ_Int32 count;
    } counts[] = {{0, 15}, {1, 8}, {2, 16}, {3, 14}, {4, 7}, {5, 3}, {6, 1}, {512, 3}, {32768, 1}};
    for (const auto& c : counts) {
        EXPECT_TRUE(RZ_ScriptLib_IsValidIndex(c.library, c.count - 1)) << c.library;
        EXPECT_FALSE(RZ_ScriptLib_IsValidIndex(c.library, c.count)) << c.library;
        EXPECT_FALSE(RZ_ScriptLib_IsValidIndex(c.library, -1)) << c.library;
    }
    // Library 6 counts one function, yet 16 is accepted as well. With 1 refused by the loop and 17
    // refused here, a plain comparison with the count cannot replace the special case.
    EXPECT_TRUE(RZ_ScriptLib_IsValidIndex(6, 16)) << "Crypto's signText as the call reaches it";
    EXPECT_FALSE(RZ_ScriptLib_IsValidIndex(6, 17));
    // The unknown numbers lie next to known ones (7 after 6, 511 and 513 around 512, 32767 below
    // 32768) and at the 16-bit maximum, where a range check in place of an exact match would give
    // itself away.
    for (RZ_Uint16 unknown : {7, 8, 511, 513, 32767, 65535}) EXPECT_FALSE(RZ_ScriptLib_IsValidIndex(unknown, 0));
}

// Two kinds of unknown function are mixed: libraries that do not exist (7 and 9) and known
// libraries asked for the index just past their last one. Both must fail before an argument is
// popped, hence two values left from the two pushed.
TEST_F(LibraryTableTest, UnknownFunctionsRecordError2AndTakeNothing) {
    struct {
        RZ_Uint16 library;
        RZ_Int32 index;
    } rows[] = {{7, 0}, {2, 16}, {6, 1}, {9, 0}, {32768, 1}};
    for (const auto& row : rows) {
        const Outcome out = Call(row.library, row.index, {I(1), I(2)});
        EXPECT_FALSE(out.ok) << row.library << "/" << row.index;
        EXPECT_EQ(out.error, SCR_ERR_LIBRARY) << row.library << "/" << row.index;
        EXPECT_EQ(out.left, 2) << "the arguments stay on the stack";
        // The next row has to start without this row's error. The evaluation stack is reached
        // through the context, so it must be created again before Call pushes onto it, and the
        // baseline is retaken for the rebuilt state.
        RZ_Script_Ctx_DestroyForTest();
        ASSERT_TRUE(RZ_Script_EvalStack_Create());
        TakeBaseline();
    }
}

// The invalid keyId makes signText refuse after it has taken its arguments, so the call shows that
// the function was reached without asking for a signature. Four values go in and one comes out; a
// function that failed to pop would leave more than one.
TEST_F(LibraryTableTest, CryptoIndexes16And0BothRunSignText) {
    for (RZ_Int32 index : {16, 0}) {
        const Outcome out = Call(6, index, {S("text"), I(0), I(0), Inv()});
        EXPECT_EQ(out.value, "invalid") << index;
        EXPECT_EQ(out.left, 1) << "signText took its four arguments";
        EXPECT_EQ(out.yield, 1) << index;
        EXPECT_EQ(out.error, SCR_ERR_NONE);
    }
}

// The yield flag tells the caller whether an answer may have to be awaited. Index 5 reads what is
// already known and answers at once, while 3, 4 and 6 (prev, newContext and refresh) depend on a
// request. Indexes 0 to 2 have their flag checked through the request table.
TEST_F(LibraryTableTest, GetCurrentCardRunsAtOnceAndTheOtherWmlBrowserFunctionsSuspend) {
    const Outcome card = Call(4, 5, {});
    EXPECT_EQ(card.yield, 0);
    EXPECT_EQ(card.value, "invalid") << "no current card";
    EXPECT_EQ(card.left, 1);
    EXPECT_EQ(Call(4, 3, {}).yield, 1);
    EXPECT_EQ(Call(4, 4, {}).yield, 1);
    EXPECT_EQ(Call(4, 6, {}).yield, 1);
}

// ---- The requests ----

struct RequestRow {
    // Printed with each failed expectation, since all rows run inside one test.
    const char* name;
    RZ_Uint16 library;
    RZ_Int32 index;
    std::vector<Arg> args;
    RZ_Uint16 request;               // 0: none may be sent
    // Given as UTF-8 and compared from the front; further texts in the recorded event are allowed
    // and not looked at.
    std::vector<std::string> texts;  // the leading texts of the request
};

// A row with request 0 expects a refusal, any other number is the message type that must be
// recorded. The setVar rows walk the edges of the permitted characters: U+001F is refused but tab,
// line feed and carriage return pass, U+D7FF and U+E000 pass while the surrogate U+D800 between
// them does not, and U+FFFD is the last one accepted before U+FFFE. Trimming differs by argument:
// " x_1 " is sent as "x_1" when it is a name, but a value such as " a b " keeps its blanks.
const RequestRow kRequestRows[] = {
    {"getVar of a trimmed name", 4, 0, {S(" x_1 ")}, 200, {"x_1"}},
    {"getVar of 1a", 4, 0, {S("1a")}, 0, {}},
    {"getVar of the empty name", 4, 0, {S("")}, 0, {}},
    {"getVar of invalid", 4, 0, {Inv()}, 0, {}},
    {"setVar keeps the value untrimmed", 4, 1, {S("v"), S(" a b ")}, 202, {"v", " a b "}},
    {"setVar of a number", 4, 1, {S("v"), F(2.5f)}, 202, {"v", "2.5"}},
    {"setVar of U+0001", 4, 1, {S("v"), S("a\x01")}, 0, {}},
    {"setVar of U+001F", 4, 1, {S("v"), S("\x1f")}, 0, {}},
    {"setVar of tab, line feed and carriage return", 4, 1, {S("v"), S("\t\n\r")}, 202, {"v", "\t\n\r"}},
    {"setVar of U+D7FF", 4, 1, {S("v"), S16(u"\xD7FF")}, 202, {"v", "\xED\x9F\xBF"}},
    {"setVar of U+D800", 4, 1, {S("v"), S16(u"\xD800")}, 0, {}},
    {"setVar of U+E000", 4, 1, {S("v"), S16(u"\xE000")}, 202, {"v", "\xEE\x80\x80"}},
    {"setVar of U+FFFD", 4, 1, {S("v"), S16(u"\xFFFD")}, 202, {"v", "\xEF\xBF\xBD"}},
    {"setVar of U+FFFE", 4, 1, {S("v"), S16(u"\xFFFE")}, 0, {}},
    {"setVar of a bad name", 4, 1, {S("a b"), S("x")}, 0, {}},
    {"setVar of an invalid value", 4, 1, {S("v"), Inv()}, 0, {}},
    {"go with a trimmed URL", 4, 2, {S(" next.wml#c ")}, 210, {"next.wml#c"}},
    {"go with the empty URL", 4, 2, {S("")}, 210, {""}},
    {"go with invalid", 4, 2, {Inv()}, 0, {}},
    {"prev", 4, 3, {}, 206, {}},
    {"newContext", 4, 4, {}, 208, {}},
    {"refresh", 4, 6, {}, 212, {}},
    {"prompt", 5, 0, {S(" m "), S("d")}, 129, {" m ", "d"}},
    {"prompt with an invalid default", 5, 0, {S("m"), Inv()}, 0, {}},
    {"confirm", 5, 1, {S("m"), S(" ok "), S("no")}, 127, {"m", " ok ", "no"}},
    {"confirm with an invalid cancel label", 5, 1, {S("m"), S("ok"), Inv()}, 0, {}},
    {"confirm with an invalid message", 5, 1, {Inv(), S("ok"), S("no")}, 0, {}},
    {"alert", 5, 2, {S(" hi ")}, 125, {" hi "}},
    {"alert of a number", 5, 2, {I(3)}, 125, {"3"}},
    {"alert of invalid", 5, 2, {Inv()}, 0, {}},
    {"makeCall of +123", 512, 0, {S(" +123 ")}, 700, {"+123"}},
    {"makeCall of an integer", 512, 0, {I(5551234)}, 700, {"5551234"}},
    {"makeCall of 12-34", 512, 0, {S("12-34")}, 0, {}},
    {"makeCall of the empty string", 512, 0, {S("")}, 0, {}},
    {"makeCall of a lone plus", 512, 0, {S("+")}, 0, {}},
    {"makeCall of invalid", 512, 0, {Inv()}, 0, {}},
    {"sendDTMF of 12*#A,B", 512, 1, {S("12*#A,B")}, 701, {"12*#A,B"}},
    {"sendDTMF of the empty string", 512, 1, {S("")}, 701, {""}},
    {"sendDTMF of a", 512, 1, {S("a")}, 0, {}},
    {"sendDTMF of E", 512, 1, {S("E")}, 0, {}},
    {"addPBEntry", 512, 2, {S("+49"), S(" Bob ")}, 702, {"+49", "Bob"}},
    {"addPBEntry of a bad number", 512, 2, {S("49x"), S("Bob")}, 0, {}},
    {"addPBEntry with an invalid name", 512, 2, {S("49"), Inv()}, 0, {}},
    {"location request", 32768, 0, {S("a"), S(" b "), I(3)}, 743, {"a", "b", "3"}},
    {"location request with an invalid text", 32768, 0, {S("a"), Inv(), S("c")}, 0, {}},
};

using RequestTest = LibTest;

// Runs both the refused and the accepted rows, as the two outcomes differ in what stays on the
// stack: a refusal leaves the value "invalid" for the script to go on with, an accepted call
// leaves nothing because its result comes with the answer.
TEST_F(RequestTest, RefusedArgumentsGiveInvalidWithoutARequest) {
    for (const RequestRow& row : kRequestRows) {
        // Events add up over calls, so without this the check for exactly one event would fail
        // from the second accepted row on.
        script_handler_clear();
        const Outcome out = Call(row.library, row.index, row.args);
        // The flag is 1 for refused calls too, so it cannot tell by itself whether a request is
        // under way; only together with ok does it mean that the script has to wait.
        EXPECT_EQ(out.yield, 1) << row.name;
        EXPECT_EQ(out.error, SCR_ERR_NONE) << row.name;
        const auto& events = script_handler_events();
        if (row.request == 0) {
            EXPECT_FALSE(out.ok) << row.name;
            EXPECT_EQ(out.value, "invalid") << row.name;
            EXPECT_EQ(out.left, 1) << row.name;
            EXPECT_TRUE(events.empty()) << row.name;
            continue;
        }
        EXPECT_TRUE(out.ok) << row.name;
        EXPECT_EQ(out.left, 0) << row.name << ": a suspended call leaves nothing";
        // Asserted rather than expected, because events[0] is read next. The same holds for the
        // number of texts, which bounds the loop below.
        ASSERT_EQ(events.size(), 1u) << row.name;
        EXPECT_EQ(events[0].type, row.request) << row.name;
        ASSERT_GE(events[0].texts.size(), row.texts.size()) << row.name;
        for (size_t i = 0; i < row.texts.size(); ++i) EXPECT_EQ(bt::S(events[0].texts[i]), row.texts[i]) << row.name;
    }
}

// The argument is a good one, so the failure comes from the sending alone. It must look to the
// script like a refused argument, or the script would wait for an answer that never comes.
TEST_F(RequestTest, ARequestThatCannotBeSentGivesInvalid) {
    // The switch stays on after the call; LibTest::TearDown turns it off for the tests that
    // follow.
    script_handler_fail_sends(true);
    const Outcome out = Call(4, 0, {S("x")});
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.value, "invalid");
    EXPECT_EQ(out.left, 1);
    EXPECT_TRUE(script_handler_events().empty());
}

// ---- Crypto.signText(stringToSign, options, keyIdType, keyId) ----

TEST_F(RequestTest, SignTextChecksItsArguments) {
    // A keyId may have 0, 20 or 40 characters, and the rows with 19 and 21 bracket the shorter
    // length. Its characters must not exceed U+00FF, since each one is handed over as a single
    // byte.
    const std::string key20(20, 'k');
    struct {
        const char* name;
        std::vector<Arg> args;
        // Whether the call must reach the signing double. The numbers must be integers of at least
        // 0: the string "1" converts to one and is sent, while the float 1.0 is refused despite
        // its whole value.
        bool sent;
    } rows[] = {
        {"an empty keyId is sent without key", {S("text"), I(0), I(0), S("")}, true},
        {"a keyId of 20 characters", {S("text"), I(1), I(2), S(key20)}, true},
        {"a keyId of 40 characters", {S("text"), I(1), I(2), S(key20 + key20)}, true},
        {"a keyId of U+00FF characters", {S("text"), I(0), I(0), S16(std::u16string(20, u'\xFF'))}, true},
        {"a keyId of 21 characters", {S("text"), I(0), I(0), S(key20 + "k")}, false},
        {"a keyId of 19 characters", {S("text"), I(0), I(0), S(std::string(19, 'k'))}, false},
        {"a keyId with U+0100", {S("text"), I(0), I(0), S16(std::u16string(19, u'k') + u"\x0100")}, false},
        {"an invalid keyId", {S("text"), I(0), I(0), Inv()}, false},
        {"negative options", {S("text"), I(-1), I(0), S("")}, false},
        {"a negative keyIdType", {S("text"), I(0), I(-1), S("")}, false},
        {"a keyIdType that is no integer", {S("text"), I(0), S("x"), S("")}, false},
        {"options as a float", {S("text"), F(1.0f), I(0), S("")}, false},
        {"options as an integer string", {S("text"), S("1"), I(0), S("")}, true},
        {"a text of white space", {S("  "), I(0), I(0), S("")}, false},
        {"an invalid text", {Inv(), I(0), I(0), S("")}, false},
    };
    for (const auto& row : rows) {
        wimui_sign_text_clear();
        const Outcome out = Call(6, 16, row.args);
        EXPECT_EQ(wimui_sign_text_calls().size(), row.sent ? 1u : 0u) << row.name;
        EXPECT_EQ(out.yield, 1) << row.name;
        EXPECT_EQ(out.ok, row.sent) << row.name;
        // A sent request leaves the stack empty, which Call words as "none"; a refused one leaves
        // a single "invalid".
        EXPECT_EQ(out.value, row.sent ? "none" : "invalid") << row.name;
        EXPECT_EQ(out.left, row.sent ? 0 : 1) << row.name;
        EXPECT_EQ(out.error, SCR_ERR_NONE) << row.name;
    }
}

// Uses an argument of each form that gets converted: the text loses its outer blanks, the string
// "2" arrives as the integer 2, and the key's characters arrive as raw bytes.
TEST_F(RequestTest, SignTextHandsOverTheTextAndTheKeyBytes) {
    wimui_sign_text_clear();
    std::u16string key;
    // The first character is U+0000, so a key copied up to a terminator would come out empty. From
    // i = 22 on (132) the values lie above 127, where a conversion to UTF-8 would give two bytes
    // instead of one.
    for (int i = 0; i < 40; ++i) key += static_cast<char16_t>(i * 6);  // 0 to 234
    const Outcome out = Call(6, 16, {S(" sign me "), I(3), S("2"), S16(key)});
    ASSERT_TRUE(out.ok);
    ASSERT_EQ(wimui_sign_text_calls().size(), 1u);
    const WimSignTextCall& call = wimui_sign_text_calls()[0];
    EXPECT_EQ(bt::S(call.text), "sign me");
    EXPECT_EQ(call.options, 3);
    EXPECT_EQ(call.keyIdType, 2);
    ASSERT_EQ(call.keyId.size(), 40u);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(call.keyId[i], i * 6);

    // The first record is checked before this point because call refers into the list that is
    // emptied here.
    wimui_sign_text_clear();
    ASSERT_TRUE(Call(6, 0, {S("t"), I(0), I(0), S("")}).ok);
    ASSERT_EQ(wimui_sign_text_calls().size(), 1u);
    EXPECT_TRUE(wimui_sign_text_calls()[0].keyId.empty()) << "no key identifier";
    // LibTest::TearDown clears the script handler's record but not this one, so the test does it
    // itself.
    wimui_sign_text_clear();
}

// The user agent's current card seen from the running unit.
class CurrentCardTest : public LibTest {
protected:
    // The base class must come first, as the user agent record is registered in the browser it
    // makes. The baseline is taken again at the end so that whatever the registration holds is not
    // counted as a leak.
    void SetUp() override {
        LibTest::SetUp();
        interp_ = RZ_Wml_Interp_t{};
        wae_ = RZ_Wae_Context_t{};
        wae_.wml = &interp_;
        ASSERT_EQ(RZ_Ctx_Set(RZ_CTX_WAE_USER_AGENT, 0, &wae_), RZ_STAT_SUCCESS);
        TakeBaseline();
    }
    void TearDown() override {
        // The context points at a member of this fixture, so the pointer is withdrawn before the
        // browser is taken down and the member goes away.
        RZ_Ctx_Set(RZ_CTX_WAE_USER_AGENT, 0, nullptr);
        LibTest::TearDown();
    }
    // Lends the URL to the interpreter record for one call and gives the described result. The
    // call must complete at once, as the URL is withdrawn before returning.
    std::string CurrentCard(const std::string& responseUrl) {
        // The member keeps the UTF-16 text alive while responseUrl points into its buffer.
        url_ = bt::U(responseUrl);
        interp_.responseUrl = const_cast<RZ_Ucs2*>(bt::P(url_));
        const Outcome out = Call(4, 5, {});
        EXPECT_EQ(out.yield, 0);
        EXPECT_TRUE(out.ok);
        // The next call assigns url_ anew and may move its buffer, so no pointer to the old one is
        // kept.
        interp_.responseUrl = nullptr;
        return out.value;
    }
    RZ_Wml_Interp_t interp_;
    RZ_Wae_Context_t wae_;
    std::u16string url_;
};

// With no unit to relate the address to, the URL comes back unshortened, fragment "#c2" included.
// The two cases after it take away first the URL and then the interpreter, and each must end in
// "invalid" rather than in a null access.
TEST_F(CurrentCardTest, WithoutARunningUnitTheCardIsWhole) {
    EXPECT_EQ(CurrentCard("http://h/d/deck.wml#c2"), "s:http://h/d/deck.wml#c2");
    interp_.responseUrl = nullptr;
    EXPECT_EQ(Call(4, 5, {}).value, "invalid") << "no card known";
    wae_.wml = nullptr;
    EXPECT_EQ(Call(4, 5, {}).value, "invalid") << "no interpreter";
}

}  // namespace

}  // namespace lib_browser_test
