// The WMLScript bridge of the WML 1.x content handler driven as the
// WMLScript content handler drives it: through the IWmlBrowserLib and
// IWmlScriptListener secondaries queried from the deck's handler. A go or
// prev of the script waits for its end; a script that ends without either,
// or aborts, has its card shown again (and a timer not yet started starts).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppServices.h"
#include "root_test_support.h"
#include "rz_hed_history.h"
#include "rz_hed_urlrequest.h"
#include "rz_wml1x_display.h"
#include "rz_wml_interp.h"
#include "rz_wml_timer.h"
#include "rz_wmlscript_contenthandler.h"
#include "wml1x_test_support.h"

namespace scriptbridge_test {

namespace {

using w1t::CardName;
using w1t::Var;

// A script's relative URL is resolved against this deck's directory, so next.wml loads as
// /dir/next.wml.
const std::string kUrl = "http://example.test/dir/deck.wml";
// The timer of c1 counts in tenths of a second, so 50 is five seconds before it would jump to c2.
const std::string kDeck =
    "<wml><card id=\"c1\" title=\"One\" ontimer=\"#c2\"><timer value=\"50\"/><p>one</p></card>"
    "<card id=\"c2\" title=\"Two\"><p>two</p></card></wml>";

// Each test starts with a script already running, since SetUp ends with scriptStarted. A test
// plays the script through lib_, ends it with Finish, and calls scriptStarted again before it
// plays a second one.
class Wml1xBridge : public w1t::Wml1xTest {
protected:
    void SetUp() override {
        w1t::Wml1xTest::SetUp();
        ch_ = Open(kUrl, kDeck, w1t::kWmlText);
        ASSERT_NE(ch_, nullptr);
        lib_ = RZ_Object_QuerySecondary(ch_, &IWmlBrowserLib_Class);
        listener_ = RZ_Object_QuerySecondary(ch_, &IWmlScriptListener_Class);
        ASSERT_NE(lib_, nullptr);
        ASSERT_NE(listener_, nullptr);
        ASSERT_EQ(Lib()->init(lib_), RZ_STAT_SUCCESS);
        ASSERT_EQ(Listener()->scriptStarted(listener_, 0), RZ_STAT_SUCCESS);
    }
    // The method tables come from the classes of the secondaries, and each call passes the
    // secondary itself as its first argument, not the handler.
    const IWmlBrowserLib_Class_t* Lib() { return RZ_ClassOf<IWmlBrowserLib_Class_t>(lib_); }
    const IWmlScriptListener_Class_t* Listener() { return RZ_ClassOf<IWmlScriptListener_Class_t>(listener_); }
    RZ_Status_t Go(const char* url) { return Lib()->go(lib_, bt::P(bt::U(url)), nullptr, nullptr); }
    // The status decides what becomes of a waiting go or prev: RZ_STAT_SUCCESS and
    // RZ_STAT_WML_SCRIPT_EXIT let it run, 164 drops a waiting go.
    RZ_Status_t Finish(RZ_Status_t status) { return Listener()->scriptFinished(listener_, status, 0); }
    std::size_t Loads() { return ht::Started(root_->loader).size(); }
    std::string LastLoad() {
        const std::vector<ht::TestLoad> loads = ht::Started(root_->loader);
        return loads.empty() ? "-" : loads.back().url;
    }
    // A local jump to the second card: a second history entry.
    void ToSecondCard() {
        RZ_Text_Abstract_t* text = w1t::NewText(kUrl + "#c2");
        RZ_HED_UrlRequest_t* request = RZ_HED_UrlRequest_New(text, 0, nullptr, nullptr, RZ_HED_REASON_USER, 0);
        RZ_Object_Delete(text);
        ASSERT_EQ(RZ_HED_DocumentRoot_StartRequest(root_, &root_->super, request, 0), RZ_STAT_SUCCESS);
        // ch_ itself now shows c2, so the jump made no new handler and lib_ and listener_ still
        // belong to the page. A failed ASSERT here leaves just this helper; the test that called
        // it goes on.
        ASSERT_EQ(CardName(&ch_->interp), "c2");
    }

    RZ_Wml1x_ContentHandler_t* ch_ = nullptr;
    RZ_Object_t* lib_ = nullptr;
    RZ_Object_t* listener_ = nullptr;
};

TEST_F(Wml1xBridge, ASetVarIsSeenAtOnceTheGoOnlyAfterTheScriptHasEnded) {
    const std::size_t before = Loads();
    EXPECT_EQ(Lib()->setVar(lib_, bt::P(u"x"), bt::P(u"1")), RZ_STAT_SUCCESS);
    EXPECT_EQ(Var(&ch_->interp, "x"), "1");
    RZ_Ucs2* value = nullptr;
    EXPECT_EQ(Lib()->getVar(lib_, bt::P(u"x"), &value), RZ_STAT_SUCCESS);
    EXPECT_EQ(w1t::Utf8(value), "1");
    // The string from getVar belongs to the caller, who has to free it.
    RZ_Mem_Free(value);
    EXPECT_EQ(Go("next.wml"), RZ_STAT_SUCCESS);
    // A refresh while the go is waiting neither starts it nor drops it, as the load after Finish
    // shows.
    EXPECT_EQ(Lib()->refresh(lib_), RZ_STAT_SUCCESS);
    EXPECT_EQ(Loads(), before) << "nothing loads while the script runs";
    EXPECT_EQ(Finish(RZ_STAT_SUCCESS), RZ_STAT_SUCCESS);
    ASSERT_EQ(Loads(), before + 1);
    EXPECT_EQ(LastLoad(), "http://example.test/dir/next.wml");
    EXPECT_EQ(ch_->interp.pendingGoUrl, nullptr);
}

TEST_F(Wml1xBridge, AGoThenAPrevRunsOnlyThePrevAPrevThenAGoOnlyTheGo) {
    // The prev needs an earlier history entry to return to, here the one of c1.
    ToSecondCard();
    const std::size_t before = Loads();
    EXPECT_EQ(Go("other.wml"), RZ_STAT_SUCCESS);
    EXPECT_EQ(Lib()->prev(lib_), RZ_STAT_SUCCESS);
    // go and prev cancel each other: prev clears pendingGoUrl and go clears pendingPrev, so the
    // later call is the one that runs when the script ends.
    EXPECT_EQ(ch_->interp.pendingGoUrl, nullptr);
    EXPECT_EQ(Finish(RZ_STAT_SUCCESS), RZ_STAT_SUCCESS);
    EXPECT_EQ(Loads(), before) << "the prev stays in the deck";
    EXPECT_EQ(CardName(&ch_->interp), "c1");
    EXPECT_EQ(ch_->interp.pendingPrev, 0);

    // Lang.exit (133) counts as a normal end.
    ASSERT_EQ(Listener()->scriptStarted(listener_, 0), RZ_STAT_SUCCESS);
    EXPECT_EQ(Lib()->prev(lib_), RZ_STAT_SUCCESS);
    EXPECT_EQ(Go("other.wml"), RZ_STAT_SUCCESS);
    EXPECT_EQ(ch_->interp.pendingPrev, 0);
    Finish(RZ_STAT_WML_SCRIPT_EXIT);
    ASSERT_EQ(Loads(), before + 1);
    EXPECT_EQ(LastLoad(), "http://example.test/dir/other.wml");
}

TEST_F(Wml1xBridge, AGoWithAnEmptyUrlRefreshesTheCardAndLoadsNothing) {
    const std::size_t before = Loads();
    // The empty URL leaves nothing to load, so the script ends like one without a go, with a
    // refresh task on c1.
    EXPECT_EQ(Go(""), RZ_STAT_SUCCESS);
    Finish(RZ_STAT_SUCCESS);
    EXPECT_EQ(Loads(), before);
    EXPECT_EQ(ch_->interp.taskType, RZ_WML_TASK_REFRESH);
    EXPECT_EQ(CardName(&ch_->interp), "c1");
}

TEST_F(Wml1xBridge, AnAbortedScriptDropsItsGoRedisplaysAndStartsATimerNotYetStarted) {
    // The card's timer as if it had not been started for the card yet.
    RZ_Wml1x_TimerDestroy(ch_);
    // Flag and timer are both reset, so that the flag of 1 and the timer found after Finish must
    // come from the end of the script and not from the opening of the deck.
    RZ_Wml_SetTimerStartFlag(&ch_->interp, 0);
    ASSERT_EQ(RZ_Wml1x_GetTimer(ch_), nullptr);
    const std::size_t before = Loads();
    EXPECT_EQ(Go("next.wml"), RZ_STAT_SUCCESS);
    Finish(164);  // terminated
    EXPECT_EQ(Loads(), before);
    EXPECT_EQ(ch_->interp.pendingGoUrl, nullptr);
    EXPECT_EQ(ch_->interp.taskType, RZ_WML_TASK_REFRESH);
    EXPECT_EQ(CardName(&ch_->interp), "c1");
    EXPECT_EQ(RZ_Wml_GetTimerStartFlag(&ch_->interp), 1);
    EXPECT_NE(RZ_Wml1x_GetTimer(ch_), nullptr);

    // A timer already started for the card is not started a second time.
    RZ_System_UJXTimer_t* timer = RZ_Wml1x_GetTimer(ch_);
    ASSERT_EQ(Listener()->scriptStarted(listener_, 0), RZ_STAT_SUCCESS);
    Finish(164);
    // The second abort finds the flag at 1 and a timer present, so the same timer object is
    // expected back.
    EXPECT_EQ(RZ_Wml1x_GetTimer(ch_), timer);
}

TEST_F(Wml1xBridge, NewContextEmptiesTheVariablesAndKeepsOnlyTheCurrentHistoryEntry) {
    ToSecondCard();
    ASSERT_GE(RZ_HED_HistoryStack_GetCount(root_->historyStack), 2u);
    EXPECT_EQ(Lib()->setVar(lib_, bt::P(u"x"), bt::P(u"1")), RZ_STAT_SUCCESS);
    w1t::HostReports().clear();
    EXPECT_EQ(Lib()->newContext(lib_), RZ_STAT_SUCCESS);
    EXPECT_EQ(w1t::HostReports(), (std::vector<std::string>{"host cleared"}));
    // newContext works at once, unlike go: the script has not finished when the variable reads as
    // unset ("-") and the history is down to one entry. The entry kept is that of c2, the card on
    // display, not the older one of c1.
    EXPECT_EQ(Var(&ch_->interp, "x"), "-");
    EXPECT_EQ(RZ_HED_HistoryStack_GetCount(root_->historyStack), 1u);
    EXPECT_EQ(CardName(&ch_->interp), "c2");
}

TEST_F(Wml1xBridge, TheListenerReportsTheScriptsProgressAndDropsItsChild) {
    // The 16 comes from scriptStarted in SetUp; Finish adds its own entry behind it.
    EXPECT_EQ(RZ_HED_AppServices_Calls(), (std::vector<std::string>{"16"}));
    Finish(RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_HED_AppServices_Calls(), (std::vector<std::string>{"16", "17 "}));
}

}  // namespace

namespace {

// A script load that fails gets the document root's placeholder (an image
// handler) under the script child's key: nothing is placed, nothing kept.
TEST_F(Wml1xBridge, AFailedScriptLoadsPlaceholderIsDroppedNotPlaced) {
    const std::vector<std::string> boxes = w1t::BoxWalk(ch_->super.super.boxTree);
    RZ_Text_Abstract_t* text = w1t::NewText("http://example.test/dir/s.wmlsc");
    // The load is started for the deck's handler under the script key, not for the root, so
    // whatever comes of it is offered to the handler as a child.
    ASSERT_EQ(RZ_HED_DocumentRoot_StartLoad(root_, &ch_->super.super.super, text, RZ_HED_REASON_EMBEDDED,
                                            RZ_Wml_ScriptChildKey()),
              RZ_STAT_SUCCESS);
    RZ_Object_Delete(text);
    const std::vector<ht::LoaderLoad> loads = ht::Running(root_->loader);
    // The answer below goes by transaction id, so just one load may be running for loads[0] to be
    // the script's.
    ASSERT_EQ(loads.size(), 1u);
    ht::LoaderAnswer failed;
    failed.loadStatus = RZ_STAT_FAILURE;
    failed.noResponse = true;
    ht::Answer(root_->loader, loads[0].transactionId, failed);
    // Dropping the placeholder has two sides: the key finds no child, and the box tree equals the
    // walk taken before the load.
    EXPECT_EQ(RZ_HED_CompositeNode_LookupChild(&ch_->super.composite, RZ_Wml_ScriptChildKey()), nullptr);
    EXPECT_EQ(w1t::BoxWalk(ch_->super.super.boxTree), boxes);
}

}  // namespace

}  // namespace scriptbridge_test
