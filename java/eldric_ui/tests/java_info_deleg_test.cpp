// The MIDlet info delegate on a running UI task with the panel server: a
// record with nothing to show answers {0, 1} one tick later without a
// panel; texts page both ways with wrapping; the count byte is cut to 5;
// End ends only a suite's details (start 0x700C), not an exception's
// (0x700D); one delegate at a time.
#include <gtest/gtest.h>

#include <string>

#include "cm_timer.h"
#include "dialog_frame.h"
#include "dialog_harness.h"
#include "kernel_harness.h"
#include "gdi.h"
#include "golden.h"
#include "java_info_deleg.h"
#include "panel.h"
#include "panel_app.h"
#include "service_recorder.h"
#include "wgt_misc.h"
#include "text.h"
#include "wgt_core.h"
#include "wgt_phonenum.h"

namespace java_info_deleg_test {

namespace {

using namespace dialog_test;

const ucs2_char* U(const char16_t* s) { return reinterpret_cast<const ucs2_char*>(s); }

void* g_info = nullptr;
JavaInfoResult g_result{0xFF, 0xFF};
// The phone's ticks from the start to the report: a framework timer of the
// test's, started with the start, read during the report.
constexpr std::uint16_t kClockTicks = 1000;
std::uint32_t g_clock = 0;
std::uint32_t g_elapsed = 0xFFFF;

std::u16string LabelText(void* widget) {
    if (!widget) return u"<none>";
    const OocWord v = CoreWidget_GetWord(widget, ATTR_TEXT);
    if (v == 0 || v == ATTR_MISSING) return u"";
    const ucs2_char* t = text_get(reinterpret_cast<const ucs2_char*>(v), 0);
    return t ? std::u16string(reinterpret_cast<const char16_t*>(t)) : u"";
}
std::u16string Shown() { return LabelText(ChildOf(g_info, JINFO_CHILD_TEXT)); }

void Start(std::uint16_t event, const JavaInfoStartParam* r) {
    ClearResults();
    g_result = {0xFF, 0xFF};
    OnResult([](const Result& r) {
        if (r.event == JAVA_INFO_REPORT) g_result = *reinterpret_cast<const JavaInfoResult*>(r.a1);
        if (g_clock) g_elapsed = kClockTicks - CM_Timer_Remaining(g_clock);
    });
    InUi([&] {
        g_clock = CM_Timer_Create(CM_TIMER_ONESHOT, 9, Caller());
        CM_Timer_Start(g_clock, kClockTicks);
        g_elapsed = 0xFFFF;
        g_info = java_info_delegApplication_Create(0, Caller());
        ASSERT_NE(g_info, nullptr);
        EXPECT_EQ(java_info_delegApplication_Create(0, Caller()), nullptr) << "one at a time";
        EXPECT_EQ(java_info_wait_state(g_info), JINFO_WAIT_START);
        ooc_send1(g_info, event, ooc_ptr(r));
        EXPECT_TRUE(Results().empty()) << "never a report inside the start";
    });
    Watch(g_info);
}

bool Showing() {
    return SettleUntil([] {
        return DialogFrame_Of(g_info)->panel_state == SM_PANEL_OPEN_REPLACEABLE &&
               java_info_wait_state(g_info) == JINFO_WAIT_SHOWING;
    });
}
bool Gone() { return SettleUntil([] { return DialogFrame_LiveCount() == 0 && !java_info_exists(); }); }
void Forget() {
    Watch(nullptr);
    g_info = nullptr;
    InUi([] {
        CM_Timer_Delete(g_clock);
        g_clock = 0;
    });
}

void NothingToShow() {
    const unsigned blocks = LiveBlocks();
    // All slots empty, a count of 0 with texts, and an empty first slot
    // before others: nothing to show.
    static const JavaInfoStartParam empty = {U(u"Title"), {nullptr, nullptr, nullptr, nullptr, nullptr}, 5};
    static const JavaInfoStartParam none = {U(u"Title"), {U(u"One"), U(u"Two"), nullptr, nullptr, nullptr}, 0};
    static const JavaInfoStartParam blank = {nullptr, {U(u""), U(u"Two"), nullptr, nullptr, nullptr}, 2};
    for (const JavaInfoStartParam* r : {&empty, &none, &blank}) {
        std::uint32_t delay = 0;
        {
            // The phone's clock held: the report's tick and the test's
            // clock start at the same instant, and the tick cannot run out
            // meanwhile.
            kt::ClockHold hold;
            Start(JAVA_INFO_START, r);
            EXPECT_EQ(java_info_wait_state(g_info), JINFO_WAIT_TIMER);
            InUi([&] { delay = CM_Timer_Remaining(DialogFrame_Of(g_info)->timer); });
            Settle();
            EXPECT_TRUE(Results().empty()) << "nothing before the tick has run out";
        }
        EXPECT_EQ(delay, 1u) << "the report waits one tick";
        ASSERT_TRUE(SettleUntil([] { return !Results().empty(); }));
        ASSERT_EQ(Events(), std::vector<std::uint16_t>{JAVA_INFO_REPORT});
        // With the tick's expiry, never before it; how much later a loaded
        // machine hands the expiry over is the host's: no bound above.
        EXPECT_GE(g_elapsed, 1u) << "one tick after the start";
        EXPECT_EQ(g_result.reason, 0);
        EXPECT_EQ(g_result.status, 1);
        EXPECT_EQ(Results()[0].panel_state, SM_PANEL_NONE) << "no panel was ever requested";
        ASSERT_TRUE(Gone());
        Forget();
    }
    EXPECT_EQ(LiveBlocks(), blocks);
}

// The requests of the info panel's title item that reached the indicator
// application: 1 add, 3 remove.
std::vector<PANEL_MSG_SERVICE> TitleRequests() {
    std::vector<PANEL_MSG_SERVICE> out;
    for (const auto& r : service_recorder::requests(INDICATOR_APP_OBJECT)) {
        if (r.a1 == ooc_ptr(&java_info_title_indicator)) out.push_back(r);
    }
    return out;
}

void PagesWrap() {
    const unsigned blocks = LiveBlocks();
    service_recorder::reset();
    static const JavaInfoStartParam three = {U(u"Game"), {U(u"Name: Snake"), U(u"Vendor: Eldric"), U(u"Size: 12 kB"),
                                                          nullptr, U(u"never shown")},
                                             5};
    Start(JAVA_INFO_START, &three);
    ASSERT_TRUE(Showing());
    EXPECT_EQ(Shown(), u"Name: Snake");
    EXPECT_TRUE(golden::MatchesGolden("java_info_first", gdi_lcd_disp));
    // The title goes to the indicator bar as the content {3, text tag, title}.
    {
        const auto title = TitleRequests();
        ASSERT_EQ(title.size(), 1u);
        EXPECT_EQ(title[0].code[1], 1);
        const auto* content = reinterpret_cast<const AttrWord*>(title[0].a2);
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(content[0], 3u);
        EXPECT_EQ(content[1], attr_long(ATTR_TEXT));
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(content[2])), u"Game");
    }
    // Forwards three times: the first again.
    const std::u16string forwards[] = {u"Vendor: Eldric", u"Size: 12 kB", u"Name: Snake"};
    for (const auto& t : forwards) {
        Key(0xE00E);
        EXPECT_EQ(Shown(), t);
    }
    // Backwards from the first: the third.
    Key(0xE00D);
    EXPECT_EQ(Shown(), u"Size: 12 kB");
    EXPECT_EQ(java_info_index(g_info), 2);
    Key(0xE007);
    EXPECT_EQ(Shown(), u"Vendor: Eldric");
    Key(0xE008);
    EXPECT_EQ(Shown(), u"Size: 12 kB");
    // Back: {0, 0}.
    Key(0xE004);
    ASSERT_TRUE(Gone());
    ASSERT_EQ(Events(), std::vector<std::uint16_t>{JAVA_INFO_REPORT});
    EXPECT_EQ(g_result.reason, 0);
    EXPECT_EQ(g_result.status, 0);
    Forget();
    EXPECT_EQ(LiveBlocks(), blocks);
    ASSERT_EQ(TitleRequests().size(), 2u);
    EXPECT_EQ(TitleRequests()[1].code[1], 3) << "the title leaves with the panel";

    // A count above 5 counts 5: from the fifth the next is the first. A
    // count of 2 shows two of three texts.
    static const JavaInfoStartParam seven = {nullptr, {U(u"1"), U(u"2"), U(u"3"), U(u"4"), U(u"5")}, 7};
    Start(JAVA_INFO_START, &seven);
    ASSERT_TRUE(Showing());
    for (int i = 0; i < 4; ++i) Key(0xE00E);
    EXPECT_EQ(Shown(), u"5");
    Key(0xE00E);
    EXPECT_EQ(Shown(), u"1");
    Key(0xE003);
    ASSERT_TRUE(Gone());
    EXPECT_EQ(g_result.reason, 1);
    Forget();
    static const JavaInfoStartParam two = {nullptr, {U(u"1"), U(u"2"), U(u"3"), nullptr, nullptr}, 2};
    Start(JAVA_INFO_START, &two);
    ASSERT_TRUE(Showing());
    Key(0xE00D);
    EXPECT_EQ(Shown(), u"2");
    Key(0xE00E);
    Key(0xE00E);
    EXPECT_EQ(Shown(), u"2");
    Key(0xE004);
    ASSERT_TRUE(Gone());
    Forget();

    // One text: the arrows go; paging shows the same text.
    static const JavaInfoStartParam one = {U(u"Memory"), {U(u"Free: 300 kB"), nullptr, nullptr, nullptr, nullptr}, 5};
    Start(JAVA_INFO_START, &one);
    ASSERT_TRUE(Showing());
    EXPECT_EQ(LabelText(ChildOf(g_info, JINFO_CHILD_PREV)), u"");
    EXPECT_EQ(LabelText(ChildOf(g_info, JINFO_CHILD_NEXT)), u"");
    Key(0xE00E);
    EXPECT_EQ(Shown(), u"Free: 300 kB");
    Key(0xE004);
    ASSERT_TRUE(Gone());
    Forget();
}

// End (159) ends a suite's details with {1, 0}; an exception's details
// stay; the left soft key (160) ends both with {1, 0}.
void EndByMode() {
    static const JavaInfoStartParam r = {U(u"Error"), {U(u"java.lang.Error"), U(u"at Main.run"), nullptr, nullptr, nullptr}, 5};
    Start(JAVA_INFO_START_2, &r);
    ASSERT_TRUE(Showing());
    Key(0xE002);
    EXPECT_TRUE(Results().empty()) << "mode 1: End does not end it";
    EXPECT_EQ(java_info_wait_state(g_info), JINFO_WAIT_SHOWING);
    Key(0xE00E);
    EXPECT_EQ(Shown(), u"at Main.run") << "and it still pages";
    Key(0xE003);
    ASSERT_TRUE(Gone());
    EXPECT_EQ(g_result.reason, 1);
    EXPECT_EQ(g_result.status, 0);
    Forget();

    Start(JAVA_INFO_START, &r);
    ASSERT_TRUE(Showing());
    Key(0xE002);
    ASSERT_TRUE(Gone());
    ASSERT_EQ(Events(), std::vector<std::uint16_t>{JAVA_INFO_REPORT});
    EXPECT_EQ(g_result.reason, 1);
    EXPECT_EQ(g_result.status, 0);
    Forget();

    // Notifications out of their wait state are dropped; a second start is
    // dropped.
    Start(JAVA_INFO_START, &r);
    ASSERT_TRUE(Showing());
    InUi([] {
        ooc_send(g_info, PANELAPP_NOTIFIED, JINFO_NTF_PAGES, 0, 0);
        ooc_send1(g_info, JAVA_INFO_START, 0);
        EXPECT_EQ(java_info_wait_state(g_info), JINFO_WAIT_SHOWING);
        EXPECT_EQ(java_info_index(g_info), 0);
    });
    // Killed by its owner with the panel open: no report, freed once the
    // panel has closed.
    InUi([] { ooc_send0(g_info, JAVA_DELEG_KILL); });
    ASSERT_TRUE(Gone());
    EXPECT_TRUE(Results().empty());
    Forget();
}

}  // namespace

TEST(JavaInfoDelegOnTheUiTask, NothingToShowAnswersAfterOneTickWithoutAPanel) { dialog_test::Run(NothingToShow); }
TEST(JavaInfoDelegOnTheUiTask, TextsPageBothWaysWithWrapping) { dialog_test::Run(PagesWrap); }
TEST(JavaInfoDelegOnTheUiTask, EndEndsOnlySuiteDetails) { dialog_test::Run(EndByMode); }

}  // namespace java_info_deleg_test
