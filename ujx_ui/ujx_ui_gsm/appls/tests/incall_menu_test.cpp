// The in-call options menu on a running UI task (the dialog harness): a test
// object in the in-call application's place (object 0xC2) answers the state
// snapshot from a record the test sets, the harness's caller is the menu's
// requester and records its reports, and the options list is the real one,
// driven by keys. The stored setting of items 30 and 31 lives in a fresh
// permanent memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_harness.h"
#include "gdi.h"
#include "golden.h"
#include "incall_menu.h"
#include "os_hw.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "text.h"

namespace {

using namespace dialog_test;
using Codes = std::vector<std::uint8_t>;

// ---- The in-call application's stand-in for the test ----

InCallStateRecord g_record;
unsigned g_snapshots = 0;

OocWord Snapshot(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if (auto* r = ooc_as<InCallStateRecord>(a1)) *r = g_record;
    ++g_snapshots;
    return 0;
}
const OocEvent kInCallEvents[] = {{InCall_GetMenuStatus, Snapshot}, {0, nullptr}};
const OocClass kInCallClass = {&kInCallClass, &ConnLayer_Class, kInCallEvents, 1, sizeof(ConnLayer), "TestInCall"};
ConnLayer g_incall{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};

// The situation of the first case of the menu's rules: config bits 0x0002
// (one active call), loudspeaker off, accessory mode 0, not muted, no
// digits, the 0x9315 flag 0, the active slot the changing one, f1 = 0.
InCallStateRecord Base() {
    InCallStateRecord r;
    std::memset(&r, 0, sizeof r);
    r.active_slot = 0;
    r.held_slot = r.waiting_slot = r.outgoing_slot = 0xFF;
    r.changing_slot = 0;
    r.config_bits[0] = 0x02;
    r.call_count = 1;
    return r;
}

void Config(InCallStateRecord& r, std::uint16_t bits) {
    r.config_bits[0] = static_cast<std::uint8_t>(bits);
    r.config_bits[1] = static_cast<std::uint8_t>(bits >> 8);
}

std::unique_ptr<PmmTestFolder> g_folder;

// The in-call stand-in registered, permanent memory on a fresh folder; the
// stored setting absent until a test writes it.
void Start() {
    g_record = Base();
    g_snapshots = 0;
    g_folder = std::make_unique<PmmTestFolder>();
    InUi([] {
        pmm_init();
        ASSERT_TRUE(pmm_started());
        g_incall = ConnLayer{&kInCallClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
        ASSERT_NE(CM_ComMgr_Register(&g_incall, INCALL_APP_OBJECT, 0), 0);
        CM_ComMgr_SetReady(&g_incall);
    });
}

void Stop() {
    InUi([] {
        CM_ComMgr_Unregister(&g_incall);
        pmm_stop();
    });
    g_folder.reset();
}

// The stored on/off setting of items 30 and 31.
void Setting(std::uint8_t value) {
    InUi([=] {
        std::uint8_t byte = value;
        ASSERT_EQ(pmm_record_write(INCALL_MENU_SETTING_GROUP, INCALL_MENU_SETTING_RECORD, &byte, 1), PMM_OK);
    });
}
void NoSetting() {
    InUi([] { pmm_record_delete(INCALL_MENU_SETTING_GROUP, INCALL_MENU_SETTING_RECORD); });
}

// ---- Opening and the reports ----

InCallMenuApp* g_menu = nullptr;
// The menu's state when the open event returned, and the phone's clock then.
std::uint8_t g_opened_state = 0xFF;
std::uint32_t g_opened_ms = 0;

// A menu created and opened; the codes it shows once the list is up (empty
// when it found nothing to show).
Codes Open(std::uint8_t preselect = INCALL_MENU_NO_ITEM, std::uint8_t move = 0) {
    ClearResults();
    g_menu = nullptr;
    InUi([&] {
        g_menu = static_cast<InCallMenuApp*>(InCallMenuApp_create(0x1234, Caller()));
        ASSERT_NE(g_menu, nullptr);
        const InCallMenuOpenArg arg{preselect, move};
        ooc_send1(g_menu, InCallMenu_Open, ooc_ptr(&arg));
        g_opened_state = g_menu->state;
        g_opened_ms = os_hw_time_ms_get();
    });
    if (!g_menu || g_opened_state != INCALL_MENU_SHOWN) return {};
    EXPECT_TRUE(SettleUntil([] { return PanelOf(g_menu->options) != nullptr; })) << "the list shown";
    return Codes(g_menu->codes, g_menu->codes + g_menu->count);
}

// The reports once the menu has gone.
std::vector<std::uint16_t> UntilGone() {
    EXPECT_TRUE(SettleUntil([] { return incall_menu_instance() == nullptr && DialogFrame_LiveCount() == 0; }));
    g_menu = nullptr;
    return Events();
}

std::uint8_t DefaultItem() {
    std::uint8_t code = 0;
    InUi([&] { code = incall_menu_default_item(); });
    return code;
}
bool IsOffered(std::uint8_t code) {
    bool offered = false;
    InUi([&] { offered = incall_menu_item_offered(code); });
    return offered;
}

// ---- The first situation and the stored setting ----

// One menu shown and closed: the blocks the list and the timers keep from
// their first use are then taken.
void WarmUp() {
    Open();
    InUi([] { ooc_send0(g_menu, InCallMenu_Close); });
    UntilGone();
}

void FirstSituation() {
    Start();
    WarmUp();
    const unsigned blocks = LiveBlocks();
    const struct {
        const char* what;
        int setting;  // -1: no record
        bool loudspeaker;
        Codes codes;
    } cases[] = {
        {"setting 0", 0, false, {1, 30, 20, 11, 22, 24, 25, 6}},
        {"setting unreadable", -1, false, {1, 30, 31, 20, 11, 22, 24, 25, 6}},
        {"setting 1", 1, false, {1, 31, 20, 11, 22, 24, 25, 6}},
        {"setting 2: neither value", 2, false, {1, 30, 31, 20, 11, 22, 24, 25, 6}},
        {"setting 0, loudspeaker on", 0, true, {2, 20, 11, 22, 24, 25, 6}},
        {"setting unreadable, loudspeaker on", -1, true, {2, 30, 31, 20, 11, 22, 24, 25, 6}},
    };
    for (const auto& c : cases) {
        if (c.setting < 0) NoSetting();
        else Setting(static_cast<std::uint8_t>(c.setting));
        g_record = Base();
        g_record.loudspeaker = c.loudspeaker;
        EXPECT_EQ(DefaultItem(), c.codes.front()) << c.what;
        for (std::uint8_t code = 0; code <= INCALL_MENU_NO_ITEM; ++code) {
            const bool listed = std::find(c.codes.begin(), c.codes.end(), code) != c.codes.end();
            EXPECT_EQ(IsOffered(code), listed) << c.what << ": code " << int(code);
        }
        EXPECT_EQ(Open(), c.codes) << c.what;
        if (c.setting == 0 && !c.loudspeaker) EXPECT_TRUE(golden::MatchesGolden("incall_menu_first", gdi_lcd_disp));
        InUi([] { ooc_send0(g_menu, InCallMenu_Close); });
        EXPECT_EQ(UntilGone(), std::vector<std::uint16_t>{InCallMenu_Done}) << c.what;
    }
    EXPECT_EQ(LiveBlocks(), blocks) << "every snapshot freed";
    Stop();
}

TEST(InCallMenu, ConfigBitsTwoOfferTheirItemsInOrderWithTheStoredSetting) { dialog_test::Run(FirstSituation); }

// ---- The item rules ----

void ItemRules() {
    Start();
    Setting(0);
    using Change = void (*)(InCallStateRecord&);
    const struct {
        const char* what;
        std::uint16_t config;
        Change change;
        std::uint8_t code;
        bool offered;
    } cases[] = {
        {"0: the 0x9315 flag", 0x0002, [](InCallStateRecord& r) { r.extra_flag = 1; }, 0, true},
        {"0: no flag", 0x0002, [](InCallStateRecord&) {}, 0, false},
        {"1: accessory mode 4", 0x0002, [](InCallStateRecord& r) { r.accessory_mode = 4; }, 1, false},
        {"1: accessory mode 0x10", 0x0002, [](InCallStateRecord& r) { r.accessory_mode = 0x10; }, 1, true},
        {"22: speech-blocked by 0x100", 0x0100, [](InCallStateRecord&) {}, 22, false},
        {"6: speech-blocked by 0x800", 0x0800, [](InCallStateRecord&) {}, 6, false},
        {"22: not blocked by 0x200", 0x0200, [](InCallStateRecord&) {}, 22, true},
        {"3: loudspeaker, mode 0x11", 0x0002, [](InCallStateRecord& r) { r.loudspeaker = 1, r.accessory_mode = 0x11; }, 3, true},
        {"2: loudspeaker, mode 0x11", 0x0002, [](InCallStateRecord& r) { r.loudspeaker = 1, r.accessory_mode = 0x11; }, 2, false},
        {"4: loudspeaker, mode 0x21", 0x0002, [](InCallStateRecord& r) { r.loudspeaker = 1, r.accessory_mode = 0x21; }, 4, true},
        {"5: loudspeaker, mode 0x81", 0x0002, [](InCallStateRecord& r) { r.loudspeaker = 1, r.accessory_mode = 0x81; }, 5, true},
        {"5: loudspeaker, mode 0x42", 0x0002, [](InCallStateRecord& r) { r.loudspeaker = 1, r.accessory_mode = 0x42; }, 5, false},
        {"7: muted", 0x0002, [](InCallStateRecord& r) { r.muted = 1; }, 7, true},
        {"6: muted", 0x0002, [](InCallStateRecord& r) { r.muted = 1; }, 6, false},
        {"8: active not changing, f1", 0x0002, [](InCallStateRecord& r) { r.changing_slot = 0xFF, r.sim_line_flags[0][1] = 1; }, 8, true},
        {"8: f1 of the other line only", 0x0002, [](InCallStateRecord& r) { r.changing_slot = 0xFF, r.sim_line_flags[1][1] = 1; }, 8, false},
        {"8: line 2 selected, its f1", 0x0002,
         [](InCallStateRecord& r) { r.changing_slot = 0xFF, r.selected_line = 1, r.sim_line_flags[1][1] = 1; }, 8, true},
        {"8: active changing", 0x0002, [](InCallStateRecord& r) { r.sim_line_flags[0][1] = 1; }, 8, false},
        {"10: f1", 0x0002, [](InCallStateRecord& r) { r.sim_line_flags[0][1] = 1; }, 10, true},
        {"9: held not changing", 0x0004, [](InCallStateRecord& r) { r.held_slot = 1, r.sim_line_flags[0][1] = 1; }, 9, true},
        {"9: held changing", 0x0004, [](InCallStateRecord& r) { r.held_slot = 0, r.sim_line_flags[0][1] = 1; }, 9, false},
        {"9: under 0x1000 without bit 4", 0x1000, [](InCallStateRecord& r) { r.held_slot = 1, r.sim_line_flags[0][1] = 1; }, 9, false},
        {"11: bit 0x100 set", 0x0100, [](InCallStateRecord&) {}, 11, false},
        {"29: bit 0x100 set", 0x0100, [](InCallStateRecord&) {}, 29, true},
        {"29: bit 0x200", 0x0200, [](InCallStateRecord&) {}, 29, false},
        {"12: f1", 0x0006, [](InCallStateRecord& r) { r.sim_line_flags[0][1] = 1; }, 12, true},
        {"12: no f1", 0x0006, [](InCallStateRecord&) {}, 12, false},
        {"13: f0, active not changing", 0x0006, [](InCallStateRecord& r) { r.changing_slot = 5, r.sim_line_flags[0][0] = 1; }, 13, true},
        {"13: bit 0x40", 0x0046, [](InCallStateRecord& r) { r.changing_slot = 5, r.sim_line_flags[0][0] = 1; }, 13, false},
        {"14: f3", 0x0006, [](InCallStateRecord& r) { r.sim_line_flags[0][3] = 1; }, 14, true},
        {"14: bit 0x80", 0x0086, [](InCallStateRecord& r) { r.sim_line_flags[0][3] = 1; }, 14, false},
        {"15: bit 0x20 and f3", 0x0022, [](InCallStateRecord& r) { r.sim_line_flags[0][3] = 1; }, 15, true},
        {"15: f3 without bit 0x20", 0x0002, [](InCallStateRecord& r) { r.sim_line_flags[0][3] = 1; }, 15, false},
        {"16: one call, bit 0x200", 0x0200, [](InCallStateRecord&) {}, 16, true},
        {"16: two calls", 0x0200, [](InCallStateRecord& r) { r.call_count = 2; }, 16, false},
        {"17: bit 0x400", 0x0400, [](InCallStateRecord& r) { r.call_count = 0; }, 17, true},
        {"17: under 0x200", 0x0200, [](InCallStateRecord&) {}, 17, false},
        {"18: bit 0x800", 0x0800, [](InCallStateRecord&) {}, 18, true},
        {"19: f1 and f2", 0x000A, [](InCallStateRecord& r) { r.sim_line_flags[0][1] = r.sim_line_flags[0][2] = 1; }, 19, true},
        {"19: f2 alone", 0x000A, [](InCallStateRecord& r) { r.sim_line_flags[0][2] = 1; }, 19, false},
        {"21: waiting, f2", 0x000A, [](InCallStateRecord& r) { r.waiting_slot = 1, r.sim_line_flags[0][2] = 1; }, 21, true},
        {"21: no waiting call", 0x000A, [](InCallStateRecord& r) { r.sim_line_flags[0][2] = 1; }, 21, false},
        {"23: two calls", 0x0006, [](InCallStateRecord& r) { r.call_count = 2; }, 23, true},
        {"23: two calls, one waiting", 0x0016, [](InCallStateRecord& r) { r.call_count = 2, r.waiting_slot = 1; }, 23, false},
        {"23: three calls, one waiting", 0x0016, [](InCallStateRecord& r) { r.call_count = 3, r.waiting_slot = 1; }, 23, true},
        {"24: bit 0x10", 0x0110, [](InCallStateRecord&) {}, 24, false},
        {"24: no bit 0x10", 0x0100, [](InCallStateRecord&) {}, 24, true},
        {"25: no bit 0x10", 0x0002, [](InCallStateRecord&) {}, 25, true},
        {"27: digits typed", 0x0002, [](InCallStateRecord& r) { r.digits_typed = 1; }, 27, true},
        {"28: digits typed", 0x1000, [](InCallStateRecord& r) { r.digits_typed = 1; }, 28, true},
        {"30: accessory mode 0x10", 0x0002, [](InCallStateRecord& r) { r.accessory_mode = 0x10; }, 30, false},
        {"20: under 0x1000", 0x1FFF, [](InCallStateRecord&) {}, 20, true},
        {"20: key 0x0300", 0x0300, [](InCallStateRecord&) {}, 20, false},
        {"20: key 0x0001", 0x0001, [](InCallStateRecord&) {}, 20, false},
        {"20: key 0x0F00 masks the low bits", 0x0412, [](InCallStateRecord&) {}, 20, true},
        {"26: in no list", 0x0002, [](InCallStateRecord&) {}, 26, false},
        {"0x20", 0x0002, [](InCallStateRecord&) {}, INCALL_MENU_NO_ITEM, false},
    };
    for (const auto& c : cases) {
        g_record = Base();
        Config(g_record, c.config);
        c.change(g_record);
        EXPECT_EQ(IsOffered(c.code), c.offered) << c.what;
    }
    // Key 0x0300 and an unknown low key: no list, no default.
    for (std::uint16_t config : {0x0300, 0x0001, 0x0008, 0x0000}) {
        g_record = Base();
        Config(g_record, config);
        EXPECT_EQ(DefaultItem(), INCALL_MENU_NO_ITEM) << config;
    }
    // Without the in-call application nothing is offered.
    InUi([] { CM_ComMgr_Unregister(&g_incall); });
    g_record = Base();
    const unsigned before = g_snapshots;
    EXPECT_EQ(DefaultItem(), INCALL_MENU_NO_ITEM);
    EXPECT_FALSE(IsOffered(20));
    EXPECT_EQ(g_snapshots, before);
    InUi([] {
        g_incall = ConnLayer{&kInCallClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
        ASSERT_NE(CM_ComMgr_Register(&g_incall, INCALL_APP_OBJECT, 0), 0);
        CM_ComMgr_SetReady(&g_incall);
    });
    // The texts of the codes.
    EXPECT_EQ(incall_menu_item_text(1), 715);
    EXPECT_EQ(incall_menu_item_softkey_text(1), 718);
    EXPECT_EQ(incall_menu_item_text(31), 214);
    EXPECT_EQ(incall_menu_item_text(32), 0);
    Stop();
}

TEST(InCallMenu, ItemRules) { dialog_test::Run(ItemRules); }

// ---- Opening, the answers and the reports ----

void Reports() {
    Start();
    Setting(0);
    WarmUp();
    const unsigned blocks = LiveBlocks();

    // The single instance.
    ASSERT_EQ(Open(), (Codes{1, 30, 20, 11, 22, 24, 25, 6}));
    EXPECT_EQ(g_menu->options_record.selected, 0);
    EXPECT_EQ(g_menu->options_record.title, TEXT_ID(INCALL_MENU_TXT_TITLE));
    EXPECT_EQ(g_menu->options_record.texts[0], TEXT_ID(INCALL_MENU_TXT_SELECT));
    EXPECT_EQ(g_menu->options_record.texts[1], TEXT_ID(INCALL_MENU_TXT_EXIT));
    EXPECT_EQ(g_menu->options_record.items[1], TEXT_ID(215));
    InUi([] {
        EXPECT_EQ(InCallMenuApp_create(0, Caller()), nullptr) << "one menu at a time";
        const InCallMenuOpenArg arg{INCALL_MENU_NO_ITEM, 0};
        EXPECT_EQ(ooc_send1(g_menu, InCallMenu_Open, ooc_ptr(&arg)), 0u) << "opened once";
    });

    // Chosen with soft key A after one move: the code of the second row,
    // then the end.
    Key(0xE008);
    Key(0xE003);
    std::vector<std::uint16_t> events = UntilGone();
    ASSERT_EQ(events, (std::vector<std::uint16_t>{InCallMenu_Selected, InCallMenu_Done}));
    EXPECT_EQ(Results()[0].a1, 30u);

    // Back: exit A; a close while shown: only the end; exit B (the list
    // left by a key), after which further answers are not taken.
    ASSERT_FALSE(Open().empty());
    Key(0xE004);
    EXPECT_EQ(UntilGone(), (std::vector<std::uint16_t>{InCallMenu_ListExitA, InCallMenu_Done}));
    ASSERT_FALSE(Open().empty());
    InUi([] {
        ooc_send0(g_menu, InCallMenu_Close);
        EXPECT_EQ(g_menu->state, INCALL_MENU_ANSWERED);
        ooc_send0(g_menu, InCallMenu_Close);
    });
    EXPECT_EQ(UntilGone(), std::vector<std::uint16_t>{InCallMenu_Done});
    ASSERT_FALSE(Open().empty());
    InUi([] {
        ooc_send0(g_menu, OPT_DELEG_KEY);
        ooc_send1(g_menu, OPT_DELEG_CHOSEN, 0);
        ooc_send0(g_menu, InCallMenu_Close);
    });
    Key(0xE004);
    EXPECT_EQ(UntilGone(), (std::vector<std::uint16_t>{InCallMenu_ListExitB, InCallMenu_Done}));

    // A chosen index one past the list's rows chooses nothing.
    ASSERT_EQ(Open().size(), 8u);
    InUi([] { ooc_send1(g_menu, OPT_DELEG_CHOSEN, 8); });
    Key(0xE004);
    EXPECT_EQ(UntilGone(), std::vector<std::uint16_t>{InCallMenu_Done});

    // A new menu once the last has gone.
    ASSERT_FALSE(Open().empty());
    Key(0xE004);
    UntilGone();
    EXPECT_EQ(LiveBlocks(), blocks);
    Stop();
}

TEST(InCallMenu, TheReportsEndWithDoneAndOneMenuAtATime) { dialog_test::Run(Reports); }

void Selection() {
    Start();
    Setting(0);
    const struct {
        const char* what;
        std::uint8_t preselect;
        std::uint8_t move;
        Codes codes;
        std::uint8_t selected;
    } cases[] = {
        {"preselected 22", 22, 0, {1, 30, 20, 11, 22, 24, 25, 6}, 4},
        {"preselected 31, not offered", 31, 0, {1, 30, 20, 11, 22, 24, 25, 6}, 0},
        {"the first moved to the end", INCALL_MENU_NO_ITEM, 1, {30, 20, 11, 22, 24, 25, 6, 1}, 0},
        {"moved, the moved one preselected", 1, 1, {30, 20, 11, 22, 24, 25, 6, 1}, 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Open(c.preselect, c.move), c.codes) << c.what;
        if (g_menu) EXPECT_EQ(g_menu->options_record.selected, c.selected) << c.what;
        Key(0xE003);
        const std::vector<std::uint16_t> events = UntilGone();
        ASSERT_EQ(events, (std::vector<std::uint16_t>{InCallMenu_Selected, InCallMenu_Done})) << c.what;
        EXPECT_EQ(Results()[0].a1, c.codes[c.selected]) << c.what << ": the focused row chosen";
    }

    // The speech list with bit 0x10 and one call: 29 and 20 are left, the
    // first moved behind the second.
    g_record = Base();
    Config(g_record, 0x0110);
    EXPECT_EQ(Open(INCALL_MENU_NO_ITEM, 1), (Codes{20, 29}));
    Key(0xE004);
    UntilGone();
    // The 0x1000 list (9, 11, 27, 28, 30, 31, 20, 22, 24, 25, 7, 1 to 5)
    // with bit 0x10 and the loudspeaker on in accessory mode 4: 11, 20, 22.
    Config(g_record, 0x1010);
    g_record.loudspeaker = 1;
    g_record.accessory_mode = 0x04;
    EXPECT_EQ(Open(), (Codes{11, 20, 22}));
    Key(0xE004);
    UntilGone();

    // Only one item: moved, it is still shown once.
    Config(g_record, 0x1110);  // 0x1000 list, speech-blocked by 0x100: 20 alone
    EXPECT_EQ(Open(INCALL_MENU_NO_ITEM, 1), (Codes{20}));
    Key(0xE003);
    EXPECT_EQ(UntilGone(), (std::vector<std::uint16_t>{InCallMenu_Selected, InCallMenu_Done}));
    EXPECT_EQ(Results()[0].a1, 20u);
    Stop();
}

TEST(InCallMenu, PreselectionAndTheFirstItemMovedToTheEnd) { dialog_test::Run(Selection); }

// No item: the menu ends one tick later with Done alone, nothing shown.
void NothingToShow() {
    Start();
    std::uint32_t done_ms = 0;
    OnResult([&](const Result& r) {
        if (r.event == InCallMenu_Done) done_ms = os_hw_time_ms_get();
    });
    unsigned blocks = 0;
    for (std::uint16_t config : {0x0300, 0x0001, 0x0008}) {
        if (config == 0x0001) blocks = LiveBlocks();  // the timers' block taken
        g_record = Base();
        Config(g_record, config);
        done_ms = 0;
        EXPECT_TRUE(Open().empty()) << config;
        ASSERT_NE(g_menu, nullptr);
        EXPECT_EQ(g_opened_state, INCALL_MENU_ENDING) << config;
        EXPECT_EQ(UntilGone(), std::vector<std::uint16_t>{InCallMenu_Done}) << config;
        EXPECT_GT(done_ms, g_opened_ms) << config << ": on the timer, not at once";
        EXPECT_EQ(DialogFrame_LiveCount(), 0u) << config << ": no list made";
    }
    EXPECT_EQ(LiveBlocks(), blocks);
    OnResult(nullptr);
    Stop();
}

TEST(InCallMenu, NoItemEndsTheMenuOneTickLaterWithDoneAlone) { dialog_test::Run(NothingToShow); }

}  // namespace
