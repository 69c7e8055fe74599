// The libraries inside running scripts: the values the answers deliver and
// what the functions see of the running unit (its URL and referer) and of
// the user agent (its current card).
#include <gtest/gtest.h>

#include "engine_test_support.h"
#include "rz_wae.h"
#include "rzx_ctx_ujx.h"
#include "scr_context.h"

namespace lib_script_test {

namespace {

using namespace et;

// Runs small compiled scripts and checks what the library functions hand back to them. A function
// that needs the user agent leaves a numbered request event and suspends the script; the test
// answers with Reply and the script goes on from there. FinishCode is -1 while a script waits and
// 1 once main() has returned, and Top then gives the returned value as text with a type prefix,
// such as s: for a string.
class LibScriptTest : public EngineTest {
protected:
    // Runs `return <expression>;` as main() and gives what it returned.
    std::string Returned(const std::string& expression, const std::string& referer = kReferer) {
        RunScript(Compile("extern function main() { return " + expression + "; }"), "main()", referer);
        EXPECT_EQ(FinishCode(), 1) << expression;
        // Top has to be read before Reset. The cleanup after it lets one test call Returned many
        // times without events of one run showing up in the next.
        const std::string top = Top();
        Reset();
        script_handler_clear();
        return top;
    }
};

TEST_F(LibScriptTest, RefreshAnsweredWithSuccessDeliversInvalid) {
    RunScript(Compile("extern function main() { return WMLBrowser.refresh(); }"), "main()");
    ASSERT_EQ(EventsOf(212).size(), 1u);
    EXPECT_EQ(FinishCode(), -1) << "the script waits for the answer";
    Reply(213, 1);
    EXPECT_EQ(FinishCode(), 1);
    EXPECT_EQ(Top(), "invalid");
}

TEST_F(LibScriptTest, AnswersDeliverTheCallsValues) {
    // One expression with three suspending calls. The operands are evaluated from left to right,
    // so each request shows up only after the one before it is answered.
    RunScript(Compile("extern function main() { return WMLBrowser.getVar(\"x\") + \"|\" + "
                      "Dialogs.confirm(\"m\", \"ok\", \"no\") + \"|\" + WMLBrowser.go(\"next.wml\"); }"),
              "main()");
    ASSERT_EQ(EventsOf(200).size(), 1u);
    Reply(201, 1, VarReply("x", "val"));
    ASSERT_EQ(EventsOf(127).size(), 1u);
    // Confirm runs against the numbering of the others: the request is 127 and the answer 126.
    Reply(126, 1, ConfirmReply(true));
    ASSERT_EQ(EventsOf(210).size(), 1u);
    Reply(211, 1);
    EXPECT_EQ(FinishCode(), 1);
    // The successful go adds nothing after the last bar, so it delivered the empty string and not
    // invalid.
    EXPECT_EQ(Top(), "s:val|true|");
}

TEST_F(LibScriptTest, ARefusedRequestGoesOnAtOnceWithInvalid) {
    // A variable name can't begin with a digit, so no request 200 is made. The typeof operator
    // gives 4 for invalid.
    RunScript(Compile("extern function main() { return typeof WMLBrowser.getVar(\"1a\"); }"), "main()");
    EXPECT_EQ(FinishCode(), 1);
    EXPECT_EQ(Top(), "i:4");
    EXPECT_TRUE(EventsOf(200).empty());
    Reset();
    EXPECT_EQ(Returned("typeof URL.loadString(\"http://h/t\", \"image/gif\")"), "i:4");
}

TEST_F(LibScriptTest, BaseAndRefererComeFromTheRunningUnit) {
    EXPECT_EQ(Returned("URL.getBase()"), "s:http://example.test/s.wmlsc");
    EXPECT_EQ(Returned("URL.getReferer()"), "s:deck.wml");
    // The unit lies at the root of example.test, so only scheme and host drop out; path, query and
    // fragment stay.
    EXPECT_EQ(Returned("URL.getReferer()", "http://example.test/a/b/deck.wml?q=1#c"), "s:a/b/deck.wml?q=1#c");
    EXPECT_EQ(Returned("URL.getReferer()", "http://other.test/deck.wml"), "s:http://other.test/deck.wml");
    EXPECT_EQ(Returned("URL.getReferer()", ""), "s:");
}

TEST_F(LibScriptTest, TheCurrentCardIsRelativeToTheRunningUnit) {
    // Both structures live on this test's stack while the context points at them, so the entry
    // must be set back to null before the test returns.
    RZ_Wml_Interp_t interp{};
    RZ_Wae_Context_t wae{};
    wae.wml = &interp;
    ASSERT_EQ(RZ_Ctx_Set(RZ_CTX_WAE_USER_AGENT, 0, &wae), RZ_STAT_SUCCESS);
    struct {
        const char* card;
        const char* expected;
    } rows[] = {
        {"http://example.test/cards/deck.wml#c2", "s:cards/deck.wml#c2"},
        {"http://example.test/s.wmlsc#c", "s:s.wmlsc#c"},
        {"https://example.test/deck.wml#c", "s:https://example.test/deck.wml#c"},
        {"http://other.test/deck.wml#c", "s:http://other.test/deck.wml#c"},
    };
    for (const auto& row : rows) {
        std::u16string card = bt::U(row.card);
        // The pointer borrows the row's local string, which ends with the loop pass; the script
        // has to run inside the same pass.
        interp.responseUrl = reinterpret_cast<RZ_Ucs2*>(card.data());
        EXPECT_EQ(Returned("WMLBrowser.getCurrentCard()"), row.expected) << row.card;
    }
    interp.responseUrl = nullptr;
    EXPECT_EQ(Returned("typeof WMLBrowser.getCurrentCard()"), "i:4") << "no card known";
    RZ_Ctx_Set(RZ_CTX_WAE_USER_AGENT, 0, nullptr);
}

}  // namespace

}  // namespace lib_script_test
