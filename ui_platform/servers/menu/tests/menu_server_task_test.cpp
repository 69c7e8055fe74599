// The menu server on a running UI task: the state-control stand-in starts
// the panel server and the menu server; a client in another task sends menu
// requests and gets the replies, a watcher subscribes to the test menus'
// notifications, an owner is told of activated entries, and keys come from
// the keyboard server. The key timer's steps run on the phone's clock,
// which the tests hold while a sequence of keys must land within one step.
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
#include "RipApp.h"
#include "SettingsChanged.h"
#include "indicator_app.h"
#include "note_app.h"
#include "ui_services.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_group.h"
#include "cm_taskloop.h"
#include "dial_gsm.h"
#include "fw_test_support.h"
#include "gdi.h"
#include "host/fatal.h"
#include "golden.h"
#include "kavo_lcd_color.h"
#include "kbd_server.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "editor_app.h"
#include "menu_server.h"
#include "srvms.h"
#include "text.h"
#include "srvtone.h"
#include "srvtone_tunecontrol.h"
#include "os.h"
#include "os_hw.h"
#include "pack_file.h"
#include "panel_app.h"
#include "panel_server.h"
#include "panel.h"
#include "pnl_list.h"
#include "srvms_panel.h"
#include "tasks.h"
#include "ybus_drv.h"
#include "zn.h"

namespace {

constexpr std::uint16_t kCallKey = 0xE005;

using namespace menu_app;

constexpr os_task_id kUi = 28;
constexpr std::uint16_t kClient = 0x24, kWatcher = 0x25, kOwner = 0x26, kKeyguard = 0x86, kServerWide = 0x8F;
constexpr std::uint16_t kKeyboard = 0x1B, kSettings = 0x41;

// ---- The test menus: 0x0885 with 12 entries, 0x0886 with 9, 0x0887 with 5 ----

constexpr std::uint16_t kMain = MENU_ROOT_MAIN, kNine = MENU_ROOT_SOFT_KEY, kFive = 0x0887;
constexpr unsigned kEntries = 12 + 9 + 5;

const MENU_OBSERVER kWatch[] = {
    {0, 0, 1, kWatcher, 0, 0},  {0, 0, 2, kWatcher, 0, 0},  {0, 0, 6, kWatcher, 0, 0},  {0, 0, 7, kWatcher, 0, 0},
    {0, 0, 8, kWatcher, 0, 0},  {0, 0, 10, kWatcher, 0, 0}, {0, 0, 11, kWatcher, 0, 0}, {0, 0, 24, kWatcher, 0, 0},
    {0, 0, 25, kWatcher, 0, 2},
};

struct TestTree {
    MENU_ELEMENT_STATE states[kEntries + 3] = {};
    MENU_ITEM_DATA data[kEntries] = {};
    MENU_ITEM items[kEntries] = {};
    MENU_ELEMENT entries[kEntries] = {};
    MENU_ELEMENT* children[3][13] = {};
    MENU_ELEMENT menus[3] = {};
    MENU_ELEMENT* roots[4] = {};
    char16_t texts[kEntries][8] = {};

    TestTree() {
        const std::uint16_t ids[3] = {kMain, kNine, kFive};
        const unsigned counts[3] = {12, 9, 5};
        const std::uint16_t first[3] = {0x0A01, 0x0B01, 0x0C01};
        unsigned e = 0;
        for (unsigned m = 0; m < 3; ++m) {
            for (unsigned k = 0; k < counts[m]; ++k, ++e) {
                const std::u16string t = u"Entry " + std::u16string(1, static_cast<char16_t>(u'A' + e));
                std::memcpy(texts[e], t.c_str(), (t.size() + 1) * 2);
                data[e] = MENU_ITEM_DATA{reinterpret_cast<OocWord>(texts[e]), kOwner, 0};
                items[e] = MENU_ITEM{&data[e], 0, MENU_ITEM_REPORT, menu_item_kind_byte(1, 1, true),
                                     menu_item_type_byte(0, 1)};
                entries[e] = MENU_ELEMENT{&states[e],  &items[e], menu_pack(first[m] + k, MENU_TYPE_ENTRY, 0),
                                          nullptr,     nullptr,   nullptr,
                                          nullptr,     0};
                children[m][k] = &entries[e];
            }
            menus[m] = MENU_ELEMENT{&states[kEntries + m], nullptr,
                                    menu_pack(ids[m], MENU_TYPE_SUBMENU | MENU_TYPE_LIST_B, 0), children[m],
                                    nullptr,               nullptr,
                                    kWatch,                0};
            roots[m] = &menus[m];
        }
    }
};
TestTree* g_tree = nullptr;

// ---- The application task ----

CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_records[14];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstance = {&g_dyn, g_records, kNoStart, nullptr, "CM_APP", 14, 0, 10};
const CM_TaskLoopConfig kLoop = {&kInstance, nullptr, 0, nullptr, nullptr, nullptr};

// Handles this task's messages until `done` holds; every line the menu
// server logs wakes this task. The scenario's time-out bounds the wait.
void Until(const std::function<bool()>& done, const char* what) { UntilWith(kLoop, done, what); }
// Requests the UI task sends on the client's behalf when the menu panel
// starts to reopen, so that they arrive while it is under way.
std::vector<Bytes> g_inject;
fwt::TestObj g_local;  // a client in the UI task
std::vector<fwt::Seen> g_local_seen;
constexpr std::uint16_t kLocal = 0x2F;

// One wake-up at a time in the mailbox, so that it never fills.
void OnLogged() {
    {
        const auto log = MenuServer_log();
        if (!g_inject.empty() && !log.empty() && log.back().rfind("reopen", 0) == 0) {
            const std::vector<Bytes> inject = std::move(g_inject);
            g_inject.clear();
            if (g_local.cl.object != kLocal) {
                fwt::make_obj(&g_local, kLocal, 0, &g_local_seen)->hook = Keep;
                CM_ComMgr_SetReady(&g_local);
            }
            for (const Bytes& b : inject) RequestFrom(&g_local, b);
        }
    }
    Wake();
}

std::vector<std::string> Log() { return MenuServer_log(); }
bool Logged(const std::string& line) {
    const auto log = Log();
    return std::find(log.begin(), log.end(), line) != log.end();
}
void UntilLogged(const std::string& line) {
    Until([&] { return Logged(line); }, line.c_str());
}

fwt::TestObj g_objs[6];
std::vector<fwt::Seen> g_seen;

void Request(Bytes bytes) { RequestFrom(&g_objs[0], bytes); }
// The highlighted entry by query 0x0F.
std::uint16_t Highlighted() { return HighlightedBy(&g_objs[0], kClient, kLoop); }

// Closes the shown menu and waits for the idle panel.
void CloseMenu() {
    const std::size_t idle = Count("idle");
    Request({0x01, 0x06, 0, 0});
    Until([&] { return Count("idle") > idle; }, "the idle panel");
}

// Opens a menu by request 0x11 with the flags and waits for its list.
void OpenByRequest(std::uint16_t menu, std::uint16_t flags) {
    const std::size_t filled = Count("filled " + std::to_string(menu));
    Request({0x02, 0x11, static_cast<std::uint8_t>(menu >> 8), static_cast<std::uint8_t>(menu),
             static_cast<std::uint8_t>(flags >> 8), static_cast<std::uint8_t>(flags), 0, 0, 0, 0, 0, 0});
    Until([&] { return Count("filled " + std::to_string(menu)) > filled; }, "the list");
}

// The main menu by select on the idle screen.
void OpenMainBySelect() {
    const std::size_t filled = Count("filled " + std::to_string(kMain));
    Press(0xE003);
    Until([&] { return Count("filled " + std::to_string(kMain)) > filled; }, "the main menu");
}

// ---- Start ----

std::uint8_t g_objects[0x140];

void Start(bool idle_screen = false) {
    zn_init();
    std::memset(g_objects, ZN_TASK_NONE, sizeof g_objects);
    for (std::uint16_t o : {17, 0x40, 0x3F, 0x6E, 0x6F, 0x70, 0x71, 0x72, 0x2F, 0xB6, 0xB7}) g_objects[o] = kUi;
    for (std::uint16_t o : {10, 0x24, 0x25, 0x26, 0x86, 0x8F, 0x7F, 0x77, 0x1B, 0x41, 0x1C, 0x30, 0x4A, 0x2B, 0x98, 0xA0, 0xA1, 0xA2, 0xBB})
        g_objects[o] = kApp;
    zn_object_table_use(g_objects, sizeof g_objects);
    MenuServer_log_hook_set(OnLogged);
    NoteApp_log_hook_set(OnLogged);
    IndicatorApp_log_hook_set(OnLogged);
    // The idle screen: the idle editor starts before the menu server, which
    // hands it the soft key's label; the dial application subscribes to the
    // editor's keys and hands what is dialled to the dialler (no call server
    // answers it here).
    if (idle_screen) {
        ui_scenario::use_group("TEST_IDLE",
                               {PANEL_SERVER_OBJECT, EDITOR_APP_OBJECT, DIAL_GSM_APP_OBJECT, DIAL_GSM_COMMON_OBJECT,
                                MENU_SERVER_OBJECT,
                                UI_SERVICE_SOFT_NOTIFICATIONS, UI_SERVICE_SOFT_INDICATIONS, UI_SERVICE_NOTES,
                                UI_SERVICE_INDICATORS},
                               kGroupDone);
    } else {
        ui_scenario::use_group("TEST_UI",
                               {PANEL_SERVER_OBJECT, MENU_SERVER_OBJECT, UI_SERVICE_SOFT_NOTIFICATIONS,
                                UI_SERVICE_SOFT_INDICATIONS, UI_SERVICE_NOTES, UI_SERVICE_INDICATORS},
                               kGroupDone);
    }
    CM_TaskLoop_Init(kLoop);
    const std::uint16_t objects[] = {kClient, kWatcher, kOwner, kKeyguard, kServerWide, 0x7F};
    for (unsigned k = 0; k < 6; ++k) {
        fwt::TestObj* o = fwt::make_obj(&g_objs[k], objects[k], 0, &g_seen);
        o->hook = Keep;
        CM_ComMgr_SetReady(o);
    }
    ASSERT_NE(KBDServer_new(kKeyboard), nullptr);
    ASSERT_NE(settings_changed_standin_create(kSettings), nullptr);
    if (idle_screen) { srvtone_tunecontrol_create(SRVTONE_OBJECT); ASSERT_NE(srvtone_tunecontrol_instance(), nullptr); }
    Until([] { return g_group_done; }, "the group");
    UntilLogged("idle");
    kbd_server_power_state_indicate(0);
}

void RunScenario(void (*scenario)()) {
    rip_app_reset();
    static TestTree tree;
    g_tree = &tree;
    MenuServer_tree_use(tree.roots, nullptr);
    pack_test::PackFile::UseRunDirectoryPack();
    kavo_lcd_detect();
    EXPECT_EQ(ui_scenario::run(scenario, 1, ui_scenario::group_start()), 0);
}

// ---- Requests ----

void RequestsScenario() {
    Start();
    EXPECT_EQ(MenuServer_activity(), 2);

    // 0x0F with no menu: id 0.
    EXPECT_EQ(Highlighted(), 0);

    struct Case {
        const char* what;
        Bytes request;
        std::vector<Bytes> replies;
    };
    const Case cases[] = {
        // An unknown id: acknowledged with 0x0008, least significant byte
        // first; the echoed id keeps its order.
        {"0x84 unknown", {0x41, 0x84, 0x77, 0x66}, {{0x41, 0x0A, 0x77, 0x66, 0x08, 0x00}}},
        {"0x04 unknown", {0x42, 0x04, 0x77, 0x66}, {}},
        {"0x16", {0x43, 0x16, 0, 0}, {{0x43, 0xF0, 0x01, 0x16, 0, 0, 0, 0}}},
        {"0x9E", {0x44, 0x9E, 0, 0}, {{0x44, 0xF0, 0x01, 0x9E, 0, 0, 0, 0}}},
        {"0x8F unknown", {0x45, 0x8F, 0x77, 0x66},
         {{0x45, 0xF0, 0x01, 0x0F, 0, 0, 0, 0}, {0x45, 0x0A, 0x77, 0x66, 0, 0}}},
        {"0xF0 sub 7", {0x46, 0xF0, 7, 0}, {{0x46, 0xF0, 0x01, 0xF0, 0, 7, 0, 0}}},
        {"0x86 without a menu", {0x47, 0x86, 0, 0}, {{0x47, 0x0A, 0, 0, 0x00, 0x80}}},
    };
    for (const Case& c : cases) {
        GotClear();
        Request(c.request);
        // A query after it: its reply ends what this request could give.
        Request({0x99, 0x0F, 0, 0});
        Until([] { return !To(kClient).empty() && To(kClient).back()[0] == 0x99; }, c.what);
        std::vector<Bytes> replies = To(kClient);
        replies.pop_back();
        EXPECT_EQ(replies, c.replies) << c.what;
    }

    // Two requests that arrive while the menu panel opens run after the
    // fill, in order; 0x16 sent after them is answered at once.
    GotClear();
    MenuServer_log_clear();
    g_inject = {{0x51, 0x0F, 0, 0}, {0x52, 0x84, 0x0A, 0x07}, {0x53, 0x0F, 0, 0}, {0x54, 0x16, 0, 0}};
    Request({0x50, 0x04, 0x0A, 0x03});
    Until([] { return To(kLocal).size() >= 4; }, "the four replies");
    const std::vector<Bytes> replies = To(kLocal);
    ASSERT_EQ(replies.size(), 4u);
    EXPECT_EQ(replies[0], (Bytes{0x54, 0xF0, 0x01, 0x16, 0, 0, 0, 0}));
    EXPECT_EQ(replies[1], (Bytes{0x51, 0x10, 0x03, 0x0A}));
    EXPECT_EQ(replies[2], (Bytes{0x52, 0x0A, 0x0A, 0x07, 0x00, 0x80}));
    EXPECT_EQ(replies[3], (Bytes{0x53, 0x10, 0x07, 0x0A}));
    EXPECT_TRUE(Logged("filled " + std::to_string(kMain)));

    // A request with bit 7 is acknowledged once, after its effect; one
    // without is not.
    GotClear();
    MENU_ELEMENT_STATE* fifth = g_tree->entries[4].state;
    Request({0x60, 0x85, 0x0A, 0x05, MENU_STATE_HIDDEN});
    Until([] { return !To(kClient).empty(); }, "the acknowledgement");
    EXPECT_TRUE(fifth->flags & MENU_STATE_HIDDEN);
    Request({0x61, 0x05, 0x0A, 0x05, 0});
    Request({0x62, 0x0F, 0, 0});
    Until([] { return To(kClient).size() >= 2; }, "the query");
    EXPECT_EQ(To(kClient), (std::vector<Bytes>{{0x60, 0x0A, 0x0A, 0x05, 0x00, 0x80}, {0x62, 0x10, 0x07, 0x0A}}));
    EXPECT_FALSE(fifth->flags & MENU_STATE_HIDDEN);

    // Request 0x0D sets a menu's title from the pointer-sized reference at
    // byte 4 on.
    GotClear();
    static const std::uint16_t kTitle[] = {'T', 0};
    Bytes title = {0x63, 0x8D, 0x0A, 0x05};
    const OocWord reference = reinterpret_cast<OocWord>(kTitle);
    for (unsigned k = 0; k < sizeof reference; ++k) title.push_back(static_cast<std::uint8_t>(reference >> (8 * k)));
    Request(title);
    Until([] { return !To(kClient).empty(); }, "the title's acknowledgement");
    EXPECT_EQ(To(kClient), (std::vector<Bytes>{{0x63, 0x0A, 0x0A, 0x05, 0x00, 0x80}}));
    EXPECT_EQ(fifth->value, reference);
    EXPECT_EQ(fifth->value_kind, 0);

    // Type 2 goes out once per open; type 3 to the server-wide table when
    // no menu was shown.
    CloseMenu();
    GotClear();
    OpenByRequest(kNine, 0);
    const std::vector<Bytes> watched = To(kWatcher);
    const auto type2 = std::count_if(watched.begin(), watched.end(), [](const Bytes& b) { return b.size() == 8 && b[5] == 2; });
    EXPECT_EQ(type2, 1);
    const std::vector<Bytes> wide = To(kServerWide);
    EXPECT_TRUE(std::any_of(wide.begin(), wide.end(), [](const Bytes& b) { return b == Bytes{0, 2, 0, 0, 0, 3, 0, 0}; }));

    // 0x00 (the in-call options' "Menu", six bytes) opens the main menu.
    CloseMenu();
    {
        const std::size_t filled = Count("filled " + std::to_string(kMain));
        Request({0x70, 0x00, 0, 0, 0, 0});
        Until([&] { return Count("filled " + std::to_string(kMain)) > filled; }, "the main menu by 0x00");
    }

    // 0x11 in the form an application refreshes a changed item with,
    // {item id, 14, 0}, shows the item's menu again as 0x04 does; another
    // kind in that form, or fewer bytes, gets the error reply.
    {
        const std::size_t filled = Count("filled " + std::to_string(kMain));
        GotClear();
        Request({0x71, 0x91, 0x0A, 0x05, 14, 0});
        Until([&] { return Count("filled " + std::to_string(kMain)) > filled && !To(kClient).empty(); },
              "the refresh");
        EXPECT_EQ(To(kClient), (std::vector<Bytes>{{0x71, 0x0A, 0x0A, 0x05, 0x00, 0x80}}));
        for (const Bytes& refused : {Bytes{0x72, 0x11, 0x0A, 0x05, 13, 0}, Bytes{0x72, 0x11, 0x0A, 0x05, 14}}) {
            GotClear();
            Request(refused);
            Request({0x99, 0x0F, 0, 0});
            Until([] { return !To(kClient).empty() && To(kClient).back()[0] == 0x99; }, "the query after 0x11");
            EXPECT_EQ(To(kClient).front(), (Bytes{0x72, 0xF0, 0x01, 0x11, 0, 0, 0, 0})) << refused.size();
        }
    }
    // 0x0F and 0x13 read nothing past the id: in the two bytes their
    // senders send (the network selection stepping back) they act.
    {
        GotClear();
        Request({0x73, 0x0F});
        Until([] { return !To(kClient).empty(); }, "the two-byte query");
        ASSERT_EQ(To(kClient).size(), 1u);
        EXPECT_EQ(To(kClient)[0].size(), 4u);
        EXPECT_EQ(To(kClient)[0][1], 0x10);
    }
    kt::finish();
}

TEST(MenuServerOnTheUiTask, RequestsRepliesAndTheirOrder) { RunScenario(RequestsScenario); }

// ---- Numbers ----

bool OwnerTold(std::uint16_t element, std::uint8_t mode) {
    for (const Bytes& b : To(kOwner))
        if (b.size() == 8 && b[1] == 0x00 && (b[2] << 8 | b[3]) == element && b[5] == mode) return true;
    return false;
}

void NumbersScenario() {
    Start();

    // 12 entries from the idle screen: "1" then "2" highlights entry 12.
    OpenMainBySelect();
    UntilLogged("number ...");
    {
        kt::ClockHold hold;
        Press('1');
        UntilLogged("number 1...");
        Press('2');
        UntilLogged("number 12");
        EXPECT_EQ(Highlighted(), 0x0A0C);
    }
    CloseMenu();

    // "1" alone: the 2 s step activates entry 1 (mode 4), not earlier.
    OpenMainBySelect();
    GotClear();
    std::uint32_t sent = 0;
    {
        kt::ClockHold hold;
        sent = os_hw_time_ms_get();
        Press('1');
        UntilLogged("number 1...");
    }
    Until([] { return OwnerTold(0x0A01, 4); }, "the activation of entry 1");
    EXPECT_GE(os_hw_time_ms_get() - sent, 2000u);
    CloseMenu();

    // "3" in a menu of 9 jumps at once and leaves no "...".
    {
        kt::ClockHold hold;
        OpenByRequest(kNine, 0x0100);
        Press('3');
        UntilLogged("number 3");
        EXPECT_EQ(Highlighted(), 0x0B03);
    }
    CloseMenu();

    // "9" in a menu of 5: note 1 and the menu closes.
    {
        kt::ClockHold hold;
        OpenByRequest(kFive, 0x0100);
        const std::size_t idle = Count("idle");
        Press('9');
        Until([&] { return Count("idle") > idle; }, "the close");
        EXPECT_TRUE(Logged("note 1"));
    }
    // The note service opened note 1's panel.
    Until([] {
        const auto log = NoteApp_log();
        return std::find(log.begin(), log.end(), "open") != log.end();
    }, "the note");

    // After the 3.5 s step a digit goes to the subscribers as notification
    // 24, and the menu closes without a note.
    {
        kt::ClockHold hold;
        OpenByRequest(kFive, 0x0100);
        MenuServer_log_clear();
    }
    Until([] { return Logged("reset"); }, "the 3.5 s step");
    GotClear();
    const std::size_t idle = Count("idle");
    Press('4');
    Until([&] { return Count("idle") > idle; }, "the close");
    EXPECT_FALSE(Logged("note 1"));
    const std::vector<Bytes> watched = To(kWatcher);
    EXPECT_TRUE(std::any_of(watched.begin(), watched.end(), [](const Bytes& b) {
        return b.size() == 8 && b[5] == 24 && b[6] == 0 && b[7] == '4';
    })) << watched.size();
    kt::finish();
}

TEST(MenuServerOnTheUiTask, TypedNumbersJumpActivateAndEnd) { RunScenario(NumbersScenario); }

// ---- Navigation ----

void NavigationScenario() {
    Start();
    kt::ClockHold hold;

    // Down on the last entry wraps to the first; the watcher hears 11.
    OpenByRequest(kMain, 0);
    Request({0x10, 0x04, 0x0A, 0x0C});
    Until([] { return Highlighted() == 0x0A0C; }, "entry 12");
    GotClear();
    Press(0xE008);
    Until([] { return Highlighted() == 0x0A01; }, "the wrap");
    const std::vector<Bytes> watched = To(kWatcher);
    EXPECT_TRUE(std::any_of(watched.begin(), watched.end(), [](const Bytes& b) {
        return b.size() == 8 && b[5] == 11 && (b[2] << 8 | b[3]) == 0x0A01;
    }));

    // Back at the top level closes.
    {
        const std::size_t idle = Count("idle");
        Request({0x11, 0x93, 0, 0});
        Until([&] { return Count("idle") > idle; }, "the close");
    }

    // The star key right after opening from the idle screen reaches the
    // keyguard and closes the menu.
    OpenMainBySelect();
    GotClear();
    {
        const std::size_t idle = Count("idle");
        Press('*');
        Until([&] { return Count("idle") > idle; }, "the close");
    }
    EXPECT_EQ(To(kKeyguard), (std::vector<Bytes>{{0, 0, 0, 0, 0, 1}}));
    kt::finish();
}

TEST(MenuServerOnTheUiTask, DownWrapsBackClosesStarReachesTheKeyguard) { RunScenario(NavigationScenario); }

// The rows of the menu list drawn highlighted, by their list index.
std::vector<long> HighlightedRows() {
    std::vector<long> rows;
    auto* panel = static_cast<Panel*>(PanelServer_look_up(static_cast<PanelApp*>(MenuServer_object())->handle));
    auto* list = panel ? static_cast<ListPanel*>(panel_child_by_id(panel, MENU_LIST_ID)) : nullptr;
    if (!list) return rows;
    for (int s = 0; s < list->base.count; ++s) {
        void* w = list->base.children[s];
        if (!list_slot_empty(w) && (static_cast<CoreWidget*>(w)->style & 1)) rows.push_back(list->slots[s].index);
    }
    return rows;
}

// A list opened on an entry other than its first draws its highlight on
// that entry, whether the menu panel opens with it or was showing another
// menu, and the highlight follows each move up and down.
void OpenedHighlightScenario() {
    Start();
    struct Case {
        const char* what;
        std::uint16_t menu, entry;
    };
    const Case cases[] = {
        {"the panel opens on entry 3", kMain, 0x0A03},
        {"the shown panel changes to entry 5 of another menu", kNine, 0x0B05},
    };
    for (const Case& c : cases) {
        const std::size_t filled = Count("filled " + std::to_string(c.menu));
        Request({0x50, 0x04, static_cast<std::uint8_t>(c.entry >> 8), static_cast<std::uint8_t>(c.entry)});
        Until([&] { return Count("filled " + std::to_string(c.menu)) > filled; }, c.what);
        const long row = (c.entry & 0xFF) - 1;
        // Each step: the server's focus, then the rows once the UI task has
        // handled what the server sent the list.
        const auto step = [&](std::uint16_t entry, long at, const char* where) {
            Until([&] { return Highlighted() == entry; }, where);
            for (int round = 0; round < 3; ++round) UiRound(kLoop);
            EXPECT_EQ(HighlightedRows(), std::vector<long>{at}) << c.what << ", " << where;
        };
        step(c.entry, row, "opened");
        Press(0xE007);
        step(static_cast<std::uint16_t>(c.entry - 1), row - 1, "up");
        Press(0xE008);
        Press(0xE008);
        step(static_cast<std::uint16_t>(c.entry + 1), row + 1, "down twice");
    }
    kt::finish();
}

TEST(MenuServerOnTheUiTask, AListOpenedOnALaterEntryHighlightsItAndFollowsTheMoves) {
    RunScenario(OpenedHighlightScenario);
}

void LongSelectScenario() {
    Start();
    OpenByRequest(kMain, 0);
    MenuServer_log_clear();
    // The right soft key held: the long-press timer closes the menu after
    // command 190, 800 ms after the press at the earliest.
    std::uint32_t sent = 0;
    {
        kt::ClockHold hold;
        sent = os_hw_time_ms_get();
        kbd_server_key_event(0xE004, 1);
        UntilLogged("activate " + std::to_string(0x0A01));
    }
    UntilLogged("idle");
    EXPECT_GE(os_hw_time_ms_get() - sent, 800u);
    const auto log = Log();
    const auto command = std::find(log.begin(), log.end(), "command 190 0 0");
    const auto closed = std::find(log.begin(), log.end(), "closed");
    EXPECT_NE(command, log.end());
    EXPECT_LT(command - log.begin(), closed - log.begin());
    kbd_server_key_event(0xE004, 0);
    kt::finish();
}

TEST(MenuServerOnTheUiTask, LongSelectClosesAfterCommand190) { RunScenario(LongSelectScenario); }

// ---- The idle screen ----

// Until the UI task is idle with its screen drawn; a few rounds let the
// services' panels open one after another.
void Settle(int rounds = 4) {
    for (int round = 0; round < rounds; ++round) UiRound(kLoop);
}

void IdleScreenScenario() {
    Start(true);
    Until([] { return EditorApp_panel_state() == 1 && static_cast<PanelApp*>(EditorApp_object())->handle != 0; },
          "the idle panel");
    // The idle panel carries the soft key's label the menu server handed
    // over; the indicator panel of layout 17 is empty.
    // The screen states come from the panel server after its layout passes.
    Until([] { return !IndicatorApp_screen_log().empty(); }, "a screen state");
    Settle();
    EXPECT_EQ(IndicatorApp_layout_key(), 17);
    EXPECT_TRUE(IndicatorApp_slots().empty());
    EXPECT_TRUE(golden::MatchesGolden("idle_screen", gdi_lcd_disp));

    // '5': the key tone, the idle panel closes and the editing panel opens.
    srvtone_tunecontrol_requests_reset();
    Press('5');
    Settle();
    Until([] { return EditorApp_panel_state() == 2 && static_cast<PanelApp*>(EditorApp_object())->handle != 0; },
          "the editing panel");
    Until([] { return !srvtone_tunecontrol_requests().empty(); }, "the tone");
    const auto tones = srvtone_tunecontrol_requests();
    ASSERT_FALSE(tones.empty());
    EXPECT_EQ(tones[0], (Bytes{0, 1, 0, 8, 24, 0, 0, 0, 0xFF, 0, 0, '5', 0, 0, 0, 0}));
    EXPECT_EQ(EditorApp_initial_key(), '5');
    // The field took the key from the initial key command and reported it.
    Until([] { return EditorApp_text() == u"5"; }, "the typed text");
    Settle();
    EXPECT_TRUE(golden::MatchesGolden("idle_screen_typed_5", gdi_lcd_disp));

    // The call key is no character: the field keeps "5", and the key
    // subscribers hear of its press and release; the key tone starts and
    // stops. A single '5' is speed dialling's: the dial application shows
    // no dial panel for it, and nothing is dialled.
    ASSERT_NE(dial_gsm_app_object(), nullptr);
    EXPECT_EQ(EditorApp_subscriber_count(), 1u) << "the dial application hears the editor's keys";
    EXPECT_EQ(dial_gsm_app_state(), DIAL_APP_NO_PANEL);
    dial_gsm_common_requests_clear();
    srvtone_tunecontrol_requests_reset();
    Press(kCallKey);
    Until([] { return srvtone_tunecontrol_requests().size() >= 2; }, "the call key's tones");
    EXPECT_EQ(srvtone_tunecontrol_requests()[0], (Bytes{0, 1, 0, 8, 24, 0, 0, 0, 0xFF, 0, 0, 0x05, 0, 0, 0, 0}));
    EXPECT_EQ(srvtone_tunecontrol_requests()[1], (Bytes{0, 1, 0, 8, 24, 0, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0}));
    Settle();
    EXPECT_TRUE(dial_gsm_common_requests().empty());
    EXPECT_EQ(EditorApp_text(), u"5");
    EXPECT_EQ(EditorApp_panel_state(), 2);
    EXPECT_TRUE(golden::MatchesGolden("idle_screen_typed_5", gdi_lcd_disp));

    // The field holds 48 characters: the two typed after them are refused.
    std::u16string typed = u"5";
    for (unsigned k = 1; k < EDITOR_APP_TEXT_MAX + 2; ++k) {
        const auto c = static_cast<char16_t>(u'0' + k % 10);
        Press(c);
        if (typed.size() < EDITOR_APP_TEXT_MAX) typed += c;
        Settle(1);
    }
    Settle();
    Until([&] { return EditorApp_text() == typed; }, "48 characters");
    EXPECT_EQ(EditorApp_text().size(), EDITOR_APP_TEXT_MAX);
    // The dial panel is up (it shows nothing over the field): the call key
    // hands the 48 characters to the dialler, with the name to look up.
    Until([] { return dial_gsm_app_state() == DIAL_APP_PANEL_SHOWN; }, "the dial panel");
    Press(kCallKey);
    Until([] { return !dial_gsm_common_requests().empty(); }, "the dial request");
    ASSERT_EQ(dial_gsm_common_requests().size(), 1u);
    EXPECT_EQ(dial_gsm_common_requests()[0].number, typed);
    EXPECT_EQ(dial_gsm_common_requests()[0].call_kind, DIAL_CALL_KIND_VOICE);
    EXPECT_EQ(dial_gsm_common_requests()[0].name_lookup, 1u);
    EXPECT_EQ(dial_gsm_common_requests()[0].requester, dial_gsm_app_object());

    // The clear key deletes the last character; deleting the last one
    // left returns to the idle panel.
    for (unsigned k = 1; k < EDITOR_APP_TEXT_MAX; ++k) {
        Press(0xE006);
        Settle(1);
    }
    Settle();
    Until([] { return EditorApp_text() == u"5"; }, "one character left");
    EXPECT_EQ(EditorApp_panel_state(), 2);
    // Each change redraws the field: the deleted characters are gone; the
    // dial panel, up since the number could be dialled, shows its soft keys.
    Settle();
    EXPECT_TRUE(golden::MatchesGolden("idle_screen_typed_5_dial_panel", gdi_lcd_disp));
    Press(0xE006);
    Settle();
    Until([] { return EditorApp_panel_state() == 1 && static_cast<PanelApp*>(EditorApp_object())->handle != 0; },
          "the idle panel again");
    EXPECT_EQ(EditorApp_initial_key(), 0);
    EXPECT_EQ(EditorApp_text(), u"");

    // The soft key opens the menu of item 0x0886; down moves its highlight.
    const std::size_t filled = Count("filled " + std::to_string(kNine));
    Press(0xE004);
    Until([&] { return Count("filled " + std::to_string(kNine)) > filled; }, "the soft key's menu");
    EXPECT_EQ(Highlighted(), 0x0B01);
    Press(0xE008);
    Until([] { return Highlighted() == 0x0B02; }, "the move");
    kt::finish();
}

TEST(IdleScreen, BootsTypesAndOpensTheSoftKeysMenu) { RunScenario(IdleScreenScenario); }

// ---- The menu element stack ----

// A push onto a full stack is refused after the assertion; what the stack
// holds stays as it was.
void FullStackScenario() {
    MENU_STACK* s = srvms_stack_create(3);
    ASSERT_NE(s, nullptr);
    for (std::uint16_t id : {1, 2, 3}) EXPECT_TRUE(srvms_stack_push_word(s, menu_stack_entry(id, 255)));
    const unsigned long asserted = host::assert_report_count();
    EXPECT_FALSE(srvms_stack_push_word(s, menu_stack_entry(4, 255)));
    srvms_stack_push(s, menu_stack_entry(5, 255));
    EXPECT_EQ(host::assert_report_count(), asserted + 2);
    ASSERT_EQ(srvms_stack_depth(s), 3u);
    for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(srvms_stack_at(s, i), menu_stack_entry(static_cast<std::uint16_t>(i + 1), 255));
    EXPECT_EQ(srvms_stack_pop(s), menu_stack_entry(3, 255));
    srvms_stack_free(&s);
    kt::finish();
}

// ---- The phone's own tree: the SIM toolkit card menu ----

// The toolkit application's install (request 8 for node 862) of two items
// with four values each makes the node's template child into items 863
// and 864 with the card's texts, "Select" and "Back" reporting to object
// 0xC9; the removal (request 9) gives the node its template back.
void CardMenuScenario() {
    Start();
    static const char16_t kFirst[] = u"News", kSecond[] = u"Games";
    const OocWord texts[2] = {reinterpret_cast<OocWord>(kFirst), reinterpret_cast<OocWord>(kSecond)};
    const MENU_RUNTIME_HEADER h{0x71, 0x88, {0x03, 0x5E}, 2, 4, {0, 0}};
    Bytes install(reinterpret_cast<const std::uint8_t*>(&h), reinterpret_cast<const std::uint8_t*>(&h) + sizeof h);
    const OocWord select = ooc_ptr(TEXT_ID(2776)), back = ooc_ptr(TEXT_ID(2731));
    for (const OocWord t : texts) {
        const MENU_RUNTIME_VALUE v[4] = {{t, t}, {select, select}, {back, back}, {0, 0}};
        install.insert(install.end(), reinterpret_cast<const std::uint8_t*>(v),
                       reinterpret_cast<const std::uint8_t*>(v) + sizeof v);
    }
    GotClear();
    Request(install);
    Until([] { return !To(kClient).empty(); }, "the install's acknowledgement");
    EXPECT_EQ(To(kClient), (std::vector<Bytes>{{0x71, 0x0A, 0x03, 0x5E, 0x01, 0x80}})) << "installed";

    MENU_ELEMENT* const* roots = MenuServer_phone_tree();
    MENU_STACK* path = srvms_stack_create(MENU_MAX_DEPTH);
    MENU_ELEMENT* main = menu_find_parent(roots, 862, path);
    srvms_stack_free(&path);
    ASSERT_NE(main, nullptr);
    MENU_ELEMENT* node = menu_child_by_id(main, 862);
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->children, nullptr);
    for (unsigned c = 0; c < 2; ++c) {
        const MENU_ELEMENT* e = node->children[c];
        ASSERT_NE(e, nullptr) << c;
        EXPECT_EQ(menu_id(e), 863 + c);
        const MENU_ITEM* i = e->items;
        ASSERT_NE(i, nullptr);
        EXPECT_EQ(i[0].data->value, texts[c]) << "the card's text";
        EXPECT_EQ(menu_item_kind(&i[0]), 1);
        EXPECT_EQ(i[1].data->value, select);
        EXPECT_TRUE(i[1].flags & MENU_ITEM_DEFAULT);
        EXPECT_EQ(i[2].data->value, back);
        EXPECT_TRUE(menu_item_last(&i[3]));
        for (unsigned k = 0; k < 3; ++k) {
            EXPECT_TRUE(i[k].flags & MENU_ITEM_REPORT) << k;
            EXPECT_EQ(i[k].data->object, 0xC9) << k;
        }
        EXPECT_EQ(i[0].slot, 0);
        EXPECT_EQ(i[1].slot, 2) << "the selection";
        EXPECT_EQ(i[2].slot, 1) << "leaving the card's menu";
    }
    EXPECT_EQ(node->children[2], nullptr);

    GotClear();
    Request({0x72, 0x89, 0x03, 0x5E});
    Until([] { return !To(kClient).empty(); }, "the removal's acknowledgement");
    EXPECT_EQ(node->saved, nullptr);
    ASSERT_NE(node->children, nullptr);
    EXPECT_EQ(menu_id(node->children[0]), 863) << "the template back";
    EXPECT_EQ(node->children[1], nullptr);
    kt::finish();
}

// The code change's label of item 90 (request 3 for its slot 3, a text
// reference by value type 1) replaces the item's text in the phone's tree.
void CodeChangeLabelScenario() {
    Start();
    MENU_ELEMENT* const* roots = MenuServer_phone_tree();
    MENU_STACK* path = srvms_stack_create(MENU_MAX_DEPTH);
    MENU_ELEMENT* settings = menu_find_parent(roots, 90, path);
    srvms_stack_free(&path);
    ASSERT_NE(settings, nullptr);
    const MENU_ELEMENT* item = menu_child_by_id(settings, 90);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->items[0].data->value, ooc_ptr(TEXT_ID(2392)));
    static const char16_t kLabel[] = u"Missing text";
    Bytes request(sizeof(MENU_ITEM_VALUE_REQ), 0);
    request[1] = MENU_REQ_ITEM_VALUE;
    request[3] = 90;
    request[4] = 3;
    const OocWord value = reinterpret_cast<OocWord>(kLabel);
    std::memcpy(request.data() + offsetof(MENU_ITEM_VALUE_REQ, value), &value, sizeof value);
    request[offsetof(MENU_ITEM_VALUE_REQ, value_type)] = 1;
    Request(request);
    Until([&] { return item->items[0].data->value == value; }, "the label taken");
    EXPECT_EQ(item->items[1].data->value, ooc_ptr(TEXT_ID(2776))) << "the \"Select\" kept";
    kt::finish();
}

// Automatic redial's label of item 78 (request 3 for its slot 2, a text id
// by value type 1) replaces the item's text in the phone's tree.
void RedialLabelScenario() {
    Start();
    MENU_ELEMENT* const* roots = MenuServer_phone_tree();
    MENU_STACK* path = srvms_stack_create(MENU_MAX_DEPTH);
    MENU_ELEMENT* settings = menu_find_parent(roots, 78, path);
    srvms_stack_free(&path);
    ASSERT_NE(settings, nullptr);
    const MENU_ELEMENT* item = menu_child_by_id(settings, 78);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->items[0].data->value, ooc_ptr(TEXT_ID(1678)));
    Bytes request(sizeof(MENU_ITEM_VALUE_REQ), 0);
    request[1] = MENU_REQ_ITEM_VALUE;
    request[3] = 78;
    request[4] = 2;
    const OocWord value = ooc_ptr(TEXT_ID(1680));
    std::memcpy(request.data() + offsetof(MENU_ITEM_VALUE_REQ, value), &value, sizeof value);
    request[offsetof(MENU_ITEM_VALUE_REQ, value_type)] = 1;
    Request(request);
    Until([&] { return item->items[0].data->value == value; }, "the label taken");
    EXPECT_EQ(item->items[1].data->value, ooc_ptr(TEXT_ID(2776))) << "the \"Select\" kept";
    kt::finish();
}

// ---- The phone's own tree: the time management entries ----

MENU_ELEMENT* InTree(std::uint16_t id, MENU_ELEMENT** parent = nullptr) {
    MENU_STACK* path = srvms_stack_create(MENU_MAX_DEPTH);
    MENU_ELEMENT* menu = menu_find_parent(MenuServer_phone_tree(), id, path);
    srvms_stack_free(&path);
    if (parent) *parent = menu;
    return menu ? menu_child_by_id(menu, id) : nullptr;
}
std::vector<std::uint16_t> ChildIds(const MENU_ELEMENT* menu) {
    std::vector<std::uint16_t> ids;
    for (MENU_ELEMENT* const* c = menu ? menu->children : nullptr; c && *c; ++c) ids.push_back(menu_id(*c));
    return ids;
}
// The owner every item of an element reports to (a "Select" that enters a
// menu tells no one).
bool OwnedBy(const MENU_ELEMENT* e, std::uint16_t owner) {
    for (const MENU_ITEM* i = e->items; i; ++i) {
        if ((i->flags & MENU_ITEM_REPORT) && i->data->object != owner && i->data->object != 0) return false;
        if (menu_item_last(i)) break;
    }
    return true;
}

// The network time's entry follows the rows Settings had, with its three
// choices reporting to object 0x9F; the alarm clock's menu follows the
// to-do list under Organiser, the main menu keeping its order.
void TimeEntriesScenario() {
    Start();
    MENU_ELEMENT* settings = nullptr;
    MENU_ELEMENT* nitz = InTree(1628, &settings);
    ASSERT_NE(nitz, nullptr);
    EXPECT_EQ(nitz, nitz_menu_entry());
    EXPECT_EQ(menu_id(settings), 0x0893);
    const std::vector<std::uint16_t> settings_rows = ChildIds(settings);
    ASSERT_GE(settings_rows.size(), 2u);
    EXPECT_EQ(settings_rows[settings_rows.size() - 2], 1628) << "after the rows Settings had, before the clock's";
    EXPECT_EQ(ChildIds(nitz), (std::vector<std::uint16_t>{1629, 1630, 1631}));
    for (MENU_ELEMENT* const* c = nitz->children; *c; ++c) EXPECT_TRUE(OwnedBy(*c, 0x9F)) << menu_id(*c);

    MENU_ELEMENT* main = nullptr;
    MENU_ELEMENT* organiser = InTree(0x0899, &main);
    ASSERT_NE(organiser, nullptr);
    const std::vector<std::uint16_t> rows = ChildIds(main);
    ASSERT_EQ(rows.size(), 9u) << "the main menu's rows";
    EXPECT_EQ(rows[7], 0x0899);
    EXPECT_EQ(rows[8], 862);
    EXPECT_EQ(ChildIds(organiser), (std::vector<std::uint16_t>{379, 1151, 110, 0x05AD, 1606, 302}));
    // The stopwatch's entry after the alarm clock's, owned by the stopwatch.
    MENU_ELEMENT* stopwatch = menu_child_by_id(organiser, 0x05AD);
    ASSERT_NE(stopwatch, nullptr);
    EXPECT_TRUE(OwnedBy(stopwatch, 0xA3));
    MENU_ELEMENT* alarm = menu_child_by_id(organiser, 110);
    ASSERT_NE(alarm, nullptr);
    EXPECT_EQ(ChildIds(alarm), (std::vector<std::uint16_t>{111, 112, 113}));
    MENU_ELEMENT* entry = menu_child_by_id(alarm, 111);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(ChildIds(entry), (std::vector<std::uint16_t>{987, 988}));
    for (const std::uint16_t id : {111, 112, 113, 987, 988}) {
        const MENU_ELEMENT* e = InTree(id);
        ASSERT_NE(e, nullptr) << id;
        EXPECT_TRUE(OwnedBy(e, 0x98)) << id;
        EXPECT_EQ(e->state->flags & MENU_STATE_HIDDEN, id == 112 || id == 113 ? MENU_STATE_HIDDEN : 0) << id;
    }
    // The countdown timer's item after the alarm clock, its submenus hidden
    // until the countdown opens one.
    MENU_ELEMENT* countdown = menu_child_by_id(organiser, 1606);
    ASSERT_NE(countdown, nullptr);
    EXPECT_EQ(countdown, cdtimer_menu_entry());
    EXPECT_EQ(ChildIds(countdown), (std::vector<std::uint16_t>{1607, 1610, 1613, 1619}));
    for (const std::uint16_t id : {1606, 1607, 1608, 1609, 1610, 1611, 1612, 1613, 1619, 1625, 1626, 1627}) {
        const MENU_ELEMENT* e = InTree(id);
        ASSERT_NE(e, nullptr) << id;
        EXPECT_TRUE(OwnedBy(e, 0xA0)) << id;
    }
    for (const std::uint16_t id : {1607, 1610, 1613, 1619})
        EXPECT_EQ(InTree(id)->state->flags & MENU_STATE_HIDDEN, MENU_STATE_HIDDEN) << id;
    kt::finish();
}

// Request 0x83, the alarm clock's answer to the text request of its alarm
// entry: the text reference goes to slot 2 and is acknowledged; item 0 (no
// text of its own) changes nothing; one byte short of the value type it is
// logged and dropped, and at the length it is taken.
void AlarmTextScenario() {
    Start();
    const MENU_ELEMENT* entry = InTree(111);
    ASSERT_NE(entry, nullptr);
    const MENU_ITEM_DATA* value = entry->items[1].data;
    static const char16_t kTime[] = u"07:30", kLater[] = u"08:15";
    auto message = [](std::uint8_t transaction, std::uint16_t item, const char16_t* text) {
        Bytes m(sizeof(MENU_ITEM_VALUE_REQ), 0);
        m[0] = transaction;
        m[1] = MENU_REQ_ITEM_VALUE_ACK;
        m[2] = static_cast<std::uint8_t>(item >> 8);
        m[3] = static_cast<std::uint8_t>(item);
        m[4] = 2;
        const OocWord w = reinterpret_cast<OocWord>(text);
        std::memcpy(m.data() + offsetof(MENU_ITEM_VALUE_REQ, value), &w, sizeof w);
        m[offsetof(MENU_ITEM_VALUE_REQ, value_type)] = 1;
        return m;
    };
    GotClear();
    Request(message(0x31, 111, kTime));
    Until([] { return !To(kClient).empty(); }, "the acknowledgement");
    EXPECT_EQ(To(kClient)[0], (Bytes{0x31, 0x0A, 0x00, 111, 0x00, 0x80}));
    EXPECT_EQ(value->value, reinterpret_cast<OocWord>(kTime));

    GotClear();
    Request(message(0x32, 0, nullptr));
    Until([] { return !To(kClient).empty(); }, "the acknowledgement of item 0");
    EXPECT_EQ(To(kClient)[0], (Bytes{0x32, 0x0A, 0x00, 0x00, 0x08, 0x00}));
    EXPECT_EQ(value->value, reinterpret_cast<OocWord>(kTime)) << "item 0 changes nothing";

    const std::size_t dropped = Count("dropped short 131");
    Bytes shorter = message(0x33, 111, kLater);
    shorter.resize(offsetof(MENU_ITEM_VALUE_REQ, value_type));
    Request(shorter);
    Until([&] { return Count("dropped short 131") > dropped; }, "the short message logged");
    EXPECT_EQ(value->value, reinterpret_cast<OocWord>(kTime)) << "dropped";

    GotClear();
    Bytes exact = message(0x34, 111, kLater);
    exact.resize(offsetof(MENU_ITEM_VALUE_REQ, value_type) + 1);
    Request(exact);
    Until([] {
        for (const Bytes& b : To(kClient))
            if (b.size() >= 2 && b[0] == 0x34) return true;
        return false;
    }, "the acknowledgement at the length");
    EXPECT_EQ(value->value, reinterpret_cast<OocWord>(kLater));
    kt::finish();
}

// The to-do list's requests for its to-do options, as it sends them: the
// rows' states (request 5, acknowledged here) and the menu shown on its
// default item (request 4); the highlighted row's "Select" reaches the
// to-do list as message 0 with slot 0, its "Back" with slot 1, and the
// to-do list hears the menu closed after its message 6.
void TodoOptionsScenario() {
    Start();
    static fwt::TestObj todo;
    fwt::make_obj(&todo, 0xA1, 0, &g_seen)->hook = Keep;
    CM_ComMgr_SetReady(&todo);
    struct State {
        std::uint16_t item;
        std::uint8_t hidden;
    };
    const State states[] = {{451, 1}, {450, 1}, {449, 1}, {453, 1}, {408, 1}, {457, 0}, {452, 0}, {454, 0},
                            {448, 0}, {1097, 0}, {447, 0}, {455, 0}, {456, 1}, {410, 0}};
    constexpr std::size_t kStates = sizeof states / sizeof states[0];
    GotClear();
    std::uint8_t transaction = 0x50;
    for (const State& st : states)
        RequestFrom(&todo, {transaction++, 0x85, static_cast<std::uint8_t>(st.item >> 8),
                            static_cast<std::uint8_t>(st.item), st.hidden});
    Until([] { return To(0xA1).size() >= kStates; }, "the states' acknowledgements");
    for (std::size_t k = 0; k < kStates; ++k)
        EXPECT_EQ(To(0xA1)[k], (Bytes{static_cast<std::uint8_t>(0x50 + k), 0x0A,
                                      static_cast<std::uint8_t>(states[k].item >> 8),
                                      static_cast<std::uint8_t>(states[k].item), 0x00, 0x80}))
            << states[k].item;
    for (const State& st : states) {
        const MENU_ELEMENT* row = InTree(st.item);
        ASSERT_NE(row, nullptr) << st.item;
        EXPECT_EQ(row->state->flags & MENU_STATE_HIDDEN, st.hidden ? MENU_STATE_HIDDEN : 0) << st.item;
    }

    const std::size_t filled = Count("filled " + std::to_string(MENU_TODO_OPTIONS));
    RequestFrom(&todo, {0, 0x04, 0x01, 0xC9});
    Until([&] { return Count("filled " + std::to_string(MENU_TODO_OPTIONS)) > filled; }, "the to-do options");
    EXPECT_EQ(Highlighted(), 457);
    GotClear();
    Press(0xE003);
    Until([] { return !To(0xA1).empty(); }, "the choice");
    ASSERT_GE(To(0xA1)[0].size(), 5u);
    EXPECT_EQ(To(0xA1)[0][1], 0x00);
    EXPECT_EQ(To(0xA1)[0][2], 0x01);
    EXPECT_EQ(To(0xA1)[0][3], 0xC9);
    EXPECT_EQ(To(0xA1)[0][4], 0) << "chosen, not cancelled";

    GotClear();
    const std::size_t idle = Count("idle");
    RequestFrom(&todo, {0, 0x06, 0, 0});
    Until([&] { return Count("idle") > idle; }, "the menu closed");
    Until([] {
        for (const Bytes& b : To(0xA1))
            if (b.size() >= 6 && b[1] == 0x02 && b[5] == 8) return true;
        return false;
    }, "the to-do list told of the close");
    kt::finish();
}

// The menus up beneath an application's own screen, which takes the left
// soft key itself (a blank screen under the to-do list): the to-do list's
// request 4 for its options, a tree of their own, opens them in front of
// that screen, so the left soft key reaches the menu server and the chosen
// row reaches the to-do list, not the screen.
const PanelActionWord kScreenLeft[] = {pa_head(PA_NOTIFY, 0x77, PA_LAST | PA_NONE)};
const PANEL_MAP_ENTRY kScreenMap[] = {{0xE003 | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kScreenLeft},
                                      {0, 0, nullptr}};
const PANEL_DEFINITION kScreen = {nullptr, kScreenMap, MENU_PANEL_LAYOUT};

void TodoOptionsOverItsScreenScenario() {
    Start();
    static fwt::TestObj todo;
    fwt::make_obj(&todo, 0xA1, 0, &g_seen)->hook = Keep;
    CM_ComMgr_SetReady(&todo);
    auto got = [](std::uint8_t id) {
        for (const Bytes& b : To(0xA1))
            if (b.size() >= 2 && b[1] == id) return true;
        return false;
    };
    // Organiser shown, then the to-do list's screen opened in front of it.
    Request({0, 0x04, 0x08, 0x99});
    Until([] { return Highlighted() == 0x0899; }, "the Organiser's row");
    GotClear();
    auto* open = reinterpret_cast<PANEL_MSG_OPEN*>(CM_KMFMes_Alloc(sizeof(PANEL_MSG_OPEN)));
    std::memset(open, 0, sizeof *open);
    open->id = PANEL_MSG_ID_OPEN;
    ps_put16(open->event, PANEL_OPEN_CHILD);
    ps_put32(open->parent, 1);
    open->definition = &kScreen;
    ps_put32(open->position, 1);
    CM_ComMgr_SendToResource(PANEL_SERVER_RESOURCE, &todo, reinterpret_cast<std::uint8_t*>(open));
    Until([&] { return got(PANEL_MSG_ID_OPENED); }, "the screen opened");

    const std::size_t filled = Count("filled " + std::to_string(MENU_TODO_OPTIONS));
    RequestFrom(&todo, {0, 0x04, 0x01, 0xC9});
    Until([&] { return Count("filled " + std::to_string(MENU_TODO_OPTIONS)) > filled; }, "the to-do options");
    GotClear();
    Press(0xE003);
    Until([&] { return got(0x00) || got(PANEL_MSG_ID_NOTIFY); }, "the left soft key taken");
    EXPECT_FALSE(got(PANEL_MSG_ID_NOTIFY)) << "the screen behind the menus took the key";
    EXPECT_TRUE(got(0x00)) << "no row reported";
    for (const Bytes& b : To(0xA1))
        if (b.size() >= 5 && b[1] == 0x00) EXPECT_EQ((Bytes{b[2], b[3], b[4]}), (Bytes{0x01, 0xC9, 0}));
    kt::finish();
}

// The countdown's hidden submenus: its request 4 for the idle submenu
// (1610) enters it on its first row (the submenu has no row of its own to
// show); its back step (0x13) passes the countdown's entry, whose rows are
// all hidden, and lands on the Organiser with the countdown highlighted.
void CountdownSubmenuScenario() {
    Start();
    static fwt::TestObj countdown;
    fwt::make_obj(&countdown, 0xA0, 0, &g_seen)->hook = Keep;
    CM_ComMgr_SetReady(&countdown);
    Request({0, 0x04, 0x06, 0x46});  // the countdown's entry (1606) in the Organiser
    Until([] { return Highlighted() == 1606; }, "the countdown's entry");
    RequestFrom(&countdown, {0, 0x04, 0x06, 0x4A});  // 1610
    Until([] { return Highlighted() == 1611; }, "the idle submenu entered on its first row");
    RequestFrom(&countdown, {0, 0x13, 0, 0});
    Until([] { return Highlighted() == 1606; }, "back on the countdown's entry in the Organiser");
    // "Back" (the right soft key): from the auto-continue choices to their
    // entry; on a command row it is reported to the countdown (slot 4).
    RequestFrom(&countdown, {0, 0x04, 0x06, 0x4A});
    Until([] { return Highlighted() == 1611; }, "the idle submenu again");
    Press(0xE008);
    Press(0xE008);
    Until([] { return Highlighted() == 1625; }, "auto-continue");
    Press(0xE003);
    Until([] { return Highlighted() == 1626 || Highlighted() == 1627; }, "its choices");
    GotClear();
    Press(0xE004);
    Until([] { return Highlighted() == 1625; }, "back from the choices");
    EXPECT_TRUE(To(0xA0).empty()) << "the choices' Back is the menus' own";
    Press(0xE007);
    Press(0xE007);
    Until([] { return Highlighted() == 1611; }, "the single countdown");
    Press(0xE004);
    Until([] { return !To(0xA0).empty(); }, "the Back reported");
    const Bytes back = To(0xA0)[0];
    ASSERT_GE(back.size(), 5u);
    EXPECT_EQ(Bytes(back.begin(), back.begin() + 5), (Bytes{0, 0x00, 0x06, 0x4B, 4}));
    kt::finish();
}

// Setting the alarm (987) and switching it off (988): "Back" on the right
// soft key reports the row to the alarm clock with slot 4, "Select" on the
// left with slot 3.
void AlarmActionsScenario() {
    Start();
    static fwt::TestObj alarm;
    fwt::make_obj(&alarm, 0x98, 0, &g_seen)->hook = Keep;
    CM_ComMgr_SetReady(&alarm);
    struct Case {
        std::uint16_t row;
        std::uint16_t key;
        std::uint8_t slot;
    };
    for (const Case c : {Case{987, 0xE004, 4}, Case{988, 0xE004, 4}, Case{987, 0xE003, 3}}) {
        SCOPED_TRACE(c.row);
        RequestFrom(&alarm, {0, 0x04, static_cast<std::uint8_t>(c.row >> 8), static_cast<std::uint8_t>(c.row)});
        Until([&] { return Highlighted() == c.row; }, "the row highlighted");
        GotClear();
        Press(c.key);
        const auto told = [&] {
            for (const Bytes& b : To(0x98))
                if (b.size() >= 5 && b[1] == 0x00) return b;
            return Bytes{};
        };
        Until([&] { return !told().empty(); }, "the row reported");
        const Bytes b = told();
        EXPECT_EQ(Bytes(b.begin(), b.begin() + 5),
                  (Bytes{0, 0x00, static_cast<std::uint8_t>(c.row >> 8), static_cast<std::uint8_t>(c.row), c.slot}));
    }
    kt::finish();
}

// The clock's menu (142) follows the network time's entry under Settings,
// its rows owned by the clock (object 0xA2). Opened on "Set time": the
// clock hears the menu entered (1); its texts of the time row (slot 9) and
// of the clock display switch (slot 0) are taken; "Select" reports the row
// to it; the menu closed tells it the menu was left (6).
void ClockMenuScenario() {
    Start();
    MENU_ELEMENT* settings = nullptr;
    MENU_ELEMENT* clock = InTree(142, &settings);
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock, clock_menu_entry());
    EXPECT_EQ(menu_id(settings), 0x0893);
    const std::vector<std::uint16_t> rows = ChildIds(settings);
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[rows.size() - 2], 1628);
    EXPECT_EQ(rows.back(), 142) << "after the network time";
    EXPECT_EQ(ChildIds(clock), (std::vector<std::uint16_t>{107, 779, 780, 781, 108, 785, 786, 787, 793}));
    for (MENU_ELEMENT* const* c = clock->children; *c; ++c) EXPECT_TRUE(OwnedBy(*c, 0xA2)) << menu_id(*c);

    static fwt::TestObj owner;
    fwt::make_obj(&owner, 0xA2, 0, &g_seen)->hook = Keep;
    CM_ComMgr_SetReady(&owner);
    auto heard = [](std::uint8_t kind, std::uint16_t item, int flag) {
        for (const Bytes& b : To(0xA2))
            if (b.size() >= 6 && b[1] == kind && (b[2] << 8 | b[3]) == item && (flag < 0 || b[5] == flag)) return true;
        return false;
    };
    GotClear();
    const std::size_t filled = Count("filled 142");
    Request({0, 0x04, 0x03, 0x0C});
    Until([&] { return Count("filled 142") > filled; }, "the clock's menu");
    EXPECT_EQ(Highlighted(), 780);
    Until([&] { return heard(0x02, 142, 1); }, "the clock told of the menu entered");

    static const char16_t kTime[] = u"10:00";
    auto value = [](std::uint16_t item, std::uint8_t slot, const void* text) {
        Bytes m(sizeof(MENU_ITEM_VALUE_REQ), 0);
        m[1] = MENU_REQ_ITEM_VALUE;
        m[2] = static_cast<std::uint8_t>(item >> 8);
        m[3] = static_cast<std::uint8_t>(item);
        m[4] = slot;
        const OocWord w = reinterpret_cast<OocWord>(text);
        std::memcpy(m.data() + offsetof(MENU_ITEM_VALUE_REQ, value), &w, sizeof w);
        m[offsetof(MENU_ITEM_VALUE_REQ, value_type)] = 1;
        return m;
    };
    const MENU_ITEM_DATA* time = InTree(107)->items[1].data;
    const MENU_ITEM_DATA* label = InTree(779)->items[0].data;
    RequestFrom(&owner, value(107, 9, kTime));
    RequestFrom(&owner, value(779, 0, TEXT_ID(2423)));
    Until([&] { return time->value == reinterpret_cast<OocWord>(kTime); }, "the time row's text");
    Until([&] { return label->value == ooc_ptr(TEXT_ID(2423)); }, "the clock switch's label");

    GotClear();
    Press(0xE003);
    Until([&] { return heard(0x00, 780, -1); }, "\"Set time\" reported");
    GotClear();
    CloseMenu();
    Until([&] { return heard(0x02, 142, 6); }, "the clock told of the menu left");
    kt::finish();
}

// The screen saver's menu (0x07DE) under Settings before the network time,
// its rows owned by the screen saver (object 0x8C): on, off, the image and
// the time-out menu (0x07E2) with 2 minutes, 5 minutes and user-defined.
// The slots of the texts it sets: 2 and 5 minutes' labels in slot 1, the
// menus' subtitles in slot 2; each choice's "Select" reports slot 3.
void ScrsaverMenuScenario() {
    Start();
    MENU_ELEMENT* settings = nullptr;
    MENU_ELEMENT* menu = InTree(0x07DE, &settings);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu_id(settings), 0x0893);
    const std::vector<std::uint16_t> rows = ChildIds(settings);
    ASSERT_GE(rows.size(), 3u);
    const auto at = std::find(rows.begin(), rows.end(), 0x07DE);
    ASSERT_NE(at, rows.end());
    EXPECT_LT(at - rows.begin(), static_cast<std::ptrdiff_t>(rows.size() - 2)) << "before the network time";
    EXPECT_EQ(ChildIds(menu), (std::vector<std::uint16_t>{0x07DF, 0x07E0, 0x07E1, 0x07E2}));
    MENU_ELEMENT* timeout = InTree(0x07E2);
    ASSERT_NE(timeout, nullptr);
    EXPECT_EQ(ChildIds(timeout), (std::vector<std::uint16_t>{0x07E3, 0x07E4, 0x07E5}));
    for (std::uint16_t id : {0x07DF, 0x07E0, 0x07E1, 0x07E3, 0x07E4, 0x07E5}) EXPECT_TRUE(OwnedBy(InTree(id), 0x8C)) << id;

    // Each choice's "Select" reports slot 3; each menu's enters it.
    for (std::uint16_t id : {0x07DF, 0x07E0, 0x07E1, 0x07E3, 0x07E4, 0x07E5}) {
        const MENU_ITEM* select = &InTree(id)->items[1];
        EXPECT_EQ(select->slot, 3) << id;
        EXPECT_TRUE(select->flags & MENU_ITEM_REPORT) << id;
    }
    EXPECT_FALSE(menu->items[2].flags & MENU_ITEM_REPORT);
    EXPECT_EQ(menu->items[1].slot, 2) << "the subtitle";
    EXPECT_EQ(InTree(0x07E3)->items[0].slot, 1) << "the label the screen saver sets";
    kt::finish();
}

// A text typed on the idle screen: the select key opens the typed text's
// menu in place of the main menu, on its call (2224) over the countdown
// (2227). "Back" leaves it with the text kept; the countdown's "Select"
// reports slot 1 to the countdown and leaves the menus; the call's hands
// the text to the dialler, and speed dialling hears it taken (event 19,
// which dials a single digit's location). Once the text is cleared, select
// opens the main menu again.
void TypedMenuScenario() {
    Start(true);
    static fwt::TestObj countdown, speed_dial;
    fwt::make_obj(&countdown, 0xA0, 0, &g_seen)->hook = Keep;
    CM_ComMgr_SetReady(&countdown);
    fwt::make_obj(&speed_dial, 0xBB, 0, &g_seen)->hook = Keep;
    CM_ComMgr_SetReady(&speed_dial);
    for (const char16_t c : u"130") {
        if (c) Press(c);
        Settle(1);
    }
    Until([] { return EditorApp_text() == u"130" && dial_gsm_app_state() == DIAL_APP_PANEL_SHOWN; },
          "the typed text and the dial panel");
    const auto typed_menu_up = [] {
        return MenuServer_open() && MenuServer_current() && menu_id(MenuServer_current()) == MENU_ROOT_TYPED;
    };
    Press(0xE003);
    Until(typed_menu_up, "the typed text's menu");
    EXPECT_EQ(ChildIds(MenuServer_current()), (std::vector<std::uint16_t>{MENU_TYPED_CALL, MENU_TYPED_COUNTDOWN}));
    EXPECT_EQ(Highlighted(), MENU_TYPED_CALL);
    Press(0xE004);
    Until([] { return !MenuServer_open(); }, "the menu left by Back");
    EXPECT_EQ(EditorApp_text(), u"130");

    GotClear();
    Press(0xE003);
    Until(typed_menu_up, "the typed text's menu again");
    Press(0xE008);
    Until([] { return Highlighted() == MENU_TYPED_COUNTDOWN; }, "the countdown's row");
    Press(0xE003);
    Until([] { return !To(0xA0).empty(); }, "the countdown told");
    const Bytes told = To(0xA0)[0];
    ASSERT_GE(told.size(), 5u);
    EXPECT_EQ(Bytes(told.begin(), told.begin() + 5),
              (Bytes{0, 0x00, MENU_TYPED_COUNTDOWN >> 8, MENU_TYPED_COUNTDOWN & 0xFF, 1}));
    Until([] { return !MenuServer_open(); }, "the menus left by the countdown's row");
    EXPECT_EQ(EditorApp_text(), u"130");

    dial_gsm_common_requests_clear();
    Press(0xE003);
    Until(typed_menu_up, "the typed text's menu on its call");
    Press(0xE003);
    Until([] { return !dial_gsm_common_requests().empty(); }, "the dial request");
    EXPECT_EQ(dial_gsm_common_requests()[0].number, u"130");
    EXPECT_FALSE(MenuServer_open());
    Until([] { return !To(0xBB).empty(); }, "speed dialling told");
    const Bytes taken = To(0xBB)[0];
    ASSERT_GE(taken.size(), 6u);
    EXPECT_EQ(Bytes(taken.begin(), taken.begin() + 6), (Bytes{0, 0x02, MENU_TYPED_CALL >> 8, MENU_TYPED_CALL & 0xFF, 1, 19}));
    EXPECT_TRUE(To(0xBB).size() == 1) << "speed dialling hears only the call selection";

    for (int k = 0; k < 3; ++k) {
        Press(0xE006);
        Settle(1);
    }
    Until([] { return EditorApp_text().empty() && EditorApp_panel_state() == 1; }, "the text cleared");
    Press(0xE003);
    Until([] { return MenuServer_open() && MenuServer_current() && menu_id(MenuServer_current()) == MENU_ROOT_MAIN; },
          "the main menu");
    kt::finish();
}

void OnThePhoneTree(void (*scenario)()) {
    rip_app_reset();
    MenuServer_tree_use(nullptr, nullptr);
    pack_test::PackFile::UseRunDirectoryPack();
    kavo_lcd_detect();
    EXPECT_EQ(ui_scenario::run(scenario, 1, ui_scenario::group_start()), 0);
}

TEST(MenuServerOnThePhoneTree, NetworkTimeUnderSettingsAlarmClockUnderOrganiser) {
    OnThePhoneTree(TimeEntriesScenario);
}
TEST(MenuServerOnThePhoneTree, ClockMenuAfterTheNetworkTimeHeardByTheClock) { OnThePhoneTree(ClockMenuScenario); }
TEST(MenuServerOnThePhoneTree, ScreenSaverMenuUnderSettings) { OnThePhoneTree(ScrsaverMenuScenario); }
TEST(MenuServerOnThePhoneTree, AlarmEntryTextByRequest0x83) { OnThePhoneTree(AlarmTextScenario); }
TEST(MenuServerOnThePhoneTree, AlarmActionsReportSelectAndBack) { OnThePhoneTree(AlarmActionsScenario); }
TEST(MenuServerOnThePhoneTree, TypedTextsMenuCallsOrCountsItDown) { OnThePhoneTree(TypedMenuScenario); }
TEST(MenuServerOnThePhoneTree, TodoOptionsTakenAndTheChoiceReported) { OnThePhoneTree(TodoOptionsScenario); }
TEST(MenuServerOnThePhoneTree, CountdownSubmenuEnteredAndLeftToItsEntry) {
    OnThePhoneTree(CountdownSubmenuScenario);
}
TEST(MenuServerOnThePhoneTree, TodoOptionsComeInFrontOfTheApplicationsScreen) {
    OnThePhoneTree(TodoOptionsOverItsScreenScenario);
}

TEST(MenuServerOnThePhoneTree, RedialLabelOfItem78) {
    rip_app_reset();
    MenuServer_tree_use(nullptr, nullptr);
    pack_test::PackFile::UseRunDirectoryPack();
    kavo_lcd_detect();
    EXPECT_EQ(ui_scenario::run(RedialLabelScenario, 1, ui_scenario::group_start()), 0);
}

TEST(MenuServerOnThePhoneTree, CodeChangeLabelOfItem90) {
    rip_app_reset();
    MenuServer_tree_use(nullptr, nullptr);
    pack_test::PackFile::UseRunDirectoryPack();
    kavo_lcd_detect();
    EXPECT_EQ(ui_scenario::run(CodeChangeLabelScenario, 1, ui_scenario::group_start()), 0);
}

TEST(MenuServerOnThePhoneTree, SimToolkitCardMenuInstalledUnderItsNode) {
    rip_app_reset();
    MenuServer_tree_use(nullptr, nullptr);
    pack_test::PackFile::UseRunDirectoryPack();
    kavo_lcd_detect();
    EXPECT_EQ(ui_scenario::run(CardMenuScenario, 1, ui_scenario::group_start()), 0);
}

TEST(MenuElementStack, APushOntoAFullStackIsRefusedAfterTheAssertion) {
    kt::Tables t;
    t.task(kApp, "APP_TASK", FullStackScenario, 100, 32, 4);
    kt::resume_order({kApp});
    EXPECT_EQ(kt::run_phone(t), 0);
}

}  // namespace
