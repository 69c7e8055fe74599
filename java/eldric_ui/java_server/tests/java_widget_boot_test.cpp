// MIDlet suites started by the phone's own Java canvas widget in a booted
// phone: the real state-control task switches to state 1 and starts the
// basic group, a group of the UI task (the panel server and the UI
// services) and group 38 ("JAVA_UI_0"), the Java server in the Java task.
// An application in the core low task opens a panel with the widget, whose
// launch record names a suite compiled at test time and stored in
// "applications"; the widget starts it through the server, takes its keys,
// destroys it on request and stops it once it has ended. The suites: one
// that prints and ends itself, one that throws, one that spins, one with a
// malformed class, one stored without its descriptor and one that installs
// suites through Jam.install_appl.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "GroupMember.h"
#include "java_display.h"
#include "SettingsChanged.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_group.h"
#include "cm_taskloop.h"
#include "fs.h"
#include "fw_test_support.h"
#include "jam_jad.h"
#include "jam.h"
#include "java_server.h"
#include "kavo_lcd_color.h"
#include "kbd_server.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "kvm_port.h"
#include "mtc.h"
#include "mtc_boot_ports.h"
#include "os.h"
#include "os_mem.h"
#include "pack_file.h"
#include "panel.h"
#include "panel_app.h"
#include "panel_server.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "tasks.h"
#include "ui_services.h"
#include "uilayout.h"
#include "java_suite_support.h"
#include "wgt_java.h"
#include "wgt_misc.h"
#include "ybus_drv.h"
#include "zn.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr os_task_id kUi = 28, kCoreLo = 18;
constexpr std::uint16_t kCoreLoCm = 10, kUiCm = 17, kJavaCm = 25, kAppObject = 0x24;
constexpr std::uint16_t kKeyboard = 0x1B, kSettings = 0x41;
constexpr SimWord kGroupDone = 1001, kMarker = 1003;
constexpr os_timer_id kTick = 80;

using java_test::SuiteFiles;
SuiteFiles g_console, g_thrower, g_spinner, g_named, g_refused, g_installer;

// ---- The groups: the basic group, the UI task's group 2, group 38 ----

const CM_GroupInfo kBasic = {1, nullptr, 0, "BASIC"};
const std::uint16_t kUiMembers[] = {PANEL_SERVER_OBJECT, UI_SERVICE_SOFT_NOTIFICATIONS, UI_SERVICE_SOFT_INDICATIONS,
                                    UI_SERVICE_NOTES, UI_SERVICE_INDICATORS};
const CM_GroupCm kUiCms[] = {{kUiCm, kUiMembers, 5}};
const CM_GroupInfo kUiGroup = {2, kUiCms, 1, "TEST_UI"};
std::array<const CM_GroupInfo*, CM_GROUP_COUNT> g_groups;
const std::uint16_t kStateList[] = {1, 2, 38, 0xFFFF};
const std::uint16_t* const kStateLists[MTC_STATE_COUNT] = {kStateList, kStateList, kStateList, kStateList,
                                                           kStateList, kStateList, kStateList, kStateList,
                                                           kStateList, kStateList, kStateList, kStateList,
                                                           kStateList};

std::mutex g_mtc_lock;
std::vector<std::string> g_mtc_seen;
int Activate(CM_Group* group) {
    const int result = CM_Group_Activate(group);
    std::lock_guard<std::mutex> lock(g_mtc_lock);
    g_mtc_seen.push_back("start " + std::to_string(group->m_groupInfo->m_identifier) + " = " + std::to_string(result));
    return result;
}
std::uint8_t LinkSend(std::uint8_t* header) {
    const std::uint8_t* p = header + KMF_HEADER_SIZE;
    if (p[1] == 0x11) os_msg_send_no_wait(kCoreLo, kGroupDone);
    os_block_dealloc(header);
    return ZN_OK;
}
MtcCtrlPorts g_mtc_ports;

// The UI task's start table with the group's members it does not hold.
std::vector<CM_StartEntry> g_ui_start;
void UiStartUse() {
    g_ui_start.clear();
    for (const CM_StartEntry* e = tasks::ui_task_start_table(); e->create; ++e) g_ui_start.push_back(*e);
    for (std::uint16_t m : kUiMembers) {
        const bool held = std::any_of(g_ui_start.begin(), g_ui_start.end(),
                                      [m](const CM_StartEntry& e) { return e.object == m; });
        if (!held) g_ui_start.push_back(group_member_standin_entry(m));
    }
    g_ui_start.push_back({0, 0, nullptr});
    tasks::ui_task_start_table_use(g_ui_start.data());
}

// ---- The screen: the widget's zone in the panel's layout and in the
// layouts its screen zones come from, sorted by id ----

constexpr std::uint16_t kJavaLayout = 401, kJavaZone = 9, kLabelZone = 10;
const UILAYOUT_ZONE kJavaPanelZones[] = {{kJavaZone, 1, 0, 14, 100, 128}, {kLabelZone, 1, 0, 0, 14, 128}};
const UILAYOUT_ZONE kJavaZones978[] = {{kJavaZone, 1, 0, 0, 128, 128}};
const UILAYOUT_ZONE kJavaZones826[] = {{kJavaZone, 1, 0, 14, 96, 128}};
const UILAYOUT_ZONE kJavaZones824[] = {{kJavaZone, 1, 0, 14, 114, 128}};
const UILAYOUT_RECORD kLayouts[] = {{kJavaLayout, 0, 0, 2, kJavaPanelZones},
                                    {824, 0, 0, 1, kJavaZones824},
                                    {826, 0, 0, 1, kJavaZones826},
                                    {978, 0, 0, 1, kJavaZones978}};
const UILAYOUT_SET kSet{kLayouts, 4, nullptr, 0};

// The launch record: the suite (set before each open), display 0x55, exit
// timeout 200 ms. Beside the widget an empty widget blinks on the UI task's blink
// timer, each change a flush.
JAVA_LAUNCH g_launch = {0, 0x55, 200};
const AttrWord kJavaAttrs[] = {3, attr_long(ATTR_JAVA_LAUNCH), reinterpret_cast<AttrWord>(&g_launch)};
constexpr std::uint16_t kJavaId = 6;
const AttrWord kBlink[] = {4, attr_short(ATTR_BORDER, 1), attr_short(ATTR_TRANSPARENT, 0), attr_short(ATTR_BLINK, 1)};
const PANEL_CHILD_ENTRY kJavaChildren[] = {
    {kJavaId, 0, &JavaWidget_Class.base, kJavaZone, 0, kJavaAttrs, nullptr, 0},
    {7, 0, &WidgetEmpty_Class.base, kLabelZone | PANEL_ZONE_LAST, 0, kBlink, nullptr, 0}};
#define NOTIFY(code) const PanelActionWord kNotify##code[] = {pa_head(PA_NOTIFY, code, PA_LAST | 0xE000 | 0x280), 0, 0, 0};
NOTIFY(36) NOTIFY(37) NOTIFY(38) NOTIFY(41) NOTIFY(42) NOTIFY(44) NOTIFY(46)
// The exit texts come as the report's own values.
const PanelActionWord kNotify45[] = {pa_head(PA_NOTIFY, 45, PA_LAST | PA_FROM_A | PA_FROM_B), 0, 0, 0};
#undef NOTIFY
#define ENTRY(code) {code, kJavaId, kNotify##code}
const PANEL_MAP_ENTRY kMap[] = {ENTRY(36), ENTRY(37), ENTRY(38), ENTRY(41), ENTRY(42),
                                ENTRY(44), ENTRY(45), {46, kJavaId | PANEL_MAP_LAST, kNotify46}};
#undef ENTRY
const PANEL_DEFINITION kJavaPanel = {kJavaChildren, kMap, kJavaLayout};

// ---- The application in the core low task ----

struct Note {
    std::uint16_t code;
    OocWord value;
    std::int64_t at;  // the phone's time in ms
    std::u16string text1, text2;  // of the exit texts (45)
};
std::u16string Text(OocWord w) {
    const auto* t = reinterpret_cast<const char16_t*>(w);
    return t ? std::u16string(t) : std::u16string();
}
struct App {
    PanelApp base;
    int opened = 0, closed = 0;
    std::vector<Note> notes;
};
OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ++static_cast<App*>(o)->opened;
    return 0;
}
OocWord Notified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    static_cast<App*>(o)->notes.push_back({static_cast<std::uint16_t>(a1), a2, kvm_port_time_ms(), {}, {}});
    if (a1 == 45) {
        static_cast<App*>(o)->notes.back().text1 = Text(a2);
        static_cast<App*>(o)->notes.back().text2 = Text(a3);
    }
    return ooc_send_super(ooc_class_of(o), o, id, a1, a2, a3);
}
OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ++static_cast<App*>(o)->closed;
    return 0;
}
const OocEvent kAppEvents[] = {
    {PANELAPP_OPENED, Opened}, {PANELAPP_NOTIFIED, Notified}, {PANELAPP_CLOSED, Closed}, {0, nullptr}};
const OocClass App_Class = {&App_Class, &PanelApp_Class, kAppEvents, 3, sizeof(App), "JavaBootApp"};
App g_app;

// The widget's notes from its start message (36) on.
std::vector<std::uint16_t> Codes() {
    std::vector<std::uint16_t> codes;
    for (const Note& n : g_app.notes)
        if (n.code == 36 || !codes.empty()) codes.push_back(n.code);
    return codes;
}
bool Noted(std::uint16_t code) {
    return std::any_of(g_app.notes.begin(), g_app.notes.end(), [code](const Note& n) { return n.code == code; });
}

CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_records[8];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstance = {&g_dyn, g_records, kNoStart, nullptr, "CM_CORE_LO", 8, 0, kCoreLoCm};
const CM_TaskLoopConfig kLoop = {&kInstance, nullptr, 0, nullptr, nullptr, nullptr};

bool g_group_done = false;
unsigned g_markers = 0;
// What the console wrote so far.
std::string g_out;
const std::string& Out() { return g_out += kvm_port_console_take(); }

// Handles the core low task's messages, a tick at a time, until `done`
// holds; false (and a failure) after 90 s (a spinning MIDlet on a loaded
// machine leaves the other tasks little time).
bool Until(const std::function<bool()>& done, const char* what) {
    const std::int64_t end = kt::now_us() + 90000000;
    while (!done()) {
        if (kt::now_us() > end) {
            ADD_FAILURE() << what;
            return false;
        }
        os_timer_start(kTick, 2);
        const SimWord w = os_msg_receive();
        if (w == kGroupDone) g_group_done = true;
        else if (w == kMarker) ++g_markers;
        else if (w != OS_TIMER_MSG_BASE + kTick) CM_TaskLoop_Handle(kLoop, w);
        while (CM_ComMgr_DrainLocalQueue() != 0) {
        }
    }
    return true;
}

void SendPanelEvent(std::uint16_t event, std::uint32_t handle, OocWord a1, OocWord a2, OocWord a3) {
    auto* m = reinterpret_cast<PANEL_MSG_EVENT*>(CM_KMFMes_Alloc(sizeof(PANEL_MSG_EVENT)));
    std::memset(m, 0, sizeof *m);
    ps_put16(m->event, event);
    ps_put32(m->handle, handle);
    m->a1 = a1, m->a2 = a2, m->a3 = a3;
    CM_ComMgr_SendToResource(PANEL_SERVER_RESOURCE, &g_app, reinterpret_cast<std::uint8_t*>(m));
}

struct KeyRecord {
    std::uint8_t replace, spare;
    std::uint16_t code;
};

std::uint8_t g_routes[0x140];

// Stores a suite in "applications"; without its descriptor when `jar_only`.
std::uint32_t Install(const SuiteFiles& files, bool jar_only = false) {
    std::ifstream jad(files.jad, std::ios::binary), jar(files.jar, std::ios::binary);
    Bytes d{std::istreambuf_iterator<char>(jad), std::istreambuf_iterator<char>()};
    if (jar_only) d.clear();
    const Bytes j{std::istreambuf_iterator<char>(jar), std::istreambuf_iterator<char>()};
    return jam_suite_install(FS_APPLICATIONS, d.data(), static_cast<std::uint32_t>(d.size()), j.data(),
                             static_cast<std::uint32_t>(j.size()));
}

// The MIDlet's first display update, here the zone selection that a
// layout change brings: it runs the application manager's paint hook,
// which reports the MIDlet running. A MIDlet that never draws is reported
// running only when its exit begins.
bool FirstDisplayUpdate() {
    if (!Until([] {
            const JavaDisplayContext* c = java_display_test_context();
            return c && c->hook;
        }, "the paint hook"))
        return false;
    return java_display_zone_select(1, 0) == 1;
}

// Opens the panel for `suite` and registers the widget; its handle, 0 on
// failure.
std::uint32_t OpenSuite(std::uint32_t suite) {
    g_launch.suite = suite;
    g_app.notes.clear();
    const int opened = g_app.opened;
    ooc_send(&g_app, PANELAPP_OPEN, ooc_ptr(&kJavaPanel), 1, 0);
    if (!Until([opened] { return g_app.opened > opened; }, "the panel")) return 0;
    auto* panel = static_cast<Panel*>(PanelServer_look_up(g_app.base.handle));
    EXPECT_NE(panel, nullptr);
    if (!panel) return 0;
    void* w = panel->children[0];
    ooc_send2(PanelServer_get(), PS_REGISTER, ooc_ptr(w), 0);
    return PanelServer_handle_of(w);
}

// Closes the panel once the suite has ended and the widget's stop is
// through: the display is deleted and every block taken since `blocks`
// is free again (the count then may hold messages still in flight).
void CloseAndCheck(std::uint32_t blocks) {
    ASSERT_TRUE(Until([] { return jam_current_midlet_state_get() == 255; }, "the stop"));
    const int closed = g_app.closed;
    ooc_send0(&g_app, PANELAPP_CLOSE);
    ASSERT_TRUE(Until([closed] { return g_app.closed > closed; }, "the close"));
    ASSERT_TRUE(Until([] { return java_display_test_context() == nullptr; }, "the display deleted"));
    EXPECT_TRUE(Until([blocks] { return kt::live_blocks() <= blocks; }, "the stop frees everything"))
        << kt::live_blocks() << " blocks live, " << blocks << " before";
}

void Scenario() {
    zn_init();
    std::memset(g_routes, ZN_TASK_NONE, sizeof g_routes);
    os_task_id java = 0;
    for (unsigned i = 0; i < OS_STATIC_TASK_AMOUNT; ++i)
        if (os_builtin_tables.task_names[i] && std::strcmp(os_builtin_tables.task_names[i], "JAVA_TASK") == 0)
            java = static_cast<os_task_id>(i + OS_FIRST_STATIC_TASK);
    for (std::uint16_t o : {kUiCm, PANEL_SERVER_OBJECT, UI_SERVICE_SOFT_NOTIFICATIONS, UI_SERVICE_SOFT_INDICATIONS,
                            UI_SERVICE_NOTES, UI_SERVICE_INDICATORS})
        g_routes[o] = kUi;
    for (std::uint16_t o = 246; o <= 295; ++o) g_routes[o] = kUi;  // the UI task's dynamic objects
    for (std::uint16_t o : {kCoreLoCm, kAppObject, kKeyboard, kSettings, std::uint16_t{0x1C}, std::uint16_t{0x30},
                            std::uint16_t{0x4A}, std::uint16_t{0x2B}})
        g_routes[o] = kCoreLo;
    g_routes[kJavaCm] = java;
    g_routes[JAVA_SERVER_OBJECT] = java;
    zn_object_table_use(g_routes, sizeof g_routes);
    CM_TaskLoop_Init(kLoop);
    g_app.base.base.cls = &App_Class;
    ooc_send(&g_app, OOC_CONSTRUCT, ooc_ptr(&g_app), 0, 0);
    CM_ComMgr_Register(&g_app, kAppObject, 0);
    CM_ComMgr_SetReady(&g_app);
    ASSERT_NE(KBDServer_new(kKeyboard), nullptr);
    ASSERT_NE(settings_changed_standin_create(kSettings), nullptr);

    ASSERT_TRUE(Until([] { return g_group_done; }, "the switch to state 1"));
    {
        std::lock_guard<std::mutex> lock(g_mtc_lock);
        EXPECT_EQ(g_mtc_seen, (std::vector<std::string>{"start 1 = 0", "start 2 = 0", "start 38 = 0"}));
    }
    ASSERT_EQ(PanelServer_state(), 3);

    // The suite in "applications", stored while the manager is not running.
    pmm_init();
    fs_content_preload();
    const std::uint32_t console = Install(g_console), thrower = Install(g_thrower), spinner = Install(g_spinner);
    ASSERT_NE(console, JAM_NO_SUITE);
    ASSERT_NE(thrower, JAM_NO_SUITE);
    ASSERT_NE(spinner, JAM_NO_SUITE);
    const std::uint32_t named = Install(g_named, true), refused = Install(g_refused);
    ASSERT_NE(named, JAM_NO_SUITE);
    ASSERT_NE(refused, JAM_NO_SUITE);
    const std::uint32_t installer = Install(g_installer);
    ASSERT_NE(installer, JAM_NO_SUITE);
    java_display_test_close();
    kvm_port_console_take();
    g_out.clear();
    const std::uint32_t blocks = kt::live_blocks();

    // The panel's first draw sends the start (36); the server's answer,
    // status 0, brings the display and display start; the MIDlet's start
    // reports state 1 (38).
    std::uint32_t handle = OpenSuite(console);
    auto* widget = static_cast<JavaWidget*>(PanelServer_look_up(handle));
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(FirstDisplayUpdate());
    ASSERT_TRUE(Until([] { return Noted(38); }, "the MIDlet running"));
    EXPECT_FALSE(Noted(37)) << "the start answer's status is 0";
    ASSERT_NE(java_display_test_context(), nullptr);
    EXPECT_EQ(java_display_test_context()->soft_keys, 0x55u);
    EXPECT_GE(widget->state, JAVA_RUNNING);
    EXPECT_EQ(jam_current_midlet_state_get(), JAM_APP_ID);
    ASSERT_TRUE(Until([] { return Out().find("hello\n") != std::string::npos; }, "hello"));

    // '5' pressed, repeated and released through the widget.
    const KeyRecord five{0, 0, 0x35};
    SendPanelEvent(JAVA_KEY, handle, 0, ooc_ptr(&five), 0);
    SendPanelEvent(JAVA_KEY, handle, 1, ooc_ptr(&five), 0);
    SendPanelEvent(JAVA_KEY, handle, 2, ooc_ptr(&five), 0);

    // The suite ends itself with notifyDestroyed: exit begun, reason 1 (44
    // with the code), then the end (46), which the widget answers with stop.
    ASSERT_TRUE(Until([] { return Noted(46); }, "the end"));
    const std::vector<std::uint16_t> codes = Codes();
    EXPECT_EQ(codes, (std::vector<std::uint16_t>{36, 38, 42, 44, 46}));
    EXPECT_EQ(widget->state, JAVA_ENDED);
    const std::string out = Out();
    EXPECT_EQ(out.rfind("Midlet start event\n", 0), 0u) << out;
    EXPECT_NE(out.find("hello\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Key press event: KEY_NUM5\nKey repeat event: KEY_NUM5\nKey release event: KEY_NUM5\n"),
              std::string::npos)
        << out;
    ASSERT_TRUE(Until([] { return jam_current_midlet_state_get() == 255; }, "the stop"));

    CloseAndCheck(blocks);
    if (::testing::Test::HasFatalFailure()) return;

    // An uncaught exception in startApp: exit begun with reason 2 and both
    // texts (45), then the end.
    handle = OpenSuite(thrower);
    ASSERT_NE(handle, 0u);
    ASSERT_TRUE(Until([] { return Noted(46); }, "the thrower's end"));
    // It never draws: running is reported with the exit, without the
    // indicators.
    EXPECT_EQ(Codes(), (std::vector<std::uint16_t>{36, 38, 45, 46})) << "45: the texts of reason 2";
    for (const Note& n : g_app.notes) {
        if (n.code != 45) continue;
        EXPECT_EQ(n.text1, u"Illegal Argument");
        EXPECT_EQ(n.text2, u"java.lang.IllegalArgumentException\nbad");
    }
    CloseAndCheck(blocks);
    if (::testing::Test::HasFatalFailure()) return;

    // An endless loop in startApp: keys are still queued and traced while
    // the event thread is busy. The widget's destroy with
    // 200 ms is announced at once (44, code 0) and forced once the time is
    // up (46, no texts).
    g_out.clear();
    handle = OpenSuite(spinner);
    ASSERT_NE(handle, 0u);
    ASSERT_TRUE(FirstDisplayUpdate());
    ASSERT_TRUE(Until([] { return Out().find("spinning\n") != std::string::npos; }, "spinning"));
    for (int i = 0; i < 3; ++i) SendPanelEvent(JAVA_KEY, handle, static_cast<OocWord>(i % 3), ooc_ptr(&five), 0);
    const auto traced = [] {
        const std::string& o = Out();
        std::size_t n = 0;
        for (std::size_t at = o.find(" event: KEY_NUM5\n"); at != std::string::npos; at = o.find(" event: KEY_NUM5\n", at + 1))
            ++n;
        return n;
    };
    ASSERT_TRUE(Until([&] { return traced() >= 3; }, "the keys traced"));
    const unsigned long flushes = PanelServer_flush_count();
    // The UI task's blink timer keeps firing while the MIDlet spins: each
    // expiry redraws the blinking widget and flushes.
    EXPECT_TRUE(Until([flushes] { return PanelServer_flush_count() >= flushes + 3; }, "three blinks"));
    const std::int64_t asked = kvm_port_time_ms();
    SendPanelEvent(JAVA_EXIT, handle, 0, 200, 0);
    ASSERT_TRUE(Until([] { return Noted(46); }, "the forced end"));
    EXPECT_EQ(Codes(), (std::vector<std::uint16_t>{36, 38, 42, 44, 46}));
    EXPECT_GE(g_app.notes.back().at - asked, 195) << "forced after the exit timeout";
    EXPECT_EQ(Out().find("never"), std::string::npos) << "destroyApp does not run in the busy thread";
    CloseAndCheck(blocks);
    if (::testing::Test::HasFatalFailure()) return;

    // A suite with a malformed class: the start is refused (37), the suite
    // runs no instruction.
    g_out.clear();
    handle = OpenSuite(refused);
    ASSERT_NE(handle, 0u);
    ASSERT_TRUE(Until([] { return Noted(46); }, "the refused start"));
    EXPECT_EQ(Codes(), (std::vector<std::uint16_t>{36, 37, 46}));
    EXPECT_EQ(Out().find("ran"), std::string::npos) << Out();
    // No stop follows a refused start: the server keeps the start's
    // argument text until the next start, so the blocks are counted after
    // the next suite's run (the widget's endpoint goes with the close).
    ASSERT_TRUE(Until([] { return jam_current_midlet_state_get() == 255; }, "no suite running"));
    {
        const int closed = g_app.closed;
        ooc_send0(&g_app, PANELAPP_CLOSE);
        ASSERT_TRUE(Until([closed] { return g_app.closed > closed; }, "the close"));
    }

    // A suite stored without its descriptor runs on its manifest.
    g_out.clear();
    handle = OpenSuite(named);
    ASSERT_NE(handle, 0u);
    ASSERT_TRUE(Until([] { return Noted(46); }, "the JAR-only suite's end"));
    EXPECT_EQ(Codes(), (std::vector<std::uint16_t>{36, 38, 44, 46}));
    EXPECT_NE(Out().find("named Named\n"), std::string::npos) << Out();
    CloseAndCheck(blocks);
    if (::testing::Test::HasFatalFailure()) return;

    // A MIDlet hands Jam.install_appl the console suite with a descriptor
    // whose MIDlet-Jar-Size is one byte short, then with its own.
    g_out.clear();
    handle = OpenSuite(installer);
    ASSERT_NE(handle, 0u);
    ASSERT_TRUE(Until([] { return Noted(46); }, "the installer's end"));
    EXPECT_EQ(Codes(), (std::vector<std::uint16_t>{36, 38, 44, 46}));
    EXPECT_NE(Out().find("refused installed\n"), std::string::npos) << Out();
    CloseAndCheck(blocks);

    kt::finish();
}

void Boot() {
    for (unsigned i = 0; i < CM_GROUP_COUNT; ++i) g_groups[i] = cm_group_arr[i];
    g_groups[1] = &kBasic;
    g_groups[2] = &kUiGroup;
    CM_Group_TableUse(g_groups.data(), CM_GROUP_COUNT);
    UiStartUse();
    MtcBootPortsUse(g_mtc_ports, Activate, LinkSend, kStateLists);
    pack_test::PackFile::UseRunDirectoryPack();
    uilayout_set_install(&kSet);
    kavo_lcd_detect();
    ::setenv("KVM-traceevents", "1", 1);

    kt::Tables t;
    t.task(kUi, "UI_TASK", UI_TASK_entry, 50, 16, 4);
    t.task(kCoreLo, "CORE_LO_TASK", Scenario, 100, 32, 4);
    const os_task_id java = java_test::AddJavaAndStateTasks(t);
    for (os_timer_id id = 112; id <= 128; ++id) t.timer(id, "UI_TIMER", kUi);
    t.timer(kTick, "CORE_LO_TICK", kCoreLo);
    ASSERT_NE(java, 0);
    fwt::ybus_queue_add(t);
    kt::resume_order({OS_TASK_ID_YBUS, kCoreLo, kUi, java, MTC_TASK_ID});
    EXPECT_EQ(kt::run_phone(t, 400000), 0);
    mtc_state_lists_use(nullptr);
    mtc_ctrl_ports_set(nullptr);
    mtc_ctrl_reset();
    tasks::ui_task_start_table_use(nullptr);
    uilayout_set_install(nullptr);
    CM_Group_TableUse(nullptr, 0);
    zn_object_table_use(nullptr, 0);
}

using java_test::MakeSuite;

// "hello" at its start, the keys traced, and its own end half a second
// later.
const char kConsole[] =
    "public class Console extends javax.microedition.midlet.MIDlet implements Runnable {\n"
    " protected void startApp() { System.out.println(\"hello\"); new Thread(this).start(); }\n"
    " public void run() { try { Thread.sleep(500); } catch (InterruptedException e) {} notifyDestroyed(); }\n"
    " protected void pauseApp() {}\n protected void destroyApp(boolean u) {}\n}\n";
const char kThrower[] =
    "public class Thrower extends javax.microedition.midlet.MIDlet {\n"
    " protected void startApp() { throw new IllegalArgumentException(\"bad\"); }\n"
    " protected void pauseApp() {}\n protected void destroyApp(boolean u) {}\n}\n";
const char kSpinner[] =
    "public class Spinner extends javax.microedition.midlet.MIDlet {\n static int n;\n"
    " protected void startApp() { System.out.println(\"spinning\"); for (;;) { n++; } }\n"
    " protected void pauseApp() {}\n protected void destroyApp(boolean u) { System.out.println(\"never\"); }\n}\n";
const char kNamed[] =
    "public class Named extends javax.microedition.midlet.MIDlet {\n"
    " protected void startApp() { System.out.println(\"named \" + getAppProperty(\"MIDlet-Name\")); notifyDestroyed(); }\n"
    " protected void pauseApp() {}\n protected void destroyApp(boolean u) {}\n}\n";
const char kRefused[] =
    "public class Refused extends javax.microedition.midlet.MIDlet {\n"
    " public Refused() { System.out.println(\"ran\"); }\n"
    " protected void startApp() { System.out.println(\"ran\"); }\n"
    " protected void pauseApp() {}\n protected void destroyApp(boolean u) {}\n}\n";
const char kInstaller[] =
    "import com.sun.midp.io.ResourceInputStream;\n"
    "public class Installer extends javax.microedition.midlet.MIDlet {\n"
    " static byte[] bytes(String name) throws java.io.IOException {\n"
    "  java.io.InputStream in = new ResourceInputStream(name);\n"
    "  java.io.ByteArrayOutputStream out = new java.io.ByteArrayOutputStream();\n"
    "  for (int c; (c = in.read()) >= 0;) out.write(c);\n"
    "  return out.toByteArray();\n }\n"
    " static String install(String jad) {\n"
    "  try {\n"
    "   byte[] d = bytes(jad), j = bytes(\"inner.jar\");\n"
    "   com.velto.mid.impl.ujx.jam.Jam.install_appl(d, d.length, j, j.length);\n"
    "   return \"installed\";\n"
    "  } catch (java.io.IOException e) { return \"refused\"; }\n }\n"
    " protected void startApp() { System.out.println(install(\"short.jad\") + \" \" + install(\"ok.jad\")); notifyDestroyed(); }\n"
    " protected void pauseApp() {}\n protected void destroyApp(boolean u) {}\n}\n";

// The console suite's descriptor with the given MIDlet-Jar-Size.
std::string InnerJad(const std::string& path, std::uintmax_t size) {
    std::ofstream(path) << "MIDlet-Name: Console\r\nMIDlet-Version: 1.0\r\nMIDlet-Vendor: Velto\r\n"
                        << "MIDlet-Jar-URL: inner.jar\r\nMIDlet-Jar-Size: " << size << "\r\n";
    return path;
}

TEST(JavaWidgetBoot, TheJavaWidgetStartsSuitesThatEndThemselvesThrowSpinOrAreRefused) {
    PmmTestFolder folder;
    g_console = MakeSuite(folder.path + "/console", "Console", kConsole);
    g_thrower = MakeSuite(folder.path + "/thrower", "Thrower", kThrower);
    g_spinner = MakeSuite(folder.path + "/spinner", "Spinner", kSpinner);
    g_named = MakeSuite(folder.path + "/named", "Named", kNamed);
    g_refused = MakeSuite(folder.path + "/refused", "Refused", kRefused, true);
    const std::uintmax_t inner = std::filesystem::file_size(g_console.jar);
    g_installer = MakeSuite(folder.path + "/installer", "Installer", kInstaller, false,
                            {{"inner.jar", g_console.jar},
                             {"ok.jad", InnerJad(folder.path + "/ok.jad", inner)},
                             {"short.jad", InnerJad(folder.path + "/short.jad", inner - 1)}});
    if (HasFailure()) return;
    Boot();
}

}  // namespace
