// The phonebook item view on a running UI task: the entry's panel (its
// texts, icons and picture), its close by the panel's keys and by the call
// server's indication (one report each), and its ends without a report.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_harness.h"
#include "gdi.h"
#include "golden.h"
#include "kmf_msg.h"
#include "pb_view_item_deleg.h"
#include "text.h"
#include "wgt_core.h"
#include "wgt_anim.h"
#include "wgt_phonenum.h"

namespace pb_view_item_cases {

using namespace dialog_test;

const char16_t kName[] = u"Anna Berg";
const char16_t kNumber[] = u"+358401234567";
constexpr std::uint32_t kMobileIcon = 0x8000009E;

std::uintptr_t U(const char16_t* s) { return reinterpret_cast<std::uintptr_t>(s); }
std::uintptr_t Id(std::uint16_t id) { return ooc_ptr(TEXT_ID(id)); }

pb_view_item_delegApplication* g_view = nullptr;
// The view's state and panel state during its report.
std::uint8_t g_state_then = 0xFF, g_panel_then = 0xFF;

void WatchReports() {
    g_state_then = g_panel_then = 0xFF;
    OnResult([](const Result&) {
        if (!g_view) return;
        g_state_then = g_view->g.state;
        g_panel_then = g_view->g.panel_state;
    });
}

// Creates the view; with a record, starts it and waits until its panel is
// filled.
void Start(const PbViewItem* item) {
    ClearResults();
    WatchReports();
    InUi([&] {
        g_view = static_cast<pb_view_item_delegApplication*>(pb_view_item_delegApplication_create(0, Caller()));
        ASSERT_NE(g_view, nullptr);
        EXPECT_EQ(g_view->g.state, PB_VIEW_ITEM_WAITING);
        if (item) EXPECT_EQ(ooc_send1(g_view, PB_VIEW_ITEM_START, ooc_ptr(item)), 1u);
    });
    if (item)
        ASSERT_TRUE(SettleUntil([] { return g_view->g.panel_state == SM_PANEL_OPEN_REPLACEABLE; }));
}

bool Gone() { return GenApp_LiveCount() == 0; }

std::u16string LabelText(std::uint16_t child) {
    std::u16string s = u"<none>";
    InUi([&] {
        void* w = ChildOf(g_view, child);
        if (!w) return;
        const OocWord v = CoreWidget_GetWord(w, ATTR_TEXT);
        const ucs2_char* t = v == 0 || v == ATTR_MISSING ? nullptr : text_get(ooc_as<const ucs2_char>(v), 0);
        s = t ? std::u16string(reinterpret_cast<const char16_t*>(t)) : u"";
    });
    return s;
}
std::uint32_t Icon(std::uint16_t child) {
    std::uint32_t v = 0xFFFFFFFF;
    InUi([&] {
        if (void* w = ChildOf(g_view, child)) v = CoreWidget_GetAttribute(w, ATTR_ANIM_ID);
    });
    return v;
}
std::u16string TextOf(std::uint16_t id) {
    const ucs2_char* t = text_get(TEXT_ID(id), 0);
    std::u16string s = t ? std::u16string(reinterpret_cast<const char16_t*>(t)) : u"";
    EXPECT_FALSE(s.empty()) << "text " << id << " in the language pack";
    return s;
}

// The call server's indication 0x05 sent to its subscribers (the view
// subscribes to it when it is made).
void CallIndication() {
    InUi([] {
        std::uint8_t* p = CM_KMFMes_Alloc(4);
        p[0] = 0, p[1] = 0x05, p[2] = 1, p[3] = 2;
        CM_ComMgr_SendIndWithResource(Caller(), CFRAME_RES_CALL, p);
    });
    Settle();
}

// One 0x97C3 without arguments, sent while the view was still showing its
// panel, and the view freed after it.
void ExpectClosedOnce(const char* what) {
    ASSERT_TRUE(SettleUntil(Gone)) << what;
    const auto r = Results();
    ASSERT_EQ(r.size(), 1u) << what;
    EXPECT_EQ(r[0].event, PB_VIEW_ITEM_CLOSED) << what;
    EXPECT_EQ(r[0].a1, 0u) << what;
    EXPECT_EQ(g_state_then, PB_VIEW_ITEM_SHOWING) << what;
    EXPECT_EQ(g_panel_then, SM_PANEL_OPEN_REPLACEABLE) << what;
    g_view = nullptr;
    // Free again for the next one.
    void* next = nullptr;
    InUi([&] { next = pb_view_item_delegApplication_create(0, Caller()); });
    ASSERT_NE(next, nullptr) << what;
    InUi([&] { ooc_send0(next, CFRAME_TERMINATE); });
    ASSERT_TRUE(Gone());
}

// ---- Cases ----

// The entry's panel: the four commands' values in their widgets, the
// picture; a second start and a digit change nothing; back closes it.
void ShowsTheEntry() {
    static const PbViewItem item{U(kName), U(kNumber), kMobileIcon, 1};
    Start(&item);
    EXPECT_EQ(LabelText(PB_VIEW_ITEM_CHILD_NAME), kName);
    EXPECT_EQ(LabelText(PB_VIEW_ITEM_CHILD_TEXT), kNumber);
    EXPECT_EQ(Icon(PB_VIEW_ITEM_CHILD_ICON), kMobileIcon);
    EXPECT_EQ(Icon(PB_VIEW_ITEM_CHILD_MARK), PB_VIEW_ITEM_ICON);
    EXPECT_EQ(LabelText(PB_VIEW_ITEM_CHILD_BACK), TextOf(2731));
    Settle();
    EXPECT_TRUE(golden::MatchesGolden("pb_view_item", gdi_lcd_disp));
    InUi([] {
        EXPECT_EQ(g_view->shown.params11, &item);
        EXPECT_EQ(g_view->shown.value_a, U(kName));
        EXPECT_EQ(g_view->shown.value_b, U(kNumber));
        EXPECT_EQ(g_view->shown.value_c, kMobileIcon);
        EXPECT_EQ(g_view->shown.icon, PB_VIEW_ITEM_ICON);
        EXPECT_EQ(pb_view_item_delegApplication_create(0, Caller()), nullptr) << "one view at a time";
    });
    // A second start while shown is ignored.
    static const PbViewItem other{Id(2731), Id(2731), 0, 0};
    InUi([] { EXPECT_EQ(ooc_send1(g_view, PB_VIEW_ITEM_START, ooc_ptr(&other)), 0u); });
    Settle();
    EXPECT_EQ(LabelText(PB_VIEW_ITEM_CHILD_NAME), kName);
    InUi([] { EXPECT_EQ(g_view->shown.params11, &item); });
    Key('5');
    EXPECT_TRUE(Results().empty()) << "a digit leaves it shown";
    Key(0xE004);
    ExpectClosedOnce("back");
}

// Without the flag: no mark; texts given as text ids.
void TextIdsWithoutTheMark() {
    static const PbViewItem item{Id(2731), Id(2776), 0x80000099, 0};
    Start(&item);
    EXPECT_EQ(LabelText(PB_VIEW_ITEM_CHILD_NAME), TextOf(2731));
    EXPECT_EQ(LabelText(PB_VIEW_ITEM_CHILD_TEXT), TextOf(2776));
    EXPECT_EQ(Icon(PB_VIEW_ITEM_CHILD_ICON), 0x80000099u);
    EXPECT_EQ(Icon(PB_VIEW_ITEM_CHILD_MARK), 0u);
    Key(0xE006);
    ExpectClosedOnce("clear");
}

// Every way the view closes reports exactly once, as the close
// notification does.
void ClosesOnce() {
    static const PbViewItem item{U(kName), U(kNumber), kMobileIcon, 0};
    // The phone's memory in use is compared over a second round: the first
    // texts and pictures shown and the first use of each key fill the
    // servers' own records.
    struct Case {
        const char* what;
        std::uint16_t key;  // 0: the call server's indication
    };
    const Case cases[] = {{"back", 0xE004}, {"clear", 0xE006}, {"end key", 0xE002}, {"call indication", 0}};
    unsigned blocks = 0;
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            Start(&item);
            if (c.key) Key(c.key);
            else CallIndication();
            ExpectClosedOnce(c.what);
        }
        Settle();
        if (round == 0) blocks = LiveBlocks();
    }
    EXPECT_EQ(LiveBlocks(), blocks) << "each view and every message freed";
}

// Before its start: the call indication is ignored; the owner's end frees
// it at once without a report.
void EndedBeforeTheStart() {
    Settle();
    const unsigned blocks = LiveBlocks();
    Start(nullptr);
    CallIndication();
    InUi([] { EXPECT_EQ(g_view->g.state, PB_VIEW_ITEM_WAITING); });
    InUi([] { ooc_send0(g_view, CFRAME_TERMINATE); });
    EXPECT_TRUE(Gone());
    EXPECT_TRUE(Results().empty());
    g_view = nullptr;
    Settle();
    EXPECT_EQ(LiveBlocks(), blocks);
}

// The owner ends it while its panel is still opening: no report; it ends
// once the panel has opened and closed again; a second end changes
// nothing; the call indication meanwhile reports nothing.
void EndedWhileOpening() {
    static const PbViewItem item{U(kName), U(kNumber), kMobileIcon, 1};
    Settle();
    const unsigned blocks = LiveBlocks();
    ClearResults();
    WatchReports();
    InUi([] {
        g_view = static_cast<pb_view_item_delegApplication*>(pb_view_item_delegApplication_create(0, Caller()));
        ooc_send1(g_view, PB_VIEW_ITEM_START, ooc_ptr(&item));
        EXPECT_EQ(g_view->g.panel_state, SM_PANEL_OPENING);
        ooc_send0(g_view, CFRAME_TERMINATE);
        EXPECT_EQ(g_view->g.panel_state, SM_PANEL_OPENING_END);
        EXPECT_EQ(g_view->g.state, PB_VIEW_ITEM_ENDED);
        ooc_send0(g_view, CFRAME_TERMINATE);
        EXPECT_EQ(g_view->g.panel_state, SM_PANEL_OPENING_END) << "a second end";
        std::uint8_t* p = CM_KMFMes_Alloc(4);
        p[0] = 0, p[1] = 0x05, p[2] = 1, p[3] = 2;
        ooc_send(g_view, CL_MESSAGE_IN, 0, ooc_ptr(p), CFrameKey(CFRAME_RES_CALL, 0x05));
    });
    ASSERT_TRUE(SettleUntil(Gone));
    EXPECT_TRUE(Results().empty());
    g_view = nullptr;
    Settle();
    EXPECT_EQ(LiveBlocks(), blocks);
}

}  // namespace pb_view_item_cases

TEST(PbViewItem, ShowsTheEntryAndClosesOnBack) { dialog_test::Run(pb_view_item_cases::ShowsTheEntry); }
TEST(PbViewItem, TextIdsWithoutTheMark) { dialog_test::Run(pb_view_item_cases::TextIdsWithoutTheMark); }
TEST(PbViewItem, EveryCloseReportsOnce) { dialog_test::Run(pb_view_item_cases::ClosesOnce); }
TEST(PbViewItem, EndedBeforeTheStartWithoutAReport) { dialog_test::Run(pb_view_item_cases::EndedBeforeTheStart); }
TEST(PbViewItem, EndedWhileItsPanelOpens) { dialog_test::Run(pb_view_item_cases::EndedWhileOpening); }
