/*
 * Boots a whole phone inside the test process under the kernel harness and lets a test drive
 * MIDlets in it. RunPhone points the group, start and state tables at this run's data, adds the
 * tasks and timers, runs the phone and takes the tables away again. Scenario is the body of the
 * core low task: it fills the route table, creates the servers of that task, waits for the boot
 * and then calls the test's steps. The steps are therefore phone code themselves, and message
 * handling in their task goes on only inside Until, which nearly every other method waits through.
 * Reports of the widget reach the notes by two ways, from the application's own panel or from the
 * launcher's list, and Until merges them.
 */
#include "java_phone_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "GroupMember.h"
#include "SettingsChanged.h"
#include "SimBrowserManager.h"
#include "SimConfig.h"
#include "SimDevice.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_group.h"
#include "cm_taskloop.h"
#include "fs.h"
#include "fw_test_support.h"
#include "jam.h"
#include "kavo_phone_main.h"
#include "cardread_server.h"
#include "scktws_server.h"
#include "simulation_ext_if.h"
#include "wap_conn_server.h"
#include "wapsett_store.h"
#include "jam_jad.h"
#include "java_launcher_deleg.h"
#include "java_display.h"
#include "java_server.h"
#include "kavo_lcd_color.h"
#include "kbd_server.h"
#include "kernel_harness.h"
#include "kvm_port.h"
#include "mtc.h"
#include "os.h"
#include "os_mem.h"
#include "pack_file.h"
#include "packet_set.h"
#include "panel_app.h"
#include "panel_server.h"
#include "pmm.h"
#include "start_url_app.h"
#include "tasks.h"
#include "ui_services.h"
#include "wgt_java.h"
#include "ybus_drv.h"
#include "zn.h"

namespace java_test {

namespace {

constexpr os_task_id kUi = 28, kCoreLo = 18;
constexpr std::uint16_t kCoreLoCm = 10, kUiCm = 17, kJavaCm = 25, kAppObject = 0x24, kCoverObject = 0x26;
constexpr std::uint16_t kKeyboard = 0x1B, kSettings = 0x41;
// The word the core low task receives once the switch of groups is done. Until picks it out before
// the message loop sees it, so it must differ from the tick's word, OS_TIMER_MSG_BASE + kTick.
constexpr SimWord kGroupDone = 1001;
constexpr os_timer_id kTick = 80;

// ---- The groups: the basic group, the UI task's group 2, group 38 ----

const CM_GroupInfo kBasic = {1, nullptr, 0, "BASIC"};
const std::uint16_t kUiMembers[] = {PANEL_SERVER_OBJECT, UI_SERVICE_SOFT_NOTIFICATIONS, UI_SERVICE_SOFT_INDICATIONS,
                                    UI_SERVICE_NOTES, UI_SERVICE_INDICATORS};
// The group's members with a test's own (JavaPhone::Options::ui_members).
std::vector<std::uint16_t> g_ui_members;
// Filled by RunPhone, because the member list depends on the options. It then holds a pointer into
// g_ui_members, which must not grow or shrink until the phone has stopped.
CM_GroupCm g_ui_cms[1];
CM_GroupInfo g_ui_group = {2, g_ui_cms, 1, "TEST_UI"};
// Kept as globals for the length of a run, because Scenario is a task entry and takes no
// arguments.
JavaPhone::Options g_options;
// A copy of the phone's group table in which entries 1 and 2 are replaced, so that the original
// stays as it is for the next run.
std::array<const CM_GroupInfo*, CM_GROUP_COUNT> g_groups;
const std::uint16_t kStateList[] = {1, 2, 38, 0xFFFF};
// Each state names the same list, so the groups wanted do not depend on the state the phone is in.
const std::uint16_t* const kStateLists[MTC_STATE_COUNT] = {kStateList, kStateList, kStateList, kStateList,
                                                           kStateList, kStateList, kStateList, kStateList,
                                                           kStateList, kStateList, kStateList, kStateList,
                                                           kStateList};
// With the network: the HTTP stack's groups of APPL_PROT_TASK and the socket server's.
const std::uint16_t kNetStateList[] = {1, 2, 38, 17, 18, 31, 0xFFFF};
const std::uint16_t* const kNetStateLists[MTC_STATE_COUNT] = {
    kNetStateList, kNetStateList, kNetStateList, kNetStateList, kNetStateList, kNetStateList, kNetStateList,
    kNetStateList, kNetStateList, kNetStateList, kNetStateList, kNetStateList, kNetStateList};
constexpr os_task_id kApplProt = 37;
constexpr std::uint16_t kApplProtCm = 15;
bool g_network = false;


// The UI task's start table with the group's members it does not hold.
std::vector<CM_StartEntry> g_ui_start;
void UiStartUse() {
    // The vector outlives a run; without this the entries of the boot before would still be there.
    g_ui_start.clear();
    // The settings store is the harness's own, made in its task.
    for (const CM_StartEntry* e = tasks::ui_task_start_table(); e->create; ++e)
        if (e->object != kSettings) g_ui_start.push_back(*e);
    for (std::uint16_t m : g_ui_members) {
        const bool held = std::any_of(g_ui_start.begin(), g_ui_start.end(),
                                      [m](const CM_StartEntry& e) { return e.object == m; });
        if (!held) g_ui_start.push_back(group_member_standin_entry(m));
    }
    // The entry with a null create function ends the table, as the loop above relies on too.
    // Nothing may be added after it: the next line hands out a pointer into the vector.
    g_ui_start.push_back({0, 0, nullptr});
    tasks::ui_task_start_table_use(g_ui_start.data());
}

// ---- The test's own Java panel: the launcher's layout, the widget and the
// keys; every report of the widget to the application ----

constexpr std::uint16_t kKeys[] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '#', '*',
                                   0xE003, 0xE004, 0xE005, 0xE007, 0xE008, 0xE00C, 0xE00D, 0xE00E, 0};
// The third word tells the widget what happened to the key: 0 a press, 1 a repeat of a held key, 2
// a release.
#define KEY_TO_WIDGET(kind) \
    {pa_head(JAVA_PHONE_WIDGET_ID, JAVA_KEY, PA_LAST | PA_FROM_A | 0x100), 0, kind, 0}
const PanelActionWord kPress[] = KEY_TO_WIDGET(0);
const PanelActionWord kRepeat[] = KEY_TO_WIDGET(1);
const PanelActionWord kRelease[] = KEY_TO_WIDGET(2);
#undef KEY_TO_WIDGET
// An event delivered to the widget marks it for drawing; the search goes on.
const PanelActionWord kDrawAgain[] = {pa_head(JAVA_PHONE_WIDGET_ID, JAVA_IGNORE, PA_NONE),
                                      pa_head(PA_NOT_HANDLED, 0, PA_LAST | PA_NONE)};
// Expands to two map entries, the one that names the set of keys and the one that carries the
// actions, so that a pair stays together and in this order.
#define KEY_ENTRIES(mask, kind, actions) {mask, UI_KIND_CODE_SET, kKeys}, {0, kind, actions}
const PANEL_MAP_ENTRY kKeyMap[] = {
    KEY_ENTRIES(UI_KEY_PRESS, UI_KIND_KEY, kPress),
    KEY_ENTRIES(UI_KEY_RELEASE, UI_KIND_KEY, kRelease),
    KEY_ENTRIES(UI_KEY_PRESS, UI_KIND_KEY_LONG, kRepeat),
    {UI_KEY_RELEASE, UI_KIND_CODE_SET, kKeys},
    {0, UI_KIND_KEY_LONG, kRepeat},
    {JAVA_NOTE_STARTED, JAVA_PHONE_WIDGET_ID | PANEL_MAP_LAST, kDrawAgain},
};
#undef KEY_ENTRIES

// The widget's attributes hold the address of this object, not a copy, so Open writes the suite
// here before it opens the panel.
JAVA_LAUNCH g_launch = {0, JAVA_WIDGET_INITIAL_ZONE, 0};
const AttrWord kJavaAttrs[] = {3, attr_long(ATTR_JAVA_LAUNCH), reinterpret_cast<AttrWord>(&g_launch)};
const PANEL_CHILD_ENTRY kJavaChildren[] = {{JAVA_PHONE_WIDGET_ID, 0, &JavaWidget_Class.base,
                                            JAVA_PHONE_ZONE | PANEL_ZONE_LAST, 0, kJavaAttrs, nullptr, 0}};
// Makes one action list for each report code, named after it: NOTIFY(36) gives kNotify36. ENTRY
// below picks the list by the same name, so a new code needs a line in both places.
#define NOTIFY(code) const PanelActionWord kNotify##code[] = {pa_head(PA_NOTIFY, code, PA_LAST | 0xE000), 0, 0, 0};
NOTIFY(36) NOTIFY(37) NOTIFY(38) NOTIFY(39) NOTIFY(40) NOTIFY(41) NOTIFY(42) NOTIFY(43) NOTIFY(44) NOTIFY(46) NOTIFY(51)
// The exit texts come as the report's own values.
const PanelActionWord kNotify45[] = {pa_head(PA_NOTIFY, 45, PA_LAST | PA_FROM_A | PA_FROM_B), 0, 0, 0};
#undef NOTIFY
// Code 51 is written out in the map instead of using this, because the last entry must also carry
// PANEL_MAP_LAST.
#define ENTRY(code) {code, JAVA_PHONE_WIDGET_ID, kNotify##code}
const PANEL_MAP_ENTRY kMap[] = {{PANEL_MAP_NESTED, 0, kKeyMap},
                                ENTRY(36), ENTRY(37), ENTRY(38), ENTRY(39), ENTRY(40), ENTRY(41), ENTRY(42),
                                ENTRY(43), ENTRY(44), ENTRY(45), ENTRY(46),
                                {51, JAVA_PHONE_WIDGET_ID | PANEL_MAP_LAST, kNotify51}};
#undef ENTRY
const PANEL_DEFINITION kJavaPanel = {kJavaChildren, kMap, JAVA_PHONE_LAYOUT};

// The real launcher's panel notifications as the widget's reports they
// stand for (0: a notification of the launcher's own).
std::uint16_t WidgetCodeOf(std::uint16_t notice) {
    // With this mapping a test reads the same codes whichever panel shows the suite: PNL_KVM_READY
    // from the launcher counts as JAVA_NOTE_STARTED, which WaitStarted looks for. PcNotes drops
    // whatever maps to 0.
    switch (notice) {
        case PNL_KVM_STARTING: return JAVA_NOTE_START_SENT;
        case PNL_KVM_START_ERROR: return JAVA_NOTE_FAILED;
        case PNL_KVM_READY: return JAVA_NOTE_STARTED;
        case PNL_SET_LAYOUT: return JAVA_NOTE_ZONE;
        case PNL_SET_SOFTKEY_TEXT: return JAVA_NOTE_SOFT_KEY;
        case PNL_SET_STATUSBAR_TITLE: return JAVA_NOTE_STATUS;
        case PNL_SET_INDICATOR: return JAVA_NOTE_INDICATORS;
        case PNL_SET_STATUSBAR_INDEX: return JAVA_NOTE_VALUE;
        case PNL_KVM_EXITING: return JAVA_NOTE_EXIT_CODE;
        case PNL_KVM_RUNTIME_EXCEPTION: return JAVA_NOTE_EXIT_TEXTS;
        case PNL_KVM_DESTROYED: return JAVA_NOTE_ENDED;
        case PNL_KVM_DESTROY_DENIED: return JAVA_NOTE_EXIT_REFUSED;
        default: return 0;
    }
}

// ---- The applications in the core low task ----

std::u16string Text(OocWord w) {
    const auto* t = reinterpret_cast<const char16_t*>(w);
    return t ? std::u16string(t) : std::u16string();
}
// Which word is a text depends on the code: a soft key has it in the second word, the exit texts
// use both. The strings are copied here, while the report is being delivered. For exit texts the
// value field still holds the raw pointer word, so read text and text2 instead.
JavaPhone::Note NoteOf(std::uint16_t code, OocWord value, OocWord text) {
    JavaPhone::Note n{code, value, {}, {}};
    if (code == JAVA_NOTE_SOFT_KEY) n.text = Text(text);
    if (code == JAVA_NOTE_EXIT_TEXTS) {
        n.text = Text(value);
        n.text2 = Text(text);
    }
    n.at = kvm_port_time_ms();
    return n;
}

// Used for both the application and the cover. The base must stay the first member, because the
// object system is handed a pointer to the whole and the handlers cast it back. The counters only
// go up: a caller remembers the value, sends its request and waits for a higher one, so an earlier
// open or close is not mistaken for the new one.
struct App {
    PanelApp base;
    int opened = 0, closed = 0;
    std::vector<JavaPhone::Note> notes;
};
OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ++static_cast<App*>(o)->opened;
    return 0;
}
// Keeps a note of the report and then lets the parent class handle it as usual. The first argument
// is the code, the second the value, the third the text.
OocWord Notified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    static_cast<App*>(o)->notes.push_back(NoteOf(static_cast<std::uint16_t>(a1), a2, a3));
    return ooc_send_super(ooc_class_of(o), o, id, a1, a2, a3);
}
OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ++static_cast<App*>(o)->closed;
    return 0;
}
const OocEvent kAppEvents[] = {
    {PANELAPP_OPENED, Opened}, {PANELAPP_NOTIFIED, Notified}, {PANELAPP_CLOSED, Closed}, {0, nullptr}};
// The 3 is the number of handlers in kAppEvents without its closing entry; change both together.
const OocClass App_Class = {&App_Class, &PanelApp_Class, kAppEvents, 3, sizeof(App), "JavaPhoneApp"};

// The reports of the launcher's widget, as the launcher heard them, taken
// (on a phone task: the UI task does not run meanwhile).
std::vector<JavaPhone::Note> PcNotes() {
    const std::vector<JavaLauncherNotice> all = java_launcher_deleg_notices();
    java_launcher_deleg_notices_clear();
    std::vector<JavaPhone::Note> out;
    for (const JavaLauncherNotice& n : all) {
        const std::uint16_t code = WidgetCodeOf(n.code);
        if (!code) continue;
        JavaPhone::Note note{code, n.first, {}, {}};
        if (code == JAVA_NOTE_SOFT_KEY) note.text = n.text2;
        if (code == JAVA_NOTE_EXIT_TEXTS) {
            note.text = n.text1;
            note.text2 = n.text2;
        }
        // This is the time the report was collected, not the time the launcher heard it. Reports
        // taken in one go therefore carry nearly the same time, unlike those of the application's
        // own panel, which are stamped on arrival.
        note.at = kvm_port_time_ms();
        out.push_back(std::move(note));
    }
    return out;
}
void PcNotesClear() { java_launcher_deleg_notices_clear(); }
std::uint32_t LauncherPanel() { return java_launcher_deleg_panel(); }
// The launcher has closed its panel and ended (a next open may start one).
bool LauncherGone() { return java_launcher_deleg_panel() == 0 && java_launcher_deleg_instance() == nullptr; }

CM_ComMgrDyn g_dyn;
// Room for the servers a test makes in the core low task beside the
// applications, the keyboard server and the settings stand-in.
CM_ComMgrRecord g_records[12];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
// The start table is empty because Scenario creates this task's servers by hand. The 12 is the
// size of g_records, so the two must change together.
const CM_ComMgrInstance kInstance = {&g_dyn, g_records, kNoStart, nullptr, "CM_CORE_LO", 12, 0, kCoreLoCm};
// The framework timers of the servers a test makes here run on an OS
// timer of their own (OS timer 80 is the test's tick).
constexpr os_timer_id kCoreLoCmTimer = 81;
const CM_TimerPair kCoreLoTimers[] = {{kCoreLoCmTimer, 1}};
const CM_TaskLoopConfig kLoop = {&kInstance, kCoreLoTimers, 1, nullptr, nullptr, nullptr};

// One byte for each object number, holding the task that serves it. The highest number routed
// below is 0x13E; numbers that a test puts in its options must be below 0x140 as well.
std::uint8_t g_routes[0x140];

// Gives what follows the last slash, "/a/b.jad" becoming "b.jad"; a path without a slash comes
// back whole.
std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Everything that belongs to one run of the phone. It lives on the stack of RunPhone, and both
// Scenario and the JavaPhone passed to the steps refer to it, so neither may be used after the
// run.
struct JavaPhone::State {
    App app, cover;
    bool group_done = false;
    // Which panel shows the suite: the application's own, or the launcher
    // stand-in's of an open from the PC.
    bool own_panel = false, from_pc = false;
    // Zero until WidgetHandle has registered the widget. Each open sets it back to zero, because
    // the next panel has a widget of its own.
    std::uint32_t widget_handle = 0;
    std::vector<Note> notes;  // of the current run
    // All that the MIDlets printed since the last ClearOut. Taking text from the console removes
    // it there, so it has to be gathered here.
    std::string out;
    // The pixels behind the display that JavaArea returns.
    std::vector<std::uint8_t> area;
    std::function<void(JavaPhone&)> steps;
};

namespace {

JavaPhone::State* g_state = nullptr;

// The entry of the core low task. The order matters: routes first, then the message loop and the
// two applications, then the servers, and the file system and network only after the switch of
// groups has been reported.
void Scenario() {
    JavaPhone::State& s = *g_state;
    zn_init();
    // An object that gets no route below belongs to no task.
    std::memset(g_routes, ZN_TASK_NONE, sizeof g_routes);
    // The Java task is found by its name, and its id is its place in the table plus
    // OS_FIRST_STATIC_TASK. Its object routes below depend on this.
    os_task_id java = 0;
    for (unsigned i = 0; i < OS_STATIC_TASK_AMOUNT; ++i)
        if (os_builtin_tables.task_names[i] && std::strcmp(os_builtin_tables.task_names[i], "JAVA_TASK") == 0)
            java = static_cast<os_task_id>(i + OS_FIRST_STATIC_TASK);
    for (std::uint16_t o : {kUiCm, PANEL_SERVER_OBJECT, UI_SERVICE_SOFT_NOTIFICATIONS, UI_SERVICE_SOFT_INDICATIONS,
                            UI_SERVICE_NOTES, UI_SERVICE_INDICATORS, START_URL_APP_OBJECT})
        g_routes[o] = kUi;
    for (std::uint16_t o = 246; o <= 295; ++o) g_routes[o] = kUi;  // the UI task's dynamic objects
    for (std::uint16_t o : {kCoreLoCm, kAppObject, kCoverObject, kKeyboard, kSettings, std::uint16_t{0x1C},
                            std::uint16_t{0x30}, std::uint16_t{0x4A}, std::uint16_t{0x2B},
                            // the accessory and energy servers, the profile and call servers
                            std::uint16_t{0x1F}, std::uint16_t{0x23}, std::uint16_t{0x42}, std::uint16_t{0x46}})
        g_routes[o] = kCoreLo;
    if (g_network) {
        for (std::uint16_t o : {std::uint16_t{0x34}, std::uint16_t{0x35}, std::uint16_t{0x36}, std::uint16_t{0x37},
                                std::uint16_t{0x3E}, CARDREAD_SERVER_OBJECT, kApplProtCm})
            g_routes[o] = kApplProt;
        for (std::uint16_t o = 229; o <= 237; ++o) g_routes[o] = kApplProt;  // its dynamic objects
        g_routes[243] = kApplProt;
        g_routes[SCKTWS_SERVER_OBJECT] = kUi;
        g_routes[WAP_CONN_SERVER_OBJECT] = kCoreLo;
    }
    // The test's own routes come after the fixed ones and so replace them. An object named in both
    // lists ends up in the core low task, since that list is applied last.
    for (std::uint16_t o : g_options.ui_members) g_routes[o] = kUi;
    for (std::uint16_t o : g_options.core_lo_objects) g_routes[o] = kCoreLo;
    g_routes[kJavaCm] = java;
    g_routes[JAVA_SERVER_OBJECT] = java;
    for (std::uint16_t o = 0x13A; o <= 0x13E; ++o) g_routes[o] = java;  // the Java task's dynamic objects
    zn_object_table_use(g_routes, sizeof g_routes);
    CM_TaskLoop_Init(kLoop);
    // The class is set by hand first, because a send finds its handler through it; only then can
    // the construct message reach the object. After that each application is registered under its
    // number and marked ready.
    for (auto [app, object] : {std::pair{&s.app, kAppObject}, std::pair{&s.cover, kCoverObject}}) {
        app->base.base.cls = &App_Class;
        ooc_send(app, OOC_CONSTRUCT, ooc_ptr(app), 0, 0);
        CM_ComMgr_Register(app, object, 0);
        CM_ComMgr_SetReady(app);
    }
    JavaPhone phone(s);
    // A failed ASSERT returns from the function it stands in. Inside this lambda it leaves only
    // the lambda, so kt::finish below still ends the phone instead of leaving it running.
    [&] {
        ASSERT_NE(KBDServer_new(kKeyboard), nullptr);
        ASSERT_NE(settings_changed_standin_create(kSettings), nullptr);
        if (g_options.before_boot) g_options.before_boot();
        ASSERT_TRUE(phone.Until([&s] { return s.group_done; }, "the switch to state 1"));
        ASSERT_EQ(PanelServer_state(), 3);
        // The phone's file system, with the content the phone comes with.
        pmm_init();
        fs_content_preload();
        // Throws away what the boot printed, so that the first Out holds only text from the test's
        // steps.
        kvm_port_console_take();
        if (g_network) {
            // The socket server's host side hands its data to the phone
            // once the phone has started; the loads read the settings
            // server's active set.
            kavo_phone_services_register();
            simulation_ext_if_init();
            SimMarkPhoneStarted();
            // The HTTP stack asks the host's browser whether its cache is on.
            if (!SimBrowserManagerGet()->HasBrowser()) SimBrowserManagerGet()->AddBrowser(0);
            WAP_CONNServer_Create(WAP_CONN_SERVER_OBJECT);
            CM_ComMgr_SetReady(WAP_CONNServer_Instance());  // a member of no group here
            ASSERT_TRUE(netphone::StorePacketSet());
        }
        s.steps(phone);
    }();
    kt::finish();
}

}  // namespace

void JavaPhone::RunPhone(const std::function<void(JavaPhone&)>& steps) { RunPhone(steps, false); }

void JavaPhone::RunPhone(const std::function<void(JavaPhone&)>& steps, bool network) {
    Options options;
    options.network = network;
    RunPhone(steps, options);
}

// The phone's storage goes to a data folder of this process's own (made at
// its first boot, kept across the boots of one test program), never to the
// user's data folder, which an emulator of the user's may hold.
void UseOwnDataFolder() {
    // Kept as plain characters: the folder is removed at exit, after the
    // program's objects are gone.
    static char folder[512] = "";
    // Empty means that no folder has been made yet. A failed attempt leaves it empty too, so the
    // next boot tries again, while a folder once made is used for all later boots.
    if (!folder[0]) {
        const std::string pattern = ::testing::TempDir() + "r740_java_phone_XXXXXX";
        // Leaves room for the closing zero, which the copy takes along. mkdtemp then writes the
        // real name over the six X characters in this buffer.
        if (pattern.size() < sizeof folder) {
            std::memcpy(folder, pattern.c_str(), pattern.size() + 1);
            if (::mkdtemp(folder)) {
                std::atexit([] {
                    std::error_code ignored;
                    std::filesystem::remove_all(folder, ignored);
                });
            } else {
                folder[0] = '\0';
            }
        }
    }
    if (!folder[0]) ADD_FAILURE() << "no data folder of the test's own";
    else ::setenv("XDG_DATA_HOME", folder, 1);
}

// Sets up the globals, boots, and returns when the phone has stopped. The tables keep pointers to
// this run's data, so one phone can run at a time.
void JavaPhone::RunPhone(const std::function<void(JavaPhone&)>& steps, const Options& options) {
    UseOwnDataFolder();
    const bool network = options.network;
    g_options = options;
    // Assigned, not appended, so that members from an earlier run do not stay in the list.
    g_ui_members.assign(std::begin(kUiMembers), std::end(kUiMembers));
    g_ui_members.insert(g_ui_members.end(), options.ui_members.begin(), options.ui_members.end());
    // The pointer is taken after the last insert, since growing the vector may move its data. The
    // count is a single byte, which limits the list to 255 members.
    g_ui_cms[0] = {kUiCm, g_ui_members.data(), static_cast<std::uint8_t>(g_ui_members.size())};
    g_network = network;
    State state;
    state.steps = steps;
    g_state = &state;
    // The launcher's lists are global; what an earlier run left there would otherwise be read as
    // reports and launches of this one.
    PcNotesClear();
    java_launcher_deleg_started_clear();
    for (unsigned i = 0; i < CM_GROUP_COUNT; ++i) g_groups[i] = cm_group_arr[i];
    g_groups[1] = &kBasic;
    g_groups[2] = &g_ui_group;
    CM_Group_TableUse(g_groups.data(), CM_GROUP_COUNT);
    // Needs the complete member list from above, and must come before the UI task starts.
    UiStartUse();
    BootPortsUse(network ? kNetStateLists : kStateLists, kCoreLo, kGroupDone);
    pack_test::PackFile::UseRunDirectoryPack();
    kavo_lcd_detect();

    kt::Tables t;
    t.task(kUi, "UI_TASK", UI_TASK_entry, 50, 16, 4);
    t.task(kCoreLo, "CORE_LO_TASK", Scenario, 100, 32, 4);
    const os_task_id java = AddJavaAndStateTasks(t);
    for (os_timer_id id = 112; id <= 128; ++id) t.timer(id, "UI_TIMER", kUi);
    t.timer(kTick, "CORE_LO_TICK", kCoreLo);
    // Separate from the tick so that Until, which restarts the tick each round, does not disturb
    // the framework timers of this task.
    t.timer(kCoreLoCmTimer, "CORE_LO_CM_TIMER", kCoreLo);
    if (network) {
        t.task(kApplProt, "APPL_PROT_TASK", APPL_PROT_TASK_entry, 60, 32, 5);
        t.timer(134, "APPL_PROT_CM_TIMER_1", kApplProt);
    }
    // Expected, not asserted: a return here would skip the clean-up below and leave the tables
    // pointing at this run's data.
    EXPECT_NE(java, 0);
    if (java != 0) {
        fwt::ybus_queue_add(t);
        if (network) kt::resume_order({OS_TASK_ID_YBUS, kCoreLo, kUi, kApplProt, java, MTC_TASK_ID});
        else kt::resume_order({OS_TASK_ID_YBUS, kCoreLo, kUi, java, MTC_TASK_ID});
        EXPECT_EQ(kt::run_phone(t, 400000), 0);
    }
    // Gives back each table that was pointed at this run's data. The state is a local of this
    // function, so g_state must not outlive it, and resetting the options lets go of whatever the
    // test's functions captured.
    BootPortsDone();
    tasks::ui_task_start_table_use(nullptr);
    CM_Group_TableUse(nullptr, 0);
    zn_object_table_use(nullptr, 0);
    g_state = nullptr;
    g_network = false;
    g_options = Options{};
}

// Runs the message loop of the core low task until the condition holds, and fails the test with
// the reports and the printed text when the time is up. The servers and applications of this task
// get their messages only here, so a step that waits in another way would stall them.
bool JavaPhone::Until(const std::function<bool()>& done, const std::string& what, int seconds) {
    // The clock counts in microseconds: a limit of 240 seconds is 240000000.
    const std::int64_t end = kt::now_us() + static_cast<std::int64_t>(seconds) * 1000000;
    const auto take = [this] {
        // The application's reports, and the launcher's of a suite opened
        // from the PC, in the order heard.
        if (s_.own_panel) {
            // The reports are moved, not copied, so each is counted once in the notes of the run.
            s_.notes.insert(s_.notes.end(), s_.app.notes.begin(), s_.app.notes.end());
            s_.app.notes.clear();
        }
        // The launcher's list is emptied in any case, but its reports are kept only for a suite
        // opened from the PC.
        const std::vector<Note> pc = PcNotes();
        if (s_.from_pc) s_.notes.insert(s_.notes.end(), pc.begin(), pc.end());
    };
    // Collected before the first check, so a condition that reports already delivered fulfil
    // returns without waiting for a message.
    take();
    while (!done()) {
        // The time is looked at only after the condition has failed, so one that comes true late
        // still counts.
        if (kt::now_us() > end) {
            std::string codes;
            for (const Note& n : s_.notes) codes += " " + std::to_string(n.code);
            ADD_FAILURE() << what << "; the widget's reports:" << codes << "; the MIDlet printed:\n" << Out();
            return false;
        }
        // Started anew each round so that the receive below returns even when no other message
        // comes. Without it a quiet phone would block here, and neither the condition nor the time
        // limit would be looked at again.
        os_timer_start(kTick, 2);
        const SimWord w = os_msg_receive();
        if (w == kGroupDone) s_.group_done = true;
        else if (w != OS_TIMER_MSG_BASE + kTick) CM_TaskLoop_Handle(kLoop, w);
        // Messages that handling the word left in the local queue are worked off first, until it
        // is empty, so that the condition sees their effects too.
        while (CM_ComMgr_DrainLocalQueue() != 0) {
        }
        take();
    }
    return true;
}

// The release follows the press with no wait between them, so this makes a short press, not a held
// key.
void JavaPhone::Key(std::uint16_t key) {
    kbd_server_key_event(key, KBD_PRESSED);
    kbd_server_key_event(key, KBD_RELEASED);
}

std::uint32_t JavaPhone::Install(const SuiteFiles& files) { return Install(files, false); }

std::uint32_t JavaPhone::Install(const SuiteFiles& files, bool jar_only) { return InstallSuite(files, jar_only); }

// Clears the notes before the request goes out, so that a start or an end reported by an earlier
// suite cannot satisfy the waits that follow.
bool JavaPhone::OpenPanel(const PANEL_DEFINITION& panel) {
    ClearNotes();
    s_.own_panel = true;
    s_.from_pc = false;
    s_.widget_handle = 0;
    const int opened = s_.app.opened;
    ooc_send(&s_.app, PANELAPP_OPEN, ooc_ptr(&panel), 1, 0);
    return Until([this, opened] { return s_.app.opened > opened; }, "the panel");
}

bool JavaPhone::Open(std::uint32_t suite) { return Open(suite, true); }

bool JavaPhone::Open(std::uint32_t suite, bool shown) {
    g_launch.suite = suite;
    if (!OpenPanel(kJavaPanel)) return false;
    return WaitStarted(shown);
}

bool JavaPhone::WaitStarted(bool shown) {
    // The widget reports the MIDlet running at its first display update (a
    // MIDlet that shows nothing only when its exit begins); the suite runs
    // in the application manager before. A refused start ends the wait.
    if (!Until([this, shown] { return Noted(JAVA_NOTE_STARTED) || Noted(JAVA_NOTE_FAILED) ||
                                      (!shown && jam_current_midlet_state_get() == JAM_APP_ID); },
               shown ? "the MIDlet running" : "the suite running"))
        return false;
    // A refused start also ends the wait above with success, so it has to be told apart here.
    if (Noted(JAVA_NOTE_FAILED)) {
        ADD_FAILURE() << "the start was refused; the MIDlet printed:\n" << Out();
        return false;
    }
    return true;
}

bool JavaPhone::OpenFromPc(const std::string& jad_path) { return OpenFromPc(jad_path, true); }

// Takes the way of a file opened on the host: store the path, post the install, wait for the
// launch, then for the launcher's panel, then for the MIDlet. Each wait reports its own failure,
// which shows how far the open got.
bool JavaPhone::OpenFromPc(const std::string& jad_path, bool shown) {
    // The location has SIM_LAST_URL_BYTES bytes including the closing zero. A longer path would be
    // cut by LoadOnPc, and the install would look for another file.
    if (jad_path.size() >= SIM_LAST_URL_BYTES) {
        ADD_FAILURE() << "a path too long for the last loaded location: " << jad_path;
        return false;
    }
    ClearNotes();
    s_.own_panel = false;
    s_.from_pc = true;
    s_.widget_handle = 0;
    // The host's load of a descriptor file remembers its path as the last
    // loaded location and posts the install to the UI task, where the
    // start-URL application installs the suite into a fresh "MIDLET" folder
    // and hands it to the Java launcher.
    const std::size_t launches = java_launcher_deleg_started().size();
    // The path has to be in place before the install is posted, because the UI task reads it from
    // there.
    LoadOnPc(jad_path);
    if (ui_event_post(START_URL_APP_EVENT_INSTALL) != 1) {
        ADD_FAILURE() << "the install not posted to the UI task";
        return false;
    }
    if (!Until([launches] { return java_launcher_deleg_started().size() > launches; }, "the launch of " + jad_path))
        return false;
    if (!Until([] { return LauncherPanel() != 0; }, "the launcher's panel")) return false;
    return WaitStarted(shown);
}

void JavaPhone::LoadOnPc(const std::string& path) {
    std::snprintf(SimLastLoadedUrl(), SIM_LAST_URL_BYTES, "%s", path.c_str());
}

// Waits in the order in which things end: the widget's report, then the manager back at 255, the
// value this harness takes for no suite, then the launcher. A panel of the test's own stays open
// until Close.
bool JavaPhone::WaitEnded() {
    if (!Until([this] { return Noted(JAVA_NOTE_ENDED); }, "the MIDlet's end")) return false;
    if (!Until([] { return jam_current_midlet_state_get() == 255; }, "the suite stopped")) return false;
    return !s_.from_pc || Until([] { return LauncherGone(); }, "the launcher's panel closed");
}

bool JavaPhone::Exit(std::uint32_t exit_timeout_ms) {
    const std::uint32_t handle = WidgetHandle();
    if (!handle) {
        ADD_FAILURE() << "no Java widget to ask for the exit";
        return false;
    }
    // The time limit travels as the second argument of the exit event.
    PanelEvent(JAVA_EXIT, handle, 0, exit_timeout_ms, 0);
    return WaitEnded();
}

bool JavaPhone::Close() {
    if (s_.own_panel) {
        // From here on Until no longer collects the application's reports; those that come during
        // the close stay with the application until the next ClearNotes.
        s_.own_panel = false;
        const int closed = s_.app.closed;
        ooc_send0(&s_.app, PANELAPP_CLOSE);
        return Until([this, closed] { return s_.app.closed > closed; }, "the close");
    }
    if (s_.from_pc) {
        // The launcher closes its panel once the suite has ended; a suite
        // still running is asked to exit through its widget first.
        if (LauncherPanel() != 0 && !Noted(JAVA_NOTE_ENDED)) {
            // Only sends the request; the wait below covers both the suite's end and the closing
            // of the panel.
            if (const std::uint32_t handle = WidgetHandle()) PanelEvent(JAVA_EXIT, handle, 0, 1000, 0);
        }
        const bool closed = Until([] { return LauncherGone(); }, "the launcher's panel closed");
        // Cleared after the wait, so that the reports of the suite's end are still collected.
        s_.from_pc = false;
        return closed;
    }
    return true;
}

// The Java widget is the first child of whichever panel shows the suite. Null when nothing is
// open, the panel is gone or it has no children.
void* JavaPhone::Widget() {
    const std::uint32_t handle = s_.own_panel ? s_.app.base.handle : s_.from_pc ? LauncherPanel() : 0;
    auto* panel = handle ? static_cast<Panel*>(PanelServer_look_up(handle)) : nullptr;
    return panel && panel->count > 0 ? panel->children[0] : nullptr;
}

// An event sent from outside the panel needs a handle, so the widget is registered with the panel
// server on first use and the handle is kept until the next open. Zero when there is no widget.
std::uint32_t JavaPhone::WidgetHandle() {
    if (s_.widget_handle) return s_.widget_handle;
    void* w = Widget();
    if (!w) return 0;
    ooc_send2(PanelServer_get(), PS_REGISTER, ooc_ptr(w), 0);
    s_.widget_handle = PanelServer_handle_of(w);
    return s_.widget_handle;
}

// Posts the event as a message to the panel server instead of calling the widget, so that the
// widget handles it in the UI task. The buffer goes with the message and is not freed here.
void JavaPhone::PanelEvent(std::uint16_t event, std::uint32_t handle, OocWord a1, OocWord a2, OocWord a3) {
    auto* m = reinterpret_cast<PANEL_MSG_EVENT*>(CM_KMFMes_Alloc(sizeof(PANEL_MSG_EVENT)));
    std::memset(m, 0, sizeof *m);
    ps_put16(m->event, event);
    ps_put32(m->handle, handle);
    m->a1 = a1, m->a2 = a2, m->a3 = a3;
    CM_ComMgr_SendToResource(PANEL_SERVER_RESOURCE, &s_.app, reinterpret_cast<std::uint8_t*>(m));
}

// Opens a panel from the second application on top of the first. The notes are not cleared, so the
// running MIDlet's reports go on; those of the cover itself are not collected.
bool JavaPhone::OpenCover(const PANEL_DEFINITION& panel) {
    const int opened = s_.cover.opened;
    ooc_send(&s_.cover, PANELAPP_OPEN, ooc_ptr(&panel), 1, 0);
    return Until([this, opened] { return s_.cover.opened > opened; }, "the cover");
}

bool JavaPhone::CloseCover() {
    const int closed = s_.cover.closed;
    ooc_send0(&s_.cover, PANELAPP_CLOSE);
    return Until([this, closed] { return s_.cover.closed > closed; }, "the cover's close");
}

void JavaPhone::ClearNotes() {
    s_.notes.clear();
    s_.app.notes.clear();
    // Called for its side effect: it empties the launcher's list, and the result is dropped.
    PcNotes();
}

const std::vector<JavaPhone::Note>& JavaPhone::Notes() const { return s_.notes; }

// Looks only at what Until has collected so far and does not fetch new reports itself.
bool JavaPhone::Noted(std::uint16_t code) const {
    return std::any_of(s_.notes.begin(), s_.notes.end(), [code](const Note& n) { return n.code == code; });
}

// Leaves out what came before the start was sent: a zone report, JAVA_NOTE_START_SENT and
// JAVA_NOTE_STARTED give the last two. Empty when no start was sent.
std::vector<std::uint16_t> JavaPhone::Codes() const {
    std::vector<std::uint16_t> codes;
    for (const Note& n : s_.notes)
        if (n.code == JAVA_NOTE_START_SENT || !codes.empty()) codes.push_back(n.code);
    return codes;
}

std::vector<std::string> JavaPhone::GroupStarts() const { return BootGroupStarts(); }

std::string JavaPhone::Out() { return s_.out += kvm_port_console_take(); }

void JavaPhone::ClearOut() {
    // Text still waiting in the console is dropped as well, or the next Out would bring it back.
    kvm_port_console_take();
    s_.out.clear();
}

// Matches a whole finished line. With "echo key 5" asked for, "echo key 53" does not count because
// the newline must follow, and a line that only ends in the text fails the check of the character
// before it.
bool JavaPhone::Printed(const std::string& line) {
    const std::string& out = Out();
    const std::string whole = line + "\n";
    for (std::size_t at = out.find(whole); at != std::string::npos; at = out.find(whole, at + 1))
        if (at == 0 || out[at - 1] == '\n') return true;
    return false;
}

std::uint32_t JavaPhone::Zone() const {
    std::uint32_t zone = 0;
    java_display_zone_get(JAVA_DISPLAY_HANDLE, &zone);
    return zone;
}

// Copies the part of the LCD that the Java zone covers and returns a display over the copy. The
// copy belongs to the state, so the result holds only until the next call.
GDI_DISPLAY JavaPhone::JavaArea() {
    s_.area.clear();
    const JavaDisplayContext* c = java_display_test_context();
    if (!c) {
        ADD_FAILURE() << "no Java display";
        return GDI_DISPLAY{};
    }
    const JAVA_ZONE& z = c->zones[Zone()];
    // Two bytes for a pixel. On an LCD 240 pixels wide a row takes 480 bytes, and a zone at x 8, y
    // 20 starts at byte 20 * 480 + 16 = 9616.
    const std::size_t row = static_cast<std::size_t>(gdi_lcd_disp.width) * 2;
    for (int y = z.y; y < z.y + z.height; ++y) {
        const std::uint8_t* from =
            gdi_lcd_disp.pixels + static_cast<std::size_t>(y) * row + static_cast<std::size_t>(z.x) * 2;
        s_.area.insert(s_.area.end(), from, from + static_cast<std::size_t>(z.width) * 2);
    }
    const auto w = static_cast<std::uint16_t>(z.width), h = static_cast<std::uint16_t>(z.height);
    return GDI_DISPLAY{s_.area.data(), w, h, w, h, gdi_lcd_disp.type};
}

std::vector<std::uint32_t> JavaPhone::LaunchedFromPc() const { return java_launcher_deleg_started(); }

// The run folder from the settings comes first, then the environment variable; with neither, the
// path is relative to the working folder. With the root "/r", "/a/x.jad" gives
// "/r/jam-apps/x.jad". Only the file name counts, so suites of the same name in different folders
// share one mirror.
std::string MirrorFolder(const std::string& jad_path) {
    std::string root;
    if (PhoneConfig* config = SimConfigGet()) root = config->GetString("rundir");
    if (root.empty())
        if (const char* home = std::getenv("R740_HOME")) root = home;
    if (!root.empty() && root.back() != '/') root += '/';
    return root + "jam-apps/" + NameOf(jad_path);
}

void RemoveMirror(const std::string& jad_path) {
    std::error_code ec;
    // A mirror that does not exist is no error, and any other failure is ignored too, so this can
    // be called before and after a test alike.
    std::filesystem::remove_all(MirrorFolder(jad_path), ec);
}

}  // namespace java_test
