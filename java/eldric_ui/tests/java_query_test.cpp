// The Java confirmation query and the Java wait note on a running UI task
// with the panel server: keys through the keyboard server end them with
// their exit values; number keys absorbed or not; the paged query counts
// its pages (at most 99) and wraps; an early end from the owner is
// answered only after the delay; one wait note at a time.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cm_timer.h"
#include "dialog_frame.h"
#include "dialog_harness.h"
#include "gdi.h"
#include "golden.h"
#include "java_query.h"
#include "java_wait_note.h"
#include "kernel_harness.h"
#include "panel_app.h"
#include "text.h"
#include "wgt_core.h"
#include "wgt_phonenum.h"

namespace java_query_test {

namespace {

using namespace dialog_test;

const ucs2_char* U(const char16_t* s) { return reinterpret_cast<const ucs2_char*>(s); }

void* g_dialog = nullptr;
std::uint32_t g_value = 0xFFFF;  // the exit value or reason, read during the report

std::u16string Str(const ucs2_char* t) { return t ? std::u16string(reinterpret_cast<const char16_t*>(t)) : u"<none>"; }
std::u16string LabelText(void* widget) {
    if (!widget) return u"<none>";
    const OocWord v = CoreWidget_GetWord(widget, ATTR_TEXT);
    if (v == 0 || v == ATTR_MISSING) return u"";
    return Str(text_get(reinterpret_cast<const ucs2_char*>(v), 0));
}
std::u16string WidgetText(std::uint16_t id) { return Str(java_text_widget_text(ChildOf(g_dialog, id))); }

// The phone's ticks from an early end to the report: a framework timer of
// the test's, started with the early end, read during the report.
constexpr std::uint16_t kClockTicks = 1000;
std::uint32_t g_clock = 0;
std::uint32_t g_elapsed = 0xFFFF;
void StartClock() {
    g_clock = CM_Timer_Create(CM_TIMER_ONESHOT, 9, Caller());
    CM_Timer_Start(g_clock, kClockTicks);
    g_elapsed = 0xFFFF;
}
void StopClock() {
    InUi([] {
        CM_Timer_Delete(g_clock);
        g_clock = 0;
    });
}

void Record() {
    g_value = 0xFFFF;
    OnResult([](const Result& r) {
        if (r.event == JAVA_QUERY_REPORT || r.event == JAVA_WAIT_NOTE_REPORT)
            g_value = *reinterpret_cast<const std::uint32_t*>(r.a1);
        if (g_clock) g_elapsed = kClockTicks - CM_Timer_Remaining(g_clock);
    });
}

bool Shown() {
    return SettleUntil([] { return DialogFrame_Of(g_dialog)->panel_state == SM_PANEL_OPEN_REPLACEABLE; });
}
bool Gone() { return SettleUntil([] { return DialogFrame_LiveCount() == 0; }); }
void Forget() {
    Watch(nullptr);
    g_dialog = nullptr;
}

// Twenty lines: more than one page of the query's text zone.
const std::u16string& LongText() {
    static const std::u16string t = [] {
        std::u16string s;
        for (int i = 0; i < 20; ++i) s += u"Detail line " + std::u16string(1, static_cast<char16_t>(u'A' + i)) + u"\n";
        s.pop_back();
        return s;
    }();
    return t;
}

void StartQuery(const JavaQueryRequest* r) {
    ClearResults();
    Record();
    InUi([&] {
        g_dialog = java_confquery_delegApplication_Create(0, Caller());
        ASSERT_NE(g_dialog, nullptr);
        EXPECT_EQ(java_confquery_state(g_dialog), JQ_STATE_IDLE);
        ooc_send1(g_dialog, JAVA_QUERY_START, ooc_ptr(r));
    });
    Watch(g_dialog);
    ASSERT_TRUE(Shown());
}

void Notify(std::uint16_t code, OocWord a, OocWord b) {
    InUi([&] { ooc_send(g_dialog, PANELAPP_NOTIFIED, code, a, b); });
}

// ---- Query ----

void PlainQuery() {
    const unsigned blocks = LiveBlocks();
    static const JavaQueryRequest q = {U(u"Exit the application?"), U(u"The MIDlet has stopped."), U(u"Yes"), U(u"No"), 1, 1};
    StartQuery(&q);
    EXPECT_EQ(java_confquery_state(g_dialog), JQ_STATE_NOT_SCROLLABLE);
    EXPECT_EQ(WidgetText(JQ_CHILD_QUESTION), u"Exit the application?");
    EXPECT_EQ(WidgetText(JQ_CHILD_TEXT), u"The MIDlet has stopped.");
    EXPECT_EQ(LabelText(ChildOf(g_dialog, JQ_CHILD_LEFT)), u"Yes");
    EXPECT_EQ(LabelText(ChildOf(g_dialog, JQ_CHILD_RIGHT)), u"No");
    EXPECT_EQ(ChildOf(g_dialog, JQ_CHILD_INDEX), nullptr) << "the unpaged panel has no page number";
    EXPECT_TRUE(golden::MatchesGolden("java_query_plain", gdi_lcd_disp));
    // Absorbed number keys leave it open.
    Key('5');
    Key('0');
    EXPECT_TRUE(Results().empty());
    EXPECT_EQ(java_confquery_state(g_dialog), JQ_STATE_NOT_SCROLLABLE);
    Key(0xE003);
    ASSERT_TRUE(Gone());
    ASSERT_EQ(Events(), std::vector<std::uint16_t>{JAVA_QUERY_REPORT});
    EXPECT_EQ(g_value, JAVA_QUERY_EXIT_LEFT);
    EXPECT_EQ(Results()[0].state, JQ_STATE_NOT_SCROLLABLE) << "reported before the exit state";
    EXPECT_EQ(Results()[0].panel_state, SM_PANEL_CLOSING) << "after the panel was released";
    Forget();
    EXPECT_EQ(LiveBlocks(), blocks);
}

void KeysEnd() {
    struct Case {
        std::uint16_t key;
        std::uint8_t notPaged, absorb;
        std::uint32_t exit;
        const char* what;
    };
    const Case cases[] = {
        {0xE003, 1, 1, JAVA_QUERY_EXIT_LEFT, "left soft key"},
        {0xE004, 1, 1, JAVA_QUERY_EXIT_RIGHT, "right soft key"},
        {0xE002, 1, 1, JAVA_QUERY_EXIT_END, "End"},
        {'7', 1, 0, JAVA_QUERY_EXIT_END, "a number key not absorbed"},
        {'7', 1, 2, JAVA_QUERY_EXIT_END, "only 1 absorbs"},
        {0xE003, 0, 1, JAVA_QUERY_EXIT_LEFT, "paged: left soft key"},
        {0xE004, 0, 1, JAVA_QUERY_EXIT_RIGHT, "paged: right soft key"},
        {0xE002, 0, 1, JAVA_QUERY_EXIT_END, "paged: End"},
        {'3', 0, 0, JAVA_QUERY_EXIT_END, "paged: a number key not absorbed"},
    };
    for (const Case& c : cases) {
        const JavaQueryRequest q = {U(u"Question"), U(u"Second"), U(u"Left"), U(u"Right"), c.notPaged, c.absorb};
        StartQuery(&q);
        Key(c.key);
        ASSERT_TRUE(Gone()) << c.what;
        EXPECT_EQ(Events(), std::vector<std::uint16_t>{JAVA_QUERY_REPORT}) << c.what;
        EXPECT_EQ(g_value, c.exit) << c.what;
        Forget();
    }
}

void Paging() {
    static const JavaQueryRequest q = {U(u"Details"), U(LongText().c_str()), U(u"OK"), U(u"Back"), 0, 1};
    StartQuery(&q);
    EXPECT_EQ(java_confquery_state(g_dialog), JQ_STATE_SCROLLABLE);
    ASSERT_TRUE(SettleUntil([] { return java_confquery_page_count(g_dialog) != 0; }));
    const std::uint16_t pages = java_text_widget_pages(ChildOf(g_dialog, JQ_CHILD_TEXT));
    ASSERT_GE(pages, 2u);
    EXPECT_EQ(java_confquery_page_count(g_dialog), pages) << "the panel's count";
    EXPECT_EQ(LabelText(ChildOf(g_dialog, JQ_CHILD_INDEX)), u"1");
    EXPECT_TRUE(golden::MatchesGolden("java_query_paged_1", gdi_lcd_disp));
    Key(0xE008);
    EXPECT_EQ(java_confquery_page(g_dialog), 2);
    EXPECT_EQ(java_text_widget_page(ChildOf(g_dialog, JQ_CHILD_TEXT)), 2);
    EXPECT_EQ(LabelText(ChildOf(g_dialog, JQ_CHILD_INDEX)), u"2");
    Key(0xE007);
    Key(0xE007);
    EXPECT_EQ(java_confquery_page(g_dialog), pages) << "previous from page 1 is the last";
    EXPECT_EQ(java_text_widget_page(ChildOf(g_dialog, JQ_CHILD_TEXT)), pages);
    EXPECT_EQ(LabelText(ChildOf(g_dialog, JQ_CHILD_INDEX)), std::u16string(1, static_cast<char16_t>(u'0' + pages)));
    Key(0xE008);
    EXPECT_EQ(java_confquery_page(g_dialog), 1) << "next from the last is page 1";
    Key(0xE004);
    ASSERT_TRUE(Gone());
    EXPECT_EQ(g_value, JAVA_QUERY_EXIT_RIGHT);
    Forget();

    // A text of one page: no page number; the first count of 2 or more that
    // follows is taken and cut to 99, later counts are ignored.
    static const JavaQueryRequest shortq = {U(u"Question"), U(u"Short"), U(u"OK"), U(u"Back"), 0, 1};
    StartQuery(&shortq);
    ASSERT_TRUE(SettleUntil([] { return java_text_widget_pages(ChildOf(g_dialog, JQ_CHILD_TEXT)) == 1; }));
    Settle();
    EXPECT_EQ(java_confquery_page_count(g_dialog), 1);
    EXPECT_EQ(LabelText(ChildOf(g_dialog, JQ_CHILD_INDEX)), u"");
    Notify(PNL_MSG_NEXT_PAGE, 0, 0);
    EXPECT_EQ(java_confquery_page(g_dialog), 1) << "one page: nothing changes";
    Notify(PNL_MSG_NUM_PAGES, 0, 150);
    EXPECT_EQ(java_confquery_page_count(g_dialog), 99);
    EXPECT_EQ(LabelText(ChildOf(g_dialog, JQ_CHILD_INDEX)), u"1");
    Notify(PNL_MSG_NUM_PAGES, 0, 5);
    EXPECT_EQ(java_confquery_page_count(g_dialog), 99) << "a later count is ignored";
    Notify(PNL_MSG_PREV_PAGE, 0, 0);
    EXPECT_EQ(java_confquery_page(g_dialog), 99);
    EXPECT_EQ(LabelText(ChildOf(g_dialog, JQ_CHILD_INDEX)), u"99");
    Notify(PNL_MSG_NEXT_PAGE, 0, 0);
    EXPECT_EQ(java_confquery_page(g_dialog), 1) << "next on page 99 shows page 1";
    Notify(PNL_MSG_EXIT, 0, 0);
    ASSERT_TRUE(Gone());
    EXPECT_EQ(g_value, JAVA_QUERY_EXIT_END);
    Forget();

    // Text ids and absent texts: a soft key without a text shows none.
    static const JavaQueryRequest ids = {TEXT_ID(2731), nullptr, nullptr, TEXT_ID(2731), 1, 1};
    StartQuery(&ids);
    EXPECT_EQ(WidgetText(JQ_CHILD_QUESTION), Str(text_get(TEXT_ID(2731), 0)));
    EXPECT_EQ(WidgetText(JQ_CHILD_TEXT), u"");
    EXPECT_EQ(LabelText(ChildOf(g_dialog, JQ_CHILD_LEFT)), u"");
    EXPECT_EQ(LabelText(ChildOf(g_dialog, JQ_CHILD_RIGHT)), u"Back");
    Key(0xE004);
    ASSERT_TRUE(Gone());
    Forget();

    // The unpaged query ignores the paging notifications.
    static const JavaQueryRequest plain = {U(u"Question"), U(u"Text"), U(u"OK"), U(u"Back"), 1, 1};
    StartQuery(&plain);
    Notify(PNL_MSG_NUM_PAGES, 0, 7);
    Notify(PNL_MSG_NEXT_PAGE, 0, 0);
    EXPECT_EQ(java_confquery_page_count(g_dialog), 0);
    EXPECT_EQ(java_confquery_page(g_dialog), 0);
    Key(0xE004);
    ASSERT_TRUE(Gone());
    Forget();
}

// The owner's early end: exit value 2 after two ticks, never during the
// call; a second early end and one before the start are dropped.
void EarlyEnd() {
    for (std::uint8_t notPaged : {1, 0}) {
        const char* what = notPaged ? "unpaged" : "paged";
        const JavaQueryRequest q = {U(u"Question"), U(u"Text"), U(u"OK"), U(u"Back"), notPaged, 1};
        StartQuery(&q);
        std::uint32_t delay = 0;
        {
            // The phone's clock held: the delay and the test's clock start
            // at the same instant, and the delay cannot run out meanwhile.
            kt::ClockHold hold;
            InUi([&] {
                StartClock();
                ooc_send0(g_dialog, JAVA_QUERY_END);
                EXPECT_TRUE(Results().empty()) << what << ": not from inside the call";
                EXPECT_EQ(java_confquery_state(g_dialog), notPaged ? JQ_STATE_SIGNAL_SEPARATOR : JQ_STATE_SECOND_SEPARATOR);
                ooc_send0(g_dialog, JAVA_QUERY_END);
                // Keys no longer end it.
                ooc_send(g_dialog, PANELAPP_NOTIFIED, PNL_MSG_OTHER_SKEY, 0, 0);
                EXPECT_TRUE(Results().empty());
                delay = CM_Timer_Remaining(DialogFrame_Of(g_dialog)->timer);
            });
            Settle();
            EXPECT_TRUE(Results().empty()) << what << ": nothing before the delay has run out";
        }
        EXPECT_EQ(delay, 2u) << what << ": the delay's timer runs two ticks";
        ASSERT_TRUE(SettleUntil([] { return !Results().empty(); })) << what;
        ASSERT_EQ(Events(), std::vector<std::uint16_t>{JAVA_QUERY_REPORT}) << what;
        // The report comes with the delay's expiry, never before its two
        // ticks of the phone's clock. How much later a loaded machine hands
        // the expiry over is the host's, not the query's: no bound above.
        EXPECT_GE(g_elapsed, 2u) << what << ": two ticks after the early end";
        EXPECT_EQ(g_value, JAVA_QUERY_EXIT_END) << what;
        ASSERT_TRUE(Gone());
        Forget();
        StopClock();
    }
    // Before the start: ignored; the query still starts and ends.
    ClearResults();
    Record();
    static const JavaQueryRequest q = {U(u"Question"), U(u"Text"), U(u"OK"), U(u"Back"), 1, 1};
    InUi([] {
        g_dialog = java_confquery_delegApplication_Create(0, Caller());
        ooc_send0(g_dialog, JAVA_QUERY_END);
        EXPECT_EQ(java_confquery_state(g_dialog), JQ_STATE_IDLE);
        ooc_send1(g_dialog, JAVA_QUERY_START, ooc_ptr(&q));
    });
    Watch(g_dialog);
    ASSERT_TRUE(Shown());
    Tick();
    Tick();
    Settle();
    EXPECT_TRUE(Results().empty());
    Key(0xE004);
    ASSERT_TRUE(Gone());
    EXPECT_EQ(g_value, JAVA_QUERY_EXIT_RIGHT);
    Forget();

    // Killed by its owner with the panel open: freed once the panel has
    // closed, without a report.
    StartQuery(&q);
    InUi([] { ooc_send0(g_dialog, JAVA_DELEG_KILL); });
    ASSERT_TRUE(Gone());
    EXPECT_TRUE(Results().empty());
    Forget();
}

// ---- Wait note ----

void StartNote(const JavaWaitNoteRequest* r) {
    ClearResults();
    Record();
    InUi([&] {
        g_dialog = java_waitnote_delegApplication_Create(0, Caller());
        ASSERT_NE(g_dialog, nullptr);
        EXPECT_EQ(java_waitnote_delegApplication_Create(0, Caller()), nullptr) << "one wait note at a time";
        EXPECT_EQ(java_waitnote_state(g_dialog), JWN_STATE_IDLE);
        ooc_send1(g_dialog, JAVA_WAIT_NOTE_START, ooc_ptr(r));
    });
    Watch(g_dialog);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(java_waitnote_state(g_dialog), JWN_STATE_SHOWING);
}

void WaitNote() {
    const unsigned blocks = LiveBlocks();
    static const JavaWaitNoteRequest withBack = {U(u"Starting the application"), U(u"Back")};
    StartNote(&withBack);
    EXPECT_EQ(WidgetText(JWN_CHILD_TEXT), u"Starting the application");
    EXPECT_EQ(WidgetText(JWN_CHILD_BACK), u"Back");
    EXPECT_TRUE(golden::MatchesGolden("java_wait_note", gdi_lcd_disp));
    Key(0xE004);
    ASSERT_TRUE(Gone());
    EXPECT_EQ(Events(), std::vector<std::uint16_t>{JAVA_WAIT_NOTE_REPORT});
    EXPECT_EQ(g_value, JAVA_WAIT_NOTE_BACK);
    EXPECT_FALSE(java_waitnote_exists());
    Forget();
    EXPECT_EQ(LiveBlocks(), blocks);

    // Without a back text Back is ignored; End ends it.
    static const JavaWaitNoteRequest noBack = {U(u"Please wait"), nullptr};
    StartNote(&noBack);
    EXPECT_EQ(WidgetText(JWN_CHILD_BACK), u"");
    const unsigned shown = LiveBlocks();
    Key(0xE004);
    EXPECT_EQ(LiveBlocks(), shown) << "Back ignored";
    EXPECT_TRUE(Results().empty());
    EXPECT_EQ(java_waitnote_state(g_dialog), JWN_STATE_SHOWING);
    Key(0xE002);
    ASSERT_TRUE(Gone());
    EXPECT_EQ(g_value, JAVA_WAIT_NOTE_END_KEY);
    Forget();
    // The End key's first press leaves blocks of the phone's own (not the
    // note's): the count is taken again.
    const unsigned after_end = LiveBlocks();

    // The owner's end: reason 3 one tick later, not inside the call.
    StartNote(&noBack);
    std::uint32_t delay = 0;
    {
        // The phone's clock held, as for the query's early end.
        kt::ClockHold hold;
        InUi([&] {
            StartClock();
            ooc_send0(g_dialog, JAVA_WAIT_NOTE_END);
            EXPECT_TRUE(Results().empty());
            EXPECT_EQ(java_waitnote_state(g_dialog), JWN_STATE_SEPARATOR);
            ooc_send(g_dialog, PANELAPP_NOTIFIED, PNL_LIB_MSG_END, 0, 0);
            EXPECT_TRUE(Results().empty()) << "End no longer ends it";
            delay = CM_Timer_Remaining(DialogFrame_Of(g_dialog)->timer);
        });
        Settle();
        EXPECT_TRUE(Results().empty()) << "nothing before the tick has run out";
    }
    EXPECT_EQ(delay, 1u) << "the owner's end waits one tick";
    ASSERT_TRUE(SettleUntil([] { return !Results().empty(); }));
    ASSERT_EQ(Events(), std::vector<std::uint16_t>{JAVA_WAIT_NOTE_REPORT});
    // With the tick's expiry, never before it; no bound above (the host's
    // hand-over).
    EXPECT_GE(g_elapsed, 1u) << "one tick after the owner's end";
    EXPECT_EQ(g_value, JAVA_WAIT_NOTE_BY_OWNER);
    ASSERT_TRUE(Gone());
    Forget();
    StopClock();
    EXPECT_EQ(LiveBlocks(), after_end);

    // Killed by its owner before the start: freed at once, and a new one
    // may be made.
    InUi([] {
        void* n = java_waitnote_delegApplication_Create(0, Caller());
        ASSERT_NE(n, nullptr);
        ooc_send0(n, JAVA_DELEG_KILL);
        EXPECT_FALSE(java_waitnote_exists());
    });
    EXPECT_EQ(DialogFrame_LiveCount(), 0u);
}

}  // namespace

TEST(JavaQueryOnTheUiTask, PlainQueryAbsorbsNumbersAndEndsByTheLeftKey) { dialog_test::Run(PlainQuery); }
TEST(JavaQueryOnTheUiTask, KeysEndWithTheirExitValues) { dialog_test::Run(KeysEnd); }
TEST(JavaQueryOnTheUiTask, PagedQueryCountsAtMost99AndWraps) { dialog_test::Run(Paging); }
TEST(JavaQueryOnTheUiTask, EarlyEndAnsweredAfterTwoTicks) { dialog_test::Run(EarlyEnd); }
TEST(JavaWaitNoteOnTheUiTask, BackEndAndTheOwnersEnd) { dialog_test::Run(WaitNote); }

}  // namespace java_query_test
