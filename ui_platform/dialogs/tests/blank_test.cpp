// The blank screen dialog on a running UI task: started without a record
// (the end key ignored, the soft keys and back end it), with a record whose
// extra command is set (a digit ends it), and ended by its caller while
// its panel still opens.
#include <gtest/gtest.h>

#include "blank_app.h"
#include "dialog_harness.h"
#include "gdi.h"
#include "golden.h"
#include "text.h"
#include "wgt_core.h"

namespace blank_test {

namespace {

using namespace dialog_test;

OocWord Text(std::uint16_t id) { return ooc_ptr(TEXT_ID(id)); }

blank_delegApplication* g_blank = nullptr;

// Starts a blank dialog in the UI task with 0x9077 and waits until its
// panel is configured.
void StartPlain(OocWord left, OocWord right, OocWord keys_stay) {
    ClearResults();
    InUi([&] {
        g_blank = static_cast<blank_delegApplication*>(blank_delegApplication_create(0, Caller()));
        ASSERT_NE(g_blank, nullptr);
        EXPECT_EQ(g_blank->frame.state, BLANK_STATE_WAITING);
        EXPECT_EQ(ooc_send(g_blank, BLANK_DELEG_START, left, right, keys_stay), 1u);
        EXPECT_EQ(ooc_send(g_blank, BLANK_DELEG_START, left, right, keys_stay), 0u) << "a second request";
    });
    Watch(g_blank);
    ASSERT_TRUE(SettleUntil([] { return g_blank->frame.panel_state == SM_PANEL_OPEN_REPLACEABLE; }));
}

// The single result of a key, reported while the panel was still shown,
// and the dialog freed after it.
void ExpectEndsWith(std::uint16_t key, std::uint16_t result, const char* what) {
    Key(key);
    ASSERT_TRUE(SettleUntil([] { return DialogFrame_LiveCount() == 0; })) << what;
    const auto r = Results();
    ASSERT_EQ(r.size(), 1u) << what;
    EXPECT_EQ(r[0].event, result) << what;
    EXPECT_EQ(r[0].a1, 0u) << what;
    EXPECT_EQ(r[0].state, BLANK_STATE_SHOWN) << what;
    EXPECT_EQ(r[0].panel_state, SM_PANEL_OPEN_REPLACEABLE) << what;
    Watch(nullptr);
    g_blank = nullptr;
}

void PlainStart() {
    // (0, 0, 1): no texts, the end key stays; the left soft key ends it.
    StartPlain(0, 0, 1);
    EXPECT_TRUE(golden::MatchesGolden("blank_plain", gdi_lcd_disp));
    Key(0xE002);
    Key('5');
    EXPECT_TRUE(Results().empty()) << "the end key and a digit leave it waiting";
    EXPECT_EQ(g_blank->frame.state, BLANK_STATE_SHOWN);
    ExpectEndsWith(0xE003, BLANK_DELEG_LEFT, "left soft key");
    // From here on, the phone's memory in use is back where it was after
    // each dialog (the first keys leave the servers' own records).
    Settle();
    const unsigned blocks = LiveBlocks();

    StartPlain(0, 0, 1);
    ExpectEndsWith(0xE004, BLANK_DELEG_RIGHT, "right soft key");
    StartPlain(0, 0, 1);
    ExpectEndsWith(0xE006, BLANK_DELEG_BACK, "back");
    Settle();
    EXPECT_EQ(LiveBlocks(), blocks);
    // With the texts and the end key not kept.
    StartPlain(Text(2776), Text(2731), 0);
    EXPECT_TRUE(golden::MatchesGolden("blank_texts", gdi_lcd_disp));
    ExpectEndsWith(0xE002, BLANK_DELEG_KEY, "end key");
    (void)blocks;  // the first texts shown fill the text cache
}

void RecordWithTheExtraCommand() {
    const unsigned blocks = LiveBlocks();
    static const BLANK_START_RECORD record{Text(2731), 0, 0, 1, 1, {0, 0}};
    ClearResults();
    InUi([&] {
        g_blank = static_cast<blank_delegApplication*>(blank_delegApplication_create(0, Caller()));
        EXPECT_EQ(ooc_send1(g_blank, BLANK_DELEG_START_RECORD, ooc_ptr(&record)), 1u);
        EXPECT_EQ(g_blank->start, &record);
        EXPECT_EQ(g_blank->first, Text(2731));
    });
    Watch(g_blank);
    ASSERT_TRUE(SettleUntil([] { return g_blank->frame.panel_state == SM_PANEL_OPEN_REPLACEABLE; }));
    void* extra = ChildOf(g_blank, BLANK_CHILD_EXTRA);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(CoreWidget_GetAttribute(extra, ATTR_SHOWN), 1u) << "command 315 shows the extra command";
    EXPECT_TRUE(golden::MatchesGolden("blank_record_extra", gdi_lcd_disp));
    Key(0xE002);
    EXPECT_TRUE(Results().empty()) << "keys stay: the end key does not end it";
    ExpectEndsWith('7', BLANK_DELEG_KEY, "digit with the extra command");
    Settle();
    EXPECT_EQ(LiveBlocks(), blocks);
}

void CallerEndsItWhileThePanelOpens() {
    const unsigned blocks = LiveBlocks();
    ClearResults();
    InUi([&] {
        g_blank = static_cast<blank_delegApplication*>(blank_delegApplication_create(0, Caller()));
        ooc_send(g_blank, BLANK_DELEG_START, 0, 0, 0);
        ooc_send0(g_blank, DLG_TERMINATE);
        EXPECT_EQ(g_blank->frame.panel_state, SM_PANEL_OPENING_END);
        EXPECT_EQ(DialogFrame_LiveCount(), 1u) << "kept until the panel has opened and closed";
    });
    ASSERT_TRUE(SettleUntil([] { return DialogFrame_LiveCount() == 0; }));
    EXPECT_TRUE(Results().empty()) << "no result after the caller's terminate";
    g_blank = nullptr;
    Settle();
    EXPECT_EQ(LiveBlocks(), blocks);
}

void BlankScenario() {
    PlainStart();
    RecordWithTheExtraCommand();
    CallerEndsItWhileThePanelOpens();
}

TEST(BlankDialog, KeysResultsAndTerminateOnTheUiTask) { dialog_test::Run(BlankScenario); }

}  // namespace

}  // namespace blank_test
