// What a card offers the user: its do elements as entries of the browser's
// options list (as the options-list object of the UI task receives them),
// the WML access key's keys, the event handler of the card's active boxes,
// and the card timer of the timer table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "box_test_support.h"
#include "browser_test_support.h"
#include "cxml_test_support.h"
#include "wml_test_support.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "rz_evt.h"
#include "rz_system_timer_ujx.h"
#include "rz_wml1x_display.h"
#include "rz_wml1x_eventhandler.h"
#include "rz_wml_timer.h"
#include "runtime_harness.h"
#include "text.h"

namespace cardactions_test {

namespace {

// The five fixtures add nothing to their bases. They give each group of cases its own name and
// choose the environment it runs in.
class WmlDoEntries : public cxt::MarkupTest {};
class WmlAccessKey : public wmlt::WmlTest {};
class WmlEventHandler : public wmlt::WmlTest {};
class WmlCardTimer : public bt::BrowserTest {};
class WmlCardTimerExpiry : public wmlt::WmlTest {};


using bxt::Child;
using bxt::Shape;

// ---- The options list ----

struct Entry {
    std::string label;  // the string, or "#<text id>"
    OocWord id;
    OocWord flag;
};
// Filled by EntryIn while a card is shown and emptied at the start of DoEntries.
std::vector<Entry> g_entries;

// One word carries either a pointer to a string or a text id, and text_is_id tells them apart. An
// id is read from the first unit and written as "#3128", for example. Strings are narrowed unit by
// unit, which is enough for the ASCII labels used here.
std::string Label(OocWord word) {
    const auto* label = reinterpret_cast<const ucs2_char*>(word);
    if (!label) return "<null>";
    if (text_is_id(label)) return "#" + std::to_string(*label);
    std::string out;
    for (; *label; ++label) out += static_cast<char>(*label);
    return out;
}
// The label is copied into a std::string at once, so the entry does not depend on how long the
// sender keeps its text.
OocWord EntryIn(void*, std::uint16_t, OocWord label, OocWord id, OocWord flag) {
    g_entries.push_back({Label(label), id, flag});
    return 1;
}
const OocEvent kListEvents[] = {{RZ_UJX_OPTIONS_LIST_EVENT, EntryIn}, {0, nullptr}};
// The class is its own metaclass and inherits from the connection layer, which lets its object be
// registered as a receiver of messages. The count of 1 covers the one real event and leaves out
// the closing null entry.
const OocClass kListClass = {&kListClass, &ConnLayer_Class, kListEvents, 1, sizeof(ConnLayer), "test options list"};
ConnLayer g_list;

// The do entries of a card: the list's own three fixed entries are left out.
std::vector<Entry> DoEntries(const std::string& deck) {
    g_entries.clear();
    // Made without variables, because this runs inside the runtime harness and the variable
    // store's memory segments belong to the thread that made the first one.
    bxt::Card card(false);
    EXPECT_TRUE(card.Load(deck)) << deck;
    EXPECT_EQ(card.Show().end, 1u) << deck;
    std::vector<Entry> entries;
    for (const Entry& e : g_entries)
        if (e.flag == 1) entries.push_back(e);
    return entries;
}

TEST_F(WmlDoEntries, DoElementsBecomeOptionsListEntriesUnderTheirLabels) {
    // The body runs inside the harness. A failed ASSERT leaves only this lambda, and the return
    // code is checked separately after the run.
    const int rc = brt::run([] {
        // The receiver is constructed in its static storage and then registered under the options
        // list's object number. Both must happen before a card is shown, or the entries would have
        // nowhere to arrive.
        ooc_new(&kListClass, &g_list, 0, 0);
        CM_ComMgr_Register(&g_list, RZ_UJX_OPTIONS_LIST_OBJECT, 0);
        struct Case {
            const char* attributes;
            const char* label;
        };
        // An empty label counts as no label, and the entry then falls back to a text chosen by its
        // type. A missing, empty or "unknown" type shares one text, 3136. A type outside the known
        // ones, which includes "Accept" with a capital, is shown as it is written.
        const Case cases[] = {
            {"type=\"accept\" label=\"Go\"", "Go"},
            {"type=\"accept\"", "#3128"},
            {"type=\"accept\" label=\"\"", "#3128"},
            {"type=\"prev\"", "#3115"},
            {"type=\"help\"", "#3126"},
            {"type=\"reset\"", "#3132"},
            {"type=\"options\"", "#3130"},
            {"type=\"delete\"", "#3123"},
            {"type=\"unknown\"", "#3136"},
            {"type=\"\"", "#3136"},
            {"", "#3136"},
            {"type=\"Accept\"", "Accept"},  // types compare exactly
            {"type=\"vnd.acme-call\"", "vnd.acme-call"},
        };
        std::string deck = "<card><p>x</p>";
        // One card holds the do elements of all cases, so the run also checks that entries arrive
        // in document order.
        for (const Case& c : cases) deck += std::string("<do ") + c.attributes + "><go href=\"#x\"/></do>";
        const std::vector<Entry> entries = DoEntries(deck + "</card>");
        ASSERT_EQ(entries.size(), std::size(cases));
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].label, cases[i].label) << cases[i].attributes;
            // p 0, text 1, end 2, then one id per do.
            EXPECT_EQ(entries[i].id, 3 + i) << cases[i].attributes;
        }

        // The template's do elements come after the card's.
        const std::vector<Entry> templ =
            DoEntries("<template><do type=\"help\"><go href=\"#x\"/></do></template>"
                      "<card><do type=\"accept\" label=\"Card\"><go href=\"#x\"/></do><p>x</p></card>");
        ASSERT_EQ(templ.size(), 2u);
        EXPECT_EQ(templ[0].label, "Card");
        EXPECT_EQ(templ[0].id, 0u);
        EXPECT_EQ(templ[1].label, "#3126");
        EXPECT_EQ(templ[1].id, 4u);
        // The list is taken out of the registry once the last card has been shown, so that no
        // later message is sent to it.
        CM_ComMgr_Unregister(&g_list);
    });
    EXPECT_EQ(rc, 0);
}

// ---- The WML access key ----

TEST_F(WmlAccessKey, DigitsStarAndHashMayBeNamedAndOnlyDigitsFire) {
    // Naming a key and firing it are two questions. The star and the hash are accepted, with
    // status 1, but do not match a key press. Spaces around a single character are ignored, while
    // two characters, a letter or nothing at all give 15, and the key then matches nothing.
    struct Case {
        const char* attribute;
        RZ_Status_t added;
        RZ_Uint32 key;
        bool fires;
    };
    const Case cases[] = {
        {"5", 1, '5', true},   {"0", 1, '0', true},  {"9", 1, '9', true},  {"*", 1, '*', false},
        {"#", 1, '#', false},  {" 5 ", 1, '5', true}, {"a", 15, 'a', false}, {"55", 15, '5', false},
        {" 5 5", 15, '5', false}, {"", 15, 0, false},
    };
    for (const Case& c : cases) {
        RZ_LMgr_AccessKey_t* key = RZ_Wml1x_AccessKey_New();
        ASSERT_NE(key, nullptr);
        std::vector<RZ_Ucs2> text(c.attribute, c.attribute + std::char_traits<char>::length(c.attribute));
        // The range copied from the attribute leaves out its terminator, so one is added. For the
        // empty attribute the vector holds just this zero.
        text.push_back(0);
        EXPECT_EQ(RZ_LMgr_AccessKey_AddString(key, text.data(), false), c.added) << '"' << c.attribute << '"';
        EXPECT_EQ(RZ_LMgr_AccessKey_Matches(key, c.key, false), c.fires) << '"' << c.attribute << '"';
        RZ_Object_Delete(key);
    }
}

// ---- The event handler ----

TEST_F(WmlEventHandler, FocusIsTakenByLinksOnlyAndActivationWithoutElementIdReportsTheLookup) {
    bxt::Card card;
    ASSERT_TRUE(card.Load("<card><p><a href=\"#c\">l</a><input name=\"i\"/></p></card>"));
    ASSERT_EQ(card.Show().end, 1u);
    // The card's end puts a text with a space before the link, which makes the paragraph's
    // children space, link and input, at 0, 1 and 2.
    RZ_LMgr_Box_t* p = Child(reinterpret_cast<RZ_LMgr_Box_t*>(card.root()), 0);
    RZ_LMgr_Box_t* link = Child(p, 1);
    RZ_LMgr_Box_t* input = Child(p, 2);
    ASSERT_TRUE(RZ_LMgr_Box_IsExactly(link, &RZ_LMgr_ActiveContainerBox_Class));
    RZ_LMgr_EventHandler_t* linkHandler = RZ_LMgr_Box_GetEventHandler(link);
    RZ_LMgr_EventHandler_t* inputHandler = RZ_LMgr_Box_GetEventHandler(input);
    ASSERT_NE(linkHandler, nullptr);
    ASSERT_NE(inputHandler, nullptr);
    EXPECT_TRUE(RZ_Object_IsInstanceOf(linkHandler, RZ_Class(&RZ_Wml1x_EventHandler_Class)));

    RZ_Evt_FocusEvent_t focus{};
    RZ_Evt_FocusEvent_Initialize(&focus, 1);
    auto* focusEvent = reinterpret_cast<RZ_Evt_Event_t*>(&focus);
    // A result of 1 means that the event was consumed and 0 that it was left for others. The link
    // takes the focus event; the input's handler declines the very same one.
    EXPECT_EQ(RZ_LMgr_EventHandler_ProcessEvent(linkHandler, link, focusEvent), 1);
    EXPECT_EQ(RZ_LMgr_EventHandler_ProcessEvent(inputHandler, input, focusEvent), 0);

    RZ_Evt_UnicodeKeyEvent_t keyEvent{};
    RZ_Evt_UnicodeKeyEvent_Initialize(&keyEvent, '5');
    // An ordinary key press is not consumed even on a link, and it leaves no error behind.
    EXPECT_EQ(RZ_LMgr_EventHandler_ProcessEvent(linkHandler, link, reinterpret_cast<RZ_Evt_Event_t*>(&keyEvent)), 0);
    EXPECT_TRUE(card.errors().empty());

    // A box without element id: consumed, and the lookup's 20 reported.
    RZ_LMgr_Box_t* bare = Child(p, 0);  // the space before the link
    RZ_Evt_ActivateEvent_t activate{};
    RZ_Evt_ActivateEvent_Initialize(&activate);
    // The handler takes the box as an argument, so the link's handler can be asked about a box
    // that is not its own.
    EXPECT_EQ(RZ_LMgr_EventHandler_ProcessEvent(linkHandler, bare, reinterpret_cast<RZ_Evt_Event_t*>(&activate)), 1);
    RZ_Evt_AccessKeyEvent_t access{};
    RZ_Evt_AccessKeyEvent_Initialize(&access);
    EXPECT_EQ(RZ_LMgr_EventHandler_ProcessEvent(linkHandler, bare, reinterpret_cast<RZ_Evt_Event_t*>(&access)), 1);
    // One report for the activate event and one for the access key event. The recorder keeps just
    // errors of class 1 that have no request, so these arrived in that form.
    EXPECT_EQ(card.errors(), (std::vector<RZ_Uint32>{20, 20}));
}

TEST_F(WmlEventHandler, TheSelectKeyAndTheAccessKeyActivateTheLinkAndAFailedTaskIsReported) {
    bxt::Card card;
    ASSERT_TRUE(card.Load("<card id=\"one\"><p><a href=\"#two\" accesskey=\"5\">next</a>"
                          "<a href=\"http://[::1/\">broken</a></p></card>"
                          "<card id=\"two\"><p>second <a href=\"#one\">back</a></p></card>"));
    // Render is used here and not Show, because following a link makes the interpreter move
    // between cards, and that relies on its own walk.
    ASSERT_EQ(card.Render(), 1u);
    RZ_LMgr_Box_t* root = reinterpret_cast<RZ_LMgr_Box_t*>(card.root());
    ASSERT_EQ(Shape(root), "flow[flow[' ' link['next'] ' ' link['broken']]]");

    // The access key's event: the link's go runs and the second card shows.
    RZ_LMgr_Box_t* next = Child(Child(root, 0), 1);
    RZ_Evt_AccessKeyEvent_t access{};
    RZ_Evt_AccessKeyEvent_Initialize(&access);
    // The task runs inside this call and another card's boxes are in place when it returns. Box
    // pointers taken earlier must not be used after it, so the root is fetched again below.
    EXPECT_EQ(RZ_LMgr_EventHandler_ProcessEvent(RZ_LMgr_Box_GetEventHandler(next), next,
                                                reinterpret_cast<RZ_Evt_Event_t*>(&access)),
              1);
    EXPECT_TRUE(card.errors().empty());
    root = reinterpret_cast<RZ_LMgr_Box_t*>(card.root());
    ASSERT_EQ(Shape(root), "flow[flow['second ' ' ' link['back']]]");

    // The select key on the link back.
    RZ_LMgr_Box_t* back = Child(Child(root, 0), 2);
    // The link back is child 2, since the text "second " and the inserted space come before it.
    RZ_Evt_ActivateEvent_t activate{};
    RZ_Evt_ActivateEvent_Initialize(&activate);
    EXPECT_EQ(RZ_LMgr_EventHandler_ProcessEvent(RZ_LMgr_Box_GetEventHandler(back), back,
                                                reinterpret_cast<RZ_Evt_Event_t*>(&activate)),
              1);
    root = reinterpret_cast<RZ_LMgr_Box_t*>(card.root());
    ASSERT_EQ(Shape(root), "flow[flow[' ' link['next'] ' ' link['broken']]]");

    // A go whose URL does not parse: consumed, and its status reported.
    RZ_LMgr_Box_t* broken = Child(Child(root, 0), 3);
    // The activate event from above is used again. A failed task still consumes it, so the failure
    // can be seen only through the recorded error.
    EXPECT_EQ(RZ_LMgr_EventHandler_ProcessEvent(RZ_LMgr_Box_GetEventHandler(broken), broken,
                                                reinterpret_cast<RZ_Evt_Event_t*>(&activate)),
              1);
    ASSERT_EQ(card.errors().size(), 1u);
    // Any status but success will do. The test does not tie itself to a particular parser code.
    EXPECT_NE(card.errors()[0], 1u);
}

// ---- The card timer ----

int LiveTimers() {
    RZ_DS_Array_t* array = RZ_System_UJXTimer_AppServTimerArray;
    int live = 0;
    for (RZ_Uint16 i = 0; array && i < RZ_DS_Array_GetCount(array); ++i) live += RZ_DS_Array_ElementAt(array, i) ? 1 : 0;
    return live;
}

TEST_F(WmlCardTimer, TheTimerTableRunsOneTimerOfTheHandler) {
    RZ_System_UJXTimer_ResetForTest();  // the array of an earlier case went with its heap
    // The switch is global and must be put back at the end. The card lives in an inner block, so
    // its timer is destroyed while the switch is still on.
    RZ_System_UJXTimer_SetNoFrameworkForTest(true);
    {
        bxt::Card card;
        const RZ_Wml_TimerApi_t* timer = card.ch()->interp.wml_api->timer;
        void* ch = card.ch();
        RZ_Uint16 tenths = 7;
        // The start value 7 is neither 0 nor 1, so the checks below also prove that isRunning
        // wrote its answer.
        RZ_Uint8 running = 7;
        // Without a timer.
        EXPECT_EQ(timer->read(ch, &tenths), RZ_STAT_BAD_INPUT_PARAM);
        EXPECT_EQ(timer->destroy(ch), RZ_STAT_BAD_INPUT_PARAM);
        EXPECT_EQ(timer->resume(ch), RZ_STAT_BAD_INPUT_PARAM);
        EXPECT_EQ(timer->pause(ch), RZ_STAT_BAD_INPUT_PARAM);
        // Asking whether a timer runs is valid without one and gives 0, unlike the four calls
        // above, which need a timer.
        EXPECT_EQ(timer->isRunning(ch, &running), 1u);
        EXPECT_EQ(running, 0);

        // The array may already hold timers, so the later checks compare with this count and not
        // with a fixed number.
        const int before = LiveTimers();
        // The table counts in tenths of a second: 50 is five seconds.
        ASSERT_EQ(timer->create(ch, 50), 1u);
        EXPECT_EQ(timer->read(ch, &tenths), 1u);
        EXPECT_EQ(tenths, 50) << "a 5-second timer right after creation";
        EXPECT_EQ(timer->isRunning(ch, &running), 1u);
        EXPECT_EQ(running, 1);
        EXPECT_EQ(RZ_Wml1x_GetTimer(ch), card.ch()->cardTimer);
        EXPECT_EQ(timer->pause(ch), 1u);
        EXPECT_EQ(timer->isRunning(ch, &running), 1u);
        EXPECT_EQ(running, 0);

        // A paused timer started anew: the old one goes (it was left behind).
        ASSERT_EQ(timer->create(ch, 30), 1u);
        // One more than before and not two, which shows that the second create removed the paused
        // timer.
        EXPECT_EQ(LiveTimers(), before + 1);
        EXPECT_EQ(timer->read(ch, &tenths), 1u);
        EXPECT_EQ(tenths, 30);

        EXPECT_EQ(timer->destroy(ch), 1u);
        // Destroying also clears the handler's pointer, so nothing is left for the card's
        // destructor to delete a second time.
        EXPECT_EQ(card.ch()->cardTimer, nullptr);
        EXPECT_EQ(LiveTimers(), before);
    }
    RZ_System_UJXTimer_SetNoFrameworkForTest(false);
}

TEST_F(WmlCardTimerExpiry, TheExpiredCardTimerRunsTheCardsOntimerTask) {
    RZ_System_UJXTimer_ResetForTest();  // the array of an earlier case went with its heap
    RZ_System_UJXTimer_SetNoFrameworkForTest(true);
    {
        bxt::Card card;
        ASSERT_TRUE(card.Load("<card id=\"a\" ontimer=\"#b\"><timer value=\"5\"/><p>first</p></card>"
                              "<card id=\"b\"><p>second</p></card>"));
        ASSERT_EQ(card.Render(), 1u);
        // Rendering alone does not start the timer in this set-up, so it is started by a call of
        // its own.
        ASSERT_EQ(RZ_Wml_StartCardTimer(card.interp()), 1u);
        RZ_System_UJXTimer_t* timer = card.ch()->cardTimer;
        ASSERT_NE(timer, nullptr);
        RZ_Uint16 tenths = 0;
        EXPECT_EQ(card.ch()->interp.wml_api->timer->read(card.ch(), &tenths), 1u);
        EXPECT_EQ(tenths, 5);
        // The expiry is delivered by hand with the timer's index, so the test does not wait half a
        // second. The ontimer task has run by the time the call returns, and the next line sees
        // the second card.
        RZ_System_UJXTimer_Expired(timer->index);
        EXPECT_EQ(Shape(reinterpret_cast<RZ_LMgr_Box_t*>(card.root())), "flow[flow['second']]");
    }
    // The browser's timer array, made by the first timer, goes too.
    RZ_DS_Array_Delete(RZ_System_UJXTimer_AppServTimerArray);
    RZ_System_UJXTimer_ResetForTest();
    RZ_System_UJXTimer_SetNoFrameworkForTest(false);
}

}  // namespace

}  // namespace cardactions_test
