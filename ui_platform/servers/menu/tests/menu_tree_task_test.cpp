// A menu tree walked on the running UI task: the idle soft key opens the
// menu of a tree with a sub-menu row and more rows than a page; keys move the
// highlight and the scroll bar and wrap at both ends; the left soft key
// chooses a row's soft-key item, whose owner is told and whose observers
// hear the choice. A new text for an entry (request 3 carries an address in
// this process) is taken only from this device.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "menu_app_task.h"
#include "ui_scenario.h"
#include "mtc.h"
#include "SettingsChanged.h"
#include "cm_commgr.h"
#include "cm_group.h"
#include "cm_taskloop.h"
#include "fw_test_support.h"
#include "gdi.h"
#include "host/fatal.h"
#include "kavo_lcd_color.h"
#include "kbd_server.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "editor_app.h"
#include "menu_server.h"
#include "srvms_panel.h"
#include "golden.h"
#include "srvtone.h"
#include "srvtone_tunecontrol.h"
#include "panel_app.h"
#include "panel.h"
#include "wgt_core.h"
#include "os.h"
#include "os_hw.h"
#include "pack_file.h"
#include "panel_server.h"
#include "tasks.h"
#include "ui_services.h"
#include "ybus_drv.h"
#include "zn.h"

namespace {

using namespace menu_app;

constexpr os_task_id kUi = 28;
constexpr std::uint16_t kClient = 0x24, kWatcher = 0x25, kOwner = 0x26;
constexpr std::uint16_t kKeyboard = 0x1B, kSettings = 0x41;

// ---- The tree: the idle soft key's menu (0x0886) of eight rows, the third a
// sub-menu (0x0D00) of three entries ----

constexpr std::uint16_t kMain = MENU_ROOT_SOFT_KEY, kSub = 0x0D00;
constexpr unsigned kMainRows = 8, kSubRows = 3, kSubRow = 2;
// The id of a row of the main menu (0-based).
constexpr std::uint16_t RowId(unsigned row) {
    return row == kSubRow ? kSub : static_cast<std::uint16_t>(0x0A00 + row);
}

const MENU_OBSERVER kWatch[] = {
    {0, 0, MENU_EVENT_SELECTED, kWatcher, 0, 0},
    {0, 0, MENU_EVENT_OWNER_SELECTED, kWatcher, 0, MENU_OBSERVER_LAST},
};

// The menu sets: an entry's text is its list entry (view 3); the soft-key
// items of kind 2 are shown by views 4 (left, zone 21) and 5 (right, zone 25).
const MENU_TEMPLATE kTemplates[] = {{1, 1, 3, nullptr}, {2, 1, 4, nullptr}, {2, 2, 5, nullptr}, {0, 0, 0, nullptr}};
const MENU_VIEW kViews[] = {
    {1, 3, 0, 0, 0, 199, 198}, {0, 4, 0, 0, 21, 207, 0}, {0, 5, 0, 0, 25, 210, 0}, {0, 0, 0, 0, 0, 0, 0}};
// Definition 1: a row of two lines, its text (kind 1, position 1) over its
// value (kind 1, position 2), a list entry of view type 5.
const MENU_TEMPLATE kValueTemplates[] = {
    {1, 1, 3, nullptr}, {1, 2, 3, nullptr}, {2, 1, 4, nullptr}, {2, 2, 5, nullptr}, {0, 0, 0, nullptr}};
const MENU_VIEW kValueViews[] = {
    {1, 3, 5, 0, 0, 199, 198}, {0, 4, 0, 0, 21, 207, 0}, {0, 5, 0, 0, 25, 210, 0}, {0, 0, 0, 0, 0, 0, 0}};
const MENU_DEF kRows[] = {{0, kTemplates, kViews, &menu_panel_definitions[0]},
                          {1, kValueTemplates, kValueViews, &menu_panel_definitions[0]}};
const MENU_SET kSets[MENU_SETS] = {{0, 1, kRows}, {1, 1, kRows}, {2, 1, kRows},
                                   {3, 1, kRows}, {4, 1, kRows}, {5, 1, kRows}};

// The items' flags: the left soft key of the sub-menu's row enters it
// (action code 6), the right soft key of its entries goes back one level
// (action code 4).
constexpr std::uint8_t kEnter = 6 << 2, kBackOne = 4 << 2;

struct Tree {
    MENU_ELEMENT_STATE states[kMainRows + kSubRows + 1] = {};
    MENU_ITEM_DATA data[kMainRows + kSubRows] = {};
    MENU_ITEM_DATA select{}, back{};
    // Each row: its text in the list (kind 1) and a left soft-key item
    // "Select" (kind 2, position 1), both reporting to the owner; the
    // sub-menu's entries also have a right soft-key item "Back".
    MENU_ITEM items[kMainRows + kSubRows][4] = {};
    MENU_ITEM_DATA value{};
    MENU_ELEMENT rows[kMainRows + kSubRows] = {};
    MENU_ELEMENT* main_children[kMainRows + 1] = {};
    MENU_ELEMENT* sub_children[kSubRows + 1] = {};
    MENU_ELEMENT main{};
    MENU_ELEMENT* roots[2] = {};

    // With `value_row`, the second row has two lines: its value under it.
    explicit Tree(bool value_row = false) {
        static const char16_t* const kTexts[kMainRows + kSubRows] = {
            u"Messages", u"Contacts", u"Calls",  u"Profiles", u"Settings", u"Alarm",
            u"Games",    u"Extras",   u"Dialled", u"Received", u"Missed"};
        select = MENU_ITEM_DATA{reinterpret_cast<OocWord>(u"Select"), kOwner, 0};
        back = MENU_ITEM_DATA{reinterpret_cast<OocWord>(u"Back"), 0, 0};
        for (unsigned e = 0; e < kMainRows + kSubRows; ++e) {
            const bool sub_entry = e >= kMainRows;
            data[e] = MENU_ITEM_DATA{reinterpret_cast<OocWord>(kTexts[e]), kOwner, 0};
            items[e][0] = MENU_ITEM{&data[e], 0, MENU_ITEM_REPORT, menu_item_kind_byte(1, 1, false),
                                    menu_item_type_byte(0, 1)};
            const std::uint8_t select_flags = MENU_ITEM_REPORT | (e == kSubRow ? kEnter : 0);
            items[e][1] = MENU_ITEM{&select, 1, select_flags, menu_item_kind_byte(2, 1, !sub_entry),
                                    menu_item_type_byte(0, 1)};
            items[e][2] = MENU_ITEM{&back, 2, kBackOne, menu_item_kind_byte(2, 2, true), menu_item_type_byte(0, 0)};
            states[e].menu_set = 1;
        }
        if (value_row) {
            value = MENU_ITEM_DATA{reinterpret_cast<OocWord>(u"Phone memory"), kOwner, 0};
            // Before the "Select", whose item ends a main row's list.
            items[1][3] = items[1][2];
            items[1][2] = items[1][1];
            items[1][1] = MENU_ITEM{&value, 3, 0, menu_item_kind_byte(1, 2, false), menu_item_type_byte(0, 1)};
            states[1].definition = 1;
        }
        // The sub-menu's entries follow the main menu's rows.
        for (unsigned k = 0; k < kSubRows; ++k) {
            const unsigned e = kMainRows + k;
            rows[e] = MENU_ELEMENT{&states[e], items[e], menu_pack(kSub + 1 + k, MENU_TYPE_ENTRY, 0),
                                   nullptr,    nullptr,   nullptr,
                                   nullptr,    0};
            sub_children[k] = &rows[e];
        }
        for (unsigned k = 0; k < kMainRows; ++k) {
            if (k == kSubRow) {
                rows[k] = MENU_ELEMENT{&states[k], items[k], menu_pack(kSub, MENU_TYPE_SUBMENU | MENU_TYPE_LIST_B, 0),
                                       sub_children, nullptr,   nullptr,
                                       kWatch,       0};
            } else {
                // The rows are watched too: they hear their own choice (19).
                rows[k] = MENU_ELEMENT{&states[k], items[k], menu_pack(RowId(k), MENU_TYPE_ENTRY | MENU_TYPE_LIST_A, 0),
                                       nullptr,    nullptr,  kWatch,
                                       nullptr,    0};
            }
            main_children[k] = &rows[k];
        }
        states[kMainRows + kSubRows].menu_set = 1;
        main = MENU_ELEMENT{&states[kMainRows + kSubRows],
                            nullptr,
                            menu_pack(kMain, MENU_TYPE_SUBMENU | MENU_TYPE_LIST_B, 0),
                            main_children,
                            nullptr,
                            nullptr,
                            kWatch,
                            0};
        roots[0] = &main;
    }
};
Tree* g_tree = nullptr;

// ---- The application task ----

CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_records[8];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstance = {&g_dyn, g_records, kNoStart, nullptr, "CM_APP", 8, 0, 10};
const CM_TaskLoopConfig kLoop = {&kInstance, nullptr, 0, nullptr, nullptr, nullptr};

// Handles this task's messages until `done` holds; every line the menu
// server logs wakes this task. The scenario's time-out bounds the wait.
void Until(const std::function<bool()>& done, const char* what) { UntilWith(kLoop, done, what); }
void OnLogged() { Wake(); }

fwt::TestObj g_objs[3];
std::vector<fwt::Seen> g_seen;

void Request(const Bytes& bytes) { RequestFrom(&g_objs[0], bytes); }
// The highlighted entry by query 0x0F.
std::uint16_t Highlighted() { return HighlightedBy(&g_objs[0], kClient, kLoop); }

// Until the UI task is idle with its screen drawn.
void Settle() {
    for (int round = 0; round < 4; ++round) UiRound(kLoop);
}

// A key pressed and released; then the highlight it leads to.
void PressUntil(std::uint16_t key, std::uint16_t highlighted) {
    Press(key);
    Until([&] { return Highlighted() == highlighted; }, "the highlight");
    Settle();
}

// A request 3 (the entry's text reference in slot 0) from this device or
// from a device behind the link medium.
Bytes TextRequest(std::uint16_t entry, const char16_t* text, std::uint8_t value_type = 2) {
    MENU_ITEM_VALUE_REQ r{};
    r.transaction = 0x07;
    r.id = MENU_REQ_ITEM_VALUE;
    r.item[0] = static_cast<std::uint8_t>(entry >> 8), r.item[1] = static_cast<std::uint8_t>(entry);
    r.slot = 0;
    r.value = reinterpret_cast<OocWord>(text);
    r.value_type = value_type;  // 2: a text for an item of type 0
    const auto* b = reinterpret_cast<const std::uint8_t*>(&r);
    return Bytes(b, b + sizeof r);
}
void RequestFromAnotherDevice(const Bytes& bytes) {
    zn_device_learn(0x10, ZN_MEDIA_YBUS);
    std::uint8_t* h = kmf_message_new(KMF_HEADER_SIZE + static_cast<std::uint32_t>(bytes.size()), true,
                                      MENU_SERVER_RESOURCE, ZN_MEDIA_YBUS);
    ASSERT_NE(h, nullptr);
    std::memcpy(h + KMF_HEADER_SIZE, bytes.data(), bytes.size());
    zn_receiver_set(h, zn_address_make(ZN_DEV_OWN, MENU_SERVER_OBJECT));
    zn_sender_set(h, zn_address_make(0x10, 0x21));
    ASSERT_EQ(zn_send_checked(h), ZN_OK);
}

// ---- Start ----

std::uint8_t g_objects[0x140];

void Start() {
    zn_init();
    std::memset(g_objects, ZN_TASK_NONE, sizeof g_objects);
    for (std::uint16_t o : {17, 0x40, 0x3F, 0x6E, 0x6F, 0x70, 0x71, 0x72}) g_objects[o] = kUi;
    for (std::uint16_t o : {10, 0x24, 0x25, 0x26, 0x86, 0x8F, 0x7F, 0x77, 0x1B, 0x41, 0x1C, 0x30, 0x4A, 0x2B})
        g_objects[o] = kApp;
    zn_object_table_use(g_objects, sizeof g_objects);
    MenuServer_log_hook_set(OnLogged);
    // The idle screen: the idle editor starts before the menu server.
    ui_scenario::use_group("TEST_IDLE",
                           {PANEL_SERVER_OBJECT, EDITOR_APP_OBJECT, MENU_SERVER_OBJECT, UI_SERVICE_SOFT_NOTIFICATIONS,
                            UI_SERVICE_SOFT_INDICATIONS, UI_SERVICE_NOTES, UI_SERVICE_INDICATORS},
                           kGroupDone);
    CM_TaskLoop_Init(kLoop);
    const std::uint16_t objects[] = {kClient, kWatcher, kOwner};
    for (unsigned k = 0; k < 3; ++k) {
        fwt::TestObj* o = fwt::make_obj(&g_objs[k], objects[k], 0, &g_seen);
        o->hook = Keep;
        CM_ComMgr_SetReady(o);
    }
    ASSERT_NE(KBDServer_new(kKeyboard), nullptr);
    ASSERT_NE(settings_changed_standin_create(kSettings), nullptr);
    srvtone_tunecontrol_create(SRVTONE_OBJECT);
    ASSERT_NE(srvtone_tunecontrol_instance(), nullptr);
    Until([] { return g_group_done; }, "the group");
    Until([] { return Count("idle") > 0; }, "the idle panel");
    Until([] { return EditorApp_panel_state() == 1 && static_cast<PanelApp*>(EditorApp_object())->handle != 0; },
          "the idle editor's panel");
    kbd_server_power_state_indicate(0);
}

void RunScenario(void (*scenario)(), bool value_row = false) {
    static Tree tree;
    static Tree with_value(true);
    g_tree = value_row ? &with_value : &tree;
    MenuServer_tree_use(g_tree->roots, kSets);
    pack_test::PackFile::UseRunDirectoryPack();
    kavo_lcd_detect();
    EXPECT_EQ(ui_scenario::run(scenario, 1, ui_scenario::group_start()), 0);
}

// The owner's report of an entry: message 0x00 with the element and mode.
bool OwnerTold(std::uint16_t element) {
    for (const Bytes& b : To(kOwner))
        if (b.size() == 8 && b[1] == 0x00 && (b[2] << 8 | b[3]) == element) return true;
    return false;
}
// The observer events the watcher heard: {event, element}.
std::vector<std::pair<int, int>> Watched() {
    std::vector<std::pair<int, int>> out;
    for (const Bytes& b : To(kWatcher))
        if (b.size() == 8) out.emplace_back(b[5], b[2] << 8 | b[3]);
    return out;
}

// ---- The walk ----

void TreeWalkScenario() {
    Start();
    const unsigned long asserts = host::assert_report_count();

    // The idle soft key opens the menu at its first row.
    {
        const std::size_t filled = Count("filled " + std::to_string(kMain));
        Press(0xE004);
        Until([&] { return Count("filled " + std::to_string(kMain)) > filled; }, "the menu");
    }
    EXPECT_EQ(Highlighted(), RowId(0));
    Settle();
    EXPECT_TRUE(golden::MatchesGolden("menu_open", gdi_lcd_disp));

    // Down moves the highlight row by row to the last one and wraps to the
    // first; the scroll bar's position (command 177 with 0xC005) follows
    // each move, and the list is told to move down (148).
    for (std::uint16_t row = 1; row <= kMainRows; ++row) {
        const std::uint16_t id = RowId(row % kMainRows);
        MenuServer_log_clear();
        PressUntil(0xE008, id);
        const auto commands = MenuServer_commands();
        std::vector<std::pair<unsigned, long>> moves;
        for (const MenuServerCommand& c : commands)
            if ((c.code == 177 && c.a == 0xC005) || c.code == 148) moves.emplace_back(c.code, static_cast<long>(c.b));
        ASSERT_GE(moves.size(), 2u) << row;
        EXPECT_EQ(moves[moves.size() - 2], (std::pair<unsigned, long>{177, row % kMainRows})) << row;
        EXPECT_EQ(moves.back().first, 148u) << row;
    }
    // Up from the first row wraps to the last.
    PressUntil(0xE007, 0x0A07);

    // The left soft key chooses the highlighted row's soft-key item: its
    // owner gets message 0x00 and the menu's observers hear 20 and 19.
    PressUntil(0xE007, 0x0A06);
    GotClear();
    MenuServer_log_clear();
    Press(0xE003);
    Settle();
    EXPECT_TRUE(OwnerTold(0x0A06));
    const auto watched = Watched();
    EXPECT_NE(std::find(watched.begin(), watched.end(), std::make_pair(20, 0x0A06)), watched.end());
    EXPECT_NE(std::find(watched.begin(), watched.end(), std::make_pair(19, 0x0A06)), watched.end());

    EXPECT_EQ(host::assert_report_count(), asserts);
    kt::finish();
}

TEST(MenuTreeOnTheUiTask, IdleSoftKeyOpensRowsWalkAndWrap) { RunScenario(TreeWalkScenario); }

// Opens the idle soft key's menu and waits until it is filled.
void OpenMenu() {
    const std::size_t filled = Count("filled " + std::to_string(kMain));
    Press(0xE004);
    Until([&] { return Count("filled " + std::to_string(kMain)) > filled; }, "the menu");
    Settle();
}

// The left soft key on the sub-menu's row enters it: its three entries, the
// soft keys and the scroll bar over three positions. The select key changes
// nothing and the server stays ready. The right soft key goes back to the
// main menu with the sub-menu's row still highlighted.
void SubMenuScenario() {
    Start();
    const unsigned long asserts = host::assert_report_count();
    OpenMenu();
    for (unsigned row = 1; row <= kSubRow; ++row) PressUntil(0xE008, RowId(row));

    GotClear();
    MenuServer_log_clear();
    {
        const std::size_t filled = Count("filled " + std::to_string(kSub));
        Press(0xE003);
        Until([&] { return Count("filled " + std::to_string(kSub)) > filled; }, "the sub-menu");
    }
    EXPECT_EQ(Highlighted(), kSub + 1);
    Settle();
    EXPECT_TRUE(OwnerTold(kSub));
    // The scroll bar's maximum: the last of the three positions.
    {
        const auto commands = MenuServer_commands();
        const auto maximum = std::find_if(commands.rbegin(), commands.rend(), [](const MenuServerCommand& c) {
            return c.code == 177 && c.a == 0xC070;
        });
        ASSERT_NE(maximum, commands.rend());
        EXPECT_EQ(maximum->b, 2u);
    }
    EXPECT_TRUE(golden::MatchesGolden("menu_sub_entered", gdi_lcd_disp));

    PressUntil(0xE008, kSub + 2);
    EXPECT_TRUE(golden::MatchesGolden("menu_sub_second", gdi_lcd_disp));

    // The select key: reported as 188, which only leaves the server ready
    // for the next request; nothing moves, nobody is told.
    GotClear();
    MenuServer_log_clear();
    Press(0xE005);
    Until([] { return Count("select") > 0; }, "the select report");
    EXPECT_EQ(Highlighted(), kSub + 2) << "a request right after the select key is served";
    Settle();
    EXPECT_EQ(Count("select"), 1u);
    EXPECT_TRUE(To(kOwner).empty());
    EXPECT_TRUE(Watched().empty());
    EXPECT_EQ(Count("activate " + std::to_string(kSub + 2)), 0u);
    EXPECT_TRUE(golden::MatchesGolden("menu_sub_second", gdi_lcd_disp));

    // Back: the main menu with the sub-menu's row highlighted.
    {
        const std::size_t filled = Count("filled " + std::to_string(kMain));
        Press(0xE004);
        Until([&] { return Count("filled " + std::to_string(kMain)) > filled; }, "the main menu again");
    }
    EXPECT_EQ(Highlighted(), kSub);
    Settle();
    EXPECT_TRUE(golden::MatchesGolden("menu_back", gdi_lcd_disp));
    // The highlight moves on from there.
    PressUntil(0xE008, RowId(kSubRow + 1));

    EXPECT_EQ(host::assert_report_count(), asserts);
    kt::finish();
}

TEST(MenuTreeOnTheUiTask, SubMenuEnteredAndLeftKeepingTheParentsHighlight) { RunScenario(SubMenuScenario); }

// Request 3 names a text by its address in this process: from a device
// behind the link medium it is logged and dropped; from this device the
// shown row takes the text.
void TextFromAnotherDeviceScenario() {
    Start();
    const unsigned long asserts = host::assert_report_count();
    {
        const std::size_t filled = Count("filled " + std::to_string(kMain));
        Press(0xE004);
        Until([&] { return Count("filled " + std::to_string(kMain)) > filled; }, "the menu");
    }
    Settle();
    static const char16_t kRenamed[] = u"Phonebook";
    const OocWord before = g_tree->data[1].value;

    const std::size_t dropped = Count("dropped 3");
    RequestFromAnotherDevice(TextRequest(0x0A01, kRenamed));
    Until([&] { return Count("dropped 3") > dropped; }, "the dropped request");
    Settle();
    EXPECT_EQ(g_tree->data[1].value, before) << "the entry keeps its text";

    GotClear();
    Bytes local = TextRequest(0x0A01, kRenamed);
    local[1] |= 0x80;  // acknowledged
    Request(local);
    Until([] { return !To(kClient).empty(); }, "the acknowledgement");
    EXPECT_EQ(To(kClient)[0], (Bytes{0x07, 0x0A, 0x0A, 0x01, 0x00, 0x80}));
    EXPECT_EQ(g_tree->data[1].value, reinterpret_cast<OocWord>(kRenamed));
    Settle();

    // Value type 1 names an attribute list, which a text item does not
    // take: the shown row keeps its text and its label is left alone.
    static const char16_t kOther[] = u"Log";
    GotClear();
    Bytes listed = TextRequest(0x0A01, kOther, 1);
    listed[1] |= 0x80;
    Request(listed);
    Until([] { return !To(kClient).empty(); }, "the acknowledgement of value type 1");
    EXPECT_EQ(To(kClient)[0], (Bytes{0x07, 0x0A, 0x0A, 0x01, 0x00, 0x80}));
    EXPECT_EQ(g_tree->data[1].value, reinterpret_cast<OocWord>(kRenamed));
    Settle();
    EXPECT_EQ(host::assert_report_count(), asserts);
    kt::finish();
}

TEST(MenuTreeOnTheUiTask, ItemTextTakenOnlyFromThisDevice) { RunScenario(TextFromAnotherDeviceScenario); }

// A row of two lines shows its value under its text, and the rows after it
// keep their places below it; the highlight covers both lines.
void ValueRowScenario() {
    Start();
    const unsigned long asserts = host::assert_report_count();
    {
        const std::size_t filled = Count("filled " + std::to_string(kMain));
        Press(0xE004);
        Until([&] { return Count("filled " + std::to_string(kMain)) > filled; }, "the menu");
    }
    Settle();
    EXPECT_TRUE(golden::MatchesGolden("menu_value_row", gdi_lcd_disp));
    PressUntil(0xE008, RowId(1));
    EXPECT_TRUE(golden::MatchesGolden("menu_value_row_focused", gdi_lcd_disp));
    EXPECT_EQ(host::assert_report_count(), asserts);
    kt::finish();
}

TEST(MenuTreeOnTheUiTask, ARowOfTwoLinesShowsItsValue) { RunScenario(ValueRowScenario, true); }

}  // namespace
