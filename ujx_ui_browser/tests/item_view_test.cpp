// The text viewer delegate on a running UI task with the panel server: the
// text shown, a second request ignored, leaving by key, by event and by
// message, and an end while its panel still opens.
#include <gtest/gtest.h>

#include <cstring>

#include "cm_commgr.h"
#include "dialog_harness.h"
#include "gdi.h"
#include "golden.h"
#include "item_view_deleg.h"
#include "kmf_msg.h"
#include "wgt_label.h"

namespace item_view_test {

namespace {

using namespace dialog_test;

const RZ_Ucs2 kText[] = {'F', 'u', 'l', 'l', ' ', 't', 'e', 'x', 't', 0};
const RZ_Ucs2 kOther[] = {'O', 't', 'h', 'e', 'r', 0};
ItemViewRequest g_request{kText, 3};
ItemViewRequest g_second{kOther, 0};
item_view_delegApplication* g_viewer = nullptr;

const ucs2_char* Shown() {
    auto* label = static_cast<LabelWidget*>(ChildOf(g_viewer, 1));
    return label ? label->base.text.text : nullptr;
}

std::u16string Str(const ucs2_char* t) {
    std::u16string s;
    for (; t && *t; ++t) s += static_cast<char16_t>(*t);
    return s;
}

// A viewer for the caller, showing kText once its panel is filled.
void Open() {
    ClearResults();
    InUi([] {
        g_viewer = RZ_ItemView_New(Caller());
        ASSERT_NE(g_viewer, nullptr);
        EXPECT_EQ(g_viewer->frame.state, ITEM_VIEW_WAITING);
        EXPECT_EQ(ooc_send1(g_viewer, ITEM_VIEW_SHOW, ooc_ptr(&g_request)), 1u);
        EXPECT_EQ(g_viewer->frame.state, ITEM_VIEW_SHOWING);
    });
    Watch(g_viewer);
    ASSERT_TRUE(SettleUntil([] { return g_viewer->frame.panel_state == SM_PANEL_OPEN_REPLACEABLE; }));
    EXPECT_EQ(Str(Shown()), u"Full text");
    EXPECT_NE(Shown(), kText) << "the viewer's own copy";
    EXPECT_EQ(g_viewer->kind, 1);
    EXPECT_EQ(g_viewer->request, &g_request);
}

// One 0x9B21 while still showing, then the viewer freed.
void ExpectFinished(const char* how) {
    ASSERT_TRUE(SettleUntil([] { return DialogFrame_LiveCount() == 0; })) << how;
    const auto r = Results();
    ASSERT_EQ(r.size(), 1u) << how;
    EXPECT_EQ(r[0].event, ITEM_VIEW_FINISHED) << how;
    EXPECT_EQ(r[0].state, ITEM_VIEW_SHOWING) << how;
    Watch(nullptr);
    g_viewer = nullptr;
}

void ShowsTheTextAndReportsTheLeave() {
    // The first panel shown keeps one block of the panel server.
    const unsigned blocks = LiveBlocks() + 1;
    Open();
    EXPECT_TRUE(golden::MatchesGolden("item_view_text", gdi_lcd_disp));
    // A second request while the text is shown is ignored.
    InUi([] { EXPECT_EQ(ooc_send1(g_viewer, ITEM_VIEW_SHOW, ooc_ptr(&g_second)), 0u); });
    EXPECT_EQ(Str(Shown()), u"Full text");
    EXPECT_EQ(g_viewer->request, &g_request);
    EXPECT_TRUE(Results().empty());
    Key(0xE004);
    ExpectFinished("the back soft key");
    EXPECT_EQ(LiveBlocks(), blocks);

    Open();
    InUi([] { ooc_send0(g_viewer, ITEM_VIEW_LEAVE); });
    ExpectFinished("event 0x8464");

    // A message of resource 1 with id 5 leaves it too; another message does not.
    Open();
    InUi([] {
        for (std::uint8_t id : {std::uint8_t{6}, std::uint8_t{5}}) {
            std::uint8_t* m = CM_KMFMes_Alloc(4);
            std::memset(m, 0, 4);
            m[1] = id;
            ooc_send(g_viewer, CL_MESSAGE_IN, 0, ooc_ptr(m), static_cast<OocWord>(0x0100 | id));
        }
    });
    ExpectFinished("message 5 of resource 1");
    EXPECT_EQ(LiveBlocks(), blocks);
}

// The sender frees its text when the viewer reports the leave (the widget
// interface does), while the viewer's panel still closes: the label, which
// a redraw before the close reads, shows the viewer's own copy, and the
// copy goes with the viewer.
void TheSenderMayFreeItsTextAtTheLeave() {
    const unsigned blocks = LiveBlocks() + 1;
    static RZ_Ucs2 sent[16];
    static ItemViewRequest request{sent, 0};
    for (const bool byMessage : {false, true}) {
        const char* how = byMessage ? "message 5 of resource 1" : "event 0x8464";
        std::memcpy(sent, kText, sizeof kText);
        ClearResults();
        InUi([] {
            g_viewer = RZ_ItemView_New(Caller());
            ooc_send1(g_viewer, ITEM_VIEW_SHOW, ooc_ptr(&request));
        });
        Watch(g_viewer);
        ASSERT_TRUE(SettleUntil([] { return g_viewer->frame.panel_state == SM_PANEL_OPEN_REPLACEABLE; })) << how;
        InUi([byMessage, how] {
            // The label as the panel server holds it until the close reaches it.
            auto* label = static_cast<LabelWidget*>(ChildOf(g_viewer, 1));
            ASSERT_NE(label, nullptr) << how;
            if (byMessage) {
                std::uint8_t* m = CM_KMFMes_Alloc(4);
                std::memset(m, 0, 4);
                m[1] = 5;
                ooc_send(g_viewer, CL_MESSAGE_IN, 0, ooc_ptr(m), 0x0105);
            } else {
                ooc_send0(g_viewer, ITEM_VIEW_LEAVE);
            }
            ASSERT_EQ(Results().size(), 1u) << how;
            // What the sender does with its text once told: here it is
            // overwritten at once, as a freed block would be.
            std::memset(sent, 0x55, sizeof sent);
            sent[15] = 0;
            ASSERT_EQ(DialogFrame_LiveCount(), 1u) << how << ": the panel still closes";
            EXPECT_EQ(Str(label->base.text.text), u"Full text") << how;
        });
        ExpectFinished(how);
    }
    EXPECT_EQ(LiveBlocks(), blocks);
}

// Ended while its panel still opens: closed as soon as it reports open,
// freed when it reports closed, nothing reported. Ended before any request:
// freed at once.
void EndWhileOpening() {
    const unsigned blocks = LiveBlocks();
    ClearResults();
    InUi([] {
        g_viewer = RZ_ItemView_New(Caller());
        ooc_send1(g_viewer, ITEM_VIEW_SHOW, ooc_ptr(&g_request));
        EXPECT_EQ(g_viewer->frame.panel_state, SM_PANEL_OPENING);
        ooc_send0(g_viewer, ITEM_VIEW_END);
        EXPECT_EQ(g_viewer->frame.panel_state, SM_PANEL_OPENING_END);
    });
    ASSERT_TRUE(SettleUntil([] { return DialogFrame_LiveCount() == 0; }));
    EXPECT_TRUE(Results().empty());
    EXPECT_EQ(LiveBlocks(), blocks);

    InUi([] {
        g_viewer = RZ_ItemView_New(Caller());
        EXPECT_EQ(DialogFrame_LiveCount(), 1u);
        ooc_send0(g_viewer, ITEM_VIEW_END);
        EXPECT_EQ(DialogFrame_LiveCount(), 0u);
    });
    g_viewer = nullptr;
    EXPECT_TRUE(Results().empty());
    EXPECT_EQ(LiveBlocks(), blocks);
}

TEST(ItemView, ShowsTheTextAndReportsTheLeave) { dialog_test::Run(ShowsTheTextAndReportsTheLeave); }
TEST(ItemView, TheSenderMayFreeItsTextAtTheLeave) { dialog_test::Run(TheSenderMayFreeItsTextAtTheLeave); }
TEST(ItemView, EndWhileOpening) { dialog_test::Run(EndWhileOpening); }

}  // namespace

}  // namespace item_view_test
