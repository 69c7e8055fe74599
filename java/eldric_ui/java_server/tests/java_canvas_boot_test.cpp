// The developer's road in a booted phone: a Canvas MIDlet compiled at test
// time against the class library, packed with its descriptor, stored in
// "applications" and started by the phone's Java widget on a panel of the
// Java layout, as the Java launcher shows a suite. The real state-control
// task starts the basic group, the UI task's group (the panel server and
// the UI services) and group 38, the Java server in the Java task. The keys
// come from the keyboard server and reach the panel through the launcher's
// key map; every wait is bounded and waits on the bridge's repaint count or
// on what the MIDlet prints. The frames are compared with golden pictures
// of the Java area of the LCD: the first frame, and the square moved up by
// '2'. '5' is FIRE;
// a command takes the left soft key, whose label the widget reports, and
// the soft key fires it; a hidden panel sends the MIDlet to the background,
// where its repaints reach only the shadow, and showing it again brings the
// latest picture; a displayable with commands changes the zone through the
// layout handshake.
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
#include <vector>

#include "GroupMember.h"
#include "JavaLauncherDeleg.h"
#include "SettingsChanged.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_group.h"
#include "cm_taskloop.h"
#include "fs.h"
#include "fw_test_support.h"
#include "golden.h"
#include "jam.h"
#include "jam_jad.h"
#include "java_display.h"
#include "java_server.h"
#include "java_suite_support.h"
#include "kavo_lcd_color.h"
#include "kbd_server.h"
#include "kernel_harness.h"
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
#include "wgt_java.h"
#include "wgt_misc.h"
#include "ybus_drv.h"
#include "zn.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr os_task_id kUi = 28, kCoreLo = 18;
constexpr std::uint16_t kCoreLoCm = 10, kUiCm = 17, kJavaCm = 25, kAppObject = 0x24;
constexpr std::uint16_t kKeyboard = 0x1B, kSettings = 0x41;
constexpr SimWord kGroupDone = 1001;
constexpr os_timer_id kTick = 80;

java_test::SuiteFiles g_square;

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

int Activate(CM_Group* group) { return CM_Group_Activate(group); }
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

// ---- The panel: the launcher's layout, widget and keys; the widget's
// reports to the application ----

JAVA_LAUNCH g_launch = {0, JAVA_LAUNCHER_SOFT_KEYS, 0};
const AttrWord kJavaAttrs[] = {3, attr_long(ATTR_JAVA_LAUNCH), reinterpret_cast<AttrWord>(&g_launch)};
const PANEL_CHILD_ENTRY kJavaChildren[] = {{JAVA_LAUNCHER_WIDGET_ID, 0, &JavaWidget_Class.base,
                                            JAVA_LAUNCHER_ZONE | PANEL_ZONE_LAST, 0, kJavaAttrs, nullptr, 0}};
#define NOTIFY(code) const PanelActionWord kNotify##code[] = {pa_head(PA_NOTIFY, code, PA_LAST | 0xE000), 0, 0, 0};
NOTIFY(36) NOTIFY(37) NOTIFY(38) NOTIFY(39) NOTIFY(40) NOTIFY(41) NOTIFY(42) NOTIFY(44) NOTIFY(46)
const PanelActionWord kNotify45[] = {pa_head(PA_NOTIFY, 45, PA_LAST | PA_FROM_A | PA_FROM_B), 0, 0, 0};
#undef NOTIFY
#define ENTRY(code) {code, JAVA_LAUNCHER_WIDGET_ID, kNotify##code}
const PANEL_MAP_ENTRY kMap[] = {{PANEL_MAP_NESTED, 0, java_launcher_map},
                                ENTRY(36), ENTRY(37), ENTRY(38), ENTRY(39), ENTRY(40), ENTRY(41), ENTRY(42),
                                ENTRY(44), ENTRY(45), {46, JAVA_LAUNCHER_WIDGET_ID | PANEL_MAP_LAST, kNotify46}};
#undef ENTRY
const PANEL_DEFINITION kJavaPanel = {kJavaChildren, kMap, JAVA_LAUNCHER_LAYOUT};

// A panel over the whole screen: an opaque empty widget in the zone of the
// Java area's full-screen layout.
const AttrWord kOpaque[] = {2, attr_short(ATTR_TRANSPARENT, 0)};
const PANEL_CHILD_ENTRY kCoverChildren[] = {
    {1, 0, &WidgetEmpty_Class.base, JAVA_LAUNCHER_ZONE | PANEL_ZONE_LAST, 0, kOpaque, nullptr, 0}};
const PANEL_DEFINITION kCoverPanel = {kCoverChildren, nullptr, 824};

// ---- The application in the core low task ----

struct Note {
    std::uint16_t code;
    OocWord value;
    std::u16string text;  // of a soft key label (40)
};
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
    Note n{static_cast<std::uint16_t>(a1), a2, {}};
    if (a1 == JAVA_NOTE_SOFT_KEY && a3) n.text = reinterpret_cast<const char16_t*>(a3);
    static_cast<App*>(o)->notes.push_back(n);
    return ooc_send_super(ooc_class_of(o), o, id, a1, a2, a3);
}
OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ++static_cast<App*>(o)->closed;
    return 0;
}
const OocEvent kAppEvents[] = {
    {PANELAPP_OPENED, Opened}, {PANELAPP_NOTIFIED, Notified}, {PANELAPP_CLOSED, Closed}, {0, nullptr}};
const OocClass App_Class = {&App_Class, &PanelApp_Class, kAppEvents, 3, sizeof(App), "JavaCanvasBootApp"};
App g_app;
// The application of the cover panel.
constexpr std::uint16_t kCoverObject = 0x26;
App g_cover;

bool Noted(std::uint16_t code) {
    return std::any_of(g_app.notes.begin(), g_app.notes.end(), [code](const Note& n) { return n.code == code; });
}

CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_records[8];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstance = {&g_dyn, g_records, kNoStart, nullptr, "CM_CORE_LO", 8, 0, kCoreLoCm};
const CM_TaskLoopConfig kLoop = {&kInstance, nullptr, 0, nullptr, nullptr, nullptr};

bool g_group_done = false;
// What the MIDlet printed so far.
std::string g_out;
const std::string& Out() { return g_out += kvm_port_console_take(); }
bool Printed(const std::string& line) { return Out().find(line + "\n") != std::string::npos; }
// A paint line of the MIDlet: the square's place, blue or not, and the
// canvas size, that of the current zone.
std::string Paint(int x, int y, bool blue = false);

// Handles the core low task's messages, a tick at a time, until `done`
// holds; false (and a failure) after 90 s.
bool Until(const std::function<bool()>& done, const std::string& what) {
    const std::int64_t end = kt::now_us() + 90000000;
    while (!done()) {
        if (kt::now_us() > end) {
            std::string codes;
            for (const Note& n : g_app.notes) codes += " " + std::to_string(n.code);
            ADD_FAILURE() << what << "; the widget's reports:" << codes << "; the MIDlet printed:\n" << Out();
            return false;
        }
        os_timer_start(kTick, 2);
        const SimWord w = os_msg_receive();
        if (w == kGroupDone) g_group_done = true;
        else if (w != OS_TIMER_MSG_BASE + kTick) CM_TaskLoop_Handle(kLoop, w);
        while (CM_ComMgr_DrainLocalQueue() != 0) {
        }
    }
    return true;
}

// A key pressed and released on the keypad.
void Key(std::uint16_t key) {
    kbd_server_key_event(key, KBD_PRESSED);
    kbd_server_key_event(key, KBD_RELEASED);
}

std::uint32_t Install(const java_test::SuiteFiles& files) {
    std::ifstream jad(files.jad, std::ios::binary), jar(files.jar, std::ios::binary);
    const Bytes d{std::istreambuf_iterator<char>(jad), std::istreambuf_iterator<char>()};
    const Bytes j{std::istreambuf_iterator<char>(jar), std::istreambuf_iterator<char>()};
    return jam_suite_install(FS_APPLICATIONS, d.data(), static_cast<std::uint32_t>(d.size()), j.data(),
                             static_cast<std::uint32_t>(j.size()));
}

std::uint32_t Zone() {
    std::uint32_t zone = 0;
    java_display_zone_get(JAVA_DISPLAY_HANDLE, &zone);
    return zone;
}

std::string Paint(int x, int y, bool blue) {
    std::int32_t width = 0, height = 0;
    java_display_zone_size_get(JAVA_DISPLAY_HANDLE, Zone(), &width, &height);
    return "paint at " + std::to_string(x) + "," + std::to_string(y) + (blue ? " blue" : "") + " size " +
           std::to_string(width) + "x" + std::to_string(height);
}

// The LCD's pixels; one at a point of the canvas in the current zone.
std::vector<std::uint16_t> Lcd() { return golden::FromDisplay(gdi_lcd_disp).pixels; }
// The Java area of the LCD, the current zone's rectangle, as a display of
// its own (the pictures the Java host's test compares too).
struct Area {
    std::vector<std::uint8_t> bytes;
    GDI_DISPLAY display{};
};
Area JavaArea() {
    Area a;
    const JAVA_ZONE& z = java_display_test_context()->zones[Zone()];
    const std::size_t row = static_cast<std::size_t>(gdi_lcd_disp.width) * 2;
    for (int y = z.y; y < z.y + z.height; ++y) {
        const std::uint8_t* from = gdi_lcd_disp.pixels + static_cast<std::size_t>(y) * row + static_cast<std::size_t>(z.x) * 2;
        a.bytes.insert(a.bytes.end(), from, from + static_cast<std::size_t>(z.width) * 2);
    }
    const auto w = static_cast<std::uint16_t>(z.width), h = static_cast<std::uint16_t>(z.height);
    a.display = GDI_DISPLAY{a.bytes.data(), w, h, w, h, gdi_lcd_disp.type};
    return a;
}
std::uint16_t CanvasAt(int x, int y) {
    const JAVA_ZONE& z = java_display_test_context()->zones[Zone()];
    return Lcd()[static_cast<std::size_t>(z.y + y) * gdi_lcd_disp.width + static_cast<std::size_t>(z.x + x)];
}

void Steps();
void Scenario() {
    Steps();
    kt::finish();
}

void Steps() {
    zn_init();
    static std::uint8_t routes[0x140];
    std::memset(routes, ZN_TASK_NONE, sizeof routes);
    os_task_id java = 0;
    for (unsigned i = 0; i < OS_STATIC_TASK_AMOUNT; ++i)
        if (os_builtin_tables.task_names[i] && std::strcmp(os_builtin_tables.task_names[i], "JAVA_TASK") == 0)
            java = static_cast<os_task_id>(i + OS_FIRST_STATIC_TASK);
    for (std::uint16_t o : {kUiCm, PANEL_SERVER_OBJECT, UI_SERVICE_SOFT_NOTIFICATIONS, UI_SERVICE_SOFT_INDICATIONS,
                            UI_SERVICE_NOTES, UI_SERVICE_INDICATORS})
        routes[o] = kUi;
    for (std::uint16_t o = 246; o <= 295; ++o) routes[o] = kUi;  // the UI task's dynamic objects
    for (std::uint16_t o : {kCoreLoCm, kAppObject, kCoverObject, kKeyboard, kSettings, std::uint16_t{0x1C}, std::uint16_t{0x30},
                            std::uint16_t{0x4A}, std::uint16_t{0x2B}})
        routes[o] = kCoreLo;
    routes[kJavaCm] = java;
    routes[JAVA_SERVER_OBJECT] = java;
    zn_object_table_use(routes, sizeof routes);
    CM_TaskLoop_Init(kLoop);
    g_app.base.base.cls = &App_Class;
    ooc_send(&g_app, OOC_CONSTRUCT, ooc_ptr(&g_app), 0, 0);
    CM_ComMgr_Register(&g_app, kAppObject, 0);
    CM_ComMgr_SetReady(&g_app);
    g_cover.base.base.cls = &App_Class;
    ooc_send(&g_cover, OOC_CONSTRUCT, ooc_ptr(&g_cover), 0, 0);
    CM_ComMgr_Register(&g_cover, kCoverObject, 0);
    CM_ComMgr_SetReady(&g_cover);
    ASSERT_NE(KBDServer_new(kKeyboard), nullptr);
    ASSERT_NE(settings_changed_standin_create(kSettings), nullptr);
    ASSERT_TRUE(Until([] { return g_group_done; }, "the switch to state 1"));
    ASSERT_EQ(PanelServer_state(), 3);

    pmm_init();
    fs_content_preload();
    const std::uint32_t suite = Install(g_square);
    ASSERT_NE(suite, JAM_NO_SUITE);
    kvm_port_console_take();

    // The panel's first draw starts the suite; its Canvas paints once the
    // display is there, the bridge copies the frame onto the LCD.
    g_launch.suite = suite;
    const std::uint32_t repaints = java_display_repaint_count();
    ooc_send(&g_app, PANELAPP_OPEN, ooc_ptr(&kJavaPanel), 1, 0);
    ASSERT_TRUE(Until([] { return g_app.opened > 0; }, "the panel"));
    auto* panel = static_cast<Panel*>(PanelServer_look_up(g_app.base.handle));
    ASSERT_NE(panel, nullptr);
    auto* widget = static_cast<JavaWidget*>(panel->children[0]);
    ASSERT_TRUE(Until([] { return Noted(JAVA_NOTE_STARTED); }, "the MIDlet running"));
    ASSERT_TRUE(Until([&] { return java_display_repaint_count() > repaints && widget->state == JAVA_SHOWN &&
                                   Printed(Paint(54, 54)); },
                      "the first frame"));
    EXPECT_TRUE(golden::MatchesGolden("canvas_first", JavaArea().display));

    // '5' is FIRE; '2' is UP and moves the square, whose frame follows.
    Key('5');
    ASSERT_TRUE(Until([] { return Printed("key 53 action 8"); }, "'5' as keyPressed(53), FIRE"));
    std::uint32_t before = java_display_repaint_count();
    Key('2');
    ASSERT_TRUE(Until([&] { return Printed("key 50 action 1") && Printed(Paint(54, 44)) &&
                                   java_display_repaint_count() > before; },
                      "'2' as UP, the square moved up"));
    EXPECT_TRUE(golden::MatchesGolden("canvas_up", JavaArea().display));

    // Covered by another panel, the MIDlet hears it is hidden and paints its
    // square blue: the repaint reaches the shadow only, the LCD shows the
    // cover. Uncovered, it hears it is shown and the refresh brings the blue
    // square onto the LCD.
    const std::vector<std::uint16_t> shown = Lcd();
    const std::uint32_t repaints_shown = java_display_repaint_count();
    ooc_send(&g_cover, PANELAPP_OPEN, ooc_ptr(&kCoverPanel), 1, 0);
    ASSERT_TRUE(Until([] { return g_cover.opened > 0; }, "the cover"));
    ASSERT_TRUE(Until([] { return Printed("hide"); }, "to background"));
    EXPECT_EQ(java_display_test_context()->foreground, 0u);
    const std::vector<std::uint16_t> covered = Lcd();
    EXPECT_FALSE(covered == shown) << "the cover is on the screen";
    // The shadow holds the picture at the canvas's own coordinates.
    ASSERT_TRUE(Until([&] { return Printed(Paint(54, 44, true)) && java_display_repaint_count() > repaints_shown; },
                      "the repaint in the background"));
    const GDI_DISPLAY& shadow = java_display_test_context()->shadow;
    const auto shadow_at = [&shadow](int x, int y) {
        const std::size_t at = (static_cast<std::size_t>(y) * shadow.width + static_cast<std::size_t>(x)) * 2;
        return (shadow.pixels[at] | shadow.pixels[at + 1] << 8) & 0x0FFF;
    };
    EXPECT_EQ(shadow_at(60, 50), 0x00F) << "the shadow holds the blue square";
    EXPECT_TRUE(Lcd() == covered) << "nothing of the MIDlet reaches the LCD in the background";
    ooc_send0(&g_cover, PANELAPP_CLOSE);
    ASSERT_TRUE(Until([] { return Printed("show"); }, "to foreground"));
    ASSERT_TRUE(Until([] { return CanvasAt(60, 50) == 0x00F; }, "the blue square on the LCD"));
    EXPECT_EQ(java_display_test_context()->foreground, 1u);
    EXPECT_EQ(CanvasAt(60, 66), 0xFFFu) << "the square at its new place";

    // '0' gives the Canvas a command: the displayable changes, the Java
    // side asks for the zone with commands and waits for the widget's
    // selection; the left soft key shows the label and fires the command.
    const std::size_t notes = g_app.notes.size();
    const std::uint32_t zone_without = Zone();
    Key('0');
    ASSERT_TRUE(Until([] { return Printed("layout done"); }, "the layout handshake"));
    EXPECT_NE(Zone(), zone_without) << "a Canvas with commands leaves room for the labels";
    EXPECT_FALSE(java_display_layout_change_pending());
    bool zone_noted = false, label_noted = false;
    for (std::size_t i = notes; i < g_app.notes.size(); ++i) {
        zone_noted = zone_noted || (g_app.notes[i].code == JAVA_NOTE_ZONE && g_app.notes[i].value == Zone());
        label_noted = label_noted || (g_app.notes[i].code == JAVA_NOTE_SOFT_KEY && g_app.notes[i].value == 0 &&
                                      g_app.notes[i].text == u"Go");
    }
    EXPECT_TRUE(zone_noted) << "the widget selected the zone the Java side asked for";
    EXPECT_TRUE(label_noted) << "the widget shows the command's label";
    Key(0xE003);
    ASSERT_TRUE(Until([] { return Printed("command Go"); }, "the soft key firing the command"));

    // The end: the MIDlet ends itself on '#'.
    Key('#');
    ASSERT_TRUE(Until([] { return Noted(JAVA_NOTE_ENDED); }, "the end"));
    ASSERT_TRUE(Until([] { return jam_current_midlet_state_get() == 255; }, "the stop"));
    ooc_send0(&g_app, PANELAPP_CLOSE);
    ASSERT_TRUE(Until([] { return g_app.closed > 0; }, "the close"));
}

void Boot() {
    for (unsigned i = 0; i < CM_GROUP_COUNT; ++i) g_groups[i] = cm_group_arr[i];
    g_groups[1] = &kBasic;
    g_groups[2] = &kUiGroup;
    CM_Group_TableUse(g_groups.data(), CM_GROUP_COUNT);
    UiStartUse();
    MtcBootPortsUse(g_mtc_ports, Activate, LinkSend, kStateLists);
    pack_test::PackFile::UseRunDirectoryPack();
    kavo_lcd_detect();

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
    CM_Group_TableUse(nullptr, 0);
    zn_object_table_use(nullptr, 0);
}

}  // namespace

namespace {

TEST(JavaCanvasBoot, ACanvasMidletDrawsTakesKeysAndCommandsAndFollowsTheWidget) {
    PmmTestFolder folder;
    // The MIDlet's source in tests/midlets, beside the goldens' folder; the
    // Java host's test runs it too.
    std::ifstream in(std::filesystem::path(R740_GOLDEN_DIR).parent_path() / "midlets" / "Square.java");
    const std::string source{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(source.empty());
    g_square = java_test::MakeSuite(folder.path + "/square", "Square", source);
    if (HasFailure()) return;
    Boot();
}

}  // namespace
