// The script proxy on its own: what it accepts at initialisation, which
// states refuse which calls, what its WTAI and continuation entries give
// when the tables lack them, and how a script's faults reach the user and
// the log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser_test_support.h"
#include "rz_wml_scrproxy.h"
#include "scrproxy_test_support.h"

namespace scrproxy_test {

namespace {

// Drives a single script proxy through its states by calling its entry points directly, with the
// stub tables below in place of the browser, the dialogs, the listener and the error notifier.
// What reaches these stubs is noted here, and what reaches the engine's side is noted in
// spt::calls(), so a test can check both directions separately. A test first calls Init, then Run,
// and then gives the engine's answers through spt::Accept and spt::Finish or
// RZ_ScrProxy_ScriptFinished. Where a case does not need a real run, the test writes the proxy's
// state or table pointers itself.
std::vector<std::string> g_calls;

RZ_Status_t Listened(void*, RZ_Word status, RZ_Word) {
    g_calls.push_back("finished " + std::to_string(status));
    return RZ_STAT_SUCCESS;
}
const RZ_ScrProxy_ListenerApi_t kListener = {nullptr, Listened};
// Gives a null value, so the caller has nothing to free; the note in g_calls is what proves that
// the request came through.
RZ_Status_t GetVar(void*, const RZ_Ucs2*, RZ_Ucs2** value) {
    g_calls.push_back("getVar");
    *value = nullptr;
    return RZ_STAT_SUCCESS;
}
RZ_Status_t Plain(void*) { return RZ_STAT_SUCCESS; }
// Of the entries filled in here only GetVar leaves a note; calls answered by Plain do not show up
// in g_calls.
const RZ_ScrProxy_BrowserApi_t kBrowser = {GetVar, nullptr, nullptr, Plain, Plain, Plain};
// The table is present although its entries are null, which is enough for Init, as that asks for
// the table itself.
const RZ_ScrProxy_DlgApi_t kDialogs = {nullptr, nullptr, nullptr};
RZ_Status_t Alert(void*, const RZ_Ucs2* message, RZ_Word object, RZ_ScrProxy_Reply_f reply) {
    // The suffix appears if the proxy passes an object or a reply function, so the plain "alert
    // stop" expected below also proves that it passed neither.
    g_calls.push_back("alert " + bt::S(message) + (object || reply ? " with a reply" : ""));
    return RZ_STAT_SUCCESS;
}
const RZ_ScrProxy_DlgApi_t kAlerts = {Alert, nullptr, nullptr};
RZ_Status_t Note(void*, RZ_Uint32 status, RZ_Word, RZ_ScrProxy_Reply_f) {
    g_calls.push_back("error " + std::to_string(status));
    return RZ_STAT_SUCCESS;
}
const RZ_ScrProxy_ErrorApi_t kError = {Note};
// A table with empty entries is not the same as no table: calls through it are answered with 1,
// those without a table with 162.
const RZ_ScrProxy_WtaiApi_t kEmptyWtai = {nullptr, nullptr, nullptr, nullptr};
// Answers 0, which differs from RZ_STAT_SUCCESS, so a 0 from the continuation check must have come
// from this function.
RZ_Status_t No() { return 0; }
const RZ_ScrProxy_AppApi_t kApp = {No};

class ScrProxy : public bt::BrowserTest {
protected:
    void SetUp() override {
        bt::BrowserTest::SetUp();
        g_calls.clear();
        proxy_ = RZ_ScrProxy_New();
        ASSERT_NE(proxy_, nullptr);
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the proxy goes first, while what the base class set up is still
        // there.
        RZ_ScrProxy_Delete(proxy_);
        bt::BrowserTest::TearDown();
    }
    // Init with the tables most tests need; the fixture itself serves as the owner. WTAI and the
    // application check are left out unless given.
    RZ_Status_t Init(const RZ_ScrProxy_WtaiApi_t* wtai = nullptr, const RZ_ScrProxy_AppApi_t* app = nullptr,
                     const RZ_ScrProxy_DlgApi_t* dialogs = &kDialogs) {
        return RZ_ScrProxy_Init(proxy_, this, &kBrowser, &kListener, dialogs, wtai, app, &kError);
    }
    RZ_Status_t Run() {
        static RZ_Uint8 byte = 1;
        // The content must come from RZ_Mem_Malloc, because whoever ends up with it releases it
        // with RZ_Mem_Free.
        auto* content = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(1));
        *content = byte;
        const RZ_Status_t status =
            RZ_ScrProxy_RunScript(proxy_, bt::P(u"http://h.test/s.wmlsc#f()"), nullptr, bt::P(u"http://h.test/"),
                                  content, 1, 106);
        // An accepted run takes the content over, and the recording server frees it. After a
        // refusal it still belongs to this function and would leak without this line.
        if (status != RZ_STAT_SUCCESS) RZ_Mem_Free(content);
        return status;
    }
    // As a member it is installed before SetUp runs and removed after TearDown, so it is in place
    // for the whole life of the proxy, including Init, where the proxy picks up its server.
    spt::RecordingServer server_;
    RZ_ScrProxy_t* proxy_ = nullptr;
};

// Each call leaves out one required part and gets 15, so it is clear which parts are checked. The
// proxy is still usable for the complete Init that follows.
TEST_F(ScrProxy, InitNeedsTheBrowserListenerDialogAndErrorTables) {
    EXPECT_EQ(RZ_ScrProxy_Init(nullptr, this, &kBrowser, &kListener, &kDialogs, nullptr, nullptr, &kError), 15);
    EXPECT_EQ(RZ_ScrProxy_Init(proxy_, this, nullptr, &kListener, &kDialogs, nullptr, nullptr, &kError), 15);
    EXPECT_EQ(RZ_ScrProxy_Init(proxy_, this, &kBrowser, nullptr, &kDialogs, nullptr, nullptr, &kError), 15);
    EXPECT_EQ(RZ_ScrProxy_Init(proxy_, this, &kBrowser, &kListener, nullptr, nullptr, nullptr, &kError), 15);
    EXPECT_EQ(RZ_ScrProxy_Init(proxy_, this, &kBrowser, &kListener, &kDialogs, nullptr, nullptr, nullptr), 15);
    EXPECT_EQ(Init(), RZ_STAT_SUCCESS) << "WTAI and application check may be absent";
    EXPECT_EQ(RZ_ScrProxy_GetOwner(proxy_), this);
    EXPECT_EQ(proxy_->state, SCR_STATE_IDLE);
    // A run needs its URL, content and referer.
    EXPECT_EQ(RZ_ScrProxy_RunScript(proxy_, nullptr, nullptr, bt::P(u"r"), nullptr, 0, 0), 15);
    // Deleting no proxy is allowed and does nothing that a caller would have to guard against.
    RZ_ScrProxy_Delete(nullptr);
}

TEST_F(ScrProxy, AbortOnlyInStatesOneAndTwoAnswersOnlyInTheirStates) {
    ASSERT_EQ(Init(), RZ_STAT_SUCCESS);
    // Abort in state 0 and 3: 1, nothing sent.
    EXPECT_EQ(RZ_ScrProxy_AbortScript(proxy_), RZ_STAT_SUCCESS);
    EXPECT_EQ(proxy_->state, SCR_STATE_IDLE);
    ASSERT_EQ(Run(), RZ_STAT_SUCCESS);
    // Finish first accepts the run, so the proxy goes from state 1 through 2 to 3 in one line.
    EXPECT_EQ(spt::Finish(proxy_, 133), RZ_STAT_SUCCESS);
    EXPECT_EQ(proxy_->state, SCR_STATE_FINISHED);
    EXPECT_EQ(RZ_ScrProxy_AbortScript(proxy_), RZ_STAT_SUCCESS);
    // The single "run" shows that the aborts before and after it did not reach the server.
    EXPECT_EQ(spt::calls(), (std::vector<std::string>{"run"}));
    // Answers in the wrong state change nothing.
    EXPECT_EQ(RZ_ScrProxy_RunResponse(proxy_, 10), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_ScrProxy_AbortResponse(proxy_, 1), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_ScrProxy_ScriptFinished(proxy_, 1, 0), RZ_STAT_SUCCESS);
    EXPECT_EQ(proxy_->state, SCR_STATE_FINISHED);
    // Had the late ScriptFinished with status 1 been let through, a "finished 1" would follow
    // here.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"finished 133"}));
    // Abort in state 2, then its answer.
    ASSERT_EQ(Run(), RZ_STAT_SUCCESS);
    spt::Accept(proxy_);
    EXPECT_EQ(RZ_ScrProxy_AbortScript(proxy_), RZ_STAT_SUCCESS);
    EXPECT_EQ(proxy_->state, SCR_STATE_ABORT_REQ);
    EXPECT_EQ(RZ_ScrProxy_AbortScript(proxy_), RZ_STAT_SUCCESS) << "not sent twice";
    // The list covers the whole test: two runs, but one abort for two calls of AbortScript.
    EXPECT_EQ(spt::calls(), (std::vector<std::string>{"run", "run", "abort"}));
    EXPECT_EQ(RZ_ScrProxy_AbortResponse(proxy_, 1), RZ_STAT_SUCCESS);
    EXPECT_EQ(proxy_->state, SCR_STATE_STOPPED);
}

TEST_F(ScrProxy, RequestsOutsideStateTwoAndWithoutTablesAreRefused) {
    ASSERT_EQ(Init(nullptr, &kApp), RZ_STAT_SUCCESS);
    RZ_Ucs2* value = nullptr;
    const RZ_Ucs2* n = bt::P(u"n");
    // Running in states 1 and 4 too, but served only in 2.
    for (const RZ_Uint8 state : {0, 1, 3, 4, 5}) {
        // Writes the state directly, so every refusal is tested without playing a script up to
        // that point.
        proxy_->state = state;
        EXPECT_EQ(RZ_ScrProxy_GetVar(proxy_, n, &value), 162) << int(state);
        EXPECT_EQ(RZ_ScrProxy_NotifyError(proxy_, 138), 162) << int(state);
        RZ_Bool running = false;
        EXPECT_EQ(RZ_ScrProxy_IsRunning(proxy_, &running), RZ_STAT_SUCCESS);
        EXPECT_EQ(running, state == 1 || state == 4) << int(state);
        // The continuation check is asked in every state.
        EXPECT_EQ(RZ_ScrProxy_ContinueCheck(proxy_), 0) << int(state);
    }
    // The refusals come from the proxy itself; no request got as far as the browser or the error
    // notifier.
    EXPECT_TRUE(g_calls.empty());
    proxy_->state = SCR_STATE_RUNNING;
    EXPECT_EQ(RZ_ScrProxy_GetVar(proxy_, n, &value), RZ_STAT_SUCCESS);
    // No WTAI table: 162 even while the call runs; an empty entry: 1.
    EXPECT_EQ(RZ_ScrProxy_MakeCall(proxy_, bt::P(u"1")), 162);
    EXPECT_EQ(RZ_ScrProxy_LocationInfo(proxy_, bt::P(u"http://h.test/"), nullptr, nullptr), 162);
    // Puts the empty table straight into the proxy, so the same calls now give 1 instead of 162
    // while the state stays the same.
    proxy_->scrWtaiApi = &kEmptyWtai;
    EXPECT_EQ(RZ_ScrProxy_MakeCall(proxy_, bt::P(u"1")), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_ScrProxy_SendDtmf(proxy_, bt::P(u"1")), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_ScrProxy_LocationInfo(proxy_, bt::P(u"http://h.test/"), nullptr, nullptr), RZ_STAT_SUCCESS);
    // Without an application check the answer is 1.
    proxy_->scrAppApi = nullptr;
    EXPECT_EQ(RZ_ScrProxy_ContinueCheck(proxy_), RZ_STAT_SUCCESS);
    // Without a WAE context the generic dialogs are refused.
    EXPECT_EQ(RZ_ScrProxy_WaePrompt(proxy_, nullptr, nullptr, nullptr), 162);
    // None: 15 everywhere.
    EXPECT_EQ(RZ_ScrProxy_GetVar(nullptr, n, &value), 15);
    EXPECT_EQ(RZ_ScrProxy_Terminate(nullptr), 15);
    EXPECT_EQ(RZ_ScrProxy_ContinueCheck(nullptr), 15);
    // One entry for the whole test: the single GetVar made in state 2 with a proxy. The call
    // without one did not reach the browser.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"getVar"}));
}

// Lang.abort's reason goes to the user through the dialogs' alert (no
// reply is asked for) before the listener hears the end, which takes the
// proxy's owner with it; an empty reason and the other ends show nothing.
// Errors go to the error notifier. Each goes to the log with the script's
// URL.
TEST_F(ScrProxy, AbortReasonsAndErrorsReachTheUserAndTheLog) {
    // Uses the table with an alert entry, as the reasons would have nowhere to go otherwise.
    ASSERT_EQ(Init(nullptr, nullptr, &kAlerts), RZ_STAT_SUCCESS);
    const struct {
        RZ_Status_t status;
        std::u16string reason;
        std::vector<std::string> calls;
        const char* logged;  // null: no line
    } ends[] = {
        {134, u"stop", {"alert stop", "finished 134"}, "WMLScript: Lang.abort(\"stop\"): http://h.test/s.wmlsc#f()\n"},
        {134, u"", {"finished 134"}, "WMLScript: Lang.abort(\"\"): http://h.test/s.wmlsc#f()\n"},
        {133, u"", {"finished 133"}, nullptr},
        {1, u"", {"finished 1"}, nullptr},
    };
    // Each case is a full run on the same proxy, which takes a new run once the previous one has
    // finished.
    for (const auto& e : ends) {
        // A fresh capture for each case, so the check that nothing was logged is not upset by the
        // lines of an earlier case.
        bt::DebugOutputCapture log;
        g_calls.clear();
        ASSERT_EQ(Run(), RZ_STAT_SUCCESS);
        spt::Accept(proxy_);
        // The reason travels as a pointer inside a word, so the string behind it has to live until
        // the call returns.
        const std::u16string reason = e.reason;
        EXPECT_EQ(RZ_ScrProxy_ScriptFinished(proxy_, e.status, reinterpret_cast<RZ_Word>(bt::P(reason))),
                  RZ_STAT_SUCCESS);
        // The order counts: "alert stop" must stand before "finished 134". With an empty reason
        // only the alert is missing; the log line is still written.
        EXPECT_EQ(g_calls, e.calls) << e.status;
        if (e.logged)
            EXPECT_NE(log.Text().find(e.logged), std::string::npos) << e.status << ": " << log.Text();
        else
            EXPECT_EQ(log.Text().find("WMLScript"), std::string::npos) << e.status << ": " << log.Text();
    }
    const struct {
        RZ_Status_t status;
        const char* logged;
    } errors[] = {
        {140, "WMLScript: the function is not in the unit (140): "},
        {139, "WMLScript: the unit cannot be verified (139): "},
        {141, "WMLScript: the unit could not be loaded (141): "},
        {137, "WMLScript: a library function not found (137): "},
        {132, "WMLScript: an error (132): "},
    };
    for (const auto& e : errors) {
        bt::DebugOutputCapture log;
        g_calls.clear();
        ASSERT_EQ(Run(), RZ_STAT_SUCCESS);
        spt::Accept(proxy_);
        EXPECT_EQ(RZ_ScrProxy_NotifyError(proxy_, e.status), RZ_STAT_SUCCESS);
        // Reporting an error does not end the script: the listener has heard nothing yet.
        EXPECT_EQ(g_calls, std::vector<std::string>{"error " + std::to_string(e.status)});
        const std::string line = std::string(e.logged) + "http://h.test/s.wmlsc#f()\n";
        EXPECT_NE(log.Text().find(line), std::string::npos) << log.Text();
        // Ends the run after the error, so that the next case can start one.
        EXPECT_EQ(spt::Finish(proxy_, e.status), RZ_STAT_SUCCESS);
    }
}

}  // namespace

}  // namespace scrproxy_test
