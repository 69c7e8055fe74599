// The idle screen of a phone booted in a process of its own. The real
// state-control task switches to state 1 and starts the basic group, then
// groups 16 ("UI_BEFORE_SELKA"), 22 ("UI_STARTUP") and 23 ("UI_NORMAL"):
// the panel server and the UI services, the idle editor, the menu server
// with the phone's own menu tree. Members of groups 22 and 23 that are not
// built yet complete their start at once. The UI task's neighbours (the
// keyboard server, the tone server and group 16's member of the
// core low task) live in the core low task, which runs the scenario. Its
// last step walks to the message engine's settings (their settings object
// over a store in memory) and closes the menus under a settings note.
//
// Each step waits until the UI task is idle with the groups active; the
// pictures test then compares the display buffer and the emulator window's
// LCD rectangle (each 4-bit component times 17 times 0.7, the window's
// factor at light level 1) with their golden pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "GroupMember.h"
#include "RipApp.h"
#include "SettingsChanged.h"
#include "srvtone.h"
#include "startup_app.h"
#include "srvtone_tunecontrol.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_group.h"
#include "cm_taskloop.h"
#include "editor_app.h"
#include "host/fatal.h"
#include "fw_test_support.h"
#include "gdi.h"
#include "golden.h"
#include "indicator_app.h"
#include "kavo_lcd_color.h"
#include "kbd_server.h"
#include "kernel_harness.h"
#include "menu_app_task.h"
#include "menu_server.h"
#include "msg_sett_app.h"
#include "msg_settings_interface.h"
#include "mtc.h"
#include "mtc_boot_ports.h"
#include "note_app.h"
#include "os.h"
#include "os_mem.h"
#include "pack_file.h"
#include "settings_records.h"
#include "panel_app.h"
#include "panel_server.h"
#include "tasks.h"
#include "ui_services.h"
#include "ybus_drv.h"
#include "zn.h"

namespace {

using namespace menu_app;

constexpr os_task_id kUi = 28;
constexpr os_task_id kCoreLo = kApp;  // 18: its communication manager is object 10
constexpr std::uint16_t kCoreLoCm = 10, kUiCm = 17;
constexpr std::uint16_t kClient = 0x24;

// ---- The groups ----

// The basic group of this phone: the UI task's neighbours in the core low
// task.
const std::uint16_t kBasicMembers[] = {KBD_SERVER_OBJECT, SRVTONE_OBJECT};
const CM_GroupCm kBasicCms[] = {{kCoreLoCm, kBasicMembers, 2}};
const CM_GroupInfo kBasic = {1, kBasicCms, 1, "BASIC"};
// Group 22 without its members of the tune-control and audio tasks, which
// do not run here (the tone server is in the basic group, without its
// tune player and audio server: its request view keeps what it is asked).
CM_GroupInfo g_ui_startup;
std::array<const CM_GroupInfo*, CM_GROUP_COUNT> g_groups;

const std::uint16_t kStateList[] = {1, 16, 22, 23, 0xFFFF};
const std::uint16_t* const kStateLists[MTC_STATE_COUNT] = {kStateList, kStateList, kStateList, kStateList,
                                                           kStateList, kStateList, kStateList, kStateList,
                                                           kStateList, kStateList, kStateList, kStateList,
                                                           kStateList};

void GroupsUse() {
    for (unsigned i = 0; i < CM_GROUP_COUNT; ++i) g_groups[i] = cm_group_arr[i];
    g_groups[1] = &kBasic;
    const CM_GroupInfo& real = *cm_group_arr[22];
    ASSERT_EQ(real.cms[0].cm_object, kUiCm);
    g_ui_startup = CM_GroupInfo{22, real.cms, 1, real.name};
    g_groups[22] = &g_ui_startup;
    CM_Group_TableUse(g_groups.data(), CM_GROUP_COUNT);
}

// The UI members of groups 16, 22 and 23.
std::vector<std::uint16_t> UiMembers() {
    std::vector<std::uint16_t> out;
    for (unsigned id : {16u, 22u, 23u}) {
        const CM_GroupInfo& g = *g_groups[id];
        for (unsigned c = 0; c < g.m_nCm; ++c) {
            if (g.cms[c].cm_object != kUiCm) continue;
            for (unsigned k = 0; k < g.cms[c].count; ++k) out.push_back(g.cms[c].members[k] & 0x3FF);
        }
    }
    return out;
}

// Object 0x41 of group 22: the settings store's indication.
void Settings(std::uint16_t object) { settings_changed_standin_create(object); }

// The UI task's own start table with the members of the three groups that
// it does not hold. The start-up presentation (0x8D) completes its start
// only after the self-test result and the card's security checks, which
// this boot does not run: a member that completes at once takes its place.
std::vector<CM_StartEntry> g_ui_start;
void UiStartUse() {
    g_ui_start.clear();
    for (const CM_StartEntry* e = tasks::ui_task_start_table(); e->create; ++e)
        g_ui_start.push_back(e->object == STARTUP_APP_OBJECT ? group_member_standin_entry(e->object) : *e);
    for (std::uint16_t m : UiMembers()) {
        const bool held = std::any_of(g_ui_start.begin(), g_ui_start.end(),
                                      [m](const CM_StartEntry& e) { return e.object == m; });
        if (held) continue;
        g_ui_start.push_back(m == 0x41 ? CM_StartEntry{m, 0, Settings} : group_member_standin_entry(m));
    }
    g_ui_start.push_back({0, 0, nullptr});
    tasks::ui_task_start_table_use(g_ui_start.data());
}

// ---- The core low task: the neighbours and the scenario ----

void Keyboard(std::uint16_t object) { KBDServer_new(object); }
void Tones(std::uint16_t object) { srvtone_tunecontrol_create(object); }
const CM_StartEntry kCoreLoStart[] = {{KBD_SERVER_OBJECT, 0, Keyboard},
                                      {SRVTONE_OBJECT, 0, Tones},
                                      group_member_standin_entry(58),
                                      {0, 0, nullptr}};
CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_records[12];
const CM_ComMgrInstance kInstance = {&g_dyn, g_records, kCoreLoStart, nullptr, "CM_CORE_LO", 12, 0, kCoreLoCm};
// CORE_LO_CM_TIMER_1: the keyboard server's framework timers.
constexpr os_timer_id kCoreLoTimer = 80;
const CM_TimerPair kCoreLoTimers[] = {{kCoreLoTimer, 1}};
const CM_TaskLoopConfig kLoop = {&kInstance, kCoreLoTimers, 1, nullptr, nullptr, nullptr};

void Until(const std::function<bool()>& done, const char* what) { UntilWith(kLoop, done, what); }

// ---- The state-control task's effects ----

std::mutex g_mtc_lock;
std::vector<std::string> g_mtc_seen;  // "start G = R", "report S"
void MtcSeen(const std::string& what) {
    std::lock_guard<std::mutex> lock(g_mtc_lock);
    g_mtc_seen.push_back(what);
}
std::vector<std::string> MtcLog() {
    std::lock_guard<std::mutex> lock(g_mtc_lock);
    return g_mtc_seen;
}

int Activate(CM_Group* group) {
    const int result = CM_Group_Activate(group);
    MtcSeen("start " + std::to_string(group->m_groupInfo->m_identifier) + " = " + std::to_string(result));
    return result;
}
// The switch report {0, 0x11, state, 0} to the terminal-control server,
// which is not in this phone: kept, and the scenario woken.
std::uint8_t LinkSend(std::uint8_t* header) {
    const std::uint8_t* p = header + KMF_HEADER_SIZE;
    if (p[1] == 0x11) {
        MtcSeen("report " + std::to_string(p[2]));
        os_msg_send_no_wait(kApp, kGroupDone);
    }
    os_block_dealloc(header);
    return ZN_OK;
}
MtcCtrlPorts g_mtc_ports;
void MtcPortsUse() {
    MtcBootPortsUse(g_mtc_ports, Activate, LinkSend, kStateLists);
}

// ---- Pictures ----

// The window's LCD rectangle: each component of the display's 12-bit pixel
// times 17 times 0.7.
using golden::Rgb;
Rgb WindowLcd(const GDI_DISPLAY& disp) {
    const golden::Picture p = golden::FromDisplay(disp);
    Rgb out{p.width, p.height, {}};
    const auto c = [](int v) { return static_cast<std::uint8_t>(static_cast<int>(v * 17 * 0.7) & 0xFF); };
    for (std::uint16_t px : p.pixels)
        for (int shift : {8, 4, 0}) out.bytes.push_back(c((px >> shift) & 0xF));
    return out;
}

// The window's LCD rectangle against NAME.png in the golden folder; a
// mismatch writes NAME.actual.png beside it (R740_UPDATE_GOLDENS=1 writes
// the golden).
::testing::AssertionResult WindowMatchesGolden(const std::string& name, const GDI_DISPLAY& disp) {
    const Rgb actual = WindowLcd(disp);
    const std::string path = golden::GoldenFolder() + "/" + name + ".png";
    const char* update = std::getenv("R740_UPDATE_GOLDENS");
    if (update && std::string(update) == "1") {
        if (!golden::WriteRgbPng(path, actual)) return ::testing::AssertionFailure() << "cannot write " << path;
        return ::testing::AssertionSuccess();
    }
    Rgb expected;
    const bool read = golden::ReadRgbPng(path, &expected);
    if (read && expected == actual) return ::testing::AssertionSuccess();
    const std::string written = golden::GoldenFolder() + "/" + name + ".actual.png";
    golden::WriteRgbPng(written, actual);
    auto failure = ::testing::AssertionFailure();
    if (!read) return failure << "no golden " << path << "; the picture is in " << written;
    std::size_t bad = 0, first = 0;
    for (std::size_t i = 0; i < actual.bytes.size() && i < expected.bytes.size(); ++i)
        if (actual.bytes[i] != expected.bytes[i] && bad++ == 0) first = i;
    return failure << name << ": " << bad << " components differ, the first at pixel " << first / 3
                   << "; the picture is in " << written << " " << golden::VersionDifferences();
}

// Both pictures of a step, when the scenario compares pictures.
bool g_pictures = false;
void ExpectPictures(const std::string& name) {
    if (!g_pictures) return;
    EXPECT_TRUE(golden::MatchesGolden(name, gdi_lcd_disp));
    EXPECT_TRUE(WindowMatchesGolden(name + "_window", gdi_lcd_disp));
}

// ---- Waiting for the UI task ----

void Round() { UiRound(kLoop); }

std::vector<std::uint8_t> Screen() {
    const std::size_t size = static_cast<std::size_t>(gdi_lcd_disp.width) * gdi_lcd_disp.height * 2;
    return std::vector<std::uint8_t>(gdi_lcd_disp.pixels, gdi_lcd_disp.pixels + size);
}

// Rounds until `ready` holds and a whole round left the screen as it was:
// the services open their panels one after another.
void UntilIdle(const std::function<bool()>& ready, const char* what) {
    SCOPED_TRACE(what);
    std::vector<std::uint8_t> before;
    for (int round = 0; round < 400; ++round) {
        Round();
        std::vector<std::uint8_t> now = Screen();
        if (ready() && now == before) return;
        before = std::move(now);
    }
    ADD_FAILURE() << what << ": the UI task did not come to rest";
}

bool EditorShows(std::uint8_t panel) {
    return EditorApp_panel_state() == panel && EditorApp_object() &&
           static_cast<PanelApp*>(EditorApp_object())->handle != 0;
}

fwt::TestObj g_client;
std::vector<fwt::Seen> g_seen;
std::uint16_t Highlighted() { return HighlightedBy(&g_client, kClient, kLoop); }
bool Logged(const std::string& prefix) {
    const auto log = MenuServer_log();
    return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

// ---- The scenario ----

std::uint8_t g_routes[0x140];

// Routes: the UI task's members, the core low task's neighbours and the
// client; nothing else runs.
void RoutesUse() {
    zn_init();
    std::memset(g_routes, ZN_TASK_NONE, sizeof g_routes);
    g_routes[kUiCm] = kUi;
    for (const CM_StartEntry& e : g_ui_start)
        if (e.create && e.object < sizeof g_routes) g_routes[e.object] = kUi;
    for (std::uint16_t o : {kCoreLoCm, KBD_SERVER_OBJECT, SRVTONE_OBJECT, std::uint16_t{58}, kClient})
        g_routes[o] = kCoreLo;
    zn_object_table_use(g_routes, sizeof g_routes);
}

// ---- The message engine's settings ----

// The engine's settings store, in memory: the settings object B of the
// engine (which runs in a task of its own on the phone) over it.
class MemoryStore final : public SettingsStore {
public:
    int write(std::uint32_t record, const std::uint8_t* data, std::uint32_t length) override {
        if (record >= kRecords) return 0;
        records_[record].assign(data, data + length);
        return 1;
    }
    int read(std::uint32_t record, std::uint8_t* buffer, std::uint32_t length) override {
        if (record >= kRecords || records_[record].empty()) return 0;
        std::memcpy(buffer, records_[record].data(), std::min<std::size_t>(length, records_[record].size()));
        return 1;
    }
    int remove(std::uint32_t record) override {
        if (record < kRecords) records_[record].clear();
        return 1;
    }

private:
    static constexpr std::uint32_t kRecords = 31;
    std::vector<std::uint8_t> records_[kRecords];
};

std::uint16_t MenuShown() { return MenuServer_open() && MenuServer_current() ? menu_id(MenuServer_current()) : 0; }
void DownTo(std::uint16_t item) {
    for (int k = 0; k < 20 && Highlighted() != item; ++k) Press(0xE008);
    ASSERT_EQ(Highlighted(), item);
}
void SelectInto(std::uint16_t item, const std::function<bool()>& ready = [] { return true; }) {
    DownTo(item);
    Press(0xE003);
    UntilIdle([&] { return MenuShown() == item && ready(); }, "the menu entered");
}

// The MMS settings' reception set to "never" by keys; while the note
// "Reception setting saved" shows, the end key (the phone's clear key,
// which the note does not take) closes the menus and with them ends the
// settings application. The note ends by its time afterwards: its end is
// reported to no one (nothing fails), and the left soft key on the idle
// screen opens the main menu again.
void EndKeyDuringASettingsNote() {
    MemoryStore store;
    MmsSettingsRecord b(&store);
    msgeng_sett_b_set(&b);
    const unsigned long reported = host::assert_report_count();
    Press(0xE002);
    UntilIdle([] { return !MenuServer_open(); }, "the soft key's menu closed");
    Press(0xE003);
    UntilIdle([] { return MenuShown() == MENU_ROOT_MAIN; }, "the main menu");
    SelectInto(0x0890);
    SelectInto(0x00E5);
    SelectInto(MSG_SETT_MENU_B, [] { return msg_sett_app_instance() != nullptr; });
    SelectInto(MSG_SETT_ITEM_RECEPTION);
    DownTo(MSG_SETT_RECEPTION_NEVER);
    NoteApp_log_clear();
    Press(0xE003);
    UntilIdle([] { return NoteApp_state() == 2; }, "the note");
    ASSERT_NE(msg_sett_app_instance(), nullptr);
    EXPECT_EQ(msg_sett_app_instance()->state, MSG_SETT_NOTE);
    EXPECT_EQ(msgeng_sett_item_value(msgeng_sett_b_item1_get(&b)), 0);

    Press(0xE006);
    UntilIdle([] { return !MenuServer_open() && msg_sett_app_instance() == nullptr; }, "the menus closed");
    EXPECT_EQ(NoteApp_state(), 2) << "the note still shown";
    Until([] { return NoteApp_state() != 2; }, "the note's time");
    UntilIdle([] { return true; }, "after the note");
    const auto notes = NoteApp_log();
    EXPECT_NE(std::find(notes.begin(), notes.end(), "notice 41 2 0"), notes.end());
    EXPECT_EQ(host::assert_report_count(), reported) << "no report to an owner that is gone";
    EXPECT_EQ(msg_sett_app_instance(), nullptr);

    Press(0xE003);
    UntilIdle([] { return MenuShown() == MENU_ROOT_MAIN; }, "the main menu again");
    Press(0xE006);
    UntilIdle([] { return !MenuServer_open(); }, "the main menu closed");
    msgeng_sett_b_set(nullptr);
}

// The note values of the key tones asked of the tone server (tone 8 of
// type 24): the key at a press, 255 at a release.
std::vector<std::uint8_t> KeyToneNotes() {
    std::vector<std::uint8_t> notes;
    for (const Bytes& r : srvtone_tunecontrol_requests())
        if (r.size() >= 12 && r[3] == 8 && r[4] == 24) notes.push_back(r[11]);
    return notes;
}

// Every key typed sounds its key tone once, and the release ends it: the
// first key on the idle panel (fed back through the editing panel, which
// must not sound it again), the keys typed after it, and a held key, whose
// tone waits for its release.
void TypedKeysSoundOnce() {
    struct Step {
        const char* what;
        std::uint16_t key;
        int down;  // 1 press, 0 release, 2 press and release
        const char16_t* text;
        std::vector<std::uint8_t> notes;
    };
    const Step steps[] = {
        {"the first key", '1', 2, u"1", {'1', 255}},
        {"a second key", '2', 2, u"12", {'2', 255}},
        {"'*'", '*', 2, u"12*", {'*', 255}},
        {"'#'", '#', 2, u"12*#", {'#', 255}},
        {"a held key sounds until its release", '3', 1, u"12*#3", {'3'}},
        {"the held key released", '3', 0, u"12*#3", {255}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        srvtone_tunecontrol_requests_reset();
        if (s.down != 0) kbd_server_key_event(s.key, 1);
        if (s.down != 1) kbd_server_key_event(s.key, 0);
        UntilIdle(
            [&] { return EditorShows(2) && EditorApp_text() == s.text && KeyToneNotes().size() >= s.notes.size(); },
            s.what);
        EXPECT_EQ(KeyToneNotes(), s.notes);
    }
    Press(0xE004);
    UntilIdle([] { return EditorShows(1) && EditorApp_text().empty(); }, "the idle panel after the typed keys");
}

void Scenario() {
    RoutesUse();
    CM_TaskLoop_Init(kLoop);
    fwt::make_obj(&g_client, kClient, 0, &g_seen)->hook = Keep;
    CM_ComMgr_SetReady(&g_client);

    // State 1: the basic group, then 16, 22 and 23, each started.
    Until([] { return g_group_done; }, "the switch to state 1");
    EXPECT_EQ(MtcLog(), (std::vector<std::string>{"start 1 = 0", "start 16 = 0", "start 22 = 0", "start 23 = 0",
                                                   "report 1"}));
    EXPECT_EQ(mtc_state_get(), 1);
    EXPECT_EQ(mtc_target_state_get(), 1);
    kbd_server_power_state_indicate(0);

    // The idle panel with the menu's soft-key label, and the indicator
    // panel of layout key 17, empty.
    UntilIdle([] { return EditorShows(1) && !IndicatorApp_screen_log().empty(); }, "the idle screen");
    EXPECT_EQ(IndicatorApp_layout_key(), 17);
    EXPECT_TRUE(IndicatorApp_slots().empty());
    EXPECT_FALSE(MenuServer_open());
    ExpectPictures("boot_idle");

    // '5': the key tone, and the editing panel showing "5".
    srvtone_tunecontrol_requests_reset();
    Press('5');
    UntilIdle([] { return EditorShows(2) && EditorApp_text() == u"5" && !srvtone_tunecontrol_requests().empty(); },
              "the editing panel");
    const auto tones = srvtone_tunecontrol_requests();
    ASSERT_FALSE(tones.empty());
    EXPECT_EQ(tones[0], (Bytes{0, 1, 0, 8, 24, 0, 0, 0, 0xFF, 0, 0, '5', 0, 0, 0, 0}));
    ExpectPictures("boot_typed_5");

    // The clear key deletes it: the idle screen as it came up.
    Press(0xE006);
    UntilIdle([] { return EditorShows(1) && EditorApp_text().empty(); }, "the idle panel again");
    ExpectPictures("boot_idle");

    // Characters typed on the PC keyboard come as 0xA000 plus the character
    // and are typed as themselves: the first plays its tone and opens the
    // editing panel, the next is added; two clears go back.
    srvtone_tunecontrol_requests_reset();
    Press(0xA037);
    UntilIdle([] { return EditorShows(2) && EditorApp_text() == u"7"; }, "a PC character on the idle screen");
    const auto pc_tones = srvtone_tunecontrol_requests();
    ASSERT_FALSE(pc_tones.empty());
    EXPECT_EQ(pc_tones[0], (Bytes{0, 1, 0, 8, 24, 0, 0, 0, 0xFF, 0, 0, 0x37, 0, 0, 0, 0}));
    Press(0xA061);
    UntilIdle([] { return EditorApp_text() == u"7a"; }, "a second PC character");
    Press(0xE006);
    Press(0xE006);
    UntilIdle([] { return EditorShows(1) && EditorApp_text().empty(); }, "the idle panel after the PC characters");
    ExpectPictures("boot_idle");

    TypedKeysSoundOnce();

    // The soft key: request 0x11 for item 0x0886 opens its menu with the
    // first entry highlighted; down moves the highlight to the second.
    const MENU_ELEMENT* soft = nullptr;
    MenuServer_log_clear();
    Press(0xE004);
    UntilIdle([] { return MenuServer_open() && Logged("filled " + std::to_string(MENU_ROOT_SOFT_KEY)); },
              "the soft key's menu");
    EXPECT_TRUE(Logged("open " + std::to_string(MENU_ROOT_SOFT_KEY) + " "));
    soft = MenuServer_current();
    ASSERT_NE(soft, nullptr);
    ASSERT_NE(soft->children, nullptr);
    ASSERT_NE(soft->children[0], nullptr);
    ASSERT_NE(soft->children[1], nullptr) << "the soft key's menu has two entries at least";
    const auto id = [](const MENU_ELEMENT* e) { return static_cast<std::uint16_t>(menu_id(e)); };
    EXPECT_EQ(menu_id(soft), MENU_ROOT_SOFT_KEY);
    EXPECT_EQ(Highlighted(), id(soft->children[0]));
    EXPECT_EQ(MenuServer_focused_index(), 1);
    ExpectPictures("boot_soft_key_menu");

    Press(0xE008);
    UntilIdle([&] { return MenuServer_focused_index() == 2; }, "the move");
    EXPECT_EQ(Highlighted(), id(soft->children[1]));
    EXPECT_TRUE(MenuServer_open());
    ExpectPictures("boot_soft_key_menu_down");

    // A character typed on the PC keyboard while the menu is in front is not
    // the idle screen's: the number entry behind the menu stays closed, and
    // the menu takes the next key.
    Press(0xA037);
    Press(0xE007);
    UntilIdle([&] { return MenuServer_focused_index() == 1; }, "the move back after a PC character");
    EXPECT_EQ(EditorApp_panel_state(), 1);
    EXPECT_TRUE(EditorApp_text().empty());
    EXPECT_TRUE(MenuServer_open());
    ExpectPictures("boot_soft_key_menu");

    EndKeyDuringASettingsNote();
    kt::finish();
}

void Boot() {
    GroupsUse();
    UiStartUse();
    MtcPortsUse();
    MenuServer_tree_use(nullptr, nullptr);
    MenuServer_log_hook_set(Wake);
    NoteApp_log_hook_set(Wake);
    IndicatorApp_log_hook_set(Wake);
    rip_app_reset();
    pack_test::PackFile::UseRunDirectoryPack();
    kavo_lcd_detect();

    kt::Tables t;
    t.task(kUi, "UI_TASK", UI_TASK_entry, 50, 16, 4);
    t.task(kCoreLo, "CORE_LO_TASK", Scenario, 100, 32, 4);
    t.tasks[MTC_TASK_ID - OS_FIRST_STATIC_TASK] = os_builtin_tables.tasks[MTC_TASK_ID - OS_FIRST_STATIC_TASK];
    t.tasks[MTC_TASK_ID - OS_FIRST_STATIC_TASK].priority = 20;
    t.task_names[MTC_TASK_ID - OS_FIRST_STATIC_TASK] = "MTC_CTRL_TASK";
    for (unsigned i = 0; i < OS_STATIC_TIMER_AMOUNT; ++i) {
        if (os_builtin_tables.timers[i].owner != MTC_TASK_ID) continue;
        t.timers[i] = os_builtin_tables.timers[i];
        t.timer_names[i] = os_builtin_tables.timer_names[i];
    }
    for (os_timer_id id = 112; id <= 128; ++id) t.timer(id, "UI_TIMER", kUi);
    t.timer(kCoreLoTimer, "CORE_LO_CM_TIMER_1", kCoreLo);
    fwt::ybus_queue_add(t);
    kt::resume_order({OS_TASK_ID_YBUS, kCoreLo, kUi, MTC_TASK_ID});
    EXPECT_EQ(kt::run_phone(t), 0);

    mtc_state_lists_use(nullptr);
    mtc_ctrl_ports_set(nullptr);
    mtc_ctrl_reset();
    tasks::ui_task_start_table_use(nullptr);
    CM_Group_TableUse(nullptr, 0);
    zn_object_table_use(nullptr, 0);
}

TEST(IdleScreenBoot, StateControlStartsTheGroupsTheIdleScreenTypesAndOpensTheSoftKeysMenu) {
    g_pictures = false;
    Boot();
}

// The same steps, each picture against its golden.
TEST(IdleScreenBoot, EachStepsPicturesEqualTheirGoldens) {
    g_pictures = true;
    Boot();
}

}  // namespace
