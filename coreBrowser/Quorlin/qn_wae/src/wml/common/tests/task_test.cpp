// Tasks and card entry over the recording display and timer tables: setvars
// that see each other, invalid names, prev without history, the href of an
// anchor before its go, the entry sequences in their step order, and the
// intrinsic events of the card and the template.
#include <gtest/gtest.h>

#include <algorithm>

#include "rz_wml_history.h"
#include "rz_wml_nav.h"
#include "rz_wml_render.h"
#include "rz_wml_task.h"
#include "rz_wml_timer.h"
#include "rzx_string.h"
#include "agent_test_support.h"

namespace task_test {

namespace {

using namespace wmlt;

// Fixture for decks loaded straight into the interpreter. Its helpers read back three separate
// stores: the card the decoder stands on, the pending variables, and the log of display and timer
// calls.
class WmlTasks : public WmlAgentTest {
protected:
    void SetUp() override {
        WmlAgentTest::SetUp();
        // The card's URL has to be known before a test runs a task, because the go targets in
        // these decks are fragments such as "#c2" that are relative to it.
        ASSERT_EQ(RZ_Wml_History_SetResponseUrl(&interp_, P(U("http://h.test/d.wml#c1"))), RZ_STAT_SUCCESS);
    }

    std::string CardName() {
        RZ_Ucs2* name = nullptr;
        if (!interp_.decoder || RZ_Wml_Decoder_GetCardName(interp_.decoder, &name) != RZ_STAT_SUCCESS)
            return "<none>";
        return Take(name);
    }

    // The walk begins at param_list->next, so the list head itself carries no variable. Pairs come
    // out in list order, which lets a comparison check the order as well as the values.
    std::vector<std::string> Pending() {
        std::vector<std::string> pairs;
        for (RZ_Wml_VarEntry_t* e = interp_.param_list->next; e; e = e->next)
            pairs.push_back(S(e->name) + "=" + (e->value ? S(e->value) : "<none>"));
        return pairs;
    }

    // A failed ASSERT leaves this helper but not the test that called it; the test is marked as
    // failed and still runs on.
    void SetPending(const std::string& name, const std::string& value) {
        ASSERT_EQ(RZ_Wml_ParamList_Set(interp_.param_list, interp_.mem_segment_general, P(U(name)), P(U(value))),
                  RZ_STAT_SUCCESS);
    }

    // Counts whole lines, so "timer.create 5" would not be counted as "timer.create 50".
    long Count(const std::vector<std::string>& log, const std::string& line) {
        return std::count(log.begin(), log.end(), line);
    }
};

// The three setvars are followed by hand: x=1 is added, $(x) in y resolves to 1, then x=3
// overwrites the first entry. The list therefore stays at two entries with x in front.
TEST_F(WmlTasks, SetvarsOfOneTaskSeeEachOtherAndWaitForTheNextCard) {
    // References in text form: the deck comes from the text converter.
    ASSERT_TRUE(LoadText(DeckText("<wml><card id=\"c1\"><p><anchor>go<go href=\"#c2\">"
                                  "<setvar name=\"x\" value=\"1\"/><setvar name=\"y\" value=\"$(x)\"/>"
                                  "<setvar name=\"x\" value=\"3\"/></go></anchor></p></card>"
                                  "<card id=\"c2\"/></wml>")));
    const RZ_Wml_Element_t go = Find(Card(), RZ_WML_ELEM_GO);
    // The flag true sends the setvars to the pending list. The element passed is the go itself,
    // not the anchor around it.
    ASSERT_EQ(RZ_Wml_CollectSetvars(&interp_, true, &go), RZ_STAT_SUCCESS);
    // y saw the earlier x; the later x replaced its value in place.
    EXPECT_EQ(Pending(), (std::vector<std::string>{"x=3", "y=1"}));
    EXPECT_EQ(Get("x"), "<unset>") << "invisible until committed";
    // The commit moves both values to the variables and also empties the list, so a second commit
    // would have nothing left to apply.
    ASSERT_EQ(RZ_Wml_CommitPendingVars(&interp_), RZ_STAT_SUCCESS);
    EXPECT_EQ(Get("x"), "3");
    EXPECT_EQ(Get("y"), "1");
    EXPECT_TRUE(Pending().empty());

    // Without the pending flag each one is set at once, in order.
    ASSERT_EQ(Set("y", "0"), RZ_STAT_SUCCESS);
    // y was set to 0 and x is still 3 from the commit. The run sets x to 1, resolves y to 1 and
    // sets x back to 3; if y were resolved against the old x it would read 3.
    ASSERT_EQ(RZ_Wml_CollectSetvars(&interp_, false, &go), RZ_STAT_SUCCESS);
    EXPECT_EQ(Get("y"), "1");
    EXPECT_EQ(Get("x"), "3");
    EXPECT_TRUE(Pending().empty());
}

TEST_F(WmlTasks, AnInvalidVariableNameRefusesTheTask) {
    // One name begins with a digit, one holds a space and one holds a hyphen. Each gets its own
    // deck, and the trace tells which one failed.
    for (const char* name : {"1x", "a b", "x-"}) {
        SCOPED_TRACE(name);
        // The variables outlive the loading of a new deck, so ok is removed first; otherwise a
        // value from elsewhere could hide what this round did.
        RZ_Wml_UnsetVar(&interp_, P(U("ok")));
        // The valid setvar stands before the invalid one. This shows that a name accepted earlier
        // in the same task is not kept when a later one is refused.
        ASSERT_TRUE(LoadCompiled(std::string("<wml><card id=\"c1\"><p><anchor>go<go href=\"#c2\">"
                                             "<setvar name=\"ok\" value=\"1\"/><setvar name=\"") +
                                 name + "\" value=\"1\"/></go></anchor></p></card><card id=\"c2\"/></wml>"));
        const RZ_Wml_Element_t anchor = Find(Card(), RZ_WML_ELEM_ANCHOR);
        EXPECT_EQ(RZ_Wml_ExecuteTask(&interp_, &anchor), RZ_STAT_WML_BAD_DECK);
        EXPECT_EQ(CardName(), "c1") << "the go did not run";
        EXPECT_EQ(Get("ok"), "<unset>");
    }
}

TEST_F(WmlTasks, PrevWithoutHistoryReturnsOneAndKeepsTheVariables) {
    ASSERT_TRUE(LoadCompiled("<wml><card id=\"c1\"><do type=\"prev\"><prev><setvar name=\"x\" value=\"2\"/></prev>"
                             "</do><p>t</p></card></wml>"));
    ASSERT_EQ(Set("x", "1"), RZ_STAT_SUCCESS);
    const RZ_Wml_Element_t doElement = Find(Card(), RZ_WML_ELEM_DO);
    // The task as a whole reports success even though there is no entry to go back to. The direct
    // call of RZ_Wml_Prev below reports the same situation as a failure.
    EXPECT_EQ(RZ_Wml_ExecuteTask(&interp_, &doElement), RZ_STAT_SUCCESS);
    EXPECT_EQ(interp_.taskType, RZ_WML_TASK_PREV);
    EXPECT_TRUE(Pending().empty()) << "discarded";
    // x was 1 before the task and the prev asked for 2, so reading 1 shows that the pending value
    // was dropped and not committed.
    EXPECT_EQ(Get("x"), "1");
    EXPECT_EQ(RZ_Wml_Prev(&interp_), RZ_STAT_FAILURE) << "no previous entry";
}

TEST_F(WmlTasks, TheHrefOfAnAnchorWinsOverItsGoChild) {
    // The href and the go name different cards, c2 and c3, so the card reached tells which of them
    // was followed.
    ASSERT_TRUE(LoadCompiled("<wml><card id=\"c1\"><p><anchor href=\"#c2\">x<go href=\"#c3\">"
                             "<setvar name=\"v\" value=\"go\"/></go></anchor></p></card>"
                             "<card id=\"c2\"><p>two</p></card><card id=\"c3\"><p>three</p></card></wml>"));
    const RZ_Wml_Element_t anchor = Find(Card(), RZ_WML_ELEM_ANCHOR);
    // The status is not looked at here; the card, the task type and the variable show which way
    // the task went.
    RZ_Wml_ExecuteTask(&interp_, &anchor);
    EXPECT_EQ(CardName(), "c2");
    EXPECT_EQ(interp_.taskType, RZ_WML_TASK_GO);
    EXPECT_EQ(Get("v"), "<unset>");
    EXPECT_TRUE(Pending().empty()) << "the go child's setvars were never read";
}

TEST_F(WmlTasks, NoopAndATaskFreeElement) {
    ASSERT_TRUE(LoadCompiled("<wml><card id=\"c1\"><do type=\"options\"><noop/></do>"
                             "<do type=\"accept\" label=\"x\"></do><p>t</p></card></wml>"));
    RZ_Wml_Element_t doElement = Find(Card(), RZ_WML_ELEM_DO);
    EXPECT_EQ(RZ_Wml_ExecuteTask(&interp_, &doElement), RZ_STAT_SUCCESS);
    EXPECT_EQ(interp_.taskType, RZ_WML_TASK_NOOP);
    RZ_Wml_Element_t second{};
    // The second do is the direct sibling of the first and has no task child at all, which is a
    // different case from a noop.
    ASSERT_TRUE(RZ_Wml_Decoder_GetNextSibling(interp_.decoder, &doElement, &second));
    // The noop before left the task type at NOOP. Setting it to GO makes it visible that an
    // element without a task leaves the field as it was.
    interp_.taskType = RZ_WML_TASK_GO;
    EXPECT_EQ(RZ_Wml_ExecuteTask(&interp_, &second), RZ_STAT_SUCCESS);
    EXPECT_EQ(interp_.taskType, RZ_WML_TASK_GO) << "nothing ran";
    // One check covers both runs: neither the noop nor the empty do may reach the display or the
    // timer.
    EXPECT_TRUE(api_.TakeLog().empty());
}

// ---- Card entry ----

TEST_F(WmlTasks, ForwardEntryCommitsThenFiresThenShows) {
    // The onenterforward's refresh resolves $(x) against the variables: x was
    // committed before the event fired; the refresh shows the card, so the
    // entry does not show it a second time.
    ASSERT_TRUE(LoadText(DeckText("<wml><card id=\"c1\"><onevent type=\"onenterforward\"><refresh>"
                                  "<setvar name=\"y\" value=\"$(x)\"/></refresh></onevent>"
                                  "<timer value=\"50\"/><p>t</p></card></wml>")));
    // Stands in for the setvars that a go has collected before the card is entered.
    SetPending("x", "1");
    // Taking the log empties it, so the comparison below sees the calls of the entry alone.
    api_.TakeLog();
    EXPECT_EQ(RZ_Wml_EnterCardForward(&interp_, P(U("http://h.test/d.wml#c1"))), RZ_STAT_SUCCESS);
    EXPECT_EQ(Get("y"), "1");
    // The whole sequence is compared because the order matters. The event hook comes before any
    // drawing, the refresh asks about a running timer before it draws, and the new timer is
    // created after endCard. A single startCard shows that the entry did not draw again after the
    // event.
    EXPECT_EQ(api_.TakeLog(),
              (std::vector<std::string>{"intrinsicEventHook", "timer.isRunning 0", "startCard", "addElement 0x20 id=0",
                                        "addElement 0x1 id=0", "addElement 0x2 id=-1", "endCard",
                                        "timer.isRunning 0", "timer.create 50"}));
    // The flag is set here because the refresh started the timer itself, in contrast to an entry
    // without events.
    EXPECT_EQ(RZ_Wml_GetTimerStartFlag(&interp_), 1);
}

TEST_F(WmlTasks, ForwardEntryWithoutEventsShowsTheCardAndLeavesTheTimer) {
    ASSERT_TRUE(LoadCompiled("<wml><card id=\"c1\"><timer name=\"t\" value=\"50\"/><p>t</p></card></wml>"));
    // Set beforehand so that the 0 read afterwards is known to come from the entry and not from
    // the initial state.
    interp_.timerStarted = 1;
    api_.TakeLog();
    EXPECT_EQ(RZ_Wml_EnterCardForward(&interp_, P(U("http://h.test/d.wml#c1"))), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_Wml_GetTimerStartFlag(&interp_), 0) << "cleared at entry";
    // Reading the timer element writes its value of 50 into t even though no timer is created at
    // this point.
    EXPECT_EQ(Get("t"), "50") << "the value read initialised the variable";
    const std::vector<std::string> log = api_.TakeLog();
    // front() and back() are undefined on an empty vector, so the test stops here when nothing was
    // logged.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "startCard");
    EXPECT_EQ(log.back(), "endCard");
    EXPECT_EQ(Count(log, "timer.create 50"), 0) << "the content handler starts it once its loads are done";
    // The URL given to the entry has to be the card's URL afterwards, since later relative targets
    // start from it.
    RZ_Ucs2* url = nullptr;
    ASSERT_EQ(RZ_Wml_History_GetResponseUrl(&interp_, &url), RZ_STAT_SUCCESS);
    EXPECT_EQ(Take(url), "http://h.test/d.wml#c1");
}

TEST_F(WmlTasks, ANewContextCardEmptiesTheVariablesAfterTheCommit) {
    ASSERT_TRUE(LoadText(DeckText("<wml><card id=\"c1\" newcontext=\"true\"><p>t</p></card></wml>")));
    // z is a variable already in force, while x is still pending. The two together check that a
    // new context clears old values and those brought by the jump.
    ASSERT_EQ(Set("z", "2"), RZ_STAT_SUCCESS);
    SetPending("x", "1");
    // Events from loading the deck and setting z are thrown away, so that what is found below was
    // reported by the entry.
    EventLines().clear();
    EXPECT_EQ(RZ_Wml_EnterCardForward(&interp_, P(U("http://h.test/d.wml#c1"))), RZ_STAT_SUCCESS);
    // If the variables were emptied before the commit, x would still read 1 here.
    EXPECT_EQ(Get("x"), "<unset>");
    EXPECT_EQ(Get("z"), "<unset>");
    const std::vector<std::string>& events = EventLines();
    // The two lines are searched for anywhere in the list, so neither their order nor other events
    // around them matter.
    EXPECT_NE(std::find(events.begin(), events.end(), "3"), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), "4"), events.end());
}

TEST_F(WmlTasks, BackwardEntryShowsTheCardAndPassesUpAFailingDisplay) {
    ASSERT_TRUE(LoadCompiled("<wml><card id=\"c1\"><onevent type=\"onenterbackward\"><noop/></onevent>"
                             "<p>t</p></card></wml>"));
    // The pending value has to be committed on a backward entry as well as on a forward one.
    SetPending("x", "1");
    api_.TakeLog();
    EXPECT_EQ(RZ_Wml_EnterCardBackward(&interp_, P(U("http://h.test/d.wml#c1"))), RZ_STAT_SUCCESS);
    EXPECT_EQ(Get("x"), "1");
    std::vector<std::string> log = api_.TakeLog();
    // Guards the two indexed reads that follow.
    ASSERT_GE(log.size(), 2u);
    // The event is looked up before the card is drawn. As its handler is a noop, the entry carries
    // on and shows the card itself.
    EXPECT_EQ(log[0], "intrinsicEventHook");
    EXPECT_EQ(log[1], "startCard");
    EXPECT_EQ(log.back(), "endCard");

    api_.answers["startCard"] = RZ_STAT_UNEXPECTED_ERROR;
    EXPECT_EQ(RZ_Wml_EnterCardBackward(&interp_, P(U("http://h.test/d.wml#c1"))), RZ_STAT_UNEXPECTED_ERROR);
    // The failing answer is set again so that the forward entry meets it too, whatever became of
    // the first one.
    api_.answers["startCard"] = RZ_STAT_UNEXPECTED_ERROR;
    EXPECT_EQ(RZ_Wml_EnterCardForward(&interp_, P(U("http://h.test/d.wml#c1"))), RZ_STAT_UNEXPECTED_ERROR);
}

TEST_F(WmlTasks, RefreshStoresTheRunningTimerAndEndsWithTheEnteredHook) {
    ASSERT_TRUE(LoadCompiled("<wml><card id=\"c1\"><timer name=\"t\" value=\"100\"/><p>t</p></card></wml>"));
    SetPending("x", "1");
    // The recording table is told that a timer is already running with 30 left, without a start
    // through the interpreter.
    api_.exists = api_.running = true;
    api_.remaining = 30;
    api_.TakeLog();
    EXPECT_EQ(RZ_Wml_RefreshCard(&interp_), RZ_STAT_SUCCESS);
    EXPECT_EQ(Get("x"), "1");
    // t takes the remaining 30 and not the 100 of the element, so a timer started later from t
    // would go on where this one stood.
    EXPECT_EQ(Get("t"), "30");
    // The log holds neither startCard nor timer.create: this call stores and commits, but it does
    // not draw the card or restart the timer.
    EXPECT_EQ(api_.TakeLog(), (std::vector<std::string>{"timer.isRunning 1", "timer.read 30", "cardEnteredHook"}));
}

// ---- Intrinsic events ----

TEST_F(WmlTasks, TheCardsEventComesBeforeTheTemplates) {
    // Template and card handle the same event with different values for who, and c2 has no handler
    // of its own. The value of who therefore names the handler that ran.
    ASSERT_TRUE(LoadCompiled(
        "<wml><template><onevent type=\"onenterforward\"><refresh><setvar name=\"who\" value=\"template\"/>"
        "</refresh></onevent></template>"
        "<card id=\"c1\"><onevent type=\"onenterforward\"><refresh><setvar name=\"who\" value=\"card\"/>"
        "</refresh></onevent><p>t</p></card><card id=\"c2\"><p>u</p></card></wml>"));
    EXPECT_EQ(RZ_Wml_FireIntrinsicEvent(&interp_, RZ_WML_EVENT_ONENTERFORWARD), RZ_STAT_SUCCESS);
    EXPECT_EQ(Get("who"), "card");
    // who still holds "card" at this point, so reading "template" after the next call shows that
    // the template's handler has replaced it.
    ASSERT_EQ(RZ_Wml_Decoder_SetCardByName(interp_.decoder, P(U("c2"))), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_Wml_FireIntrinsicEvent(&interp_, RZ_WML_EVENT_ONENTERFORWARD), RZ_STAT_SUCCESS);
    EXPECT_EQ(Get("who"), "template");
    // Neither has an ontimer: nothing is done.
    EXPECT_EQ(RZ_Wml_FireIntrinsicEvent(&interp_, RZ_WML_EVENT_ONTIMER), RZ_STAT_FAILURE);
}

TEST_F(WmlTasks, ANoopOnenterforwardLetsTheEntryGoOn) {
    ASSERT_TRUE(LoadCompiled("<wml><template><onevent type=\"onenterforward\"><refresh>"
                             "<setvar name=\"who\" value=\"template\"/></refresh></onevent></template>"
                             "<card id=\"c1\"><onevent type=\"onenterforward\"><noop/></onevent><p>t</p>"
                             "</card></wml>"));
    // A noop gives the same status as an event without a handler, which tells the entry that
    // nobody has shown the card yet. The unset who tells the two cases apart, since the template's
    // refresh was not used as a fallback.
    EXPECT_EQ(RZ_Wml_FireIntrinsicEvent(&interp_, RZ_WML_EVENT_ONENTERFORWARD), RZ_STAT_FAILURE);
    EXPECT_EQ(Get("who"), "<unset>") << "the card handled it";
    api_.TakeLog();
    EXPECT_EQ(RZ_Wml_EnterCardForward(&interp_, P(U("http://h.test/d.wml#c1"))), RZ_STAT_SUCCESS);
    const std::vector<std::string> log = api_.TakeLog();
    // Exactly one startCard: the entry draws the card itself, because the noop did not.
    EXPECT_EQ(Count(log, "startCard"), 1);
    EXPECT_EQ(log.back(), "endCard");
}

TEST_F(WmlTasks, ACardJumpingToItselfRunsFifteenJumpsAndRefusesTheSixteenth) {
    // A card jumping to itself, and two cards jumping to each other (by the
    // shorthand and by an onevent).
    for (const char* deck :
         {"<wml><card id=\"c1\" onenterforward=\"#c1\"><p>t</p></card></wml>",
          "<wml><card id=\"c1\" onenterforward=\"#c2\"><p>t</p></card><card id=\"c2\">"
          "<onevent type=\"onenterforward\"><go href=\"#c1\"/></onevent><p>u</p></card></wml>"}) {
        SCOPED_TRACE(deck);
        ASSERT_TRUE(LoadCompiled(deck));
        // The first deck leaves a status code in the counter, so it has to be cleared before the
        // second deck is tried.
        interp_.entryEventCount = 0;
        api_.TakeLog();
        // The refusal deep in the chain has to come back as the status of the first entry.
        EXPECT_EQ(RZ_Wml_EnterCardForward(&interp_, P(U("http://h.test/d.wml#c1"))), RZ_STAT_WML_BAD_DECK);
        const std::vector<std::string> log = api_.TakeLog();
        // The hook is called once for each card entered. Entries 1 to 15 each lead to a jump; the
        // sixteenth fires its event too, but that jump is refused.
        EXPECT_EQ(Count(log, "intrinsicEventHook"), 16);
        EXPECT_EQ(Count(log, "startCard"), 0) << "the display is not refreshed";
        // After a refusal the counter holds the error status in place of a count.
        EXPECT_EQ(interp_.entryEventCount, RZ_STAT_WML_BAD_DECK);
    }
    // A shown card starts the count afresh.
    EXPECT_EQ(RZ_Wml_ShowCard(&interp_, false), RZ_STAT_SUCCESS);
    // Showing a card replaces even the error status left in the counter, so a later entry may jump
    // again.
    EXPECT_EQ(interp_.entryEventCount, 0);
}

TEST_F(WmlTasks, ActivatingShownElementsRunsTheirTasks) {
    ASSERT_TRUE(LoadCompiled("<wml><card id=\"c1\"><p><anchor>r<refresh><setvar name=\"a\" value=\"1\"/>"
                             "</refresh></anchor><input name=\"in\" maxlength=\"3\"/></p></card></wml>"));
    // Showing the card builds the element table; an activation looks its element up there by id.
    ASSERT_EQ(RZ_Wml_ShowCard(&interp_, false), RZ_STAT_SUCCESS);
    ASSERT_NE(interp_.elementTable, nullptr);
    // The display gives the ids; here each element's index.
    RZ_Int16 anchorId = -1, inputId = -1;
    // The table ends with a null pointer and has no separate length.
    for (RZ_Int16 i = 0; interp_.elementTable[i]; ++i) {
        // The recording display gives no useful ids, so the test numbers the elements itself
        // before it activates any.
        interp_.elementTable[i]->id = i;
        RZ_Uint16 type = 0;
        RZ_Wml_Decoder_GetElementType(interp_.decoder, interp_.elementTable[i], &type);
        // Either element type is accepted for the anchor, so the test does not depend on which of
        // them the table holds.
        if (type == RZ_WML_ELEM_ANCHOR || type == RZ_WML_ELEM_A) anchorId = i;
        if (type == RZ_WML_ELEM_INPUT) inputId = i;
    }
    // Both start at -1, so an element missing from the table stops the test here.
    ASSERT_GE(anchorId, 0);
    ASSERT_GE(inputId, 0);
    // maxlength 3: abcd is refused without touching the variable.
    EXPECT_EQ(RZ_Wml_ActivateElement(&interp_, inputId, P(U("abcd"))), RZ_STAT_FAILURE);
    EXPECT_EQ(Get("in"), "<unset>");
    // Three characters are exactly the limit and are accepted, where four were refused. The input
    // is tried before the anchor, because the anchor's refresh replaces the table that holds these
    // ids.
    EXPECT_EQ(RZ_Wml_ActivateElement(&interp_, inputId, P(U("abc"))), RZ_STAT_SUCCESS);
    EXPECT_EQ(Get("in"), "abc");
    // The anchor's refresh shows the card again: the table is built anew.
    EXPECT_EQ(RZ_Wml_ActivateElement(&interp_, anchorId, nullptr), RZ_STAT_SUCCESS);
    EXPECT_EQ(Get("a"), "1");
    EXPECT_EQ(RZ_Wml_ActivateElement(&interp_, 99, nullptr), RZ_STAT_FAILURE) << "unknown id";
    EXPECT_EQ(RZ_Wml_ActivateElement(nullptr, 0, nullptr), RZ_STAT_BAD_INPUT_PARAM);
}

TEST_F(WmlTasks, AnInputValueAgainstItsFormat) {
    ASSERT_TRUE(LoadCompiled("<wml><card id=\"c1\"><p><input name=\"n\" format=\"NNN\"/></p></card></wml>"));
    // The format NNN asks for exactly three digits, so "123" conforms and "abc" does not.
    const RZ_Wml_Element_t input = Find(Card(), RZ_WML_ELEM_INPUT);
    // A start value that is neither 0 nor 1 shows that the call really writes the result.
    RZ_Uint8 valid = 9;
    EXPECT_EQ(RZ_Wml_InputEvent(&interp_, &input, P(U("123")), true, &valid), RZ_STAT_SUCCESS);
    EXPECT_EQ(valid, 1);
    EXPECT_EQ(Get("n"), "123");
    // Without the store flag a value that does not conform is refused and
    // the variable stays; with it the variable is unset.
    EXPECT_EQ(RZ_Wml_InputEvent(&interp_, &input, P(U("abc")), false, &valid), RZ_STAT_FAILURE);
    EXPECT_EQ(valid, 0);
    EXPECT_EQ(Get("n"), "123");
    // The result pointer may be null. The status is success although the value does not conform,
    // because with the store flag the call has done its work by unsetting n.
    EXPECT_EQ(RZ_Wml_InputEvent(&interp_, &input, P(U("abc")), true, nullptr), RZ_STAT_SUCCESS);
    EXPECT_EQ(Get("n"), "<unset>");
}

TEST_F(WmlTasks, ABackStepCollectsTheSetvarsOfTheCardsPrevDo) {
    ASSERT_TRUE(LoadCompiled("<wml><card id=\"c1\"><do type=\"prev\"><prev><setvar name=\"b\" value=\"1\"/>"
                             "</prev></do><p>t</p></card></wml>"));
    EXPECT_EQ(RZ_Wml_CollectActivatedTaskVars(&interp_), RZ_STAT_SUCCESS) << "no marker yet";
    EXPECT_TRUE(Pending().empty());
    ASSERT_EQ(RZ_Wml_ShowCard(&interp_, false), RZ_STAT_SUCCESS);
    // Showing the card records its prev do in the marker; a negative marker stands for a card
    // without one.
    ASSERT_GE(interp_.prevMarker, 0);
    EXPECT_EQ(RZ_Wml_CollectActivatedTaskVars(&interp_), RZ_STAT_SUCCESS);
    // The setvar is left pending and not set at once, so that it takes effect with the entry of
    // the card gone back to.
    EXPECT_EQ(Pending(), (std::vector<std::string>{"b=1"}));
    // No element of this small card has the id 42, so the marker leads nowhere. That is a failure,
    // while a missing marker counted as success above.
    interp_.prevMarker = 42;
    EXPECT_EQ(RZ_Wml_CollectActivatedTaskVars(&interp_), RZ_STAT_FAILURE) << "not in the element table";
}

}  // namespace

}  // namespace task_test
