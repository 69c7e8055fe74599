// The options list dialog on a running UI task: choosing with soft key A
// after two moves, a long list opening at its selected row, the numbering
// flag, the '#' key with and without help, keys that stay and keys that end
// the list, the send key, back, a withdrawal and a terminate before the
// request.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "text_viewer_deleg.h"
#include "service_recorder.h"
#include "dialog_harness.h"
#include "gdi.h"
#include "golden.h"
#include "opt_app.h"
#include "panel_server.h"
#include "pnl_list.h"
#include "text.h"

namespace optlist_test {

namespace {

using namespace dialog_test;

// Item texts "Item 1" to "Item 30".
std::u16string g_texts[OPT_DELEG_ITEMS_MAX_COUNT];
const ucs2_char* U(const std::u16string& s) { return reinterpret_cast<const ucs2_char*>(s.c_str()); }
const std::u16string kTitle = u"Options";

OptListDelegStart Record(unsigned count, std::uint32_t flags, std::uint8_t selected = 0) {
    OptListDelegStart r;
    std::memset(&r, 0, sizeof r);
    for (unsigned i = 0; i < OPT_DELEG_ITEMS_MAX_COUNT; ++i) {
        g_texts[i] = u"Item " + std::u16string(1, u'0' + (i + 1) / 10 % 10) + std::u16string(1, u'0' + (i + 1) % 10);
        if (i + 1 < 10) g_texts[i] = u"Item " + std::u16string(1, u'0' + (i + 1));
        r.items[i] = U(g_texts[i]);
        r.icons[i] = 1;
    }
    r.title = U(kTitle);
    r.texts[0] = TEXT_ID(2776);
    r.texts[1] = TEXT_ID(2731);
    r.flags = flags;
    r.count = static_cast<std::uint8_t>(count);
    r.selected = selected;
    return r;
}

opt_delegApplication* g_dialog = nullptr;

// Creates the dialog and starts it with the record (a local of the UI
// task's action: the dialog copies it), then waits for the configured list.
void Open(const OptListDelegStart& record) {
    ClearResults();
    service_recorder::reset();
    InUi([&] {
        OptListDelegStart local = record;
        g_dialog = static_cast<opt_delegApplication*>(opt_delegApplication_create(0, Caller()));
        ASSERT_NE(g_dialog, nullptr);
        EXPECT_EQ(ooc_send1(g_dialog, OPT_DELEG_START, ooc_ptr(&local)), 1u);
        EXPECT_EQ(ooc_send1(g_dialog, OPT_DELEG_START, ooc_ptr(&local)), 0u) << "a second request is dropped";
        std::memset(&local, 0, sizeof local);
    });
    Watch(g_dialog);
    ASSERT_TRUE(SettleUntil([] {
        auto* list = static_cast<ListPanel*>(ChildOf(g_dialog, OPT_CHILD_LIST));
        return g_dialog->frame.panel_state == SM_PANEL_OPEN_REPLACEABLE && list && list->valid.count > 0;
    }));
}

ListPanel* List() { return static_cast<ListPanel*>(ChildOf(g_dialog, OPT_CHILD_LIST)); }
std::int32_t FirstRow() { return static_cast<std::int32_t>(ooc_send1(List(), WGT_GET_ATTRIBUTE, LIST_ATTR_FIRST)); }
std::u16string NumberText() {
    return g_dialog->number_text ? std::u16string(reinterpret_cast<const char16_t*>(g_dialog->number_text)) : u"?";
}

// Indicator requests {request code, the label's widget id} that reached the
// indicator service.
std::vector<std::pair<int, int>> Indicators() {
    std::vector<std::pair<int, int>> out;
    for (const service_recorder::Seen& s : service_recorder::seen()) {
        if (s.object != UI_SERVICE_INDICATORS || s.payload.size() < sizeof(PANEL_MSG_SERVICE)) continue;
        PANEL_MSG_SERVICE m;
        std::memcpy(&m, s.payload.data(), sizeof m);
        const auto* item = reinterpret_cast<const PANEL_CHILD_ENTRY*>(m.a1);
        out.emplace_back(m.code[1], item ? item->id : -1);
    }
    return out;
}

// Waits until the dialog is gone; the results then.
std::vector<Result> UntilGone() {
    EXPECT_TRUE(SettleUntil([] { return DialogFrame_LiveCount() == 0; }));
    Watch(nullptr);
    g_dialog = nullptr;
    return Results();
}

void ChooseAfterTwoMoves() {
    Open(Record(5, 0));
    EXPECT_EQ(List()->base.count, 5);
    EXPECT_EQ(List()->focus, 0);
    EXPECT_EQ(NumberText(), u"1");
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(g_dialog->title_text)), u"Options");
    const auto shown = Indicators();
    EXPECT_EQ(shown, (std::vector<std::pair<int, int>>{{1, 33}, {1, 5}})) << "the number, then the title";
    EXPECT_TRUE(golden::MatchesGolden("optlist_five", gdi_lcd_disp));

    service_recorder::reset();
    Key(0xE008);
    Key(0xE008);
    EXPECT_EQ(List()->focus, 2);
    EXPECT_EQ(g_dialog->selected, 2);
    EXPECT_EQ(NumberText(), u"3");
    EXPECT_EQ(Indicators(), (std::vector<std::pair<int, int>>{{2, 33}, {2, 33}}));
    EXPECT_TRUE(Results().empty()) << "no focus reports without flag 0x200";
    EXPECT_TRUE(golden::MatchesGolden("optlist_five_down", gdi_lcd_disp));

    // At the choice every item has been released.
    int remaining = -1;
    OnResult([&](const Result& r) {
        if (r.event == OPT_DELEG_CHOSEN) remaining = g_dialog->model ? g_dialog->model->remaining : -2;
    });
    service_recorder::reset();
    Key(0xE003);
    const auto r = UntilGone();
    OnResult(nullptr);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].event, OPT_DELEG_CHOSEN);
    EXPECT_EQ(r[0].a1, 2u);
    EXPECT_EQ(r[0].a2, OPT_DELEG_SOFTKEY_A);
    EXPECT_EQ(r[0].a3, 0u) << "the first visible row";
    EXPECT_EQ(r[0].state, OPT_STATE_CLOSING);
    EXPECT_EQ(remaining, 0);
    EXPECT_NE(r[0].panel_state, SM_PANEL_OPEN_REPLACEABLE) << "the list had gone";
    EXPECT_EQ(r[1].event, OPT_DELEG_GONE);
    EXPECT_EQ(r[1].state, OPT_STATE_IDLE);
    EXPECT_EQ(Indicators(), (std::vector<std::pair<int, int>>{{3, 33}, {3, 5}})) << "both indicators removed";
}

void LongListAndWithdrawal() {
    const unsigned blocks = LiveBlocks();
    Open(Record(30, 0, 12));
    EXPECT_EQ(List()->focus, 12);
    EXPECT_EQ(FirstRow(), 12) << "selected 12 opens with row 12 first";
    EXPECT_EQ(NumberText(), u"13");
    EXPECT_TRUE(golden::MatchesGolden("optlist_thirty_12", gdi_lcd_disp));
    // Withdrawn by the caller: nothing but the end report.
    InUi([] { EXPECT_EQ(ooc_send0(g_dialog, OPT_DELEG_WITHDRAW), 1u); });
    const auto r = UntilGone();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].event, OPT_DELEG_GONE);
    Settle();
    EXPECT_EQ(LiveBlocks(), blocks);

    // Selected 4 opens at row 0; a count above 30 counts as 30 and a
    // selected index above 29 as 0.
    Open(Record(30, 0, 4));
    EXPECT_EQ(FirstRow(), 0);
    InUi([] { ooc_send0(g_dialog, DLG_TERMINATE); });
    EXPECT_EQ(UntilGone().size(), 1u);
    OptListDelegStart big = Record(30, 0, 40);
    big.count = 45;
    Open(big);
    EXPECT_EQ(g_dialog->item_count, 30);
    EXPECT_EQ(List()->focus, 0);
    InUi([] { ooc_send0(g_dialog, DLG_TERMINATE); });
    EXPECT_EQ(UntilGone().size(), 1u);
    Settle();
    EXPECT_EQ(LiveBlocks(), blocks);
}

void NumberingFlagAndFocusReports() {
    Open(Record(5, OPT_FLAG_NO_NUMBERING | OPT_FLAG_REPORT_FOCUS));
    EXPECT_EQ(NumberText(), u"");
    service_recorder::reset();
    Key(0xE008);
    Key(0xE007);
    Key(0xE007);
    EXPECT_EQ(NumberText(), u"") << "the number indicator stays empty";
    EXPECT_TRUE(Indicators().empty()) << "and is not updated";
    std::vector<OocWord> focus;
    for (const Result& r : Results()) {
        EXPECT_EQ(r.event, OPT_DELEG_FOCUS);
        focus.push_back(r.a1);
    }
    EXPECT_EQ(focus, (std::vector<OocWord>{1, 0, 4})) << "every move reported; the list wraps";
    // Back: 0x9052 after the releases, then the end report.
    ClearResults();
    Key(0xE004);
    EXPECT_EQ(Events(), (std::vector<std::uint16_t>{OPT_DELEG_BACK, OPT_DELEG_GONE}))
        << "back reported after the items went";
    UntilGone();
}

void HashKeyAndKeys() {
    // '#' with 0x4000: the focused item's help in the viewer; the list stays.
    OptListDelegStart help = Record(5, OPT_FLAG_HELP);
    help.item_flags[1] = OPT_ITEM_MARKED;
    Open(help);
    Key(0xE008);
    Key('#');
    ASSERT_NE(g_dialog->help, nullptr);
    ASSERT_NE(g_dialog->help_viewer, nullptr);
    EXPECT_EQ(DialogFrame_LiveCount(), 2u) << "the list and its help viewer";
    EXPECT_EQ(g_dialog->help->text, U(g_texts[1]));
    EXPECT_EQ(g_dialog->help->soft_key_c, TEXT_ID(102));
    EXPECT_EQ(g_dialog->help->flags, 0x51) << "a marked item";
    EXPECT_EQ(g_dialog->frame.state, OPT_STATE_SHOWN);
    EXPECT_TRUE(Results().empty());
    // The viewer's right soft key ends it; the list frees the help record.
    ASSERT_TRUE(SettleUntil([] { return DialogFrame_Of(g_dialog->help_viewer)->panel_state == SM_PANEL_OPEN_REPLACEABLE; }));
    Key(0xE004);
    ASSERT_TRUE(SettleUntil([] { return g_dialog->help == nullptr; })) << "the help record goes with the viewer";
    EXPECT_EQ(g_dialog->help_viewer, nullptr);
    InUi([] { ooc_send0(g_dialog, DLG_TERMINATE); });
    UntilGone();

    // Without 0x4000 and 0x400, '#' ends the list at once.
    Open(Record(5, 0));
    Key('#');
    auto r = UntilGone();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].event, OPT_DELEG_KEY);
    EXPECT_EQ(r[0].a1, OPT_DELEG_HASH_KEY);
    EXPECT_EQ(r[0].state, OPT_STATE_SHOWN) << "reported at once, before the list goes";
    EXPECT_EQ(r[1].event, OPT_DELEG_GONE);

    // A digit with 0x400 stays; with 0x2000 as well it ends the list.
    Open(Record(5, OPT_FLAG_KEYS_STAY));
    Key('5');
    Key(0xE006);
    EXPECT_TRUE(Results().empty());
    EXPECT_EQ(g_dialog->frame.state, OPT_STATE_SHOWN);
    InUi([] { ooc_send0(g_dialog, DLG_TERMINATE); });
    UntilGone();
    Open(Record(5, OPT_FLAG_KEYS_STAY | OPT_FLAG_KEYS_END | OPT_FLAG_NO_GONE));
    Key('3');
    r = UntilGone();
    ASSERT_EQ(r.size(), 1u) << "no end report with 0x8000";
    EXPECT_EQ(r[0].event, OPT_DELEG_KEY);
    EXPECT_EQ(r[0].a1, 3u);

    // The clear key ends a plain list with code 12.
    Open(Record(5, 0));
    Key(0xE006);
    r = UntilGone();
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r[0].a1, OPT_DELEG_CLEAR_KEY);
}

void SendKeyAndSoftKeyA() {
    // The send key chooses only with 0x8; soft key A not with 0x80.
    Open(Record(5, OPT_FLAG_NO_SOFTKEY_A));
    Key(0xE005);
    Key(0xE003);
    EXPECT_TRUE(Results().empty());
    InUi([] { ooc_send0(g_dialog, DLG_TERMINATE); });
    UntilGone();
    Open(Record(8, OPT_FLAG_SEND_CHOOSES, 7));
    Key(0xE005);
    const auto r = UntilGone();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].event, OPT_DELEG_CHOSEN);
    EXPECT_EQ(r[0].a1, 7u);
    EXPECT_EQ(r[0].a2, OPT_DELEG_SEND_KEY);
    EXPECT_EQ(r[0].a3, 7u) << "the first row the list showed";
}

void TerminatedBeforeTheRequest() {
    const unsigned blocks = LiveBlocks();
    ClearResults();
    InUi([] {
        void* d = opt_delegApplication_create(0, Caller());
        ooc_send0(d, DLG_TERMINATE);
    });
    EXPECT_EQ(Events(), std::vector<std::uint16_t>{OPT_DELEG_GONE}) << "no flags to read: the end is reported";
    EXPECT_EQ(DialogFrame_LiveCount(), 0u);
    EXPECT_EQ(LiveBlocks(), blocks);
}

// Rows with icons: an image beside each label, a row without one (icon 1)
// showing only its label.
void IconRows() {
    OptListDelegStart r = Record(3, OPT_FLAG_ICONS);
    r.icons[0] = 0x80000088;
    r.icons[1] = 0x8000008E;
    Open(r);
    EXPECT_TRUE(golden::MatchesGolden("optlist_icons", gdi_lcd_disp));
    InUi([] { ooc_send0(g_dialog, DLG_TERMINATE); });
    UntilGone();
}

void OptListScenario() {
    ChooseAfterTwoMoves();
    LongListAndWithdrawal();
    NumberingFlagAndFocusReports();
    HashKeyAndKeys();
    SendKeyAndSoftKeyA();
    TerminatedBeforeTheRequest();
    IconRows();
}

TEST(OptionsListDialog, ChoicesKeysHelpAndWithdrawalOnTheUiTask) { dialog_test::Run(OptListScenario); }

}  // namespace

}  // namespace optlist_test
