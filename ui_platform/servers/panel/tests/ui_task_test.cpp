// The panel server on a running UI task: a test group started by the
// state-control stand-in brings it up from the UI task's start table; an
// application in another task opens panels of test widgets, the screen is
// laid out, drawn and flushed when the UI task is idle, keys from the
// keyboard stand-in and injected keys reach the front panel, a colour
// scheme change and blinking redraw the screen, and panels close without
// leaving memory behind. Messages that would carry pointers from outside
// are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kbd_server.h"
#include "ybus_drv.h"
#include "ui_scenario.h"
#include "mtc.h"
#include "light_server.h"
#include "NvdServer.h"
#include "nvd_items.h"
#include "SettingsChanged.h"
#include "service_recorder.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_group.h"
#include "cm_taskloop.h"
#include "colorscheme.h"
#include "fw_test_support.h"
#include "golden.h"
#include "kavo_lcd_color.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "pack_file.h"
#include "panel.h"
#include "panel_app.h"
#include "panel_server.h"
#include "srvtone.h"
#include "srvtone_tunecontrol.h"
#include "tasks.h"
#include "test_widgets.h"
#include "wgt_anim.h"
#include "wgt_misc.h"
#include "wgt_soundlight.h"
#include "wgt_timer.h"
#include "note_panels.h"
#include "zn.h"
#include "SimConfig.h"
#include "pmm.h"
#include "user_setting.h"
#include "wgt_label.h"
#include "wgt_phonenum.h"
#include "wgt_text.h"
#include "java_display.h"
#include "java_server_script.h"
#include "wgt_java.h"
#include "wgt_game.h"
#include "wgt_keystate.h"
#include "wgt_progress.h"
#include "wgt_mulnum.h"
#include "pnl_list.h"
#include "bitmap_widget_fixture.h"
#include "periph_fixtures.h"
#include "wgt_calendar.h"
#include "wgt_level.h"
#include "font.h"
#include "text.h"
#include "wgt_scrollbitmap.h"
#include "wgt_selectbitmap.h"
#include "engine_run.h"
#include "gifconv.h"
#include "gif_corpus.h"
#include "jpeg_oracle.h"
#include "png_corpus.h"
#include "os_mem.h"
#include "MO_base.h"
#include "mo_objects.h"
#include "ram_source.h"
#include "wgt_media.h"

#include <atomic>
#include <fstream>
#include <iterator>

#include <filesystem>
#include <stdlib.h>

namespace ui_task_test {

namespace {

using pack_test::PackFile;

constexpr os_task_id kUi = 28;
constexpr os_task_id kApp = 18;
// The keyboard server and the settings store have their fixed link names
// (resources 0x0C and 0x7A on objects 0x1B and 0x41); here they live in the
// application's task.
constexpr std::uint16_t kAppA = 0x24, kAppB = 0x27, kKeyboard = 0x1B, kSettings = 0x41;
constexpr SimWord kGroupDone = 1001, kFlushed = 1002, kMarker = 1003;

// ---- The screen of the tests ----

constexpr std::uint16_t kLayout = 400;
const UILAYOUT_ZONE kZones[] = {
    {1, 1, 4, 4, 40, 56}, {2, 1, 66, 4, 40, 58}, {3, 1, 4, 50, 34, 56}, {4, 1, 66, 50, 34, 58}, {5, 1, 4, 90, 30, 120},
};
// The text panel: a title, a phone number, a button beside a text, the
// indicator and list panels, an animation and the two soft keys.
constexpr std::uint16_t kTextLayout = 402, kListLayout = 230, kListLayout4 = 231, kListPanelLayout = 403;
const UILAYOUT_ZONE kTextZones[] = {
    {15, 1, 0, 0, 14, 128},  {30, 1, 0, 15, 14, 128}, {40, 1, 2, 31, 16, 60},  {41, 1, 66, 31, 30, 60},
    {50, 1, 0, 49, 12, 64},  {60, 1, 0, 63, 45, 64},  {70, 1, 80, 70, 20, 20}, {71, 1, 0, 0, 0, 0},
    {21, 1, 0, 110, 18, 62}, {25, 1, 66, 110, 18, 62},
};
const UILAYOUT_ZONE kListGrid[] = {{1, 0, 3, 1, 0, 0}};
// A page of four rows in zone 20 of the list application's panel.
const UILAYOUT_ZONE kListGrid4[] = {{1, 0, 4, 1, 0, 0}};
const UILAYOUT_ZONE kListPanelZones[] = {{20, 1, 4, 4, 96, 120}};
// Sorted by id.
const UILAYOUT_RECORD kLayouts[] = {{kListLayout, 0, 0, 1, kListGrid},
                                    {kListLayout4, 0, 0, 1, kListGrid4},
                                    {kLayout, 0, 0, 5, kZones},
                                    {kTextLayout, 0, 0, 10, kTextZones},
                                    {kListPanelLayout, 0, 0, 1, kListPanelZones}};
const UILAYOUT_SET kSet{kLayouts, 5, nullptr, 0};

constexpr WIDGET_RECT kZoneRect[] = {{}, {4, 4, 56, 40}, {66, 4, 58, 40}, {4, 50, 56, 34}, {66, 50, 58, 34}};

const AttrWord kFramed1[] = {3, attr_short(ATTR_BORDER, 1), attr_short(ATTR_TRANSPARENT, 0)};
const AttrWord kFramed10[] = {3, attr_short(ATTR_BORDER, 10), attr_short(ATTR_TRANSPARENT, 0)};
const AttrWord kFramed16[] = {3, attr_short(ATTR_BORDER, 16), attr_short(ATTR_TRANSPARENT, 0)};
const AttrWord kText[] = {4, attr_short(ATTR_TRANSPARENT, 0), attr_long(ATTR_COLOUR_FOREGROUND), 210};

// The panel notifies its application of the keys and commands the tests
// send, with the record's c (the key event value or count) as value 1.
#define NOTIFY(code) const PanelActionWord kNotify##code[] = {pa_head(PA_NOTIFY, code, PA_LAST | 0xE000 | 0x280), 0, 0, 0};
NOTIFY(0x1031) NOTIFY(0x1035) NOTIFY(0x1436) NOTIFY(0x0C36) NOTIFY(0x0835) NOTIFY(0xF001) NOTIFY(0x1037)
NOTIFY(0x1038)
#undef NOTIFY
// Command 0x14 is noted and then searched on, so that the default map
// passes it to the panel's widgets.
const PanelActionWord kNotify0x14[] = {pa_head(PA_NOTIFY, 0x14, 0xE000 | 0x280), 0, 0, 0,
                                       pa_head(PA_SEARCH_ON, 0, PA_LAST | PA_NONE)};
#define ENTRY(code) {code, UI_KIND_EVENT, kNotify##code}
const PANEL_MAP_ENTRY kMapA[] = {ENTRY(0x1031), ENTRY(0x1035), ENTRY(0x1436), ENTRY(0x0C36), ENTRY(0x0835),
                                 ENTRY(0xF001), ENTRY(0x1037), {0x14, UI_KIND_EVENT | PANEL_MAP_LAST, kNotify0x14}};
const PANEL_MAP_ENTRY kMapB[] = {ENTRY(0x1037), {0x1038, UI_KIND_EVENT | PANEL_MAP_LAST, kNotify0x1038}};
#undef ENTRY

const PANEL_CHILD_ENTRY kChildrenA[] = {
    {1, 0, &TestWidget_Class.base, 1, 0, kFramed1, nullptr, 0},
    {2, 0, &TestWidget_Class.base, 2, 0, kFramed10, nullptr, 0},
    {3, 0, &TestWidget_Class.base, 3, 0, kFramed16, nullptr, 0},
    {4, 0, &TextTestWidget_Class.base, 4 | PANEL_ZONE_LAST, 0, kText, nullptr, 0},
};
const PANEL_DEFINITION kPanelA = {kChildrenA, kMapA, kLayout};
const PANEL_CHILD_ENTRY kChildrenB[] = {{1, 0, &TestWidget_Class.base, 5 | PANEL_ZONE_LAST, 0, kFramed16, nullptr, 0}};
const PANEL_DEFINITION kPanelB = {kChildrenB, kMapB, kLayout};

// ---- The application ----

struct Note {
    std::uint16_t code;
    OocWord value;
};
struct AppState {
    int opened = 0;
    int closed = 0;
    std::vector<Note> notes;
};
struct TestApp {
    PanelApp base;
    AppState* state;
};

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ++static_cast<TestApp*>(o)->state->opened;
    return 0;
}
OocWord Notified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    static_cast<TestApp*>(o)->state->notes.push_back({static_cast<std::uint16_t>(a1), a2});
    return ooc_send_super(ooc_class_of(o), o, id, a1, a2, a3);
}
OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ++static_cast<TestApp*>(o)->state->closed;
    return 0;
}
const OocEvent kAppEvents[] = {
    {PANELAPP_OPENED, Opened}, {PANELAPP_NOTIFIED, Notified}, {PANELAPP_CLOSED, Closed}, {0, nullptr}};
const OocClass TestApp_Class = {&TestApp_Class, &PanelApp_Class, kAppEvents, 3, sizeof(TestApp), "TestApp"};

TestApp g_app_a, g_app_b;
AppState g_state_a, g_state_b;

void MakeApp(TestApp* app, AppState* state, std::uint16_t number) {
    app->base.base.cls = &TestApp_Class;
    ooc_send(app, OOC_CONSTRUCT, ooc_ptr(app), 0, 0);
    app->state = state;
    CM_ComMgr_Register(app, number, 0);
    CM_ComMgr_SetReady(app);
}

// ---- The application's task ----

CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_records[8];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstance = {&g_dyn, g_records, kNoStart, nullptr, "CM_APP", 8, 0, 10};
const CM_TaskLoopConfig kLoop = {&kInstance, nullptr, 0, nullptr, nullptr, nullptr};

bool g_group_done = false;
// The application task's own timer: polls for what no message tells.
constexpr os_timer_id kAppTimer = 130;
unsigned g_app_ticks = 0;
unsigned g_flush_signals = 0;
unsigned g_markers = 0;
// Written in the UI task at each flush: the rectangle and the pixel at the
// centre of widget 3.
std::vector<std::vector<int>> g_flushed;
std::vector<std::uint16_t> g_centre;
constexpr int kCentreX = 30, kCentreY = 67;

// With a watched rectangle: the frame of the animation tests each flush
// shows there (1 to 3 for pictures A to C, 0 for none), and when.
std::mutex g_frames_lock;
const WIDGET_RECT* g_watched = nullptr;
struct SeenFrame {
    int frame;
    std::chrono::steady_clock::time_point at;
};
std::vector<SeenFrame> g_frames;
constexpr std::uint16_t kFrameColour[] = {0, 0x0F0F, 0x00FF, 0x0FF0};

void WatchFrame() {
    std::lock_guard<std::mutex> lock(g_frames_lock);
    if (!g_watched) return;
    int frame = 0;
    for (int y = g_watched->y; y < g_watched->y + g_watched->height; ++y) {
        for (int x = g_watched->x; x < g_watched->x + g_watched->width; ++x) {
            std::uint16_t pixel;
            std::memcpy(&pixel, gdi_lcd_disp.pixels + 2 * (y * 128 + x), 2);
            for (int f = 1; f <= 3; ++f) frame = pixel == kFrameColour[f] ? f : frame;
        }
    }
    g_frames.push_back({frame, std::chrono::steady_clock::now()});
}
std::vector<SeenFrame> FramesSeen() {
    std::lock_guard<std::mutex> lock(g_frames_lock);
    return g_frames;
}

void OnFlush(int x, int y, int w, int h) {
    WatchFrame();
    g_flushed.push_back({x, y, w, h});
    std::uint16_t pixel;
    std::memcpy(&pixel, gdi_lcd_disp.pixels + 2 * (kCentreY * 128 + kCentreX), 2);
    g_centre.push_back(pixel);
    os_msg_send_no_wait(kApp, kFlushed);
}

// Handles the application task's messages until `until` holds.
void Pump(const std::function<bool()>& until) {
    while (!until()) {
        const SimWord w = os_msg_receive();
        if (w == kFlushed) {
            ++g_flush_signals;
        } else if (w == kGroupDone) {
            g_group_done = true;
        } else if (w == kMarker) {
            ++g_markers;
        } else if (w == OS_TIMER_MSG_BASE + kAppTimer) {
            ++g_app_ticks;
        } else {
            CM_TaskLoop_Handle(kLoop, w);
        }
    }
}
// Waits a timer tick at a time, so that the other tasks run, until `until`
// holds; false when it did not within a minute of ticks.
bool PollUntil(const std::function<bool()>& until) {
    for (int tick = 0; tick < 12000; ++tick) {
        if (until()) return true;
        const unsigned target = g_app_ticks + 1;
        os_timer_start(kAppTimer, 1);
        Pump([&] { return g_app_ticks >= target; });
    }
    return until();
}
void PumpFlush() {
    const unsigned target = g_flush_signals + 1;
    Pump([&] { return g_flush_signals >= target; });
}

bool HasNote(const AppState& s, std::uint16_t code) {
    for (const Note& n : s.notes) {
        if (n.code == code) return true;
    }
    return false;
}

// A panel event (message 0x00) from an application.
void SendPanelEvent(void* app, std::uint16_t event, std::uint32_t handle, OocWord a1, OocWord a2, OocWord a3) {
    auto* m = reinterpret_cast<PANEL_MSG_EVENT*>(CM_KMFMes_Alloc(sizeof(PANEL_MSG_EVENT)));
    std::memset(m, 0, sizeof *m);
    ps_put16(m->event, event);
    ps_put32(m->handle, handle);
    m->a1 = a1, m->a2 = a2, m->a3 = a3;
    CM_ComMgr_SendToResource(PANEL_SERVER_RESOURCE, app, reinterpret_cast<std::uint8_t*>(m));
}

void Open(TestApp& app, const PANEL_DEFINITION& def) {
    const int before = app.state->opened;
    ooc_send(&app, PANELAPP_OPEN, ooc_ptr(&def), 1, 0);
    Pump([&] { return app.state->opened > before; });
}
void Close(TestApp& app) {
    const int before = app.state->closed;
    ooc_send0(&app, PANELAPP_CLOSE);
    Pump([&] { return app.state->closed > before; });
}

std::vector<std::uint16_t> Frame() {
    std::vector<std::uint16_t> pixels(128 * 128);
    std::memcpy(pixels.data(), gdi_lcd_disp.pixels, pixels.size() * 2);
    return pixels;
}
std::uint16_t At(const std::vector<std::uint16_t>& f, int x, int y) { return f[static_cast<std::size_t>(y * 128 + x)]; }
bool Inside(const WIDGET_RECT& r, int x, int y) { return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height; }

// ---- Shared set-up ----


// Objects to tasks: the UI task's comm manager (17), the panel server and
// the UI services; the application task's comm manager (10) and objects.
std::uint8_t g_objects[0x140];

// The first steps of every scenario in the application's task.
// `before_start` makes objects of the application's task that must be
// there when the panel server starts.
void StartScenario(void (*before_start)() = nullptr) {
    zn_init();
    std::memset(g_objects, ZN_TASK_NONE, sizeof g_objects);
    for (std::uint16_t o : {17, 0x40, 0x6E, 0x6F, 0x70, 0x71}) g_objects[o] = kUi;
    for (std::uint16_t o : {10, 0x24, 0x27, 0x1B, 0x41, 0x1C, 0x30, 0x4A, 0x2B}) g_objects[o] = kApp;
    zn_object_table_use(g_objects, sizeof g_objects);
    ui_scenario::use_group("TEST_UI", {PANEL_SERVER_OBJECT, UI_SERVICE_SOFT_NOTIFICATIONS, UI_SERVICE_SOFT_INDICATIONS,
                                       UI_SERVICE_NOTES, UI_SERVICE_INDICATORS},
                           kGroupDone);
    CM_TaskLoop_Init(kLoop);
    MakeApp(&g_app_a, &g_state_a, kAppA);
    MakeApp(&g_app_b, &g_state_b, kAppB);
    ASSERT_NE(KBDServer_new(kKeyboard), nullptr);
    ASSERT_NE(settings_changed_standin_create(kSettings), nullptr);
    if (before_start) before_start();
    PanelServer_flush_hook_set(OnFlush);
    Pump([] { return g_group_done; });
    ASSERT_EQ(PanelServer_state(), 3);
}

void RunScenario(void (*scenario)(), std::uint8_t target_state) {
    PackFile::UseRunDirectoryPack();
    uilayout_set_install(&kSet);
    kavo_lcd_detect();  // the contrast object steps the detected panel's driver
    // The UI services' places hold a probe of what the server forwards.
    tasks::ui_task_start_table_use(service_recorder::start_table());
    EXPECT_EQ(ui_scenario::run(scenario, target_state, ui_scenario::group_start(),
                               [](kt::Tables& t) { t.timer(kAppTimer, "APP_TIMER", kApp); }),
              0);
    tasks::ui_task_start_table_use(nullptr);
    uilayout_set_install(nullptr);
}

// ---- The screen ----

void ScreenScenario() {
    StartScenario();
    const unsigned long flushes = PanelServer_flush_count();
    EXPECT_EQ(flushes, 0u) << "the empty root's relayout draws nothing";
    Open(g_app_a, kPanelA);
    const std::uint32_t handle = g_app_a.base.handle;
    ASSERT_GE(handle, 16u);
    void* panel = reinterpret_cast<void*>(ooc_send1(PanelServer_get(), PS_LOOK_UP, handle));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel_is_panel(panel));
    EXPECT_EQ(static_cast<Panel*>(panel)->count, 4);
    // The UI task is idle: one flush of the whole display.
    EXPECT_EQ(PanelServer_flush_count(), 1u);
    ASSERT_EQ(g_flushed.size(), 1u);
    EXPECT_EQ(g_flushed[0], (std::vector<int>{0, 0, 128, 128}));
    EXPECT_TRUE(golden::MatchesGolden("ui_panel_scheme1", gdi_lcd_disp));
    const std::vector<std::uint16_t> first = Frame();

    // A cycle without changes flushes nothing.
    const unsigned long cycles = PanelServer_cycle_count();
    ASSERT_EQ(ui_event_post(UI_EVENT_IGNORED), 1);
    EXPECT_GT(PanelServer_cycle_count(), cycles);
    EXPECT_EQ(PanelServer_flush_count(), 1u);

    // Colour scheme 2: the root gets command 0x14 and passes it on; only
    // pixels of the scheme's own colour ids change.
    settings_changed_standin_send(6, 2);
    Pump([] { return HasNote(g_state_a, 0x14); });
    PumpFlush();
    EXPECT_EQ(colorscheme_get_current(), 2);
    const std::vector<std::uint16_t> second = Frame();
    int changed = 0, unexplained = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const std::uint16_t a = At(first, x, y), b = At(second, x, y);
            if (a == b) continue;
            ++changed;
            bool explained = false;
            for (int id = 226; id <= 248 && !explained; ++id)
                explained = colorscheme_get_display_color(1, static_cast<std::uint8_t>(id)) == a &&
                            colorscheme_get_display_color(2, static_cast<std::uint8_t>(id)) == b;
            if (!explained && unexplained < 8)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") from " << std::hex << a << " to " << b;
            unexplained += !explained;
        }
    EXPECT_GT(changed, 0);
    EXPECT_EQ(unexplained, 0);

    // New attributes for widget 1 (message 0x00, panel event 0x7009) redraw
    // its rectangle alone, in the partial mode.
    static const AttrWord kBlue[] = {3, attr_long(ATTR_COLOUR_FOREGROUND), 210};
    SendPanelEvent(&g_app_a, PANEL_SEND_TO_CHILD, handle, 1, ooc_ptr(kBlue), 0);
    PumpFlush();
    const PanelServerDrawSeen seen = PanelServer_last_draw();
    EXPECT_EQ(seen.mode, 1);
    EXPECT_EQ((std::vector<int>{seen.rect.x, seen.rect.y, seen.rect.width, seen.rect.height}),
              (std::vector<int>{4, 4, 56, 40}));
    const std::vector<std::uint16_t> third = Frame();
    int inside = 0, outside = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            if (At(second, x, y) == At(third, x, y)) continue;
            (Inside(kZoneRect[1], x, y) ? inside : outside)++;
        }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);

    // Widget 3 blinks: it disappears and comes back on successive expiries
    // of the blink timer, as each flush shows it; the timer stops when
    // nothing blinks.
    const std::uint16_t fill = At(third, kCentreX, kCentreY);
    static const AttrWord kBlink[] = {2, attr_short(ATTR_BLINK, 1)};
    static const AttrWord kSteady[] = {2, attr_short(ATTR_BLINK, 0)};
    const std::size_t from = g_centre.size();
    SendPanelEvent(&g_app_a, PANEL_SEND_TO_CHILD, handle, 3, ooc_ptr(kBlink), 0);
    Pump([&] { return g_centre.size() >= from + 3; });
    EXPECT_EQ((std::vector<std::uint16_t>(g_centre.begin() + from, g_centre.begin() + from + 3)),
              (std::vector<std::uint16_t>{fill, 0x0FFF, fill}));
    SendPanelEvent(&g_app_a, PANEL_SEND_TO_CHILD, handle, 3, ooc_ptr(kSteady), 0);
    ASSERT_EQ(ui_event_post(UI_EVENT_IGNORED), 1);
    EXPECT_EQ(PanelServer_blink_state(), 0);
    EXPECT_EQ(g_centre.back(), fill);
    kt::finish();
}

TEST(PanelServerOnTheUiTask, DrawsFlushesRecoloursAndBlinks) { RunScenario(ScreenScenario, 1); }

// ---- Keys ----

void KeyScenario() {
    StartScenario();
    Open(g_app_a, kPanelA);
    // Before "ready" a key posts nothing, but key 0xE001 does.
    kbd_server_key_event('1', 1);
    kbd_server_key_event('1', 0);
    kbd_server_key_event(0xE001, 1);
    kbd_server_key_event(0xE001, 0);
    Pump([] { return HasNote(g_state_a, 0xF001); });
    EXPECT_FALSE(HasNote(g_state_a, 0x1031));

    // After it: a second key held while the first is down.
    kbd_server_power_state_indicate(0);
    g_state_a.notes.clear();
    kbd_server_key_event('5', 1);
    kbd_server_key_event('6', 1);
    kbd_server_key_event('6', 0);
    kbd_server_key_event('5', 0);
    Pump([] { return g_state_a.notes.size() >= 4; });
    std::vector<std::uint16_t> codes;
    for (const Note& n : g_state_a.notes) codes.push_back(n.code);
    EXPECT_EQ(codes, (std::vector<std::uint16_t>{0x1035, 0x1436, 0x0C36, 0x0835}));
    EXPECT_EQ(g_state_a.notes[0].value, 3u);
    EXPECT_EQ(g_state_a.notes[3].value, 6u);

    // Simple event 200 with key '7': injected with count 3.
    g_state_a.notes.clear();
    ASSERT_EQ(ui_event_post(0x4000 | UI_EVENT_KEY_A, '7'), 1);
    Pump([] { return !g_state_a.notes.empty(); });
    EXPECT_EQ(g_state_a.notes[0].code, 0x1037);
    EXPECT_EQ(g_state_a.notes[0].value, 3u);

    // A second panel in front takes the keys; a route sends 0x1038 to it.
    Open(g_app_b, kPanelB);
    void* panel_b = PanelServer_look_up(g_app_b.base.handle);
    ASSERT_NE(panel_b, nullptr);
    ooc_send(PanelServer_get(), PS_ROUTE_KEY, ooc_ptr(panel_b), 0x1038, 0);
    g_state_a.notes.clear();
    ASSERT_EQ(ui_event_post(0x4000 | UI_EVENT_KEY_A, '8'), 1);
    ASSERT_EQ(ui_event_post(0x4000 | UI_EVENT_KEY_A, '7'), 1);
    Pump([] { return g_state_b.notes.size() >= 2; });
    EXPECT_EQ(g_state_b.notes[0].code, 0x1038);
    EXPECT_EQ(g_state_b.notes[1].code, 0x1037);
    EXPECT_TRUE(g_state_a.notes.empty());
    // Hidden, it leaves the keys to the other panel.
    ooc_send0(&g_app_b, PANELAPP_HIDE);
    ASSERT_EQ(ui_event_post(0x4000 | UI_EVENT_KEY_A, '7'), 1);
    Pump([] { return !g_state_a.notes.empty(); });
    EXPECT_EQ(g_state_a.notes[0].code, 0x1037);
    EXPECT_EQ(g_state_b.notes.size(), 2u);
    kt::finish();
}

TEST(PanelServerOnTheUiTask, KeysReachTheFrontPanel) { RunScenario(KeyScenario, 2); }

// ---- Closing and refusals ----

void ClosingScenario() {
    StartScenario();
    Open(g_app_a, kPanelA);
    const std::uint32_t handle = g_app_a.base.handle;
    Close(g_app_a);
    EXPECT_EQ(PanelServer_look_up(handle), nullptr);
    EXPECT_EQ(g_app_a.base.handle, 0u);

    // Twenty panels opened and closed leave no memory block behind.
    const std::uint32_t live = fwt::live_blocks();
    for (int i = 0; i < 20; ++i) {
        Open(g_app_a, kPanelA);
        Close(g_app_a);
    }
    EXPECT_EQ(fwt::live_blocks(), live);

    // An open request (0x02) from another device and a local-form one
    // (0x03) from outside the UI task change nothing.
    auto* parent = static_cast<Panel*>(PanelServer_look_up(0));
    ASSERT_NE(parent, nullptr);
    const std::uint8_t children = parent->count;
    zn_device_learn(0x10, ZN_MEDIA_YBUS);
    PANEL_MSG_OPEN open{};
    open.id = PANEL_MSG_ID_OPEN;
    ps_put16(open.event, PANEL_OPEN_CHILD);
    open.definition = &kPanelA;
    ps_put32(open.position, 1);
    std::uint8_t* h = kmf_message_new(KMF_HEADER_SIZE + sizeof open, true, PANEL_SERVER_RESOURCE, ZN_MEDIA_YBUS);
    ASSERT_NE(h, nullptr);
    zn_receiver_set(h, zn_address_make(ZN_DEV_OWN, PANEL_SERVER_OBJECT));
    zn_sender_set(h, zn_address_make(0x10, 0x21));
    std::memcpy(h + KMF_HEADER_SIZE, &open, sizeof open);
    ASSERT_EQ(zn_send_checked(h), ZN_OK);
    auto* local = reinterpret_cast<PANEL_MSG_OPEN_LOCAL*>(CM_KMFMes_Alloc(sizeof(PANEL_MSG_OPEN_LOCAL)));
    std::memset(local, 0, sizeof *local);
    local->id = PANEL_MSG_ID_OPEN_LOCAL;
    local->cls = &Panel_Class.base;
    local->definition = &kPanelA;
    local->position = 1;
    CM_ComMgr_SendToResource(PANEL_SERVER_RESOURCE, &g_app_a, reinterpret_cast<std::uint8_t*>(local));
    ASSERT_EQ(ui_event_post(UI_EVENT_IGNORED), 1);
    EXPECT_EQ(parent->count, children);
    EXPECT_TRUE(fwt::ybus_queue_log().empty()) << "no answer went to the other device";
    EXPECT_EQ(fwt::live_blocks(), live);

    // The UI services' requests are forwarded to their objects.
    ooc_send2(&g_app_a, PANELAPP_INDICATOR_1, 7, 8);
    ooc_send(&g_app_a, PANELAPP_NOTE_1, 1, 2, 3);
    ASSERT_EQ(ui_event_post(UI_EVENT_IGNORED), 1);
    const std::vector<service_recorder::Seen> seen = service_recorder::seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].object, UI_SERVICE_INDICATORS);
    EXPECT_EQ(seen[0].key, 0x0E50);
    EXPECT_EQ(seen[1].object, UI_SERVICE_NOTES);
    EXPECT_EQ(seen[1].key, 0x0E52);
    kt::finish();
}

TEST(PanelServerOnTheUiTask, ClosesWithoutLeaksAndRefusesForeignOpens) { RunScenario(ClosingScenario, 1); }

// ---- Permanent memory ----

// The manager on a fresh folder of the scenario's, and its end.
std::string g_pmm_folder;
void PmmOn() {
    g_pmm_folder = (std::filesystem::temp_directory_path() / "r740-txt-XXXXXX").string();
    ASSERT_NE(::mkdtemp(g_pmm_folder.data()), nullptr);
    SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, g_pmm_folder.c_str(), 0);
    pmm_init();
    ASSERT_TRUE(pmm_started());
}
void PmmOff() {
    pmm_stop();
    SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, "", 0);
    std::error_code ec;
    std::filesystem::remove_all(g_pmm_folder, ec);
}

// ---- The contrast object ----

// A client of the contrast object in the application's task: it records
// the answers (the payload bytes) that reach it.
std::vector<std::vector<std::uint8_t>> g_contrast_answers;
// The data server's write answers (0x4308) and the colour schemes its item
// 0xDA announced.
std::vector<std::vector<std::uint8_t>> g_written;
std::vector<int> g_announced;
OocWord ContrastAnswer(void*, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* p = reinterpret_cast<std::uint8_t*>(a2);
    const std::vector<std::uint8_t> bytes(p, p + kmf_payload_available(p));
    if ((a3 & 0xFFFF) == 0x0E05) g_contrast_answers.push_back(bytes);
    if ((a3 & 0xFFFF) == 0x4308) g_written.push_back(bytes);
    CM_KMFMes_Free(p);
    return 0;
}

const OocEvent kClientEvents[] = {{CL_MESSAGE_IN, ContrastAnswer}, {0, nullptr}};
const OocClass ContrastClient_Class = {&ContrastClient_Class, &ConnLayer_Class, kClientEvents, 1, sizeof(ConnLayer),
                                       "ContrastClient"};
ConnLayer g_client;

// A write (0x07) of item 0xDA's record to the data server, as a client
// sends it, its length `claimed` (default: the data's); waits for its answer
// and returns its status.
int SchemeItemWrite(std::uint8_t tid, std::uint16_t record, const std::vector<std::uint8_t>& data, int claimed = -1) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(16 + data.size()));
    std::memset(m, 0, 16);
    m[0] = tid;
    m[1] = 0x07;
    m[5] = NVD_ITEM_SCHEME;
    m[6] = static_cast<std::uint8_t>(record >> 8);
    m[7] = static_cast<std::uint8_t>(record);
    m[11] = static_cast<std::uint8_t>(claimed < 0 ? data.size() : static_cast<std::size_t>(claimed));
    m[12] = m[13] = 0xFF;  // the whole record
    if (!data.empty()) std::memcpy(m + 16, data.data(), data.size());
    const std::size_t before = g_written.size();
    // The data server shares the task: its request and answer go through
    // the local queue.
    EXPECT_EQ(CM_ComMgr_SendToResource(NVD_STANDIN_RESOURCE, &g_client, m), 0);
    CM_ComMgr_DrainLocalQueue();
    Pump([&] { return g_written.size() > before; });
    EXPECT_EQ(g_written.back()[0], tid);
    return g_written.back()[2];
}

void ContrastRequest(std::uint8_t tid, std::uint8_t operation, std::int8_t argument) {
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    m[0] = tid;
    m[1] = 0x05;
    m[2] = operation;
    m[3] = static_cast<std::uint8_t>(argument);
    CM_ComMgr_SendToResource(PANEL_SERVER_RESOURCE, &g_client, m);
}
// Sends a request and waits for its answer: its bytes 2 and 3 (status and
// first value), and the rest when `all`.
std::vector<int> Ask(std::uint8_t tid, std::uint8_t operation, std::int8_t argument, bool all = false) {
    const std::size_t before = g_contrast_answers.size();
    ContrastRequest(tid, operation, argument);
    Pump([&] { return g_contrast_answers.size() > before; });
    const std::vector<std::uint8_t>& a = g_contrast_answers.back();
    EXPECT_GE(a.size(), 8u);
    EXPECT_EQ(a[0], tid);
    EXPECT_EQ(a[1], 0x05);
    std::vector<int> out(a.begin() + 2, a.begin() + (all ? 7 : 4));
    return out;
}
// Item 218 (record 0 of item 0xDA) as its handler reads it.
std::vector<int> Item() {
    std::uint8_t bytes[2] = {0xEE, 0xEE};
    EXPECT_EQ(nvd_set_read(NVD_ITEM_CONTRAST, 0, 2, 0, bytes), 0);
    return {bytes[0], bytes[1]};
}

void ContrastServers() {
    g_client = ConnLayer{&ContrastClient_Class, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    ASSERT_NE(CM_ComMgr_Register(&g_client, 0x30, 0), 0);
    CM_ComMgr_SetReady(&g_client);
    nvd_server_standin_reset();
    // The stored offset and level, written through the item's handler.
    const std::uint8_t stored[2] = {3, 20};
    ASSERT_EQ(nvd_set_write(NVD_ITEM_CONTRAST, 0, 2, 0, stored), 0);
    nvd_server_standin_hold(true);
    ASSERT_NE(nvd_server_standin_create(), nullptr);
}

void ContrastScenario() {
    const std::uint8_t start = kavo_lcd_driver_call(0);
    // The data server's item lives in permanent memory.
    PmmOn();
    StartScenario(ContrastServers);

    // The start-up read of item 218 (transaction 11); a client's read of
    // the level overtakes its answer, which still sets base, offset and
    // level when it comes.
    Pump([] { return !nvd_server_standin_requests().empty(); });
    ContrastRequest(1, 5, 0);
    Pump([] { return nvd_server_standin_requests().size() >= 2; });
    const auto requests = nvd_server_standin_requests();
    ASSERT_GE(requests[0].size(), 16u);
    EXPECT_EQ(requests[0][0], 11);
    EXPECT_EQ(requests[0][1], 0x05);
    EXPECT_EQ(std::vector<int>(requests[0].begin() + 4, requests[0].begin() + 14),
              (std::vector<int>{0, 0xDA, 0, 0, 0, 0, 0, 2, 0, 0}));
    EXPECT_EQ(requests[1][0], 0) << "the first slot";
    nvd_server_standin_hold(false);
    nvd_server_standin_release();
    Pump([] { return !g_contrast_answers.empty(); });
    EXPECT_EQ(g_contrast_answers[0], (std::vector<std::uint8_t>{1, 0x05, 0, 20, 0, 0, 0, 0}));
    EXPECT_EQ(kavo_lcd_driver_call(0), start + 3) << "stepped by the stored offset";

    struct Case {
        const char* what;
        std::uint8_t operation;
        std::int8_t argument;
        std::vector<int> answer;  // status and first value
        std::vector<int> item;    // offset and level stored
        int contrast;             // driver contrast - start
    };
    const Case cases[] = {
        {"level 70 with base 45 stores 55", 4, 70, {0, 55}, {3, 55}, 3},
        {"level -50 stores -45", 4, -50, {0, 0xD3}, {3, 0xD3}, 3},
        {"a step of 5", 6, 5, {0, 8}, {8, 0xD3}, 8},
        {"a step to 128 is refused, the driver untouched", 6, 120, {1, 0}, {8, 0xD3}, 8},
        {"step 0 restores the start contrast", 6, 0, {0, 0}, {0, 0xD3}, 0},
        {"an unknown operation is refused", 7, 1, {1, 0}, {0, 0xD3}, 0},
        {"the level read", 5, 0, {0, 0xD3}, {0, 0xD3}, 0},
    };
    std::uint8_t tid = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Ask(tid++, c.operation, c.argument), c.answer);
        EXPECT_EQ(Item(), c.item);
        EXPECT_EQ(kavo_lcd_driver_call(0), start + c.contrast);
    }
    // Operation 3: the offset, the driver's limits and the start contrast.
    const std::uint8_t upper = kavo_lcd_driver_call(127), lower = kavo_lcd_driver_call(-127);
    EXPECT_EQ(Ask(tid++, 3, 0, true), (std::vector<int>{0, 0, upper, lower, start}));

    // Ten requests wait for the server: an eleventh is refused at once;
    // the ten are answered when the server answers.
    nvd_server_standin_hold(true);
    const std::size_t asked = nvd_server_standin_requests().size();
    for (std::uint8_t i = 0; i < 10; ++i) ContrastRequest(static_cast<std::uint8_t>(40 + i), 5, 0);
    Pump([&] { return nvd_server_standin_requests().size() >= asked + 10; });
    EXPECT_EQ(Ask(50, 5, 0), (std::vector<int>{1, 0}));
    const std::size_t answered = g_contrast_answers.size();
    nvd_server_standin_hold(false);
    nvd_server_standin_release();
    Pump([&] { return g_contrast_answers.size() >= answered + 10; });
    for (std::size_t i = answered; i < answered + 10; ++i) {
        EXPECT_EQ(g_contrast_answers[i][0], 40 + (i - answered));
        EXPECT_EQ(g_contrast_answers[i][2], 0);
    }

    // The colour scheme's record 1 written through the data server's
    // messages is announced (the test's layout set names no schemes, so the
    // announcement is recorded); record 0 is not.
    NvdItemCalls calls;
    calls.scheme_announce = [](std::uint8_t index) { g_announced.push_back(index); };
    nvd_items_calls_set(&calls);
    EXPECT_EQ(SchemeItemWrite(60, 0, {0, 0xD3}), 0);
    EXPECT_TRUE(g_announced.empty());
    EXPECT_EQ(SchemeItemWrite(61, 1, {2}), 0);
    EXPECT_EQ(g_announced, (std::vector<int>{2}));
    // A length beyond the request's bytes: refused, nothing written.
    EXPECT_EQ(SchemeItemWrite(62, 1, {}, 1), 1);
    EXPECT_EQ(g_announced, (std::vector<int>{2}));
    nvd_items_calls_set(nullptr);
    std::uint8_t scheme = 0xEE;
    EXPECT_EQ(nvd_set_read(NVD_ITEM_SCHEME << 16 | 1, 0, 1, 0xFFFF, &scheme), 0);
    EXPECT_EQ(scheme, 2);

    nvd_server_standin_delete();
    CM_ComMgr_Unregister(&g_client);
    PmmOff();
    kt::finish();
}

TEST(PanelServerOnTheUiTask, ContrastRestoresAndServesItsClients) { RunScenario(ContrastScenario, 1); }

// ---- Sound, light, timer and animation widgets ----

constexpr std::uint32_t kAnimation = 0x5001;
constexpr std::uint32_t kLongAnimation = 0x5002, kBadAnimation = 0x5003;
// An animation table of the test's own (no pictures): frame A for 100 ms,
// frame B for 200 ms, end C; a frame of a minute, end; a frame of 100 ms
// followed by a record of an unknown op.
// Pictures A, B and C: 4 by 4 pixels of one colour each (LCD format).
struct Picture {
    std::uint16_t header[4];
    std::uint16_t pixels[16];
    constexpr explicit Picture(std::uint16_t colour) : header{4, 4, 32, 0x0800}, pixels{} {
        for (std::uint16_t& p : pixels) p = colour;
    }
};
struct AnimTable {
    std::uint32_t count = 3;
    std::uint32_t entries[6] = {kAnimation, 28, kLongAnimation, 52, kBadAnimation, 68};
    // Each picture offset counts from its own record.
    std::uint16_t records[12] = {3, 84 - 28, 3, 100, 3, 124 - 36, 3, 200, 2, 164 - 44, 3, 0};
    std::uint16_t long_records[8] = {3, 84 - 52, 3, 60000, 2, 164 - 60, 3, 0};
    std::uint16_t bad_records[8] = {3, 3, 3, 100, 9, 0, 0, 0};
    Picture a{0x0F0F}, b{0x00FF}, c{0x0FF0};
};
static_assert(offsetof(AnimTable, long_records) == 52 && offsetof(AnimTable, bad_records) == 68);
static_assert(offsetof(AnimTable, a) == 84 && offsetof(AnimTable, b) == 124 && offsetof(AnimTable, c) == 164);
const AnimTable kAnimTable;

const AttrWord kAnimAttrs[] = {4, attr_long(ATTR_ANIM_ID), kAnimation, attr_short(ATTR_ANIM_STATE, 2)};
const AttrWord kLongAnimAttrs[] = {4, attr_long(ATTR_ANIM_ID), kLongAnimation, attr_short(ATTR_ANIM_STATE, 2)};
const AttrWord kBadAnimAttrs[] = {3, attr_long(ATTR_ANIM_ID), kBadAnimation};
const AttrWord kTimerAttrs[] = {5, attr_long(ATTR_TIMER_FIRST), 1000, attr_long(ATTR_TIMER_REPEAT), 500};
const AttrWord kDeferredAttrs[] = {6, attr_long(ATTR_TIMER_FIRST), 100, attr_long(ATTR_TIMER_REPEAT), 0,
                                   attr_short(ATTR_TIMER_DEFERRED, 1)};
const AttrWord kSoundAttrs[] = {5, attr_short(ATTR_TONE, 0x1234), attr_short(ATTR_TONE_BYTE, 7),
                                attr_short(ATTR_TONE_OPTION, 9), attr_short(ATTR_TONE_OPTION_LAST, 2)};
const AttrWord kLightAttrs[] = {2, attr_short(ATTR_LIGHT_MASK, 0x05)};
const PANEL_CHILD_ENTRY kChildrenW[] = {
    {1, 0, &AnimationWidget_Class.base, 1, 0, kAnimAttrs, nullptr, 0},
    {2, 0, &TimerWidget_Class.base, 2, 0, kTimerAttrs, nullptr, 0},
    {3, 0, &SoundWidget_Class.base, 15, 0, kSoundAttrs, nullptr, 0},
    {4, 0, &LightWidget_Class.base, 4, 0, kLightAttrs, nullptr, 0},
    {5, 0, &TimerWidget_Class.base, 5, 0, kDeferredAttrs, nullptr, 0},
    {6, 0, &WidgetLA_Class.base, 15, 0, nullptr, nullptr, 0},
    {7, 0, &AnimationWidget_Class.base, 3, 0, kLongAnimAttrs, nullptr, 0},
    {8, 0, &AnimationWidget_Class.base, 15 | PANEL_ZONE_LAST, 0, kBadAnimAttrs, nullptr, 0},
};
#define NOTIFY(code) const PanelActionWord kNotifyW##code[] = {pa_head(PA_NOTIFY, code, PA_LAST | 0xE000 | 0x280), 0, 0, 0};
NOTIFY(51) NOTIFY(56) NOTIFY(57)
#undef NOTIFY
const PANEL_MAP_ENTRY kMapW[] = {{51, UI_KIND_EVENT, kNotifyW51}, {56, UI_KIND_EVENT, kNotifyW56},
                                 {57, UI_KIND_EVENT | PANEL_MAP_LAST, kNotifyW57}};
const PANEL_DEFINITION kPanelW = {kChildrenW, kMapW, kLayout};

// The light server's control requests, as it received them.
std::mutex g_light_lock;
std::vector<std::vector<std::uint8_t>> g_light_requests;
void OnLightMessage(std::uint16_t key, const std::uint8_t* payload, std::uint32_t length) {
    if (key != (LIGHT_SERVER_RESOURCE << 8 | LIGHT_CONTROL_REQ)) return;
    std::lock_guard<std::mutex> lock(g_light_lock);
    g_light_requests.emplace_back(payload, payload + length);
}
std::vector<std::vector<std::uint8_t>> LightRequests() {
    std::lock_guard<std::mutex> lock(g_light_lock);
    return g_light_requests;
}

void WidgetServers() {
    srvtone_tunecontrol_requests_reset();
    {
        std::lock_guard<std::mutex> lock(g_light_lock);
        g_light_requests.clear();
    }
    light_server_observer_set(OnLightMessage);
    srvtone_tunecontrol_create(SRVTONE_OBJECT);
    ASSERT_NE(srvtone_tunecontrol_instance(), nullptr);
    ASSERT_NE(LightServer_new(LIGHT_SERVER_OBJECT), nullptr);
}

std::size_t Count(const AppState& s, std::uint16_t code) {
    std::size_t n = 0;
    for (const Note& note : s.notes) n += note.code == code;
    return n;
}

void WidgetScenario() {
    uilayout_animation_test_table_set(reinterpret_cast<const std::uint8_t*>(&kAnimTable));
    anim_timer_starts_clear();
    StartScenario(WidgetServers);
    Open(g_app_a, kPanelW);
    auto* panel = static_cast<Panel*>(reinterpret_cast<void*>(ooc_send1(PanelServer_get(), PS_LOOK_UP, g_app_a.base.handle)));
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->count, 8);
    // Handles for the widgets, so that the application's panel events
    // reach them in the UI task.
    std::uint32_t handle[9] = {};
    for (unsigned i = 0; i < panel->count; ++i) {
        void* w = panel->children[i];
        ooc_send2(PanelServer_get(), PS_REGISTER, ooc_ptr(w), 0);
        handle[static_cast<CoreWidget*>(w)->id] = PanelServer_handle_of(w);
        ASSERT_NE(handle[static_cast<CoreWidget*>(w)->id], 0u);
    }
    using Clock = std::chrono::steady_clock;

    // The sound widget's play request: tone, byte, 0, value 0, options.
    SendPanelEvent(&g_app_a, SOUND_PLAY, handle[3], 0, 0, 0);
    Pump([] { return !srvtone_tunecontrol_requests().empty(); });
    EXPECT_EQ(srvtone_tunecontrol_requests()[0],
              (std::vector<std::uint8_t>{0, 0x01, 0x12, 0x34, 7, 0, 0, 0, 9, 0, 0, 2, 0, 0, 0, 0}));

    // Stop: the attributes' tone, or the one the event names.
    SendPanelEvent(&g_app_a, SOUND_STOP, handle[3], 0, 0, 0);
    SendPanelEvent(&g_app_a, SOUND_STOP, handle[3], 0x0506, 9, 0);
    Pump([] { return srvtone_tunecontrol_requests().size() >= 3; });
    EXPECT_EQ(srvtone_tunecontrol_requests()[1], (std::vector<std::uint8_t>{0, 0x04, 0x12, 0x34, 7, 0, 0, 0}));
    EXPECT_EQ(srvtone_tunecontrol_requests()[2], (std::vector<std::uint8_t>{0, 0x04, 0x05, 0x06, 9, 0, 0, 0}));
    srvtone_tunecontrol_requests_reset();

    // The light widget masks the lights; while the lights are blocked it
    // sends nothing (the sound request after it arrives alone).
    SendPanelEvent(&g_app_a, LIGHT_ON, handle[4], 0x0F, 3, 4);
    Pump([] { return !LightRequests().empty(); });
    EXPECT_EQ(LightRequests()[0], (std::vector<std::uint8_t>{0, 0x05, 0x05, 1, 0, 0, 0, 1, 5, 4, 4, 3}));
    PanelServer_lights_blocked_set(1);
    SendPanelEvent(&g_app_a, LIGHT_ON, handle[4], 0x0F, 3, 4);
    SendPanelEvent(&g_app_a, SOUND_PLAY, handle[3], 0, 0, 0);
    Pump([] { return !srvtone_tunecontrol_requests().empty(); });
    EXPECT_EQ(LightRequests().size(), 1u);
    PanelServer_lights_blocked_set(0);

    // The played script: the stopped widget shows nothing; played, the
    // frames show A, B and C, no earlier than the delays allow; the frame timer
    // runs for 20 and then 40 ticks; the end is notified (51).
    {
        std::lock_guard<std::mutex> lock(g_frames_lock);
        g_watched = &kZoneRect[1];
        g_frames.clear();
    }
    SendPanelEvent(&g_app_a, WGT_SET_DIRTY, handle[1], 1, 0, 0);
    Pump([] { return !FramesSeen().empty(); });
    const auto played = Clock::now();
    SendPanelEvent(&g_app_a, ANIM_PLAY, handle[1], 0, 0, 0);
    Pump([] { return HasNote(g_state_a, 51) && FramesSeen().back().frame == 3; });
    EXPECT_GE(Clock::now() - played, std::chrono::milliseconds(300));
    EXPECT_EQ(anim_timer_starts(), (std::vector<std::uint16_t>{20, 40}));
    std::vector<int> shown;
    for (const SeenFrame& f : FramesSeen()) {
        if (shown.empty() || shown.back() != f.frame) shown.push_back(f.frame);
        if (f.frame == 2) EXPECT_GE(f.at - played, std::chrono::milliseconds(100));
        if (f.frame == 3) EXPECT_GE(f.at - played, std::chrono::milliseconds(300));
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3}));
    {
        std::lock_guard<std::mutex> lock(g_frames_lock);
        g_watched = nullptr;
    }

    // Pause keeps the ticks left, resume starts the timer with them; stop
    // ends the script.
    anim_timer_starts_clear();
    SendPanelEvent(&g_app_a, ANIM_PLAY, handle[7], 0, 0, 0);
    SendPanelEvent(&g_app_a, ANIM_PAUSE, handle[7], 0, 0, 0);
    ASSERT_EQ(ui_event_post(UI_EVENT_IGNORED), 1);
    auto* long_anim = static_cast<AnimationWidget*>(PanelServer_look_up(handle[7]));
    EXPECT_EQ(long_anim->play_state, 3);
    SendPanelEvent(&g_app_a, ANIM_RESUME, handle[7], 0, 0, 0);
    ASSERT_EQ(ui_event_post(UI_EVENT_IGNORED), 1);
    EXPECT_EQ(long_anim->play_state, 1);
    const std::vector<std::uint16_t> starts = anim_timer_starts();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0], 12000);
    EXPECT_GT(starts[1], 0);
    EXPECT_LE(starts[1], 12000);
    {
        std::lock_guard<std::mutex> lock(g_frames_lock);
        g_watched = &kZoneRect[3];
        g_frames.clear();
    }
    SendPanelEvent(&g_app_a, ANIM_STOP, handle[7], 0, 0, 0);
    Pump([] { return !FramesSeen().empty() && FramesSeen().back().frame == 3; });
    EXPECT_EQ(long_anim->play_state, 2);
    {
        std::lock_guard<std::mutex> lock(g_frames_lock);
        g_watched = nullptr;
    }
    EXPECT_EQ(long_anim->base.source_kind, PIXMAP_SOURCE_RESOURCE);

    // A record of an unknown op ends the script: notification 51.
    const std::size_t ends = Count(g_state_a, 51);
    SendPanelEvent(&g_app_a, ANIM_PLAY, handle[8], 0, 0, 0);
    Pump([&] { return Count(g_state_a, 51) > ends; });
    EXPECT_EQ(static_cast<AnimationWidget*>(PanelServer_look_up(handle[8]))->play_state, 2);

    // The timer widget: 56 after the first period, then 57 every repeat;
    // the panel server took no message 0x00 but the start request for it.
    const auto started = Clock::now();
    const unsigned long taken = PanelServer_event_message_count();
    SendPanelEvent(&g_app_a, TIMER_START, handle[2], 0, 0, 0);
    Pump([] { return HasNote(g_state_a, 56); });
    EXPECT_EQ(PanelServer_event_message_count(), taken + 1);
    EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(1000));
    EXPECT_EQ(Count(g_state_a, 57), 0u);
    Pump([] { return Count(g_state_a, 57) >= 2; });
    EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(2000));
    SendPanelEvent(&g_app_a, TIMER_STOP, handle[2], 0, 0, 0);

    // A deferred timer's expiry goes through the panel server's queue: its
    // notification arrives after the server took the expiry's message 0x00
    // (beside the start request).
    const std::size_t firsts = Count(g_state_a, 56);
    const unsigned long before_deferred = PanelServer_event_message_count();
    SendPanelEvent(&g_app_a, TIMER_START, handle[5], 0, 0, 0);
    Pump([&] { return Count(g_state_a, 56) > firsts; });
    EXPECT_EQ(PanelServer_event_message_count(), before_deferred + 2);

    // WidgetLA in zone 15: adds and removes carry 1, updates 0; its slots
    // grow 1, 5, 9; closing the panel removes what is left.
    service_recorder::reset();
    auto* la = static_cast<WidgetLA*>(PanelServer_look_up(handle[6]));
    ASSERT_NE(la, nullptr);
    static const PANEL_CHILD_ENTRY kItems[6] = {};
    struct Step {
        std::uint16_t event;
        int item;
        unsigned slots;
    };
    const Step steps[] = {{WIDGETLA_ADD, 0, 1}, {WIDGETLA_ADD, 0, 1}, {WIDGETLA_ADD, 1, 5}, {WIDGETLA_UPDATE, 1, 5},
                          {WIDGETLA_ADD, 2, 5}, {WIDGETLA_ADD, 3, 5}, {WIDGETLA_ADD, 4, 5}, {WIDGETLA_ADD, 5, 9},
                          {WIDGETLA_REMOVE, 0, 9}};
    for (const Step& st : steps) {
        SendPanelEvent(&g_app_a, st.event, handle[6], ooc_ptr(&kItems[st.item]), 0x77, 0);
        ASSERT_EQ(ui_event_post(UI_EVENT_IGNORED), 1);
        EXPECT_EQ(la->count, st.slots);
    }
    std::vector<service_recorder::Seen> seen = service_recorder::seen();
    ASSERT_EQ(seen.size(), std::size(steps));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].object, UI_SERVICE_INDICATORS);
        EXPECT_EQ(seen[i].key, 0x0E50);
        ASSERT_EQ(seen[i].payload.size(), sizeof(PANEL_MSG_SERVICE));
        const auto* m = reinterpret_cast<const PANEL_MSG_SERVICE*>(seen[i].payload.data());
        const std::uint8_t request = steps[i].event == WIDGETLA_ADD ? 1 : steps[i].event == WIDGETLA_UPDATE ? 2 : 3;
        EXPECT_EQ(m->id, 0x50);
        EXPECT_EQ(m->code[1], request);
        EXPECT_EQ(m->a1, ooc_ptr(&kItems[steps[i].item]));
        EXPECT_EQ(m->a2, request == 3 ? 0u : 0x77u);
        EXPECT_EQ(m->a3, request == 2 ? 0u : 1u);
    }
    service_recorder::reset();

    Close(g_app_a);
    // Items 1 to 5 were still there.
    seen = service_recorder::seen();
    std::vector<OocWord> removed;
    for (const service_recorder::Seen& x : seen) {
        const auto* m = reinterpret_cast<const PANEL_MSG_SERVICE*>(x.payload.data());
        if (x.key == 0x0E50 && m->code[1] == 3) removed.push_back(m->a1);
    }
    EXPECT_EQ(removed, (std::vector<OocWord>{ooc_ptr(&kItems[1]), ooc_ptr(&kItems[2]), ooc_ptr(&kItems[3]),
                                             ooc_ptr(&kItems[4]), ooc_ptr(&kItems[5])}));
    srvtone_tunecontrol_delete();
    LightServer_delete();
    light_server_observer_set(nullptr);
    uilayout_animation_test_table_set(nullptr);
    kt::finish();
}

TEST(PanelServerOnTheUiTask, SoundLightTimerAndAnimationWidgets) { RunScenario(WidgetScenario, 1); }

// ---- Key detector ----

const KEYDET_ENTRY kDetectAll[] = {{-3, 1, 0, 1, 1}, {0, 0, 0, 0, 0}};
const PANEL_CHILD_ENTRY kChildrenK[] = {
    {1, 0, &TestWidget_Class.base, 1, 0, kFramed1, nullptr, 0},
    {2, 0, &KeyDetectorWidget_Class.base, 15 | PANEL_ZONE_LAST, 0, reinterpret_cast<const AttrWord*>(kDetectAll),
     nullptr, 0},
};
#define NOTIFY(code) const PanelActionWord kNotifyK##code[] = {pa_head(PA_NOTIFY, code, PA_LAST | 0xE000 | 0x280), 0, 0, 0};
NOTIFY(81) NOTIFY(0x1436)
#undef NOTIFY
// '5' pressed is left to the default map, which offers it to the children.
const PANEL_MAP_ENTRY kMapK[] = {{81, UI_KIND_EVENT, kNotifyK81},
                                 {0x1436, UI_KIND_EVENT | PANEL_MAP_LAST, kNotifyK0x1436}};
const PANEL_DEFINITION kPanelK = {kChildrenK, kMapK, kLayout};

void KeyDetectorScenario() {
    StartScenario();
    Open(g_app_a, kPanelK);
    kbd_server_power_state_indicate(0);
    g_state_a.notes.clear();
    // '5' pressed is offered to the children: the detector reports it
    // (81); '6' pressed while '5' is held carries 0x0400 and goes to the
    // panel's own map entry.
    kbd_server_key_event('5', 1);
    kbd_server_key_event('6', 1);
    kbd_server_key_event('6', 0);
    kbd_server_key_event('5', 0);
    Pump([] { return HasNote(g_state_a, 0x1436); });
    ASSERT_EQ(ui_event_post(UI_EVENT_IGNORED), 1);
    std::vector<std::uint16_t> codes;
    for (const Note& n : g_state_a.notes) codes.push_back(n.code);
    EXPECT_EQ(codes, (std::vector<std::uint16_t>{81, 0x1436}));
    kt::finish();
}

TEST(PanelServerOnTheUiTask, KeyDetectorTakesThePressesOfItsTable) { RunScenario(KeyDetectorScenario, 2); }

// ---- The text widgets on a panel ----

const char16_t kTitle[] = u"Messages and calls of today";
const char16_t kNumber[] = u"2125551234";
const char16_t kButtonText[] = u"Call";
const char16_t kBodyText[] = u"Text widget wraps its words";
const char16_t kSoftLeft[] = u"Options";
const char16_t kSoftRight[] = u"Back";
const char16_t kItem1[] = u"Inbox", kItem2[] = u"Outbox", kItem3[] = u"Drafts";

const std::uint16_t* U16(const char16_t* s) { return reinterpret_cast<const std::uint16_t*>(s); }

const AttrWord kTitleAttrs[] = {5, attr_long(ATTR_TEXT), reinterpret_cast<AttrWord>(kTitle),
                                attr_short(ATTR_TEXT_TRUNCATION, 1), attr_short(ATTR_TRANSPARENT, 0)};
const AttrWord kNumberAttrs[] = {4, attr_long(ATTR_TEXT), reinterpret_cast<AttrWord>(kNumber),
                                 attr_short(ATTR_TEXT_VIEW_OPTION, 1)};
const AttrWord kButtonAttrs[] = {3, attr_long(ATTR_TEXT), reinterpret_cast<AttrWord>(kButtonText)};
const AttrWord kItem1Attrs[] = {3, attr_long(ATTR_TEXT), reinterpret_cast<AttrWord>(kItem1)};
const AttrWord kItem2Attrs[] = {3, attr_long(ATTR_TEXT), reinterpret_cast<AttrWord>(kItem2)};
const AttrWord kItem3Attrs[] = {3, attr_long(ATTR_TEXT), reinterpret_cast<AttrWord>(kItem3)};
// Indicators: one group on the left, one on the right; pictures A to C.
const AttrWord kInd1[] = {10, attr_long(ATTR_ANIM_ID), kAnimation, attr_short(ATTR_ANIM_STATE, 0),
                          attr_short(0xC006, 1), attr_short(0xC02D, 1), attr_short(0xC02E, 1),
                          attr_short(0xC010, 0), attr_short(0xC02F, 0), attr_short(ATTR_TRANSPARENT, 1)};
const AttrWord kInd2[] = {10, attr_long(ATTR_ANIM_ID), kAnimation, attr_short(ATTR_ANIM_STATE, 0), attr_short(0xC006, 1), attr_short(0xC02D, 2),
                          attr_short(0xC02E, 1), attr_short(0xC010, 0), attr_short(0xC02F, 0),
                          attr_short(ATTR_TRANSPARENT, 1)};
const AttrWord kInd3[] = {10, attr_long(ATTR_ANIM_ID), kAnimation, attr_short(ATTR_ANIM_STATE, 0), attr_short(0xC006, 2), attr_short(0xC02D, 3),
                          attr_short(0xC02E, 1), attr_short(0xC010, 0), attr_short(0xC02F, 0),
                          attr_short(ATTR_TRANSPARENT, 1)};
const AttrWord kInd4[] = {10, attr_long(ATTR_ANIM_ID), kAnimation, attr_short(ATTR_ANIM_STATE, 0), attr_short(0xC006, 2), attr_short(0xC02D, 4),
                          attr_short(0xC02E, 1), attr_short(0xC010, 0), attr_short(0xC02F, 0),
                          attr_short(ATTR_TRANSPARENT, 1)};
static_assert(std::size(kInd1) == 10 && std::size(kInd2) == 10 && std::size(kInd3) == 10 && std::size(kInd4) == 10);
const PANEL_CHILD_ENTRY kIndicators[] = {
    {1, 0, &AnimationWidget_Class.base, 0, 0, kInd1, nullptr, 0},
    {2, 0, &AnimationWidget_Class.base, 0, 0, kInd2, nullptr, 0},
    {3, 0, &AnimationWidget_Class.base, 0, 0, kInd3, nullptr, 0},
    {4, 0, &AnimationWidget_Class.base, 0, 0, kInd4, nullptr, 0},
    {5, 0, &WidgetEmpty_Class.base, 0 | PANEL_ZONE_LAST, 0, nullptr, nullptr, 0},
};
const PANEL_DEFINITION kIndicatorPanel = {kIndicators, nullptr, 1};
const PANEL_CHILD_ENTRY kListItems[] = {
    {1, 0, &LabelWidget_Class.base, 0, 0, kItem1Attrs, nullptr, 0},
    {2, 0, &LabelWidget_Class.base, 0, 0, kItem2Attrs, nullptr, 0},
    {3, 0, &LabelWidget_Class.base, 0 | PANEL_ZONE_LAST, 0, kItem3Attrs, nullptr, 0},
};
const PANEL_DEFINITION kListPanel = {kListItems, nullptr, kListLayout};
const PANEL_CHILD_ENTRY kTextChildren[] = {
    {1, 0, &LabelWidget_Class.base, 15, 0, kTitleAttrs, nullptr, 0},
    {2, 0, &PhoneNumberWidget_Class.base, 30, 0, kNumberAttrs, nullptr, 0},
    {3, 0, &ButtonWidget_Class.base, 40, 0, kButtonAttrs, nullptr, 0},
    textwidget_entry(4, 41, U16(kBodyText), 1),
    {5, 0, &Panel_Class.base, 50, 0, nullptr, &kIndicatorPanel, 0},
    {6, 0, &Panel_Class.base, 60, 0, nullptr, &kListPanel, 0},
    {7, 0, &AnimationWidget_Class.base, 70, 0, kAnimAttrs, nullptr, 0},
    {8, 0, &TimerWidget_Class.base, 71, 0, kTimerAttrs, nullptr, 0},
    softbutton_entry(9, 21, U16(kSoftLeft), 0xE003),
    []() {
        PANEL_CHILD_ENTRY e = softbutton_entry(10, 25, U16(kSoftRight), 0xE004);
        e.zone |= PANEL_ZONE_LAST;
        return e;
    }(),
};
#define NOTIFY(code) const PanelActionWord kNotifyT##code[] = {pa_head(PA_NOTIFY, code, PA_LAST | 0xE000 | 0x280), 0, 0, 0};
NOTIFY(3) NOTIFY(7)
#undef NOTIFY
const PANEL_MAP_ENTRY kMapT[] = {{3, UI_KIND_EVENT, kNotifyT3}, {7, UI_KIND_EVENT | PANEL_MAP_LAST, kNotifyT7}};
const PANEL_DEFINITION kTextPanel = {kTextChildren, kMapT, kTextLayout};

void GroupingOn() {
    PmmOn();
    ASSERT_EQ(user_setting_set(1), 0);
    ASSERT_EQ(user_setting_field_set(13, 0, 0, 1), 0);
}

void GroupingOff() { PmmOff(); }

void TextPanelScenario() {
    uilayout_animation_test_table_set(reinterpret_cast<const std::uint8_t*>(&kAnimTable));
    GroupingOn();
    StartScenario();
    Open(g_app_a, kTextPanel);
    auto* panel = static_cast<Panel*>(PanelServer_look_up(g_app_a.base.handle));
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->count, 10);
    // The first frame.
    EXPECT_EQ(PanelServer_flush_count(), 1u);
    EXPECT_TRUE(golden::MatchesGolden("text_panel_scheme1", gdi_lcd_disp));
    auto* number = static_cast<PhoneNumberWidget*>(panel->children[1]);
    ASSERT_NE(number->text.view, nullptr);
    const txl_source* shown = number->text.view->text->source;
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(shown->chars + 1), shown->length), u"212 555 1234");

    // 0xE004 pressed reaches its soft button: notification 3 to the
    // application; its release is not taken.
    kbd_server_power_state_indicate(0);
    g_state_a.notes.clear();
    kbd_server_key_event(0xE004, 1);
    kbd_server_key_event(0xE004, 0);
    Pump([] { return HasNote(g_state_a, 3); });
    ASSERT_EQ(ui_event_post(UI_EVENT_IGNORED), 1);
    std::vector<std::uint16_t> codes;
    for (const Note& n : g_state_a.notes) codes.push_back(n.code);
    EXPECT_EQ(codes, (std::vector<std::uint16_t>{3}));
    Close(g_app_a);
    uilayout_animation_test_table_set(nullptr);
    GroupingOff();
    kt::finish();
}

TEST(PanelServerOnTheUiTask, TextWidgetsOnAPanelAndTheSoftKeys) { RunScenario(TextPanelScenario, 2); }

// ---- A long phone number scrolled by the application ----

const char16_t kLongNumber[] = u"12345678901234567890123456789012345678901234567890";
const AttrWord kLongNumberAttrs[] = {3, attr_long(ATTR_TEXT), reinterpret_cast<AttrWord>(kLongNumber)};
const PANEL_CHILD_ENTRY kNumberChildren[] = {
    {1, 0, &PhoneNumberWidget_Class.base, 1 | PANEL_ZONE_LAST, 0, kLongNumberAttrs, nullptr, 0}};
#define NOTIFY(code) const PanelActionWord kNotifyN##code[] = {pa_head(PA_NOTIFY, code, PA_LAST | 0xE000 | 0x280), 0, 0, 0};
NOTIFY(36) NOTIFY(37) NOTIFY(38) NOTIFY(39) NOTIFY(40)
#undef NOTIFY
const PANEL_MAP_ENTRY kMapN[] = {{36, UI_KIND_EVENT, kNotifyN36}, {37, UI_KIND_EVENT, kNotifyN37},
                                 {38, UI_KIND_EVENT, kNotifyN38}, {39, UI_KIND_EVENT, kNotifyN39},
                                 {40, UI_KIND_EVENT | PANEL_MAP_LAST, kNotifyN40}};
const PANEL_DEFINITION kNumberPanel = {kNumberChildren, kMapN, kLayout};

void LineDownScenario() {
    StartScenario();
    Open(g_app_a, kNumberPanel);
    auto* panel = static_cast<Panel*>(PanelServer_look_up(g_app_a.base.handle));
    ASSERT_NE(panel, nullptr);
    void* number = panel->children[0];
    ooc_send2(PanelServer_get(), PS_REGISTER, ooc_ptr(number), 0);
    const std::uint32_t handle = PanelServer_handle_of(number);
    ASSERT_NE(handle, 0u);
    // Each line-down (0x7433) with a redraw: 38 while the text moves, and
    // each flushed frame shows it moved; at the end 37, then 37 and 40.
    std::vector<std::uint16_t> previous = Frame();
    std::vector<std::vector<std::uint16_t>> steps;
    for (int i = 0; i < 30; ++i) {
        g_state_a.notes.clear();
        const unsigned long flushes = PanelServer_flush_count();
        SendPanelEvent(&g_app_a, PHONENUM_LINE_DOWN, handle, 0, 0, 0);
        SendPanelEvent(&g_app_a, WGT_SET_DIRTY, handle, 1, 0, 0);
        Pump([&] { return !g_state_a.notes.empty() && PanelServer_flush_count() > flushes; });
        // Everything the UI task sent for this draw is queued before a
        // marker the application sends itself after the UI task is idle.
        ASSERT_EQ(ui_event_post(UI_EVENT_IGNORED), 1);
        const unsigned marker = g_markers + 1;
        os_msg_send_no_wait(kApp, kMarker);
        Pump([&] { return g_markers >= marker; });
        std::vector<std::uint16_t> codes;
        for (const Note& n : g_state_a.notes) codes.push_back(n.code);
        steps.push_back(codes);
        const std::vector<std::uint16_t> frame = Frame();
        const bool moved = std::find(codes.begin(), codes.end(), 38) != codes.end();
        EXPECT_EQ(frame != previous, moved) << i;
        previous = frame;
        if (std::find(codes.begin(), codes.end(), 40) != codes.end()) break;
    }
    ASSERT_GE(steps.size(), 3u);
    ASSERT_LT(steps.size(), 30u);
    for (std::size_t i = 0; i + 2 < steps.size(); ++i) EXPECT_EQ(steps[i], (std::vector<std::uint16_t>{38})) << i;
    EXPECT_EQ(steps[steps.size() - 2], (std::vector<std::uint16_t>{37, 38}));
    EXPECT_EQ(steps.back(), (std::vector<std::uint16_t>{37, 40}));
    kt::finish();
}

TEST(PanelServerOnTheUiTask, LineDownScrollsALongPhoneNumberToItsEnd) { RunScenario(LineDownScenario, 1); }

// ---- The Java canvas widget and the Java server ----

// Three progress bars and a key state widget (zone 15 is not placed).
constexpr std::uint16_t kBarsLayout = 403;
const UILAYOUT_ZONE kBarZones[] = {
    {1, 1, 10, 10, 24, 12}, {2, 1, 30, 10, 24, 12}, {3, 1, 50, 10, 24, 12}, {4, 1, 70, 10, 24, 12},
    {5, 1, 10, 40, 20, 100}};

// The widget's zone 9 in the panel's layout and in the three layouts its
// screen zones come from.
constexpr std::uint16_t kJavaLayout = 401, kJavaZone = 9;
const UILAYOUT_ZONE kJavaPanelZones[] = {{kJavaZone, 1, 0, 14, 100, 128}};
const UILAYOUT_ZONE kJavaZones978[] = {{kJavaZone, 1, 0, 0, 128, 128}};
const UILAYOUT_ZONE kJavaZones826[] = {{kJavaZone, 1, 0, 14, 96, 128}};
const UILAYOUT_ZONE kJavaZones824[] = {{kJavaZone, 1, 0, 14, 114, 128}};
// Layout 404: three rows of 128 x 40 for a scroll bitmap and two select
// bitmaps; layout 405: a month grid over a level bar; layout 406: one zone
// of the whole screen.
constexpr std::uint16_t kImageLayout = 404, kGridLayout = 405, kScreenLayout = 406;
const UILAYOUT_ZONE kImageZones[] = {{1, 1, 0, 0, 40, 128}, {2, 1, 0, 42, 40, 128}, {3, 1, 0, 84, 40, 128}};
const UILAYOUT_ZONE kGridZones[] = {{1, 1, 8, 4, 84, 112}, {2, 1, 54, 100, 10, 20}};
const UILAYOUT_ZONE kScreenZones[] = {{1, 1, 0, 0, 128, 128}};
// The layouts of the Java, bar, image and grid panels, sorted by id.
const UILAYOUT_RECORD kJavaLayouts[] = {{kListLayout, 0, 0, 1, kListGrid},
                                        {kLayout, 0, 0, 5, kZones},
                                        {kJavaLayout, 0, 0, 1, kJavaPanelZones},
                                        {kTextLayout, 0, 0, 10, kTextZones},
                                        {kBarsLayout, 0, 0, 5, kBarZones},
                                        {kImageLayout, 0, 0, 3, kImageZones},
                                        {kGridLayout, 0, 0, 2, kGridZones},
                                        {kScreenLayout, 0, 0, 1, kScreenZones},
                                        {824, 0, 0, 1, kJavaZones824},
                                        {826, 0, 0, 1, kJavaZones826},
                                        {978, 0, 0, 1, kJavaZones978}};
const UILAYOUT_SET kJavaSet{kJavaLayouts, 11, nullptr, 0};

constexpr std::uint16_t kJavaId = 6;
const JAVA_LAUNCH kLaunch = {0x01020304, 0x55, 3};
const AttrWord kJavaAttrs[] = {3, attr_long(ATTR_JAVA_LAUNCH), reinterpret_cast<AttrWord>(&kLaunch)};
const PANEL_CHILD_ENTRY kJavaChildren[] = {
    {kJavaId, 0, &JavaWidget_Class.base, kJavaZone | PANEL_ZONE_LAST, 0, kJavaAttrs, nullptr, 0}};
#define NOTIFY(code) const PanelActionWord kNotifyJ##code[] = {pa_head(PA_NOTIFY, code, PA_LAST | 0xE000 | 0x280), 0, 0, 0};
NOTIFY(36) NOTIFY(37) NOTIFY(38) NOTIFY(39) NOTIFY(40) NOTIFY(41) NOTIFY(42) NOTIFY(43) NOTIFY(44) NOTIFY(46)
NOTIFY(51)
#undef NOTIFY
// Only the widget's reports (kind: its id), not the panel server's own
// events of the same codes.
#define ENTRY(code) {code, kJavaId, kNotifyJ##code}
const PANEL_MAP_ENTRY kMapJ[] = {ENTRY(36), ENTRY(37), ENTRY(38), ENTRY(39), ENTRY(40), ENTRY(41),
                                 ENTRY(42), ENTRY(43), ENTRY(44), ENTRY(46),
                                 {51, kJavaId | PANEL_MAP_LAST, kNotifyJ51}};
#undef ENTRY
const PANEL_DEFINITION kJavaPanel = {kJavaChildren, kMapJ, kJavaLayout};

// The Java server lives in the application's task at its link address; the
// UI task's dynamic object numbers are routed to the UI task.
void JavaServer() {
    g_objects[SCRIPT_JAVA_OBJECT] = kApp;
    for (std::uint16_t o = 246; o <= 295; ++o) g_objects[o] = kUi;
    java_server_script_reset();
    ASSERT_NE(java_server_script_create(), nullptr);
}

// Everything the UI task sent so far has reached the application's task.
void Settle() {
    ASSERT_EQ(ui_event_post(UI_EVENT_IGNORED), 1);
    const unsigned marker = g_markers + 1;
    os_msg_send_no_wait(kApp, kMarker);
    Pump([&] { return g_markers >= marker; });
}

std::vector<std::uint16_t> Codes(const AppState& s) {
    std::vector<std::uint16_t> codes;
    for (const Note& n : s.notes) codes.push_back(n.code);
    return codes;
}

// A report of the Java server: message id, instance 7, then the fields.
std::vector<std::uint8_t> Report(std::uint8_t id, std::initializer_list<std::uint32_t> words32,
                                 std::vector<std::uint8_t> tail = {}) {
    std::vector<std::uint8_t> b = {id, 0, 7};
    for (std::uint32_t w : words32) {
        for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(w >> s));
    }
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}
// A soft-key label of `n` characters ('A' onwards) for the index.
std::vector<std::uint8_t> Label(std::uint32_t index, std::uint16_t n) {
    std::vector<std::uint8_t> tail = {static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
    for (std::uint16_t i = 0; i < n; ++i) {
        const std::uint16_t c = static_cast<std::uint16_t>('A' + i);
        std::uint8_t unit[2];
        std::memcpy(unit, &c, 2);  // the machine's own order
        tail.insert(tail.end(), unit, unit + 2);
    }
    return Report(0xA2, {index}, tail);
}

std::size_t IdCount(std::uint8_t id) {
    const std::vector<std::uint8_t> ids = java_server_script_ids();
    return static_cast<std::size_t>(std::count(ids.begin(), ids.end(), id));
}

std::uint32_t OpenJava() {
    Settle();
    g_state_a.notes.clear();
    Open(g_app_a, kJavaPanel);
    auto* panel = static_cast<Panel*>(PanelServer_look_up(g_app_a.base.handle));
    EXPECT_NE(panel, nullptr);
    if (!panel) return 0;
    void* w = panel->children[0];
    ooc_send2(PanelServer_get(), PS_REGISTER, ooc_ptr(w), 0);
    return PanelServer_handle_of(w);
}

void Redraw(std::uint32_t handle) {
    const unsigned long flushes = PanelServer_flush_count();
    SendPanelEvent(&g_app_a, WGT_SET_DIRTY, handle, 1, 0, 0);
    Pump([&] { return PanelServer_flush_count() > flushes; });
    Settle();
}

// A pixel of the LCD's screen buffer.
std::uint16_t LcdPixel(int x, int y) {
    const std::uint8_t* p = gdi_lcd_disp.pixels + 2 * (y * GDI_LCD_WIDTH + x);
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

struct KeyRecord {
    std::uint8_t replace, spare;
    std::uint16_t code;
};

void JavaScenario() {
    uilayout_set_install(&kJavaSet);
    java_display_test_close();
    StartScenario(JavaServer);

    // The first draw: one start message and notification 36; the start
    // answer brings the display (handle 1, zones from layouts 978, 978,
    // 826 and 824) and display start with that handle.
    std::uint32_t handle = OpenJava();
    ASSERT_NE(handle, 0u);
    Pump([] { return IdCount(0x02) == 1; });
    Settle();
    auto* widget = static_cast<JavaWidget*>(PanelServer_look_up(handle));
    ASSERT_NE(widget, nullptr);
    std::vector<std::vector<std::uint8_t>> sent = java_server_script_requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], (std::vector<std::uint8_t>{1, 0x01, 0, 3, 1, 2, 3, 4, 0, 0, 0, 0}));
    EXPECT_EQ(sent[1], (std::vector<std::uint8_t>{1, 0x02, 0, 7, 0, 1}));
    EXPECT_EQ(Codes(g_state_a), (std::vector<std::uint16_t>{36}));
    EXPECT_EQ(widget->state, JAVA_DISPLAY_STARTED);
    EXPECT_EQ(widget->display, 1);
    const JavaDisplayContext* bridge = java_display_test_context();
    ASSERT_NE(bridge, nullptr);
    const JAVA_ZONE* zones = bridge->zones;
    const int expected[4][4] = {{0, 0, 128, 128}, {0, 0, 128, 128}, {0, 14, 128, 96}, {0, 14, 128, 114}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ((std::vector<int>{zones[i].x, zones[i].y, zones[i].width, zones[i].height}),
                  (std::vector<int>(expected[i], expected[i] + 4)))
            << i;
    }
    EXPECT_EQ(bridge->soft_keys, 0x55u);
    EXPECT_EQ(bridge->foreground, 0u);
    // A later draw before the started report sends nothing.
    Redraw(handle);
    EXPECT_EQ(java_server_script_requests().size(), 2u);

    // A message from another sender never reaches the widget; the server's
    // does (43).
    {
        std::uint8_t* m = CM_KMFMes_Alloc(8);
        const std::uint8_t value[] = {0, 0xA6, 0, 7, 0, 0, 0, 9};
        std::memcpy(m, value, 8);
        CM_ComMgr_SendToAddress(java_server_script_starter(), &g_app_a, SCRIPT_JAVA_RESOURCE, m);
        // A report whose label passes the payload is dropped too.
        std::vector<std::uint8_t> cut = Label(0, 4);
        cut.resize(cut.size() - 3);
        ASSERT_TRUE(java_server_script_send(cut));
        ASSERT_TRUE(java_server_script_send(Report(0xA6, {9})));
        Pump([] { return HasNote(g_state_a, 43); });
        Settle();
        EXPECT_EQ(Codes(g_state_a), (std::vector<std::uint16_t>{36, 43}));
    }

    // State 1: 38, then 42.
    g_state_a.notes.clear();
    ASSERT_TRUE(java_server_script_send(Report(0xA1, {1, 0, 0, 0, 0})));
    Pump([] { return HasNote(g_state_a, 42); });
    EXPECT_EQ(Codes(g_state_a), (std::vector<std::uint16_t>{38, 42}));
    EXPECT_EQ(widget->state, JAVA_RUNNING);

    // What the MIDlet paints before the widget is shown reaches only the
    // shadow; the first draw while running shows it without a
    // to-foreground, and the display is active.
    GDI_DISPLAY* canvas = nullptr;
    ASSERT_TRUE(java_display_canvas_get(1, &canvas));
    GDI_CONTEXT red = gdi_default_context;
    red.fg = 0x0F00;
    gdi_fillrect(canvas, &red, 0, 0, 128, 128);
    ASSERT_EQ(java_display_repaint(1, 0, 0, 0, 0, 0), 1);
    EXPECT_NE(LcdPixel(5, 5), 0x0F00);
    Redraw(handle);
    EXPECT_EQ(widget->state, JAVA_SHOWN);
    EXPECT_EQ(bridge->foreground, 1u);
    EXPECT_EQ(LcdPixel(5, 5), 0x0F00);

    // Keys: 0xE00E pressed reaches the MIDlet as -4; an unmapped key sends
    // nothing; '5' repeated and released keep their code.
    const KeyRecord right{0, 0, 0xE00E}, unmapped{0, 0, 0xE00F}, five{0, 0, 0x35};
    SendPanelEvent(&g_app_a, JAVA_KEY, handle, 0, ooc_ptr(&right), 0);
    SendPanelEvent(&g_app_a, JAVA_KEY, handle, 0, ooc_ptr(&unmapped), 0);
    SendPanelEvent(&g_app_a, JAVA_KEY, handle, 1, ooc_ptr(&five), 0);
    SendPanelEvent(&g_app_a, JAVA_KEY, handle, 2, ooc_ptr(&five), 0);
    Pump([] { return IdCount(0x07) == 1; });
    sent = java_server_script_requests();
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[2], (std::vector<std::uint8_t>{1, 0x05, 0, 7, 0xFF, 0xFF, 0xFF, 0xFC}));
    EXPECT_EQ(sent[3], (std::vector<std::uint8_t>{1, 0x06, 0, 7, 0, 0, 0, 0x35}));
    EXPECT_EQ(sent[4], (std::vector<std::uint8_t>{1, 0x07, 0, 7, 0, 0, 0, 0x35}));

    // Hidden twice: one to-background; the next draw one to-foreground, the
    // draw after it nothing.
    SendPanelEvent(&g_app_a, WGT_VISIBILITY, handle, 1, 1, 0);
    SendPanelEvent(&g_app_a, WGT_VISIBILITY, handle, 1, 1, 0);
    Pump([] { return IdCount(0x08) == 1; });
    Redraw(handle);
    Redraw(handle);
    EXPECT_EQ(IdCount(0x08), 1u);
    EXPECT_EQ(IdCount(0x09), 1u);
    sent = java_server_script_requests();
    EXPECT_EQ(sent.back(), (std::vector<std::uint8_t>{1, 0x09, 0, 7}));

    // A label of 20 characters for index 5 is kept as 16 in label 2; a
    // status text and a zone change.
    g_state_a.notes.clear();
    ASSERT_TRUE(java_server_script_send(Label(5, 20)));
    ASSERT_TRUE(java_server_script_send(Report(0xA3, {2})));
    Pump([] { return HasNote(g_state_a, 39); });
    EXPECT_EQ(Codes(g_state_a), (std::vector<std::uint16_t>{40, 39}));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(widget->labels[2])), u"ABCDEFGHIJKLMNOP");
    EXPECT_EQ(bridge->zone, 2u);

    // Exit information with code 3: the display goes inactive, state 5, 44;
    // labels that follow are ignored; the end report still gives 46 and is
    // answered with stop (transaction 0).
    g_state_a.notes.clear();
    ASSERT_TRUE(java_server_script_send(Report(0xA1, {2, 1, 3, 0, 0})));
    ASSERT_TRUE(java_server_script_send(Label(0, 2)));
    ASSERT_TRUE(java_server_script_send(Report(0xA1, {0, 1, 0, 0, 0})));
    Pump([] { return HasNote(g_state_a, 46) && IdCount(0x0A) == 1; });
    Settle();
    EXPECT_EQ(Codes(g_state_a), (std::vector<std::uint16_t>{44, 46}));
    EXPECT_EQ(widget->labels[0][0], 0);
    EXPECT_EQ(widget->state, JAVA_ENDED);
    EXPECT_EQ(bridge->foreground, 0u);
    EXPECT_EQ(java_server_script_requests().back(), (std::vector<std::uint8_t>{0, 0x0A, 0, 7}));
    Close(g_app_a);
    EXPECT_EQ(java_display_test_context(), nullptr);

    // A refused start: 37 with the error value, then 46; nothing further
    // is sent.
    java_server_script_reset();
    java_server_script_script({7, 5, 0x99, 0, 0});
    handle = OpenJava();
    Pump([] { return HasNote(g_state_a, 46); });
    Settle();
    EXPECT_EQ(Codes(g_state_a), (std::vector<std::uint16_t>{36, 37, 46}));
    EXPECT_EQ(java_server_script_ids(), (std::vector<std::uint8_t>{0x01}));
    Close(g_app_a);

    // Destroyed while running: the endpoint stays until the end report,
    // which it answers with stop; nothing reaches the application.
    java_server_script_reset();
    java_server_script_script({});
    handle = OpenJava();
    Pump([] { return IdCount(0x02) == 1; });
    ASSERT_TRUE(java_server_script_send(Report(0xA1, {1, 0, 0, 0, 0})));
    Pump([] { return HasNote(g_state_a, 42); });
    Close(g_app_a);
    Settle();
    g_state_a.notes.clear();
    ASSERT_TRUE(java_server_script_send(Report(0xA1, {0, 1, 0, 0, 0})));
    Pump([] { return IdCount(0x0A) == 1; });
    Settle();
    EXPECT_TRUE(g_state_a.notes.empty());
    EXPECT_EQ(java_server_script_requests().back(), (std::vector<std::uint8_t>{0, 0x0A, 0, 7}));

    java_server_script_delete();
    kt::finish();
}

TEST(PanelServerOnTheUiTask, JavaCanvasStartsKeysPausesAndEndsAMidlet) { RunScenario(JavaScenario, 1); }

// ---- The game widget ----

constexpr std::uint16_t kGameId = 3;
const PANEL_CHILD_ENTRY kGameChildren[] = {
    {1, 0, &TestWidget_Class.base, 1, 0, kFramed1, nullptr, 0},
    {kGameId, 0, &GameWidget_Class.base, 2 | PANEL_ZONE_LAST, 0, nullptr, nullptr, 0}};
const PanelActionWord kNotifyG50[] = {pa_head(PA_NOTIFY, 50, PA_LAST | 0xE000 | 0x280), 0, 0, 0};
const PANEL_MAP_ENTRY kMapG[] = {{50, kGameId | PANEL_MAP_LAST, kNotifyG50}};
const PANEL_DEFINITION kGamePanel = {kGameChildren, kMapG, kLayout};

bool Routed(const MessageParser* s, const void* panel, std::uint16_t code) {
    for (unsigned i = 0; i < s->route_count; ++i) {
        if (s->routes[i].panel == panel && s->routes[i].code == code) return true;
    }
    return false;
}

void GameScenario() {
    StartScenario();
    g_state_a.notes.clear();
    Open(g_app_a, kGamePanel);
    auto* panel = static_cast<Panel*>(PanelServer_look_up(g_app_a.base.handle));
    ASSERT_NE(panel, nullptr);
    void* game = panel_child_by_id(panel, kGameId);
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(static_cast<CoreWidget*>(game)->zone, 2);
    EXPECT_EQ(static_cast<CoreWidget*>(game)->creation_attrs, nullptr);
    ooc_send2(PanelServer_get(), PS_REGISTER, ooc_ptr(game), 0);
    const std::uint32_t handle = PanelServer_handle_of(game);
    ASSERT_NE(handle, 0u);

    // Drawn: the panel is watched and receives 0xF008 and 0xF007.
    SendPanelEvent(&g_app_a, WGT_DRAW, handle, 0, 0, 0);
    Settle();
    const MessageParser* s = PanelServer_get();
    EXPECT_TRUE(Routed(s, panel, GAME_KEY_CODE_1));
    EXPECT_TRUE(Routed(s, panel, GAME_KEY_CODE_2));
    EXPECT_NE(std::find(s->watched, s->watched + s->watched_count, static_cast<void*>(panel)),
              s->watched + s->watched_count);

    // A posted notification reaches the application as the panel's own,
    // with its two values; the self report goes through the event map (50).
    SendPanelEvent(&g_app_a, GAME_POST_NOTIFICATION, handle, 0x0321, 77, 78);
    Pump([] { return HasNote(g_state_a, 0x0321); });
    SendPanelEvent(&g_app_a, GAME_REPORT_SELF, handle, 0, 0, 0);
    Pump([] { return HasNote(g_state_a, 50); });
    Settle();
    ASSERT_EQ(Codes(g_state_a), (std::vector<std::uint16_t>{0x0321, 50}));
    EXPECT_EQ(g_state_a.notes[0].value, 77u);
    EXPECT_EQ(static_cast<CoreWidget*>(game)->dirty, 0);
    EXPECT_EQ(PanelServer_update_flags() & PS_UPDATE_REDRAW, 0);

    // The game draws into the display itself; its flush copies the whole
    // display to the screen without an update cycle of the panel server.
    GDI_CONTEXT ctx = gdi_default_context;
    ctx.fg = 0x0A5C;
    ctx.mode = GDI_ATTRIB_COPY;
    gdi_fillrect(&gdi_lcd_disp, &ctx, 20, 30, 40, 50);
    const unsigned long panel_flushes = PanelServer_flush_count();
    SendPanelEvent(&g_app_a, GAME_FLUSH, handle, 0, 0, 0);
    Settle();
    // The panel's refresh message holds RGB 3-3-2 indexes: 0xAB inside the
    // game's rectangle, the panel's own pixels outside it.
    const std::uint8_t* shown = kavo_lcd_refresh_message().pixels;
    EXPECT_EQ(shown[40 * 128 + 30], 0xAB);
    EXPECT_EQ(shown[79 * 128 + 59], 0xAB);
    EXPECT_NE(shown[29 * 128 + 20], 0xAB);
    EXPECT_NE(shown[79 * 128 + 60], 0xAB);
    EXPECT_EQ(PanelServer_flush_count(), panel_flushes);
    EXPECT_EQ(PanelServer_update_flags() & PS_UPDATE_REDRAW, 0);
    Close(g_app_a);
    kt::finish();
}

TEST(PanelServerOnTheUiTask, GameWidgetRoutesKeysFlushesAndNotifies) { RunScenario(GameScenario, 1); }

// ---- Progress bars and the key state widget on a panel ----

#define BAR(name, value) \
    const AttrWord name[] = {5, attr_short(ATTR_PROGRESS_VALUE, value), attr_short(ATTR_PROGRESS_MAX, 10), \
                             attr_short(ATTR_PROGRESS_HORIZONTAL, 0), attr_short(ATTR_PROGRESS_STEP, 1)};
BAR(kBar0, 0) BAR(kBar1, 1) BAR(kBar10, 10)
#undef BAR
constexpr std::uint16_t kKeyStateId = 9;
const AttrWord kKeyStateAttrs[] = {2, attr_short(ATTR_KEYSTATE_REPORT_AT_START, 1)};
const PANEL_CHILD_ENTRY kBarChildren[] = {
    {1, 0, &ProgressbarWidget_Class.base, 1, 0, kBar0, nullptr, 0},
    {2, 0, &ProgressbarWidget_Class.base, 2, 0, kBar1, nullptr, 0},
    {3, 0, &ProgressbarWidget_Class.base, 3, 0, kBar10, nullptr, 0},
    {kKeyStateId, 0, &KeyStateWidget_Class.base, 15 | PANEL_ZONE_LAST, 0, kKeyStateAttrs, nullptr, 0}};
#define NOTIFY(code) const PanelActionWord kNotifyB##code[] = {pa_head(PA_NOTIFY, code, PA_LAST | 0xE000 | 0x280), 0, 0, 0};
NOTIFY(55) NOTIFY(107) NOTIFY(131)
#undef NOTIFY
const PANEL_MAP_ENTRY kMapB2[] = {{55, kKeyStateId, kNotifyB55},
                                  {107, kKeyStateId, kNotifyB107},
                                  {131, kKeyStateId | PANEL_MAP_LAST, kNotifyB131}};
const PANEL_DEFINITION kBarPanel = {kBarChildren, kMapB2, kBarsLayout};

void BarScenario() {
    uilayout_set_install(&kJavaSet);
    StartScenario();
    Settle();
    g_state_a.notes.clear();
    Open(g_app_a, kBarPanel);
    Settle();
    auto* panel = static_cast<Panel*>(PanelServer_look_up(g_app_a.base.handle));
    ASSERT_NE(panel, nullptr);
    // Inner height 20 at 0, 1 and 10 of 10: 0, 2 and 20 filled rows, from
    // the bottom, in the flushed frame.
    const std::vector<std::uint16_t> frame = Frame();
    const std::uint16_t fill = colorscheme_get_display_color(colorscheme_get_current(), 244);
    const int filled[] = {0, 2, 20};
    for (int i = 0; i < 3; ++i) {
        const int x = kBarZones[i].x + kBarZones[i].width / 2;
        int n = 0, lowest = -1;
        for (int y = kBarZones[i].y; y < kBarZones[i].y + kBarZones[i].height; ++y) {
            if (At(frame, x, y) == fill) {
                ++n;
                lowest = y;
            }
        }
        EXPECT_EQ(n, filled[i]) << i;
        if (n) EXPECT_EQ(lowest, kBarZones[i].y + kBarZones[i].height - 3) << i;
    }
    EXPECT_TRUE(golden::MatchesGolden("progress_panel", gdi_lcd_disp));

    // The key state widget reported 107 and 131 at creation; it answers 55
    // for a key that is not held.
    void* key_state = panel_child_by_id(panel, kKeyStateId);
    ASSERT_NE(key_state, nullptr);
    ooc_send2(PanelServer_get(), PS_REGISTER, ooc_ptr(key_state), 0);
    SendPanelEvent(&g_app_a, KEYSTATE_IS_HELD, PanelServer_handle_of(key_state), '5', 0, 0);
    Pump([] { return HasNote(g_state_a, 55); });
    EXPECT_EQ(Codes(g_state_a), (std::vector<std::uint16_t>{107, 131, 55}));
    Close(g_app_a);
    kt::finish();
}

TEST(PanelServerOnTheUiTask, ProgressBarsAndTheKeyStateWidgetOnAPanel) { RunScenario(BarScenario, 1); }

// ---- The multi-number widget on a panel ----

const char16_t kClockTemplate[] = u"12:34", kClockSeparators[] = u":", kClockMin[] = u"00:00",
               kClockMax[] = u"23:59", kClockCompletion[] = u"00:00";
const AttrWord kClockAttrs[] = {
    12, attr_long(ATTR_MULNUM_TEMPLATE), reinterpret_cast<AttrWord>(kClockTemplate),
    attr_long(ATTR_MULNUM_SEPARATORS), reinterpret_cast<AttrWord>(kClockSeparators),
    attr_long(ATTR_MULNUM_MIN), reinterpret_cast<AttrWord>(kClockMin),
    attr_long(ATTR_MULNUM_MAX), reinterpret_cast<AttrWord>(kClockMax),
    attr_long(ATTR_MULNUM_VALUE), reinterpret_cast<AttrWord>(kClockTemplate),
    attr_long(ATTR_MULNUM_COMPLETION), reinterpret_cast<AttrWord>(kClockCompletion)};
const PANEL_CHILD_ENTRY kClockChildren[] = {
    {1, 0, &MultiNumInputWidget_Class.base, 5 | PANEL_ZONE_LAST, 0, kClockAttrs, nullptr, 0}};
const PANEL_DEFINITION kClockPanel = {kClockChildren, nullptr, kBarsLayout};

void ClockScenario() {
    uilayout_set_install(&kJavaSet);
    StartScenario();
    Open(g_app_a, kClockPanel);
    auto* panel = static_cast<Panel*>(PanelServer_look_up(g_app_a.base.handle));
    ASSERT_NE(panel, nullptr);
    auto* clock = static_cast<MultiNumInputWidget*>(panel->children[0]);
    ooc_send2(PanelServer_get(), PS_REGISTER, ooc_ptr(clock), 0);
    const std::uint32_t handle = PanelServer_handle_of(clock);
    ASSERT_NE(handle, 0u);
    Settle();
    EXPECT_TRUE(golden::MatchesGolden("multinumber_1234", gdi_lcd_disp));
    // 5, 9 in the hours: 23, and the minutes are current; the redrawn
    // frame shows it.
    SendPanelEvent(&g_app_a, MULNUM_DIGIT, handle, u'5', 0, 0);
    SendPanelEvent(&g_app_a, MULNUM_DIGIT, handle, u'9', 0, 0);
    Redraw(handle);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(CoreWidget_GetWord(clock, ATTR_MULNUM_VALUE))),
              u"23:34");
    EXPECT_EQ(clock->current, clock->first->next);
    EXPECT_TRUE(golden::MatchesGolden("multinumber_2334", gdi_lcd_disp));
    Close(g_app_a);
    kt::finish();
}

TEST(PanelServerOnTheUiTask, MultiNumberTakesFiveNineAsTwentyThree) { RunScenario(ClockScenario, 1); }

}  // namespace

// ---- A windowed list on the UI task ----

// The list (widget 3, mode 0, a page of 4, a cache of 2, 100 items) moves on
// the up and down keys; its codes reach the application, which answers 70
// with label records (command 300) and frees them on 69.
constexpr std::uint32_t kFromRecord = PA_FROM_A | PA_FROM_B | PA_FROM_C;
const PanelActionWord kListUp[] = {pa_head(3, PM_PS_LIST_MOVE, PA_LAST | PA_ONE), static_cast<OocWord>(-1)};
const PanelActionWord kListDown[] = {pa_head(3, PM_PS_LIST_MOVE, PA_LAST | PA_ONE), 1};
const PanelActionWord kListSet[] = {pa_head(3, PM_PS_LIST_SETITEMS, PA_LAST | kFromRecord), 0, 0, 0};
const PanelActionWord kListShow[] = {pa_head(3, PM_PS_LIST_SHOWITEM, PA_LAST | kFromRecord), 0, 0, 0};
const PanelActionWord kListAttr[] = {pa_head(3, WGT_SET_ATTRIBUTE, PA_LAST | kFromRecord), 0, 0, 0};
#define LIST_NOTE(code) const PanelActionWord kListNote##code[] = {pa_head(PA_NOTIFY, code, PA_LAST | kFromRecord), 0, 0, 0};
LIST_NOTE(68) LIST_NOTE(69) LIST_NOTE(70) LIST_NOTE(71) LIST_NOTE(72) LIST_NOTE(73)
#undef LIST_NOTE
const PANEL_MAP_ENTRY kListMap[] = {
    {0xE007 | UI_KEY_PRESS, UI_KIND_EVENT, kListUp}, {0xE008 | UI_KEY_PRESS, UI_KIND_EVENT, kListDown},
    {300, UI_KIND_COMMAND, kListSet},                {301, UI_KIND_COMMAND, kListShow},
    {302, UI_KIND_COMMAND, kListAttr},               {68, UI_KIND_EVENT, kListNote68},
    {69, UI_KIND_EVENT, kListNote69},                {70, UI_KIND_EVENT, kListNote70},
    {71, UI_KIND_EVENT, kListNote71},                {72, UI_KIND_EVENT, kListNote72},
    {73, UI_KIND_EVENT | PANEL_MAP_LAST, kListNote73},
};
const AttrWord kWindowedListAttrs[] = {6, attr_short(LIST_ATTR_SCROLL_MODE, 0), attr_short(LIST_ATTR_CACHE_SIZE, 2),
                               attr_short(LIST_ATTR_WINDOWED, 1), attr_long(LIST_ATTR_LAST_INDEX), 99};
const PANEL_DEFINITION kWindowedListDefinition = {nullptr, nullptr, kListLayout4};
const PANEL_CHILD_ENTRY kWindowedListChildren[] = {
    {3, 0, &ListPanel_Class.base, 20 | PANEL_ZONE_LAST, 0, kWindowedListAttrs, &kWindowedListDefinition, 0}};
const PANEL_DEFINITION kWindowedListPanel = {kWindowedListChildren, kListMap, kListPanelLayout};

// The items' texts and attribute lists, "Item 0" to "Item 99".
struct ListTexts {
    char16_t text[100][10];
    AttrWord attrs[100][5];
    PANEL_CHILD_ENTRY entries[100];
    ListTexts() {
        for (int i = 0; i < 100; ++i) {
            const std::string number = std::to_string(i);
            const std::u16string t = u"Item " + std::u16string(number.begin(), number.end());
            std::copy(t.begin(), t.end(), text[i]);
            text[i][t.size()] = 0;
            attrs[i][0] = 5;
            attrs[i][1] = attr_long(ATTR_TEXT);
            attrs[i][2] = reinterpret_cast<AttrWord>(text[i]);
            attrs[i][3] = attr_short(ATTR_TRANSPARENT, 0);
            attrs[i][4] = 0;
            entries[i] = PANEL_CHILD_ENTRY{1, 0, &LabelWidget_Class.base, 0, 0, attrs[i], nullptr, 0};
        }
    }
};
const ListTexts g_texts;

struct ListCode {
    std::uint16_t code;
    long a, b;
    bool operator==(const ListCode&) const = default;
};
std::ostream& operator<<(std::ostream& os, const ListCode& c) { return os << c.code << "{" << c.a << "," << c.b << "}"; }
std::vector<ListCode> g_list_codes;
int g_list_records = 0;  // records sent and not yet given back

struct ListApp {
    PanelApp base;
};
OocWord ListNotified(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    const auto code = static_cast<std::uint16_t>(a1);
    g_list_codes.push_back({code, static_cast<long>(static_cast<std::intptr_t>(a2)),
                            code == 69 ? 0 : static_cast<long>(static_cast<std::intptr_t>(a3))});
    if (code == 70) {
        const auto first = static_cast<std::int32_t>(a2);
        const auto count = static_cast<std::uint32_t>(a3);
        auto* items = static_cast<const PANEL_CHILD_ENTRY**>(os_block_alloc(count * sizeof(void*)));
        for (std::uint32_t k = 0; k < count; ++k) items[k] = &g_texts.entries[(first + k) % 100];
        auto* rec = static_cast<LIST_ITEMS_REC*>(os_block_alloc(sizeof(LIST_ITEMS_REC)));
        *rec = LIST_ITEMS_REC{first, count, items};
        ++g_list_records;
        PanelApp_SendPanelCommand(o, 300, ooc_ptr(rec), 0, 0);
    } else if (code == 69 && a2 == PM_PS_LIST_SETITEMS) {
        auto* rec = reinterpret_cast<LIST_ITEMS_REC*>(a3);
        os_block_dealloc(const_cast<PANEL_CHILD_ENTRY**>(rec->items));
        os_block_dealloc(rec);
        --g_list_records;
    }
    return 0;
}
OocWord ListOpened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    g_state_a.opened++;
    (void)o;
    return 0;
}
const OocEvent kListAppEvents[] = {{PANELAPP_NOTIFIED, ListNotified}, {PANELAPP_OPENED, ListOpened}, {0, nullptr}};
const OocClass ListApp_Class = {&ListApp_Class, &PanelApp_Class, kListAppEvents, 2, sizeof(ListApp), "ListApp"};
ListApp g_list_app;

std::vector<ListCode> ListCodes(std::vector<std::uint16_t> only) {
    std::vector<ListCode> out;
    for (const ListCode& c : g_list_codes)
        if (std::find(only.begin(), only.end(), c.code) != only.end()) out.push_back(c);
    g_list_codes.clear();
    return out;
}

// Lets the UI task, the keyboard stand-in and the application answer each
// other until nothing is outstanding: rounds of a marker through the
// application's mailbox, and the records the list has not given back.
void ListSettle() {
    for (int round = 0; round < 3; ++round) {
        const unsigned target = g_markers + 1;
        os_msg_send_no_wait(kApp, kMarker);
        Pump([&] { return g_markers >= target; });
        Pump([] { return g_list_records == 0; });
    }
}

void ListKey(std::uint16_t key) {
    kbd_server_key_event(key, 1);
    kbd_server_key_event(key, 0);
    ListSettle();
}

void ListScenario() {
    StartScenario();
    g_list_app.base.base.cls = &ListApp_Class;
    ooc_send(&g_list_app, OOC_CONSTRUCT, ooc_ptr(&g_list_app), 0, 0);
    CM_ComMgr_Register(&g_list_app, 0x2B, 0);
    CM_ComMgr_SetReady(&g_list_app);
    const int before = g_state_a.opened;
    ooc_send(&g_list_app, PANELAPP_OPEN, ooc_ptr(&kWindowedListPanel), 1, 0);
    Pump([&] { return g_state_a.opened > before; });
    auto* panel = static_cast<Panel*>(PanelServer_look_up(g_list_app.base.handle));
    ASSERT_NE(panel, nullptr);
    auto* list = static_cast<ListPanel*>(panel_child_by_id(panel, 3));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->visible, 4);

    // The first window: items 0 to 7 asked for and given.
    PanelApp_SendPanelCommand(&g_list_app, 301, 0, 0, 0);
    ListSettle();
    EXPECT_EQ(ListCodes({70, 71}), (std::vector<ListCode>{{70, 0, 8}, {71, 0, 8}}));
    kbd_server_power_state_indicate(0);
    ListSettle();
    EXPECT_EQ(list->top, 0);
    EXPECT_TRUE(golden::MatchesGolden("list_top0", gdi_lcd_disp));

    // Up at item 0: code 72, nothing moves.
    ListKey(0xE007);
    EXPECT_EQ(ListCodes({68, 70, 72, 73}), (std::vector<ListCode>{{72, 0, 0}}));
    EXPECT_EQ(list->focus, 0);

    // Down: the window stays while Top is at most 2, then each line releases
    // one item and asks for one.
    for (int f = 1; f <= 8; ++f) {
        ListKey(0xE008);
        const long top = std::max(0, f - 3);
        EXPECT_EQ(list->top, top) << f;
        std::vector<ListCode> want{{73, f - 1, f}};
        if (top > 2) want = {{68, top - 3, 0}, {70, top + 5, 1}, {73, f - 1, f}};
        EXPECT_EQ(ListCodes({68, 70, 73}), want) << f;
    }
    ASSERT_EQ(list->top, 5);
    EXPECT_TRUE(golden::MatchesGolden("list_top5", gdi_lcd_disp));

    // A jump of the focus: every held item released, one request {48, 8}.
    PanelApp_SendPanelCommand(&g_list_app, 302, LIST_ATTR_FOCUS, 50, 0);
    ListSettle();
    const auto jump = ListCodes({68, 70});
    ASSERT_FALSE(jump.empty());
    EXPECT_EQ(jump.back(), (ListCode{70, 48, 8}));
    EXPECT_EQ(std::count_if(jump.begin(), jump.end(), [](const ListCode& c) { return c.code == 70; }), 1);
    EXPECT_EQ(list->top, 50);

    // An empty list: moves change nothing and no item is drawn.
    PanelApp_SendPanelCommand(&g_list_app, 302, LIST_ATTR_LAST_INDEX, static_cast<OocWord>(-1), 0);
    ListSettle();
    ListKey(0xE008);
    EXPECT_EQ(list->focus, 0);
    EXPECT_EQ(list->last_index, -1);
    EXPECT_TRUE(ListCodes({70, 72, 73}).empty());
    EXPECT_TRUE(golden::MatchesGolden("list_empty", gdi_lcd_disp));
    ooc_send0(&g_list_app, PANELAPP_CLOSE);
    ListSettle();
    kt::finish();
}

TEST(PanelServerOnTheUiTask, WindowedListFollowsTheKeys) { RunScenario(ListScenario, 2); }

// ---- Image widgets, the month grid and the level widget on a panel ----

namespace {

using periph_test::LevelTable;
using periph_test::Month;


// The widgets' reports, each only from its widget (kind: the widget's id).
#define NOTIFY(code) const PanelActionWord kNotifyI##code[] = {pa_head(PA_NOTIFY, code, PA_LAST | 0xE000 | 0x280), 0, 0, 0};
NOTIFY(36) NOTIFY(37) NOTIFY(39) NOTIFY(40) NOTIFY(143) NOTIFY(144)
#undef NOTIFY
const PANEL_MAP_ENTRY kImageMap[] = {{36, 1, kNotifyI36},   {37, 1, kNotifyI37},   {39, 1, kNotifyI39},
                                     {40, 1, kNotifyI40},   {143, 2, kNotifyI143}, {144, 2, kNotifyI144},
                                     {143, 3, kNotifyI143}, {144, 3 | PANEL_MAP_LAST, kNotifyI144}};

// The attribute list of a bitmap widget showing `file`.
std::vector<AttrWord> ImageAttrs(const std::vector<std::uint8_t>& file) {
    return {5, attr_long(ATTR_BMP_SOURCE), reinterpret_cast<AttrWord>(file.data()),
            attr_short(ATTR_BMP_SIZE, static_cast<std::uint16_t>(file.size())), 0};
}

// Registers a child of the application's panel for messages 0x00 and
// answers its handle.
std::uint32_t HandleOf(std::uint16_t id) {
    auto* panel = static_cast<Panel*>(PanelServer_look_up(g_app_a.base.handle));
    void* w = panel ? panel_child_by_id(panel, id) : nullptr;
    EXPECT_NE(w, nullptr) << id;
    if (!w) return 0;
    ooc_send2(PanelServer_get(), PS_REGISTER, ooc_ptr(w), 0);
    return PanelServer_handle_of(w);
}

// The bounds of the pixels in `zone` that differ from its top left one.
std::vector<int> Drawn(const std::vector<std::uint16_t>& f, const WIDGET_RECT& zone) {
    const std::uint16_t background = At(f, zone.x, zone.y);
    int x0 = 128, y0 = 128, x1 = -1, y1 = -1;
    for (int y = zone.y; y < zone.y + zone.height; ++y)
        for (int x = zone.x; x < zone.x + zone.width; ++x) {
            if (At(f, x, y) == background) continue;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// A step of a bitmap widget: the event, a redraw and the reports it gave.
std::vector<std::uint16_t> Step(std::uint32_t handle, std::uint16_t event) {
    g_state_a.notes.clear();
    if (event) SendPanelEvent(&g_app_a, event, handle, 0, 0, 0);
    Redraw(handle);
    return Codes(g_state_a);
}

void BitmapScenario() {
    uilayout_set_install(&kJavaSet);
    StartScenario();
    Settle();
    const std::vector<std::uint8_t> wbmp = bitmap_test::Wbmp(128, 200);
    const std::vector<std::uint8_t> wide = bitmap_test::Still(200, 60, 1);
    const std::vector<std::uint8_t> small = bitmap_test::Still(100, 30, 2);
    const std::vector<AttrWord> a1 = ImageAttrs(wbmp), a2 = ImageAttrs(wide), a3 = ImageAttrs(small);
    const PANEL_CHILD_ENTRY children[] = {
        {1, 0, &ScrollBitmapWidget_Class.base, 1, 0, a1.data(), nullptr, 0},
        {2, 0, &SelectBitmapWidget_Class.base, 2, 0, a2.data(), nullptr, 0},
        {3, 0, &SelectBitmapWidget_Class.base, 3 | PANEL_ZONE_LAST, 0, a3.data(), nullptr, 0}};
    const PANEL_DEFINITION definition = {children, kImageMap, kImageLayout};
    g_state_a.notes.clear();
    Open(g_app_a, definition);
    Settle();
    // The first draw of the scroll bitmap reports its top; the small select
    // bitmap fits and reports nothing until moved.
    EXPECT_EQ(Codes(g_state_a), (std::vector<std::uint16_t>{36}));
    const std::uint32_t scroll = HandleOf(1), select = HandleOf(2), centred = HandleOf(3);
    ASSERT_TRUE(scroll && select && centred);
    auto* s = static_cast<ScrollBitmapWidget*>(PanelServer_look_up(scroll));
    auto* w = static_cast<SelectBitmapWidget*>(PanelServer_look_up(select));
    auto* c = static_cast<SelectBitmapWidget*>(PanelServer_look_up(centred));
    ASSERT_EQ(s->height, 200);
    ASSERT_EQ(w->width, 200);
    // The smaller select bitmap sits centred: 14 in from the zone's left, 5
    // down from its top.
    EXPECT_EQ(Drawn(Frame(), WIDGET_RECT{0, 84, 128, 40}), (std::vector<int>{14, 89, 100, 30}));
    EXPECT_EQ(c->window_width, 100);
    EXPECT_TRUE(golden::MatchesGolden("bitmaps_first", gdi_lcd_disp));

    // The scroll commands over the 128 x 200 WBMP in 40 rows.
    struct ScrollStep {
        const char* name;
        std::uint16_t event;
        int top;
        std::vector<std::uint16_t> codes;
    };
    const ScrollStep steps[] = {
        {"down 1", SCROLLBMP_DOWN, 1, {}},
        {"to the bottom", SCROLLBMP_BOTTOM, 161, {37}},
        {"down past the end", SCROLLBMP_DOWN, 199, {40, 37}},
        {"to the top", SCROLLBMP_TOP, 0, {36}},
        {"up past the top", SCROLLBMP_UP, 0, {39, 36}},
        {"page down", SCROLLBMP_PAGE_DOWN, 40, {}},
        {"down 10", SCROLLBMP_DOWN_10, 50, {}},
    };
    for (const ScrollStep& st : steps) {
        SCOPED_TRACE(st.name);
        EXPECT_EQ(Step(scroll, st.event), st.codes);
        EXPECT_EQ(s->src_y, st.top);
    }

    // The wider select bitmap scrolls right by 10 pixels at a time; up at
    // the top reports 143.
    for (int x : {10, 20, 30}) {
        EXPECT_TRUE(Step(select, SELECTBMP_RIGHT).empty()) << x;
        EXPECT_EQ(w->x_offset, x);
    }
    EXPECT_EQ(Step(select, SELECTBMP_UP), (std::vector<std::uint16_t>{143}));
    EXPECT_EQ(w->y_offset, 0);
    EXPECT_EQ(Step(centred, SELECTBMP_DOWN), (std::vector<std::uint16_t>{144}));
    EXPECT_TRUE(golden::MatchesGolden("bitmaps_scrolled", gdi_lcd_disp));
    Close(g_app_a);
    kt::finish();
}

TEST(PanelServerOnTheUiTask, ScrollAndSelectBitmapsFollowTheirCommands) { RunScenario(BitmapScenario, 1); }

// ---- A GIF animation on a panel ----

// Three frames of a 20 x 20 GIF, each of one colour the frame watcher tells
// (frames 1 to 3 there), delays of 10, 20 and 30 hundredths, looped twice.
const int kGifDelays[] = {10, 20, 30};
std::vector<std::uint8_t> ThreeColourGif() {
    std::vector<gif_corpus::Frame> frames;
    for (int k = 0; k < 3; ++k) {
        gif_corpus::Frame f = gif_corpus::frame(0, 0, 20, 20, 4, k);
        std::fill(f.pixels.begin(), f.pixels.end(), static_cast<std::uint8_t>(k));
        f.control = true;
        f.delay = kGifDelays[k];
        frames.push_back(f);
    }
    gif_corpus::Recipe r = gif_corpus::recipe(true, 20, 20, 4, 0, frames);
    r.global_palette = {255, 0, 255, 0, 255, 255, 255, 255, 0, 0, 0, 0};
    r.loops = 2;
    return gif_corpus::encode(r);
}

void GifScenario() {
    uilayout_set_install(&kJavaSet);
    StartScenario();
    Settle();
    const std::vector<std::uint8_t> gif = ThreeColourGif();
    const std::vector<AttrWord> attrs = ImageAttrs(gif);
    const PANEL_CHILD_ENTRY children[] = {
        {1, 0, &ScrollBitmapWidget_Class.base, 1 | PANEL_ZONE_LAST, 0, attrs.data(), nullptr, 0}};
    const PANEL_DEFINITION definition = {children, nullptr, kImageLayout};
    static const WIDGET_RECT kGifRect{0, 0, 20, 20};
    {
        std::lock_guard<std::mutex> lock(g_frames_lock);
        g_frames.clear();
        g_watched = &kGifRect;
    }
    Open(g_app_a, definition);
    const std::uint32_t handle = HandleOf(1);
    auto* w = static_cast<ScrollBitmapWidget*>(PanelServer_look_up(handle));
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->image_cnt, 3);
    ASSERT_EQ(w->loop_count, 2);

    // The frames each flush showed, a change at a time.
    auto changes = [] {
        std::vector<SeenFrame> out;
        for (const SeenFrame& f : FramesSeen()) {
            if (out.empty() || out.back().frame != f.frame) out.push_back(f);
        }
        return out;
    };
    Pump([&] { return changes().size() >= 6; });
    // The last expiry ends the second loop: the widget keeps frame 2 and
    // starts no timer again.
    EXPECT_TRUE(PollUntil([&] { return w->loops_done == 2; }));
    Settle();
    const std::vector<SeenFrame> seen = changes();
    std::vector<int> order;
    for (const SeenFrame& f : seen) order.push_back(f.frame);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 1, 2, 3}));
    EXPECT_EQ(w->loops_done, 2);
    // No frame sooner than the delay of the frame before it.
    for (std::size_t i = 1; i < seen.size(); ++i) {
        const int delay = kGifDelays[(i - 1) % 3];
        EXPECT_GE(seen[i].at - seen[i - 1].at, std::chrono::milliseconds(10 * delay)) << i;
    }
    const std::vector<std::uint16_t> last = Frame();
    EXPECT_EQ(At(last, 10, 10), kFrameColour[3]);
    {
        std::lock_guard<std::mutex> lock(g_frames_lock);
        g_watched = nullptr;
    }
    Close(g_app_a);
    kt::finish();
}

TEST(PanelServerOnTheUiTask, GifAnimationLoopsTwiceAndKeepsItsLastFrame) { RunScenario(GifScenario, 1); }

// ---- PNG and JPEG through the image engine on a panel ----

void EngineImageScenario() {
    uilayout_set_install(&kJavaSet);
    StartScenario();
    Settle();
    const std::vector<std::uint8_t> png = png_corpus::write(png_corpus::make(128, 128, 2, 8, false, 7, true));
    const std::vector<std::uint8_t> jpeg =
        jpeg_test::encode(jpeg_test::make_picture(128, 128, 3, 9), 128, 128, jpeg_test::EncodeOptions{});
    const std::uint16_t white = static_cast<std::uint16_t>(gdi_rgb_to_color(GDI_TYPE_RGB444, 255, 255, 255));
    const struct {
        const char* name;
        const std::vector<std::uint8_t>& file;
        std::uint32_t kind;
    } cases[] = {{"engine_png", png, IME_SRC_PNG}, {"engine_jpeg", jpeg, IME_SRC_JPEG}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.file.size(), 65536u);
        // The engine's own decoding of the file into a white 128 x 128 bitmap.
        IME_TAGLIST* list = engine_run::list_new({{IME_TAG_NO_SCALING, 0}, {IME_TAG_NO_DITHER, 0}});
        const engine_run::Run run = engine_run::decode(c.file, 2048, 128, 128, GDI_TYPE_RGB444, white, c.kind, list);
        engine_run::list_free(list);
        ASSERT_FALSE(run.frames.empty());

        const std::vector<AttrWord> attrs = ImageAttrs(c.file);
        const PANEL_CHILD_ENTRY children[] = {
            {1, 0, &ScrollBitmapWidget_Class.base, 1 | PANEL_ZONE_LAST, 0, attrs.data(), nullptr, 0}};
        const PANEL_DEFINITION definition = {children, nullptr, kScreenLayout};
        Open(g_app_a, definition);
        Settle();
        auto* w = static_cast<ScrollBitmapWidget*>(PanelServer_look_up(HandleOf(1)));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->image.kind, BITMAP_FORMAT_ENGINE);
        EXPECT_EQ(w->width, 128);
        EXPECT_EQ(w->height, 128);
        // The engine's pixels carry an opaque alpha nibble; the display has none.
        std::vector<std::uint16_t> want = run.frames.back();
        for (std::uint16_t& p : want) p &= 0x0FFF;
        EXPECT_EQ(Frame(), want);
        EXPECT_TRUE(golden::MatchesGolden(c.name, gdi_lcd_disp));
        Close(g_app_a);
    }
    kt::finish();
}

TEST(PanelServerOnTheUiTask, PngAndJpegShowAsTheEngineDecodesThem) { RunScenario(EngineImageScenario, 1); }

// ---- The month grid and the level widget on a panel ----

void GridScenario() {
    uilayout_set_install(&kJavaSet);
    static const LevelTable table;
    uilayout_animation_test_table_set(reinterpret_cast<const std::uint8_t*>(&table));
    StartScenario();
    Settle();
    const Month month(31, 0, 9);
    static const AttrWord kLevelAttrs[] = {4, attr_long(ATTR_LEVEL_ANIMATION), periph_test::kLevelAnimation,
                                           attr_short(ATTR_LEVEL, 3)};
    const PANEL_CHILD_ENTRY children[] = {
        {1, 0, &Calendar4wWidget_Class.base, 1, 0, month.attrs.data(), nullptr, 0},
        {2, 0, &LevelWidget_Class.base, 2 | PANEL_ZONE_LAST, 0, kLevelAttrs, nullptr, 0}};
    const PANEL_DEFINITION definition = {children, nullptr, kGridLayout};
    Open(g_app_a, definition);
    Settle();
    auto* grid = static_cast<Calendar4wWidget*>(PanelServer_look_up(HandleOf(1)));
    ASSERT_NE(grid, nullptr);
    // 31 cells of 14 with spacing 2 in 112: 7 columns, a margin of 1; the
    // layout measured the grid and its current cell stayed.
    EXPECT_EQ(grid->columns, 7);
    EXPECT_EQ(grid->cell_width, 14);
    // The framed first cell starts one pixel into the grid's rectangle.
    EXPECT_EQ(Drawn(Frame(), WIDGET_RECT{8, 4, 112, 84})[0], 8 + 1);
    EXPECT_EQ(grid->current, 9);
    EXPECT_EQ(CoreWidget_GetAttribute(grid, ATTR_CAL_CURRENT), 9u);
    // Level 3 of 5 (ten frames, maximum 255): frames 0, 1, 2, 8 and 9.
    auto* level = static_cast<LevelWidget*>(PanelServer_look_up(HandleOf(2)));
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(CoreWidget_GetAttribute(level, ATTR_LEVEL_MAX), 5u);
    const std::vector<std::uint16_t> frame = Frame();
    const int frames[5] = {0, 1, 2, 8, 9};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(At(frame, 54 + 4 * i + 1, 107), LevelTable::Colour(frames[i])) << i;
    EXPECT_TRUE(golden::MatchesGolden("grid_and_level", gdi_lcd_disp));
    Close(g_app_a);
    uilayout_animation_test_table_set(nullptr);
    kt::finish();
}

TEST(PanelServerOnTheUiTask, MonthGridAndLevelWidgetOnAPanel) { RunScenario(GridScenario, 1); }

// ---- A running MIDlet's panel covered by another application's ----

// Application B's panel over the whole screen.
const UILAYOUT_ZONE kCoverZones[] = {{1, 1, 0, 0, 128, 128}};
const PANEL_CHILD_ENTRY kCoverChildren[] = {{1, 0, &TestWidget_Class.base, 1 | PANEL_ZONE_LAST, 0, kFramed1, nullptr, 0}};
const PANEL_DEFINITION kCoverPanel = {kCoverChildren, nullptr, kScreenLayout};

void JavaCoveredScenario() {
    uilayout_set_install(&kJavaSet);
    java_display_test_close();
    StartScenario(JavaServer);
    const std::uint32_t handle = OpenJava();
    ASSERT_NE(handle, 0u);
    Pump([] { return IdCount(0x02) == 1; });
    ASSERT_TRUE(java_server_script_send(Report(0xA1, {1, 0, 0, 0, 0})));
    Pump([] { return HasNote(g_state_a, 42); });
    Redraw(handle);
    ASSERT_EQ(java_display_test_context()->foreground, 1u);
    EXPECT_EQ(IdCount(0x08), 0u);

    // Application B opens a panel in front: the panel server tells the
    // widget that its panel is no longer shown, and the MIDlet goes to the
    // background once.
    Open(g_app_b, kCoverPanel);
    Settle();
    EXPECT_TRUE(PollUntil([] { return IdCount(0x08) == 1; }));
    EXPECT_EQ(java_display_test_context()->foreground, 0u);
    EXPECT_EQ(java_server_script_requests().back(), (std::vector<std::uint8_t>{1, 0x08, 0, 7}));

    // B closes: the MIDlet's panel is drawn again and the MIDlet comes to
    // the foreground once.
    Close(g_app_b);
    Settle();
    EXPECT_TRUE(PollUntil([] { return IdCount(0x09) == 1; }));
    Settle();
    EXPECT_EQ(IdCount(0x08), 1u);
    EXPECT_EQ(IdCount(0x09), 1u);
    EXPECT_EQ(java_display_test_context()->foreground, 1u);
    Close(g_app_a);
    java_server_script_delete();
    kt::finish();
}

TEST(PanelServerOnTheUiTask, CoveringAMidletsPanelSendsItToTheBackground) { RunScenario(JavaCoveredScenario, 1); }


// ---- A headed note over a panel of another layout ----

// The headed notice's layout (its heading in zone 1, its text in zone 3;
// zone 2, the page indicator at 100,9, 28 x 13, it leaves free) and the
// layouts of the panels under it, each with a widget in a zone 2 of its own:
// a browser page's view over the applications' area, and zones one pixel
// wider and higher, one pixel wider, one pixel higher and of the page
// indicator's very size.
constexpr std::uint16_t kHeadedLayout = 0x1C1, kPageLayout = 410, kWiderLayout = 411, kHigherLayout = 412,
                        kSameSizeLayout = 413, kLargerLayout = 414;
const UILAYOUT_ZONE kHeadedZones[] = {
    {1, 1, 0, 9, 13, 100}, {2, 1, 100, 9, 13, 28}, {3, 1, 2, 23, 76, 124}, {21, 1, 0, 100, 17, 62}, {25, 1, 66, 100, 17, 62},
};
const UILAYOUT_ZONE kPageZones[] = {{2, 1, 0, 9, 110, 128}};
const UILAYOUT_ZONE kWiderZones[] = {{2, 1, 10, 40, 13, 29}};
const UILAYOUT_ZONE kHigherZones[] = {{2, 1, 10, 40, 14, 28}};
const UILAYOUT_ZONE kSameSizeZones[] = {{2, 1, 10, 40, 13, 28}};
const UILAYOUT_ZONE kLargerZones[] = {{2, 1, 10, 40, 14, 29}};
const UILAYOUT_RECORD kHeadedLayouts[] = {{kPageLayout, 0, 0, 1, kPageZones},
                                          {kWiderLayout, 0, 0, 1, kWiderZones},
                                          {kHigherLayout, 0, 0, 1, kHigherZones},
                                          {kSameSizeLayout, 0, 0, 1, kSameSizeZones},
                                          {kLargerLayout, 0, 0, 1, kLargerZones},
                                          {kHeadedLayout, 0, 0, 5, kHeadedZones}};
const UILAYOUT_SET kHeadedSet{kHeadedLayouts, 6, nullptr, 0};

const AttrWord kOpaque[] = {2, attr_short(ATTR_TRANSPARENT, 0)};
const PANEL_CHILD_ENTRY kUnderChildren[] = {{1, 0, &TestWidget_Class.base, 2 | PANEL_ZONE_LAST, 0, kOpaque, nullptr, 0}};
const PANEL_DEFINITION kPageUnder = {kUnderChildren, nullptr, kPageLayout};
const PANEL_DEFINITION kWiderUnder = {kUnderChildren, nullptr, kWiderLayout};
const PANEL_DEFINITION kHigherUnder = {kUnderChildren, nullptr, kHigherLayout};
const PANEL_DEFINITION kSameSizeUnder = {kUnderChildren, nullptr, kSameSizeLayout};
const PANEL_DEFINITION kLargerUnder = {kUnderChildren, nullptr, kLargerLayout};

std::vector<int> RectOf(const WIDGET_RECT& r) { return {r.x, r.y, r.width, r.height}; }

void HeadedNoteScenario() {
    uilayout_set_install(&kHeadedSet);
    StartScenario();
    // Under the note a widget shows in the note layout's free zone of its
    // id unless that zone is both narrower and shorter than its own zone: a
    // page's view laid out in the page indicator's 28 x 13 would keep that
    // layout once the note closed.
    const std::vector<int> indicator{100, 9, 28, 13};
    const struct {
        const char* name;
        const PANEL_DEFINITION* panel;
        std::vector<int> own;
        bool shown;
    } cases[] = {
        {"a page's view", &kPageUnder, {0, 9, 128, 110}, false},
        {"a zone one pixel wider and higher", &kLargerUnder, {10, 40, 29, 14}, false},
        {"a zone one pixel wider", &kWiderUnder, {10, 40, 29, 13}, true},
        {"a zone one pixel higher", &kHigherUnder, {10, 40, 28, 14}, true},
        {"a zone of the same size", &kSameSizeUnder, {10, 40, 28, 13}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(g_app_a, *c.panel);
        Settle();
        auto* panel = static_cast<Panel*>(
            reinterpret_cast<void*>(ooc_send1(PanelServer_get(), PS_LOOK_UP, g_app_a.base.handle)));
        ASSERT_NE(panel, nullptr);
        ASSERT_EQ(panel->count, 1);
        const auto* widget = static_cast<const TestWidget*>(panel->children[0]);
        EXPECT_EQ(RectOf(widget->last_inner), c.own);
        const int drawn = widget->draws;
        const std::vector<std::uint16_t> before = Frame();

        Open(g_app_b, NOTE_NOTICE_HEADED);
        Settle();
        EXPECT_EQ(widget->draws > drawn, c.shown);
        EXPECT_EQ(RectOf(widget->last_inner), c.shown ? indicator : c.own);

        // Closed, the note leaves the screen as it was before it.
        Close(g_app_b);
        Settle();
        EXPECT_EQ(RectOf(widget->last_inner), c.own);
        EXPECT_TRUE(Frame() == before) << "the area the note covered is not drawn as before";
        Close(g_app_a);
        Settle();
    }
    kt::finish();
}

TEST(PanelServerOnTheUiTask, AHeadedNoteHidesThePanelOfAnotherLayoutUnderIt) { RunScenario(HeadedNoteScenario, 1); }

// ---- A media widget showing a picture described in memory ----

// The picture Python writes with zlib: a black frame round four quarters
// (red, green, blue and, bottom right, a pattern of 16 steps each way).
const int kPictureWidth = 64, kPictureHeight = 40;
void PictureColour(int x, int y, std::uint8_t rgb[3]) {
    const int w = kPictureWidth, h = kPictureHeight;
    if (x == 0 || y == 0 || x == w - 1 || y == h - 1) {
        rgb[0] = rgb[1] = rgb[2] = 0;
    } else if (y < h / 2) {
        rgb[0] = x < w / 2 ? 255 : 0, rgb[1] = x < w / 2 ? 0 : 255, rgb[2] = 0;
    } else if (x < w / 2) {
        rgb[0] = rgb[1] = 0, rgb[2] = 255;
    } else {
        rgb[0] = static_cast<std::uint8_t>(17 * (x % 16)), rgb[1] = static_cast<std::uint8_t>(17 * (y % 16)), rgb[2] = 136;
    }
}
const char kPictureScript[] =
    "import struct, sys, zlib\n"
    "w, h, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]\n"
    "def colour(x, y):\n"
    "    if x in (0, w - 1) or y in (0, h - 1): return (0, 0, 0)\n"
    "    if y < h // 2: return (255, 0, 0) if x < w // 2 else (0, 255, 0)\n"
    "    if x < w // 2: return (0, 0, 255)\n"
    "    return (17 * (x % 16), 17 * (y % 16), 136)\n"
    "raw = b''.join(b'\\0' + bytes(c for x in range(w) for c in colour(x, y)) for y in range(h))\n"
    "def chunk(kind, data):\n"
    "    body = kind + data\n"
    "    return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)\n"
    "png = b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0))\n"
    "png += chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')\n"
    "open(out, 'wb').write(png)\n";

std::vector<std::uint8_t> PictureByPython() {
    std::string folder = (std::filesystem::temp_directory_path() / "r740-media-XXXXXX").string();
    if (!mkdtemp(folder.data())) return {};
    const std::filesystem::path script = std::filesystem::path(folder) / "write.py";
    const std::filesystem::path out = std::filesystem::path(folder) / "picture.png";
    {
        std::ofstream py(script);
        py << kPictureScript;
    }
    const std::string command = std::string(R740_DEBIAN_PYTHON) + " " + script.string() + " " +
                                std::to_string(kPictureWidth) + " " + std::to_string(kPictureHeight) + " " +
                                out.string();
    std::vector<std::uint8_t> bytes;
    if (std::system(command.c_str()) == 0) {
        std::ifstream in(out, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return bytes;
}

// The media widget's zone: 72 x 48 at (24, 36).
constexpr std::uint16_t kMediaLayout = 407;
const UILAYOUT_ZONE kMediaZones[] = {{1, 1, 24, 36, 48, 72}};
constexpr WIDGET_RECT kMediaRect{24, 36, 72, 48};
const UILAYOUT_RECORD kMediaLayouts[] = {{kListLayout, 0, 0, 1, kListGrid},
                                         {kListLayout4, 0, 0, 1, kListGrid4},
                                         {kLayout, 0, 0, 5, kZones},
                                         {kTextLayout, 0, 0, 10, kTextZones},
                                         {kListPanelLayout, 0, 0, 1, kListPanelZones},
                                         {kMediaLayout, 0, 0, 1, kMediaZones}};
const UILAYOUT_SET kMediaSet{kMediaLayouts, 6, nullptr, 0};

// The picture's width and height as media object properties.
constexpr OocWord kPropertyWidth = 19;
constexpr OocWord kPropertyHeight = 20;

// The media widget's reports: picture changed and content complete.
const PanelActionWord kNotifyM42[] = {pa_head(PA_NOTIFY, 42, PA_LAST | 0xE000 | 0x280), 0, 0, 0};
const PanelActionWord kNotifyM43[] = {pa_head(PA_NOTIFY, 43, PA_LAST | 0xE000 | 0x280), 0, 0, 0};
const PANEL_MAP_ENTRY kMediaMap[] = {{42, 1, kNotifyM42}, {43, 1 | PANEL_MAP_LAST, kNotifyM43}};

std::atomic<int> g_picture_freed{0};
void PictureFreed(void*) { ++g_picture_freed; }

void MediaWidgetScenario() {
    uilayout_set_install(&kMediaSet);
    StartScenario();
    Settle();
    const std::vector<std::uint8_t> png = PictureByPython();
    ASSERT_GT(png.size(), 8u);
    g_picture_freed = 0;
    const unsigned live = RAM_Source_live_descriptors();
    RAM_SOURCE_DESC* d = RAM_Source_describe_buffer(png.data(), static_cast<std::uint32_t>(png.size()), PictureFreed);
    ASSERT_NE(d, nullptr);
    // The widget's source attribute is the descriptor's content id; the
    // picture keeps its own size (attribute 0xC091, the object's property 4).
    const std::vector<AttrWord> attrs = {4, attr_long(ATTR_MEDIA_SOURCE), reinterpret_cast<AttrWord>(&d->id),
                                         attr_short(0xC091, 1)};
    const PANEL_CHILD_ENTRY children[] = {
        {1, 0, &MediaWidget_Class.base, 1 | PANEL_ZONE_LAST, 0, attrs.data(), nullptr, 0}};
    const PANEL_DEFINITION definition = {children, kMediaMap, kMediaLayout};
    g_state_a.notes.clear();
    Open(g_app_a, definition);
    Settle();
    // The first draw decodes the still picture to its end: the widget passes
    // the object's "content complete" on to the application.
    Pump([] { return !g_state_a.notes.empty(); });
    ASSERT_EQ(g_state_a.notes.size(), 1u);
    EXPECT_EQ(g_state_a.notes[0].code, 43u);
    const std::uint32_t handle = HandleOf(1);
    ASSERT_NE(handle, 0u);
    auto* w = static_cast<MediaWidget*>(PanelServer_look_up(handle));
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->object, nullptr);
    EXPECT_EQ(ooc_class_of(w->object), &ZivovOvuvudUVOD_Class);
    EXPECT_EQ(CoreWidget_GetAttribute(w, ATTR_MEDIA_KIND), 2u);  // the picture object's stored type code
    // Started through the widget, the object reads the picture's size; the
    // next draw decodes it into the widget's lock and flushes it.
    SendPanelEvent(&g_app_a, MEDIA_FORWARD_1, handle, 0, 0, 0);
    Redraw(handle);
    EXPECT_EQ(ooc_send1(w->object, MO_GET_PROPERTY, kPropertyWidth), static_cast<OocWord>(kPictureWidth));
    EXPECT_EQ(ooc_send1(w->object, MO_GET_PROPERTY, kPropertyHeight), static_cast<OocWord>(kPictureHeight));
    // The picture's pixels, at its own size in the middle of the widget's
    // area. The image engine dithers the picture's 8-bit channels into the
    // LCD's 4 bits by error diffusion: a channel may lie one step from its
    // nearest 4-bit value.
    const std::vector<std::uint16_t> f = Frame();
    const auto near = [](std::uint16_t got, std::uint16_t want) {
        for (int shift = 0; shift < 12; shift += 4) {
            const int g = got >> shift & 0xF, w = want >> shift & 0xF;
            if (g - w > 1 || w - g > 1) return false;
        }
        return got >> 12 == want >> 12;
    };
    int wrong = 0;
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x) {
            std::uint8_t rgb[3];
            PictureColour(x, y, rgb);
            const auto want = static_cast<std::uint16_t>(gdi_rgb_to_color(GDI_TYPE_RGB444, rgb[0], rgb[1], rgb[2]));
            const int left = kMediaRect.x + (kMediaRect.width - kPictureWidth) / 2;
            const int top = kMediaRect.y + (kMediaRect.height - kPictureHeight) / 2;
            const std::uint16_t got = At(f, left + x, top + y);
            if (!near(got, want) && wrong++ < 8)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << got << " for " << want;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(golden::MatchesGolden("media_widget_ram_png", gdi_lcd_disp));
    // The descriptor's buffer stays with it while the widget shows it, and
    // goes back once when the panel closes.
    EXPECT_EQ(g_picture_freed.load(), 0);
    Close(g_app_a);
    Settle();
    EXPECT_EQ(g_picture_freed.load(), 1);
    EXPECT_EQ(RAM_Source_live_descriptors(), live);
    kt::finish();
}

TEST(PanelServerOnTheUiTask, MediaWidgetShowsAPictureDescribedInMemory) { RunScenario(MediaWidgetScenario, 1); }


}  // namespace

}  // namespace ui_task_test

#undef BAR
#undef ENTRY
#undef LIST_NOTE
#undef NOTIFY
