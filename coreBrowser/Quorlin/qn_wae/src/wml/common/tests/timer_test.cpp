// The card timer over the recording timer table: the value read from the
// timer element and its variable, expiry, values that start nothing, the
// longest period, restarts, refresh and the suspension before a navigation.
#include <gtest/gtest.h>

#include <algorithm>

#include "rz_wml_history.h"
#include "rz_wml_nav.h"
#include "rz_wml_task.h"
#include "rz_wml_timer.h"
#include "agent_test_support.h"

namespace timer_test {

namespace {

using namespace wmlt;

// Fixture for cards with one timer. It differs from the task fixture in that no response URL is
// set, so a test that jumps has to set one itself.
class WmlTimer : public WmlAgentTest {
protected:
    // The extra markup goes in front of the timer. The log is emptied after the load, so a test
    // sees just the calls it causes.
    void LoadTimerCard(const std::string& timer, const std::string& extra = "") {
        ASSERT_TRUE(LoadCompiled("<wml><card id=\"c1\">" + extra + timer + "<p>t</p></card></wml>"));
        api_.TakeLog();
    }
    // Keeps the calls that act on the timer or read it, and drops display calls and the isRunning
    // queries. It takes the log, so each call reports what happened since the one before.
    std::vector<std::string> TimerCalls() {
        std::vector<std::string> calls;
        for (const std::string& line : api_.TakeLog())
            if (line.rfind("timer.", 0) == 0 && line.rfind("timer.isRunning", 0) != 0) calls.push_back(line);
        return calls;
    }
};

TEST_F(WmlTimer, AValueWithoutNameStartsThatManyTenths) {
    LoadTimerCard("<timer value=\"50\"/>");
    EXPECT_EQ(RZ_Wml_StartCardTimer(&interp_), RZ_STAT_SUCCESS);
    EXPECT_EQ(TimerCalls(), (std::vector<std::string>{"timer.create 50"}));
    // The flag records that the card's timer was started.
    EXPECT_EQ(RZ_Wml_GetTimerStartFlag(&interp_), 1);
}

TEST_F(WmlTimer, TheVariableWinsOverTheValueAndIsInitialisedFromIt) {
    LoadTimerCard("<timer name=\"t\" value=\"100\"/>");
    // The variable holds 30 and the element says 100, so the period created shows which of them
    // was used.
    ASSERT_EQ(Set("t", "30"), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_Wml_StartCardTimer(&interp_), RZ_STAT_SUCCESS);
    EXPECT_EQ(TimerCalls(), (std::vector<std::string>{"timer.create 30"}));

    // The recording table still counts the first timer as running. Without this the next start
    // would end it first, and pause and destroy would appear in the log.
    api_.exists = api_.running = false;
    RZ_Wml_UnsetVar(&interp_, P(U("t")));
    EXPECT_EQ(RZ_Wml_StartCardTimer(&interp_), RZ_STAT_SUCCESS);
    EXPECT_EQ(TimerCalls(), (std::vector<std::string>{"timer.create 100"}));
    // With t unset the element's value is used and also stored, so from now on the variable
    // decides.
    EXPECT_EQ(Get("t"), "100");
}

TEST_F(WmlTimer, ExpirySetsTheVariableToZeroAndRunsOntimerOnce) {
    LoadTimerCard("<timer name=\"t\" value=\"100\"/>",
                  "<onevent type=\"ontimer\"><refresh><setvar name=\"fired\" value=\"yes\"/></refresh></onevent>");
    ASSERT_EQ(RZ_Wml_StartCardTimer(&interp_), RZ_STAT_SUCCESS);
    // Drops the create call of the start above, which would otherwise be counted as a restart
    // further down.
    api_.TakeLog();
    EXPECT_EQ(RZ_Wml_CardTimerExpired(&interp_), RZ_STAT_SUCCESS);
    // t has to be 0 before ontimer runs. If it still held 100, the refresh in ontimer would start
    // the timer again and the event would repeat for ever.
    EXPECT_EQ(Get("t"), "0");
    EXPECT_EQ(Get("fired"), "yes");
    // The refresh of ontimer found t at 0: no new timer; re-entering the card
    // starts none either.
    const std::vector<std::string> calls = TimerCalls();
    ASSERT_FALSE(calls.empty());
    // The expired timer is removed first, before its event can touch the timer table.
    EXPECT_EQ(calls.front(), "timer.destroy");
    const auto created = [](const std::string& c) { return c.rfind("timer.create", 0) == 0; };
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), created), 0);
    // The 0 in t wins over the element's 100, and a period of 0 is reported as a failure without
    // any timer call.
    EXPECT_EQ(RZ_Wml_StartCardTimer(&interp_), RZ_STAT_FAILURE);
    EXPECT_TRUE(TimerCalls().empty());
    EXPECT_EQ(RZ_Wml_CardTimerExpired(nullptr), RZ_STAT_BAD_INPUT_PARAM);
}

TEST_F(WmlTimer, ValuesThatAreNotPositiveIntegersStartNothing) {
    // Zero, a negative number, digits followed by letters, letters alone and a leading blank: the
    // whole text has to be a positive number, so "12abc" is not read as 12.
    for (const char* value : {"0", "-5", "12abc", "abc", " 7x"}) {
        SCOPED_TRACE(value);
        LoadTimerCard(std::string("<timer value=\"") + value + "\"/>");
        // Starts at 7 so that the 0 below is known to have been written by the failing call.
        RZ_Uint16 period = 7;
        EXPECT_EQ(RZ_Wml_ReadCardTimer(&interp_, RZ_WML_TIMER_READ_VALUE, &period), RZ_STAT_FAILURE);
        EXPECT_EQ(period, 0);
        RZ_Wml_StartCardTimer(&interp_);
        EXPECT_TRUE(TimerCalls().empty());
        // The same in the variable.
        LoadTimerCard("<timer name=\"v\" value=\"20\"/>");
        // The element's own 20 would be a good value. That nothing starts shows that a bad
        // variable is not passed over in favour of the element.
        ASSERT_EQ(Set("v", value), RZ_STAT_SUCCESS);
        RZ_Wml_StartCardTimer(&interp_);
        EXPECT_TRUE(TimerCalls().empty());
        RZ_Wml_UnsetVar(&interp_, P(U("v")));
        api_.exists = api_.running = false;
    }
}

TEST_F(WmlTimer, AValueAboveTheLongestPeriodRunsAsTheLongest) {
    // The period is a 16-bit number, so 65535 is the largest. Cut to 16 bits, 65536 would become 0
    // and 70000 would become 4464; both have to run as 65535 instead.
    const struct {
        const char* value;
        const char* created;
    } cases[] = {{"65535", "timer.create 65535"}, {"65536", "timer.create 65535"}, {"70000", "timer.create 65535"},
                 {"1", "timer.create 1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        LoadTimerCard(std::string("<timer name=\"t\" value=\"") + c.value + "\"/>");
        // The text left by the round before would win over the new value, so t is removed each
        // time.
        RZ_Wml_UnsetVar(&interp_, P(U("t")));
        api_.exists = api_.running = false;
        EXPECT_EQ(RZ_Wml_StartCardTimer(&interp_), RZ_STAT_SUCCESS);
        EXPECT_EQ(TimerCalls(), (std::vector<std::string>{c.created}));
        // The limit applies to the period alone: for 70000 the timer gets 65535 while t still
        // reads "70000".
        EXPECT_EQ(Get("t"), c.value) << "the variable keeps the text";
    }
}

TEST_F(WmlTimer, AStartEndsARunningTimerFirstAndACardWithoutTimerStartsNone) {
    LoadTimerCard("<timer value=\"50\"/>");
    // A timer with 12 left is already there before the start.
    api_.exists = api_.running = true;
    api_.remaining = 12;
    EXPECT_EQ(RZ_Wml_StartCardTimer(&interp_), RZ_STAT_SUCCESS);
    // The new period is the element's 50. The remaining 12 is not even read, since a plain start
    // does not continue the old timer.
    EXPECT_EQ(TimerCalls(), (std::vector<std::string>{"timer.pause", "timer.destroy", "timer.create 50"}));

    api_.answers["timer.pause"] = RZ_STAT_UNEXPECTED_ERROR;
    // When the old timer cannot be paused, its error is the result of the start.
    EXPECT_EQ(RZ_Wml_StartCardTimer(&interp_), RZ_STAT_UNEXPECTED_ERROR);
    // Takes the failure away again so that the starts below are judged on their own.
    api_.answers.clear();

    LoadTimerCard("");
    RZ_Uint16 period = 9;
    // A card without a timer gives success with a period of 0, whereas a bad value gives failure
    // with a period of 0. The status is what tells them apart.
    EXPECT_EQ(RZ_Wml_ReadCardTimer(&interp_, RZ_WML_TIMER_READ_VALUE, &period), RZ_STAT_SUCCESS);
    EXPECT_EQ(period, 0);
    api_.exists = api_.running = false;
    EXPECT_EQ(RZ_Wml_StartCardTimer(&interp_), RZ_STAT_SUCCESS);
    EXPECT_TRUE(TimerCalls().empty());
}

TEST_F(WmlTimer, ARefreshTaskRestartsTheTimerFromItsRemainingTime) {
    LoadTimerCard("<timer name=\"t\" value=\"100\"/>",
                  "<do type=\"accept\"><refresh><setvar name=\"s\" value=\"1\"/></refresh></do>");
    ASSERT_EQ(RZ_Wml_StartCardTimer(&interp_), RZ_STAT_SUCCESS);
    // Makes the timer look as if 70 of its 100 tenths had passed.
    api_.remaining = 30;
    api_.TakeLog();
    const RZ_Wml_Element_t doElement = Find(Card(), RZ_WML_ELEM_DO);
    EXPECT_EQ(RZ_Wml_ExecuteTask(&interp_, &doElement), RZ_STAT_SUCCESS);
    // Starting the timer had set t to 100. The refresh overwrites it with the remaining 30, and
    // the restart then takes its period from t.
    EXPECT_EQ(Get("t"), "30");
    EXPECT_EQ(Get("s"), "1") << "shown at once";
    // The remaining time has to be read before the timer is destroyed, because afterwards there is
    // nothing left to read it from.
    EXPECT_EQ(TimerCalls(),
              (std::vector<std::string>{"timer.read 30", "timer.pause", "timer.destroy", "timer.create 30"}));
}

TEST_F(WmlTimer, ANavigationKeepsTheRemainingTimeAndEndsTheTimer) {
    LoadTimerCard("<timer name=\"t\" value=\"100\"/>");
    ASSERT_EQ(RZ_Wml_StartCardTimer(&interp_), RZ_STAT_SUCCESS);
    api_.remaining = 42;
    api_.TakeLog();
    EXPECT_EQ(RZ_Wml_SuspendTimerForNavigation(&interp_), RZ_STAT_SUCCESS);
    // The remaining time is kept twice: in the interpreter for the navigation, and in t for the
    // next time the card is shown.
    EXPECT_EQ(interp_.pendingTimerValue, 42);
    EXPECT_EQ(Get("t"), "42");
    // The same steps as in a refresh, but without a create at the end.
    EXPECT_EQ(TimerCalls(), (std::vector<std::string>{"timer.read 42", "timer.pause", "timer.destroy"}));
    // Not running: nothing.
    EXPECT_EQ(RZ_Wml_SuspendTimerForNavigation(&interp_), RZ_STAT_SUCCESS);
    EXPECT_TRUE(TimerCalls().empty());
}

TEST_F(WmlTimer, AnOntimerShorthandGoesToItsCardAtExpiry) {
    // The shorthand's target "#c2" is a fragment and needs the card's URL to resolve against.
    ASSERT_EQ(RZ_Wml_History_SetResponseUrl(&interp_, P(U("http://h.test/d.wml#c1"))), RZ_STAT_SUCCESS);
    ASSERT_TRUE(LoadCompiled("<wml><card id=\"c1\" ontimer=\"#c2\"><timer value=\"5\"/><p>one</p></card>"
                             "<card id=\"c2\"><p>two</p></card></wml>"));
    ASSERT_EQ(RZ_Wml_StartCardTimer(&interp_), RZ_STAT_SUCCESS);
    // The expiry runs the go to c2 to its end, so the decoder already stands on the new card when
    // the call returns.
    EXPECT_EQ(RZ_Wml_CardTimerExpired(&interp_), RZ_STAT_SUCCESS);
    RZ_Ucs2* name = nullptr;
    ASSERT_EQ(RZ_Wml_Decoder_GetCardName(interp_.decoder, &name), RZ_STAT_SUCCESS);
    EXPECT_EQ(Take(name), "c2");
    EXPECT_EQ(interp_.entryEventCount, 0) << "ontimer is not an entry event";
}

}  // namespace

}  // namespace timer_test
