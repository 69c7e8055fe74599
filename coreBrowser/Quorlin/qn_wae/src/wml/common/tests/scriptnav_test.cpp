// The navigation a WMLScript asks for, carried out when the script ends,
// driven on the interpreter: a variable set at once and a go after the end,
// go then prev, an empty go, an aborted script, the parameter string and
// the new context.
#include <gtest/gtest.h>

#include <algorithm>

#include "rz_wml_history.h"
#include "rz_wml_task.h"
#include "rz_wml_timer.h"
#include "rzx_string.h"
#include "agent_test_support.h"

namespace scriptnav_test {

namespace {

using namespace wmlt;

// Plays the part of a script on a deck of two cards: a test files a go or a prev as pending, then
// calls RZ_Wml_RunPendingScriptNavigation with the status the script ended with. The pending
// fields of interp_ carry the request from one call to the other. The card name, the task type and
// the recorded log show what came of it. The first card has a timer of 50 and the second has none,
// so a "timer.create 50" line belongs to the first.
class WmlScriptNav : public WmlAgentTest {
protected:
    void SetUp() override {
        WmlAgentTest::SetUp();
        ASSERT_EQ(RZ_Wml_History_SetResponseUrl(&interp_, P(U("http://h.test/d.wml#c1"))), RZ_STAT_SUCCESS);
        ASSERT_TRUE(LoadCompiled("<wml><card id=\"c1\"><timer value=\"50\"/><p>one</p></card>"
                                 "<card id=\"c2\"><p>two</p></card></wml>"));
        // Empties the log after loading, so the tests find only what the navigation itself causes.
        api_.TakeLog();
    }

    // The string is newly allocated. The tests hand it over to RZ_Wml_SetPendingGo and do not free
    // it themselves.
    RZ_Ucs2* New(const std::string& text) { return RZ_Str_CvtFromAscii(text.c_str()); }

    std::string CardName() {
        RZ_Ucs2* name = nullptr;
        if (RZ_Wml_Decoder_GetCardName(interp_.decoder, &name) != RZ_STAT_SUCCESS) return "<none>";
        return Take(name);
    }

    // Compares whole lines, so a line with further text after the one looked for does not count.
    bool Logged(const std::vector<std::string>& log, const std::string& line) {
        return std::find(log.begin(), log.end(), line) != log.end();
    }
};

TEST_F(WmlScriptNav, ASetVarIsSeenAtOnceAndTheGoOnlyAfterTheEnd) {
    ASSERT_EQ(Set("x", "1"), RZ_STAT_SUCCESS);
    EXPECT_EQ(Get("x"), "1");
    ASSERT_EQ(RZ_Wml_SetPendingGo(&interp_, New("#c2"), nullptr, nullptr), RZ_STAT_SUCCESS);
    EXPECT_EQ(CardName(), "c1") << "nothing yet";
    // Filing the go touches neither the card nor the display; the work starts with the call that
    // reports the end of the script.
    EXPECT_TRUE(api_.TakeLog().empty());
    RZ_Wml_RunPendingScriptNavigation(&interp_, RZ_STAT_SUCCESS);
    EXPECT_EQ(interp_.taskType, RZ_WML_TASK_GO);
    EXPECT_EQ(CardName(), "c2");
    EXPECT_EQ(Get("x"), "1");
    // The request is used up by carrying it out, so a later script end does not repeat it.
    EXPECT_EQ(interp_.pendingGoUrl, nullptr);
}

// Go and prev exclude each other, and the later request wins: filing one clears the other, for a
// go the parameter string as well as the URL.
TEST_F(WmlScriptNav, GoThenPrevCarriesOutOnlyThePrevAndPrevThenGoOnlyTheGo) {
    ASSERT_EQ(RZ_Wml_SetPendingGo(&interp_, New("#c2"), New("a=1"), nullptr), RZ_STAT_SUCCESS);
    ASSERT_EQ(RZ_Wml_SetPendingPrev(&interp_), RZ_STAT_SUCCESS);
    EXPECT_EQ(interp_.pendingGoUrl, nullptr);
    EXPECT_EQ(interp_.pendingGoParams, nullptr);
    EXPECT_EQ(interp_.pendingPrev, 1);
    // The prev finds no previous entry: nothing is shown, the card stays.
    EXPECT_EQ(RZ_Wml_RunPendingScriptNavigation(&interp_, RZ_STAT_SUCCESS), RZ_STAT_FAILURE);
    // The task type tells what was tried, even though the prev failed.
    EXPECT_EQ(interp_.taskType, RZ_WML_TASK_PREV);
    EXPECT_EQ(CardName(), "c1");
    EXPECT_FALSE(Logged(api_.TakeLog(), "startCard"));
    // A failed prev is used up too and does not stay pending for the next script.
    EXPECT_EQ(interp_.pendingPrev, 0);

    ASSERT_EQ(RZ_Wml_SetPendingPrev(&interp_), RZ_STAT_SUCCESS);
    ASSERT_EQ(RZ_Wml_SetPendingGo(&interp_, New("#c2"), nullptr, nullptr), RZ_STAT_SUCCESS);
    EXPECT_EQ(interp_.pendingPrev, 0);
    RZ_Wml_RunPendingScriptNavigation(&interp_, RZ_STAT_WML_SCRIPT_EXIT);
    EXPECT_EQ(CardName(), "c2") << "Lang.exit ends a script normally";
}

// An empty URL is a request of its own and differs from having none: the current card is shown
// again from startCard to endCard and its timer is created anew.
TEST_F(WmlScriptNav, AnEmptyGoRefreshesTheCardAndLoadsNothing) {
    ASSERT_EQ(RZ_Wml_SetPendingGo(&interp_, New(""), nullptr, nullptr), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_Wml_RunPendingScriptNavigation(&interp_, RZ_STAT_SUCCESS), RZ_STAT_SUCCESS);
    EXPECT_EQ(interp_.taskType, RZ_WML_TASK_REFRESH);
    EXPECT_EQ(CardName(), "c1");
    const std::vector<std::string> log = api_.TakeLog();
    EXPECT_TRUE(Logged(log, "startCard"));
    EXPECT_TRUE(Logged(log, "endCard"));
    EXPECT_TRUE(Logged(log, "timer.create 50"));
}

TEST_F(WmlScriptNav, AnAbortedScriptRedisplaysAndStartsATimerNotYetStarted) {
    // The timer is created only if it has not been started and no image is still loading; the
    // second and third case each break one of these conditions.
    const struct {
        RZ_Uint8 started;
        RZ_Int16 imageLoads;
        bool created;
    } cases[] = {{0, 0, true}, {1, 0, false}, {0, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.started) + " " + std::to_string(c.imageLoads));
        interp_.timerStarted = c.started;
        interp_.pendingImageLoads = c.imageLoads;
        // Resets the recorder's flags, so that the timer created in the first case does not
        // influence the later ones.
        api_.exists = api_.running = false;
        ASSERT_EQ(RZ_Wml_SetPendingGo(&interp_, New("#c2"), nullptr, nullptr), RZ_STAT_SUCCESS);
        // The script's error only chooses the path taken here. It is not passed on: the redisplay
        // succeeds, and so does the call.
        EXPECT_EQ(RZ_Wml_RunPendingScriptNavigation(&interp_, RZ_STAT_UNEXPECTED_ERROR), RZ_STAT_SUCCESS);
        EXPECT_EQ(CardName(), "c1") << "no navigation";
        EXPECT_EQ(interp_.pendingGoUrl, nullptr) << "discarded";
        const std::vector<std::string> log = api_.TakeLog();
        EXPECT_TRUE(Logged(log, "endCard"));
        EXPECT_EQ(Logged(log, "timer.create 50"), c.created);
    }
}

TEST_F(WmlScriptNav, TheParameterStringBecomesPendingAssignmentsInOrder) {
    // The pairs wait like setvars and are committed when the card is entered.
    ASSERT_EQ(RZ_Wml_SetPendingGo(&interp_, New("#c2"), New("b=2&a=1"), nullptr), RZ_STAT_SUCCESS);
    RZ_Wml_RunPendingScriptNavigation(&interp_, RZ_STAT_SUCCESS);
    EXPECT_EQ(CardName(), "c2");
    EXPECT_EQ(Get("a"), "1");
    EXPECT_EQ(Get("b"), "2");

    // A refused name ends the navigation with 145.
    ASSERT_EQ(RZ_Wml_SetPendingGo(&interp_, New("#c1"), New("1b=2"), nullptr), RZ_STAT_SUCCESS);
    // The name 1b starts with a digit and is refused. The go to the first card is then dropped and
    // the second card, reached above, stays.
    EXPECT_EQ(RZ_Wml_RunPendingScriptNavigation(&interp_, RZ_STAT_SUCCESS), RZ_STAT_WML_BAD_DECK);
    EXPECT_EQ(CardName(), "c2");
}

TEST_F(WmlScriptNav, ANewContextEmptiesTheVariablesAndTellsTheLog) {
    ASSERT_EQ(Set("x", "1"), RZ_STAT_SUCCESS);
    // Drops the lines logged so far, so the comparison below sees only those of the new context.
    EventLines().clear();
    EXPECT_EQ(RZ_Wml_NewContext(&interp_), RZ_STAT_SUCCESS);
    EXPECT_EQ(Get("x"), "<unset>");
    EXPECT_EQ(EventLines(), (std::vector<std::string>{"3", "4"}));
}

}  // namespace

}  // namespace scriptnav_test
