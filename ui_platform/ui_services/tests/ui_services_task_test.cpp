// The UI services on a running UI task: the state-control stand-in starts
// the panel server with the indicator, note, soft indication and soft
// notification services; applications in another task send their requests
// through the panel server and get the services' answers. Screen states,
// call lists and panel notifications reach the services the way their
// servers and panels send them.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "call_test_server.h"
#include "RipApp.h"
#include "SettingsChanged.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_group.h"
#include "cm_taskloop.h"
#include "edit_app.h"
#include "fw_test_support.h"
#include "gdi.h"
#include "host/fatal.h"
#include "indicator_app.h"
#include "kavo_lcd_color.h"
#include "kbd_server.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "note_app.h"
#include "os.h"
#include "pack_file.h"
#include "panel.h"
#include "panel_server.h"
#include "soft_ind_appl.h"
#include "soft_notif_appl.h"
#include "tasks.h"
#include "ui_scenario.h"
#include "ui_types.h"
#include "wgt_anim.h"
#include "wgt_label.h"
#include "wgt_phonenum.h"
#include "zn.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

constexpr os_task_id kApp = ui_scenario::kApp;
constexpr std::uint16_t kA = 0x24, kB = 0x25, kC = 0x26;
constexpr std::uint16_t kKeyboard = 0x1B, kSettings = 0x41, kCallServer = 0x46;
constexpr SimWord kGroupDone = 1001, kLogged = 1002;

// ---- What reaches the applications ----

struct Got {
    std::uint16_t object;
    std::uint16_t key;
    Bytes payload;
};
std::mutex g_got_lock;
std::vector<Got> g_got;
bool g_group_done = false;
std::atomic<bool> g_wake_pending{false};

void Keep(fwt::TestObj* self, void*, std::uint8_t* p, std::uint16_t key) {
    {
        std::lock_guard<std::mutex> lock(g_got_lock);
        g_got.push_back({self->cl.object, key, Bytes(p, p + kmf_payload_available(p))});
    }
    CM_KMFMes_Free(p);
}
void GotClear() {
    std::lock_guard<std::mutex> lock(g_got_lock);
    g_got.clear();
}
// The panel notifications an application got: {code, a1, a2}.
struct Notice {
    std::uint16_t code;
    OocWord a1, a2;
    bool operator==(const Notice& o) const { return code == o.code && a1 == o.a1 && a2 == o.a2; }
};
std::vector<Notice> NoticesTo(std::uint16_t object) {
    std::lock_guard<std::mutex> lock(g_got_lock);
    std::vector<Notice> out;
    for (const Got& g : g_got) {
        if (g.object != object || g.key != 0x0E2A || g.payload.size() < sizeof(PANEL_MSG_NOTIFY)) continue;
        PANEL_MSG_NOTIFY m;
        std::memcpy(&m, g.payload.data(), sizeof m);
        out.push_back({ps_get16(m.code), m.a1, m.a2});
    }
    return out;
}

CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_records[12];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstance = {&g_dyn, g_records, kNoStart, nullptr, "CM_APP", 12, 0, 10};
const CM_TaskLoopConfig kLoop = {&kInstance, nullptr, 0, nullptr, nullptr, nullptr};

fwt::TestObj g_objs[3];
std::vector<fwt::Seen> g_seen;
fwt::TestObj* Obj(std::uint16_t number) { return &g_objs[number - kA]; }

// Handles this task's messages until `done` holds; every line a service
// logs wakes this task. The scenario's time-out bounds the wait.
void Until(const std::function<bool()>& done, const std::string& what) {
    SCOPED_TRACE(what);
    const auto one = [] {
        const SimWord w = os_msg_receive();
        if (w == kGroupDone)
            g_group_done = true;
        else if (w == kLogged)
            g_wake_pending = false;
        else
            CM_TaskLoop_Handle(kLoop, w);
    };
    while (!done()) one();
    while (os_msg_count_read() > 0) one();
}

void Wake() {
    if (!g_wake_pending.exchange(true)) os_msg_send_no_wait(kApp, kLogged);
}

std::size_t Count(const Lines& log, const std::string& line) {
    return static_cast<std::size_t>(std::count(log.begin(), log.end(), line));
}
// The lines after the last occurrence of `mark` (all lines without one).
Lines After(const Lines& log, const std::string& mark) {
    auto it = std::find(log.rbegin(), log.rend(), mark);
    return it == log.rend() ? log : Lines(it.base(), log.end());
}
Lines Starting(const Lines& log, const std::string& prefix) {
    Lines out;
    for (const std::string& l : log)
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

// ---- Sending ----

const PANEL_DEFINITION kNote1 = {nullptr, nullptr, 0x180};
const PANEL_DEFINITION kNote2 = {nullptr, nullptr, 0x180};
const PANEL_DEFINITION kNote3 = {nullptr, nullptr, 0x180};

std::uint8_t* Alloc(const void* bytes, std::size_t n) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(n));
    std::memcpy(m, bytes, n);
    return m;
}

// A UI service request through the panel server (message 0x50 to 0x53).
void Service(std::uint16_t from, std::uint8_t id, std::uint16_t code, const void* a1, OocWord a2, OocWord a3) {
    PANEL_MSG_SERVICE m{};
    m.id = id;
    ps_put16(m.code, code);
    m.a1 = ooc_ptr(a1), m.a2 = a2, m.a3 = a3;
    CM_ComMgr_SendToResource(PANEL_SERVER_RESOURCE, Obj(from), Alloc(&m, sizeof m));
}

// A message of resource `resource` to a service object, as its server sends
// it.
void ToService(std::uint16_t object, std::uint8_t resource, const Bytes& payload) {
    CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, object), Obj(kA), resource,
                            Alloc(payload.data(), payload.size()));
}
// A screen state to one service at once; the panel server's later ones,
// sent after each change of the screen, carry the same flags.
void ScreenState(std::uint16_t object, std::initializer_list<unsigned> flags) {
    rip_app_flags_set(flags);
    Bytes b(2 + PANEL_SCREEN_AREAS, 0);
    b[1] = 0x54;
    for (unsigned n : flags) b[n] = 1;
    ToService(object, PANEL_SERVER_RESOURCE, b);
}
void CallList(std::uint16_t object, std::uint8_t count, std::initializer_list<std::uint8_t> kinds) {
    Bytes b = {0, 0x21, count, 0};
    for (std::uint8_t kind : kinds) {
        Bytes record(212, 0);
        record[4] = kind;
        b.insert(b.end(), record.begin(), record.end());
    }
    ToService(object, 0x01, b);
}
// A panel notification {code, handle, a1, a2} to a service, as the panel
// server sends it.
void PanelNotice(std::uint16_t object, std::uint16_t code, std::uint32_t handle, OocWord a1, OocWord a2 = 0) {
    PANEL_MSG_NOTIFY m{};
    m.id = PANEL_MSG_ID_NOTIFY;
    ps_put16(m.code, code);
    ps_put32(m.handle, handle);
    m.a1 = a1, m.a2 = a2;
    CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, object), Obj(kA), PANEL_SERVER_RESOURCE, Alloc(&m, sizeof m));
}

// ---- Start ----

std::uint8_t g_objects[0x140];

// Runs in the UI task when the note service logs. A note of an owner in the
// UI task goes in while another note is shown; its withdrawal follows the
// request for its panel, before the panel has opened.
fwt::TestObj g_local;
std::vector<fwt::Seen> g_local_seen;
constexpr std::uint16_t kLocal = 0x2F;
std::atomic<int> g_local_step{0};
void LocalService(std::uint16_t code) {
    if (g_local.cl.object != kLocal) {
        fwt::make_obj(&g_local, kLocal, 0, &g_local_seen)->hook = Keep;
        CM_ComMgr_SetReady(&g_local);
    }
    PANEL_MSG_SERVICE m{};
    m.id = 0x52;
    ps_put16(m.code, code);
    m.a1 = ooc_ptr(&kNote1), m.a2 = 0x61;
    CM_ComMgr_SendToResource(PANEL_SERVER_RESOURCE, &g_local, Alloc(&m, sizeof m));
}
void OnNoteLogged() {
    const auto log = NoteApp_log();
    if (!log.empty() && log.back() == "open") {
        const int step = g_local_step.load();
        if (step == 1) {
            g_local_step = 2;
            LocalService(1);
        } else if (step == 2) {
            g_local_step = 3;
            LocalService(3);
        }
    }
    Wake();
}

void Start() {
    zn_init();
    std::memset(g_objects, ZN_TASK_NONE, sizeof g_objects);
    for (std::uint16_t o : {17, 0x40, 0x3F, 0x6E, 0x6F, 0x70, 0x71, 0x72, 0x2F}) g_objects[o] = ui_scenario::kUi;
    for (std::uint16_t o : {10, 0x24, 0x25, 0x26, 0x86, 0x8F, 0x7F, 0x77, 0x1B, 0x41, 0x1C, 0x30, 0x4A, 0x2B, 0x3A, 0x46})
        g_objects[o] = kApp;
    zn_object_table_use(g_objects, sizeof g_objects);
    IndicatorApp_log_hook_set(Wake);
    NoteApp_log_hook_set(OnNoteLogged);
    SoftIndAppl_log_hook_set(Wake);
    SoftNotifAppl_log_hook_set(Wake);
    ui_scenario::use_group("TEST_UI_SERVICES", {PANEL_SERVER_OBJECT, UI_SERVICE_SOFT_NOTIFICATIONS,
                                                UI_SERVICE_SOFT_INDICATIONS, UI_SERVICE_NOTES, UI_SERVICE_INDICATORS},
                           kGroupDone);
    CM_TaskLoop_Init(kLoop);
    for (std::uint16_t o : {kA, kB, kC}) {
        fwt::TestObj* t = fwt::make_obj(Obj(o), o, 0, &g_seen);
        t->hook = Keep;
        CM_ComMgr_SetReady(t);
    }
    ASSERT_NE(KBDServer_new(kKeyboard), nullptr);
    ASSERT_NE(settings_changed_standin_create(kSettings), nullptr);
    Until([] { return g_group_done; }, "the group");
    kbd_server_power_state_indicate(0);
    // Every service has its panel.
    Until([] { return Count(IndicatorApp_log(), "event 7008 F") > 0; }, "the indicator panel");
    Until([] { return Count(SoftIndAppl_log(), "zone") > 0; }, "the soft indication panel");
    Until([] { return Count(SoftNotifAppl_log(), "main") > 0; }, "the main notification panel");
}

void RunScenario(void (*scenario)()) {
    pack_test::PackFile::UseRunDirectoryPack();
    kavo_lcd_detect();
    rip_app_reset();
    // The scenarios give the screen states: until then the panel server's
    // reports carry no flag set.
    rip_app_flags_set({});
    EXPECT_EQ(ui_scenario::run(scenario, 1, ui_scenario::group_start()), 0);
    IndicatorApp_log_hook_set(nullptr);
    NoteApp_log_hook_set(nullptr);
    SoftIndAppl_log_hook_set(nullptr);
    SoftNotifAppl_log_hook_set(nullptr);
}

// ---- Indicators ----

const AttrWord kTitleA[] = {2, attr_short(ATTR_SHOWN, 1)};
const AttrWord kTitleB[] = {2, attr_short(ATTR_SHOWN, 1)};
const AttrWord kPlain[] = {2, attr_short(ATTR_SHOWN, 1)};
const AttrWord kTellMe[] = {3, attr_short(ATTR_SHOWN, 1), attr_short(INDICATOR_NOTIFY_ATTRIBUTE, 1)};

// An application panel with a label in a zone of its layout.
const PANEL_CHILD_ENTRY kAppChildren[] = {
    {1, 0, &LabelWidget_Class.base, 0x19 | PANEL_ZONE_LAST, 0, nullptr, nullptr, 0},
};
const PANEL_DEFINITION kAppPanel = {kAppChildren, nullptr, 0x1F0};

void OpenAppPanel(std::uint16_t from) {
    PANEL_MSG_OPEN m{};
    m.id = PANEL_MSG_ID_OPEN;
    ps_put16(m.event, PANEL_OPEN_CHILD);
    ps_put32(m.parent, 0);
    m.definition = &kAppPanel;
    ps_put32(m.position, 1);
    CM_ComMgr_SendToResource(PANEL_SERVER_RESOURCE, Obj(from), Alloc(&m, sizeof m));
}

const PANEL_CHILD_ENTRY* D(std::uint16_t id) { return indicator_descriptor(id); }

void IndicatorScenario() {
    Start();
    EXPECT_EQ(IndicatorApp_layout_key(), 17);
    EXPECT_TRUE(IndicatorApp_slots().empty()) << "nothing is set at start";

    // Layout key 3 holds the title, the counted indicator and 0x0E.
    ScreenState(UI_SERVICE_INDICATORS, {3 + 2});
    Until([] { return Count(IndicatorApp_log(), "layout 3") > 0; }, "layout 3");
    EXPECT_EQ(After(IndicatorApp_log(), "layout 3"), (Lines{"event 700D", "event 7008 F"}))
        << "a layout without entries shows nothing";

    // Two owners of the title: each has its entry, the later one is on top;
    // the one whose panel is in front after the screen state is shown.
    IndicatorApp_log_clear();
    Service(kA, 0x50, 1, D(5), ooc_ptr(kTitleA), 0);
    Service(kB, 0x50, 1, D(5), ooc_ptr(kTitleB), 0);
    Until([] { return Count(IndicatorApp_log(), "event 7009 5") == 2; }, "two titles");
    EXPECT_EQ(IndicatorApp_log(), (Lines{"event 7002 5", "event 7002 FFFF", "event 7009 5", "event 7009 5"}));
    EXPECT_EQ(IndicatorApp_entries(5), 2u);
    EXPECT_EQ(IndicatorApp_top_value(5), ooc_ptr(kTitleB));
    // A's panel comes to the front: the panel server lays it out, hands the
    // change log on, and the screen state it sends for it names A in front.
    IndicatorApp_screen_log_clear();
    OpenAppPanel(kA);
    Until([] {
        std::lock_guard<std::mutex> lock(g_got_lock);
        return std::any_of(g_got.begin(), g_got.end(), [](const Got& g) { return g.object == kA && g.key == 0x0E22; });
    }, "A's panel");
    Until([] { return Count(IndicatorApp_log(), "event 7009 5") == 3; }, "the front owner's title");
    EXPECT_GT(Count(IndicatorApp_screen_log(), "screen 3 1"), 0u) << "layout 3's flag, A in front";
    EXPECT_EQ(IndicatorApp_top_value(5), ooc_ptr(kTitleA));
    EXPECT_EQ(IndicatorApp_entries(5), 2u);

    // The counted indicator: three sets and two removes leave it shown, the
    // third remove takes it away.
    IndicatorApp_log_clear();
    for (int i = 0; i < 3; ++i) Service(i == 1 ? kB : kA, 0x50, 1, D(2), 0, 0);
    for (int i = 0; i < 2; ++i) Service(kC, 0x50, 3, D(2), 0, 0);
    Until([] { return Count(IndicatorApp_log(), "event 7009 2") == 5; }, "the counted indicator");
    EXPECT_EQ(IndicatorApp_entries(2), 1u);
    EXPECT_EQ(Count(IndicatorApp_log(), "event 7003 2"), 0u);
    Service(kA, 0x50, 3, D(2), 0, 0);
    Until([] { return Count(IndicatorApp_log(), "event 7003 2") == 1; }, "the third remove");
    EXPECT_EQ(IndicatorApp_entries(2), 0u);

    // A value list with 0xC0A9 gives its owner code 140 with the descriptor
    // when the entry goes; one without gives nothing.
    GotClear();
    Service(kA, 0x50, 1, D(0x0E), ooc_ptr(kTellMe), 0);
    Service(kB, 0x50, 1, D(0x0F), ooc_ptr(kPlain), 0);
    Service(kB, 0x50, 3, D(0x0F), 0, 0);
    Service(kA, 0x50, 3, D(0x0E), 0, 0);
    Until([] { return !NoticesTo(kA).empty(); }, "the removal notice");
    EXPECT_EQ(NoticesTo(kA), (std::vector<Notice>{{140, ooc_ptr(D(0x0E)), 0}}));
    EXPECT_TRUE(NoticesTo(kB).empty());
    // An update or remove of an indicator without a slot changes nothing.
    Service(kA, 0x50, 2, D(0x30), ooc_ptr(kPlain), 0);
    Service(kA, 0x50, 3, D(0x31), 0, 0);

    // The switch to layout 17 clears the panel and shows only its
    // indicators that have entries, in the layout's order.
    Service(kA, 0x50, 1, D(0x03), ooc_ptr(kPlain), 0);
    Service(kA, 0x50, 1, D(0x0A), ooc_ptr(kPlain), 0);
    Until([] { return Count(IndicatorApp_log(), "event 7009 A") == 1; }, "0x0A");
    EXPECT_EQ(Count(IndicatorApp_log(), "event 7002 3"), 0u) << "0x03 is not in layout 3";
    ScreenState(UI_SERVICE_INDICATORS, {17 + 2});
    Until([] { return Count(IndicatorApp_log(), "event 7009 3") == 1; }, "layout 17");
    const Lines shown = After(IndicatorApp_log(), "layout 17");
    EXPECT_EQ(shown.front(), "event 700D");
    EXPECT_EQ(Starting(shown, "event 7002"), (Lines{"event 7002 A", "event 7002 FFFF", "event 7002 3"}));
    EXPECT_EQ(IndicatorApp_slots(), (std::vector<std::uint16_t>{5, 3, 0x0A}));

    // A full list: the 66th indicator is refused after the assertion, and
    // the indicators held stay as they were.
    static PANEL_CHILD_ENTRY more[INDICATOR_SLOTS];
    const std::vector<std::uint16_t> held = IndicatorApp_slots();
    ASSERT_FALSE(held.empty());
    IndicatorApp_log_clear();
    const unsigned long asserted = host::assert_report_count();
    for (std::size_t k = 0; held.size() + k <= INDICATOR_SLOTS; ++k) {
        more[k] = *D(0x0F);
        Service(kB, 0x50, 1, &more[k], ooc_ptr(kPlain), 0);
    }
    Until([] { return Count(IndicatorApp_log(), "refused") == 1; }, "the 66th");
    EXPECT_EQ(host::assert_report_count(), asserted + 1);
    const std::vector<std::uint16_t> full = IndicatorApp_slots();
    ASSERT_EQ(full.size(), INDICATOR_SLOTS);
    EXPECT_TRUE(std::equal(held.begin(), held.end(), full.begin()));
    kt::finish();
}

TEST(UiServicesOnTheUiTask, IndicatorsByOwnerCountAndLayout) { RunScenario(IndicatorScenario); }

// The editors' indicators as the text editor and the message editor hand
// them over: the counter (its text, with the removal notice asked for) and
// the picture show in the editor's layout, the counter follows the typing
// and goes with its notice; other screens' layouts show neither.
const ucs2_char kCounter160[] = {'1', '6', '0', '/', '1', 0};
const ucs2_char kCounter155[] = {'1', '5', '5', '/', '1', 0};
const AttrWord kCounterA[] = {4, attr_long(ATTR_TEXT), reinterpret_cast<AttrWord>(kCounter160),
                              attr_short(INDICATOR_NOTIFY_ATTRIBUTE, 1)};
const AttrWord kCounterB[] = {4, attr_long(ATTR_TEXT), reinterpret_cast<AttrWord>(kCounter155),
                              attr_short(INDICATOR_NOTIFY_ATTRIBUTE, 1)};
const AttrWord kPicture[] = {3, attr_long(ATTR_ANIM_ID), 0x24};

// Pixels of the indicator bar's left part (the counter's place) that are not
// the white of the screen's background.
unsigned InkInTheBar() {
    unsigned n = 0;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 30; ++x) {
            const std::uint8_t* p = gdi_lcd_disp.pixels + 2 * (y * gdi_lcd_disp.width + x);
            if ((p[0] | p[1] << 8) != 0x0FFF) ++n;
        }
    return n;
}
void WakeOnFlush(int, int, int, int) { Wake(); }

void EditorIndicatorsScenario() {
    Start();
    PanelServer_flush_hook_set(WakeOnFlush);
    ScreenState(UI_SERVICE_INDICATORS, {2u + INDICATOR_EDITOR_LAYOUT});
    Until([] { return Count(IndicatorApp_log(), "layout 13") > 0; }, "the editor's layout");
    IndicatorApp_log_clear();
    Service(kA, 0x50, 1, edit_deleg_counter_indicator(), ooc_ptr(kCounterA), 0);
    Service(kA, 0x50, 1, D(INDICATOR_PICTURE), ooc_ptr(kPicture), 0);
    Until([] { return Count(IndicatorApp_log(), "event 7009 22") == 1; }, "the picture");
    Until([] { return InkInTheBar() > 0; }, "the counter drawn in the bar");
    EXPECT_EQ(IndicatorApp_log(), (Lines{"event 7002 23", "event 7002 FFFF", "event 7009 23", "event 7002 22",
                                         "event 7009 22"}));
    EXPECT_EQ(IndicatorApp_top_value(INDICATOR_EDITOR_COUNTER), ooc_ptr(kCounterA));
    EXPECT_EQ(IndicatorApp_top_value(INDICATOR_PICTURE), ooc_ptr(kPicture));

    Service(kA, 0x50, 2, edit_deleg_counter_indicator(), ooc_ptr(kCounterB), 0);
    Until([] { return Count(IndicatorApp_log(), "event 7009 23") == 2; }, "the counter's update");
    EXPECT_EQ(IndicatorApp_top_value(INDICATOR_EDITOR_COUNTER), ooc_ptr(kCounterB));

    GotClear();
    Service(kA, 0x50, 3, edit_deleg_counter_indicator(), 0, 0);
    Until([] { return !NoticesTo(kA).empty(); }, "the counter's removal notice");
    EXPECT_EQ(NoticesTo(kA), (std::vector<Notice>{{INDICATOR_REMOVED_NOTICE, ooc_ptr(edit_deleg_counter_indicator()), 0}}));
    Until([] { return Count(IndicatorApp_log(), "event 7003 23") == 1; }, "the counter's removal");
    // Its pixels go with it (the indicator panel has no area of its own
    // that a redraw would clear).
    Until([] { return InkInTheBar() == 0; }, "the bar without the counter");
    EXPECT_EQ(IndicatorApp_slots(), (std::vector<std::uint16_t>{INDICATOR_PICTURE}));

    // Another screen's layout (key 18) holds neither.
    Service(kA, 0x50, 1, edit_deleg_counter_indicator(), ooc_ptr(kCounterA), 0);
    ScreenState(UI_SERVICE_INDICATORS, {20});
    Until([] { return Count(IndicatorApp_log(), "layout 18") > 0; }, "layout 18");
    const Lines shown = After(IndicatorApp_log(), "layout 18");
    EXPECT_EQ(shown, (Lines{"event 700D", "event 7008 F"}));
    PanelServer_flush_hook_set(nullptr);
    kt::finish();
}

TEST(UiServicesOnTheUiTask, EditorCounterAndPictureInTheEditorsLayout) { RunScenario(EditorIndicatorsScenario); }

// ---- Notes ----


std::size_t Opens() { return Count(NoteApp_log(), "open"); }

// The shown note's panel reports that it has finished.
void Finish(std::uint8_t r1, std::uint8_t r2) {
    const std::size_t closes = Count(NoteApp_log(), "close");
    PanelNotice(UI_SERVICE_NOTES, NOTE_FINISHED, 0, r1, r2);
    Until([&] { return Count(NoteApp_log(), "close") > closes; }, "the close");
}

void NoteScenario() {
    Start();

    // Three owners: shown in arrival order, one closing notice each with
    // the result bytes.
    Service(kA, 0x52, 1, &kNote1, 0x11, 0x12);
    Service(kB, 0x52, 1, &kNote2, 0x21, 0);
    Service(kC, 0x52, 1, &kNote3, 0, 0);
    Until([] { return NoteApp_state() == 2 && NoteApp_queued() == 3; }, "the first note");
    Finish(1, 2);
    Until([] { return NoticesTo(kA).size() == 1 && Opens() == 2 && NoteApp_state() == 2; }, "the second note");
    EXPECT_TRUE(NoticesTo(kB).empty());
    Finish(3, 4);
    Until([] { return NoticesTo(kB).size() == 1 && Opens() == 3 && NoteApp_state() == 2; }, "the third note");
    Finish(5, 6);
    Until([] { return NoticesTo(kC).size() == 1 && NoteApp_queued() == 0; }, "the last notice");
    EXPECT_EQ(NoticesTo(kA), (std::vector<Notice>{{NOTE_FINISHED, 1, 2}}));
    EXPECT_EQ(NoticesTo(kB), (std::vector<Notice>{{NOTE_FINISHED, 3, 4}}));
    EXPECT_EQ(NoticesTo(kC), (std::vector<Notice>{{NOTE_FINISHED, 5, 6}}));
    // Only non-zero arguments were sent.
    EXPECT_EQ(Starting(NoteApp_log(), "command"), (Lines{"command 66 11", "command 144 12", "command 66 21"}));

    // A change of the shown note resends 66 and 144, never a zero; a change
    // of a queued note waits for its turn.
    NoteApp_log_clear();
    GotClear();
    Service(kA, 0x52, 1, &kNote1, 0x31, 0x32);
    Service(kB, 0x52, 1, &kNote2, 0x41, 0x42);
    Until([] { return NoteApp_state() == 2 && NoteApp_queued() == 2; }, "note 1");
    Service(kA, 0x52, 2, &kNote1, 0x33, 0);
    Service(kB, 0x52, 2, &kNote2, 0, 0x44);
    Service(kC, 0x52, 2, &kNote2, 0x55, 0x55);  // not C's note
    Until([] { return Count(NoteApp_log(), "command 66 33") == 1; }, "the change");

    // Withdrawing the queued note: no notice; withdrawing the shown one
    // closes it and its owner is told.
    Service(kB, 0x52, 3, &kNote2, 0, 0);
    Service(kA, 0x52, 3, &kNote1, 0, 0);
    Until([] { return NoticesTo(kA).size() == 1 && NoteApp_queued() == 0; }, "the withdrawals");
    EXPECT_TRUE(NoticesTo(kB).empty());
    EXPECT_EQ(Starting(NoteApp_log(), "command"), (Lines{"command 66 31", "command 144 32", "command 66 33"}));
    EXPECT_EQ(Count(NoteApp_log(), "withdrawn"), 1u);

    // Withdrawn before its panel opened: closed as it opens, and no notice.
    NoteApp_log_clear();
    GotClear();
    g_local_step = 1;
    Service(kB, 0x52, 1, &kNote2, 0x71, 0);
    Until([] { return NoteApp_state() == 2 && NoteApp_queued() == 2; }, "B's note with the local one queued");
    Finish(0, 0);
    Until([] { return Count(NoteApp_log(), "close") == 2 && NoteApp_queued() == 0; }, "the withdrawal");
    EXPECT_EQ(NoteApp_log(),
              (Lines{"open", "command 66 71", "close", "notice 41 0 0", "open", "withdrawn", "close"}));
    EXPECT_EQ(NoticesTo(kB).size(), 1u);
    EXPECT_TRUE(NoticesTo(kLocal).empty());

    // A notification while no note is shown is dropped.
    PanelNotice(UI_SERVICE_NOTES, 0x77, 0, 0);
    Until([] { return Count(NoteApp_log(), "dropped 77") == 1; }, "the drop");
    kt::finish();
}

TEST(UiServicesOnTheUiTask, NotesQueueChangeAndWithdraw) { RunScenario(NoteScenario); }

// ---- Soft indications ----

const PANEL_CHILD_ENTRY* Def(std::uint16_t item, std::uint8_t group = 0) { return soft_ind_definition(item, group); }
void Indication(std::uint16_t from, std::uint16_t event, const PANEL_CHILD_ENTRY* d, const AttrWord* value = nullptr) {
    Service(from, 0x51, event, d, ooc_ptr(value), 0);
}
SoftIndQueued Queued(std::uint16_t item) {
    for (const SoftIndQueued& q : SoftIndAppl_queue())
        if (q.item == item) return q;
    return {0, 0xFF, 0};
}

void SoftIndScenario() {
    Start();
    EXPECT_EQ(SoftIndAppl_modes(), 1) << "mode 1 from the start";

    // The alert definition overrides: what is added after it stays hidden.
    Indication(kA, SOFTIND_ADD, Def(126));
    Until([] { return Count(SoftIndAppl_log(), "visible 126") == 1; }, "the alert");
    Indication(kB, SOFTIND_ADD, Def(164));
    Indication(kB, SOFTIND_ADD, Def(134));
    Until([] { return Count(SoftIndAppl_log(), "visible 126") == 3; }, "two more passes");
    EXPECT_EQ(Count(SoftIndAppl_log(), "visible 164"), 0u);
    EXPECT_EQ(Count(SoftIndAppl_log(), "visible 134"), 0u);
    // A second add of a definition by another owner changes nothing.
    Indication(kC, SOFTIND_ADD, Def(134));
    Indication(kA, SOFTIND_REMOVE, Def(126));
    Indication(kB, SOFTIND_REMOVE, Def(164));
    Indication(kB, SOFTIND_REMOVE, Def(134));
    Until([] { return SoftIndAppl_queue().empty(); }, "all removed");

    // Mode 3 shows kind 3: priorities 1 and 2 go together.
    SoftIndAppl_log_clear();
    ScreenState(UI_SERVICE_SOFT_INDICATIONS, {23});
    Until([] { return Count(SoftIndAppl_log(), "mode 3") == 1; }, "mode 3");
    Indication(kA, SOFTIND_ADD, Def(52));
    Indication(kA, SOFTIND_ADD, Def(54));
    Until([] { return Queued(52).shown && Queued(54).shown; }, "priorities 1 and 2 together");
    EXPECT_EQ(Queued(52).priority, 1);
    EXPECT_EQ(Queued(54).priority, 2);
    Indication(kA, SOFTIND_REMOVE, Def(52));

    // The priority switch: the item-50/130 definition goes from 4 to 5, the
    // item-100 definition is hidden; then 5 and 2 do not go together.
    Indication(kA, SOFTIND_ADD, Def(100));
    Indication(kA, SOFTIND_ADD, Def(50));
    Until([] { return Count(SoftIndAppl_log(), "slot 130 4") == 1; }, "item 50 at priority 4");
    EXPECT_EQ(Queued(50).priority, 4);
    SoftIndAppl_log_clear();
    Indication(kA, SOFTIND_ADD, Def(102));
    Until([] { return Count(SoftIndAppl_log(), "slot 130 5") == 1 && Queued(50).shown; }, "item 50 at priority 5");
    EXPECT_EQ(Queued(50).priority, 5);
    Indication(kA, SOFTIND_REBUILD, Def(102));  // not a request: ignored
    // Through mode 2 and back: the rebuild shows kind 3 anew, and priorities
    // 5 and 2 do not go together (entry [5][2] is 0).
    SoftIndAppl_log_clear();
    ScreenState(UI_SERVICE_SOFT_INDICATIONS, {22});
    Until([] { return Count(SoftIndAppl_log(), "command 168") == 1; }, "a kind-2 turn in mode 2");
    EXPECT_FALSE(Queued(50).shown) << "kind 3 is not shown in mode 2";
    ScreenState(UI_SERVICE_SOFT_INDICATIONS, {23});
    Until([] { return Count(SoftIndAppl_log(), "mode 3") == 1 && Queued(50).shown; }, "mode 3 again");
    EXPECT_FALSE(Queued(54).shown);
    const Lines log = SoftIndAppl_log();
    EXPECT_GT(Count(log, "hidden 100"), 0u);
    EXPECT_EQ(Count(log, "visible 100"), 0u) << "hidden while the switch is queued";

    // Three texts rotate with 170 and start again with 172.
    static const std::uint16_t kTexts[] = {201, 202, 203, 0};
    SoftIndAppl_log_clear();
    PanelNotice(UI_SERVICE_SOFT_INDICATIONS, 178, 0, ooc_ptr(kTexts));
    for (std::uint16_t code : {174, 175, 174}) PanelNotice(UI_SERVICE_SOFT_INDICATIONS, code, 0, 0);
    Until([] { return Count(SoftIndAppl_log(), "command 172") == 1; }, "the wrap");
    Lines texts;
    for (const std::string& l : SoftIndAppl_log())
        if (l == "command 179" || l.rfind("command 176", 0) == 0 || l == "command 170" || l == "command 172")
            texts.push_back(l);
    EXPECT_EQ(texts,
              (Lines{"command 179", "command 176 201", "command 170", "command 176 202", "command 170",
                     "command 176 203", "command 170", "command 176 201", "command 172"}));

    // Byte 24 gives mode 4 without a call and mode 3 with one.
    ScreenState(UI_SERVICE_SOFT_INDICATIONS, {24});
    Until([] { return SoftIndAppl_modes() == (1 | 8); }, "mode 4");
    CallList(UI_SERVICE_SOFT_INDICATIONS, 1, {2});
    Until([] { return SoftIndAppl_call_state() == 1; }, "the call");
    ScreenState(UI_SERVICE_SOFT_INDICATIONS, {24});
    Until([] { return SoftIndAppl_modes() == (1 | 4); }, "mode 3 in the call");
    kt::finish();
}

TEST(UiServicesOnTheUiTask, SoftIndicationsByModePriorityAndText) { RunScenario(SoftIndScenario); }

// The idle screen's mode (byte 24, no call) coming with the operator's name
// (priority 0) and the date (7) queued before it: they go together; the
// panel answers the first turn shown (command 168) with the next turn
// (notification 165), so both end shown.
void SoftIndTurnsScenario() {
    Start();
    Indication(kA, SOFTIND_ADD, Def(100));
    Indication(kB, SOFTIND_ADD, Def(113));
    Until([] { return SoftIndAppl_queue().size() == 2; }, "both queued");
    ScreenState(UI_SERVICE_SOFT_INDICATIONS, {24});
    Until([] { return SoftIndAppl_modes() == (1 | 8); }, "mode 4");
    Until([] { return Queued(100).shown && Queued(113).shown; }, "the name and the date shown together");
    EXPECT_GE(Count(SoftIndAppl_log(), "command 168"), 1u);
    kt::finish();
}

TEST(UiServicesOnTheUiTask, SoftIndicationsTakeTheirTurnsOnTheIdleScreen) { RunScenario(SoftIndTurnsScenario); }

// ---- Soft notifications ----

const PANEL_DEFINITION* N(std::uint8_t priority) { return soft_notif_descriptor(priority); }
// A notification's value as the applications give it: the note parameter
// block whose text its panel shows.
const ucs2_char kNoteText[] = {'N', 'e', 'w', 0};
OocWord NoteBlock() {
    static const AttrWord block[] = {3, attr_long(0x3004), ooc_ptr(kNoteText)};
    return ooc_ptr(block);
}
// The text that the label of the notification panel `handle` shows.
const ucs2_char* PanelText(std::uint32_t handle) {
    auto* panel = static_cast<Panel*>(handle ? PanelServer_look_up(handle) : nullptr);
    void* label = panel ? panel_child_by_id(panel, 1) : nullptr;
    return label ? reinterpret_cast<const ucs2_char*>(widget_attribute(label, 0x3004)) : nullptr;
}
void Notification(std::uint16_t from, std::uint16_t sub, const PANEL_DEFINITION* d, OocWord value = 0,
                  OocWord priority = 0) {
    Service(from, 0x53, sub, d, value, priority);
}
std::uint32_t HandleOf(std::uint8_t priority) {
    for (const SoftNotifQueued& q : SoftNotifAppl_queue())
        if (q.priority == priority) return q.handle;
    return 0;
}
bool Opened(std::uint8_t priority) { return Count(SoftNotifAppl_log(), "opened " + std::to_string(priority)) > 0; }

void SoftNotifScenario() {
    Start();
    EXPECT_EQ(SoftNotifAppl_flags()[0], 2) << "before the first screen state";

    // Before the first screen state only the alarm's two (8 and 9) come up.
    Notification(kA, 0x7320, N(10), NoteBlock());
    Notification(kB, 0x7320, N(8), NoteBlock());
    Until([] { return Opened(8); }, "priority 8");
    Until([] { return PanelText(HandleOf(8)) == kNoteText; }, "the value's text on its panel");
    EXPECT_EQ(NoticesTo(kB), (std::vector<Notice>{{SOFTNOTIF_SHOWN_NOTICE, ooc_ptr(N(8)), 0}}));
    EXPECT_FALSE(Opened(10));
    const Lines early = SoftNotifAppl_log();
    EXPECT_EQ(Starting(early, "command"), (Lines{"command 153 8", "command 158 8"}));
    EXPECT_EQ(Count(early, "light"), 2u) << "a light request on every add";
    // 8 goes and 9 comes up; 10 still waits for the screen state.
    Notification(kB, 0x7322, N(8));
    Notification(kC, 0x7320, N(9), NoteBlock());
    Until([] { return Opened(9); }, "priority 9");
    EXPECT_FALSE(Opened(10));
    Notification(kC, 0x7322, N(9));
    Notification(kA, 0x7322, N(10));
    Until([] { return SoftNotifAppl_queue().empty(); }, "all removed");
    EXPECT_FALSE(Opened(10));

    // The normal screen: 10 comes up; 3 takes it down first.
    ScreenState(UI_SERVICE_SOFT_NOTIFICATIONS, {27});
    Until([] { return SoftNotifAppl_flags()[0] == 1; }, "state 1");
    SoftNotifAppl_log_clear();
    GotClear();
    Notification(kA, 0x7320, N(10), NoteBlock());
    Until([] { return Opened(10); }, "priority 10");
    Notification(kB, 0x7320, N(3), NoteBlock());
    Until([] { return Opened(3); }, "priority 3");
    const Lines preempt = SoftNotifAppl_log();
    const auto down = std::find(preempt.begin(), preempt.end(), "notice 40 10");
    const auto up = std::find(preempt.begin(), preempt.end(), "opened 3");
    ASSERT_NE(down, preempt.end());
    EXPECT_LT(down - preempt.begin(), up - preempt.begin());
    EXPECT_EQ(NoticesTo(kA), (std::vector<Notice>{{SOFTNOTIF_SHOWN_NOTICE, ooc_ptr(N(10)), 0},
                                                  {SOFTNOTIF_DOWN_NOTICE, ooc_ptr(N(10)), 0}}));

    // Dismissed: the owner is told 0x3E and the notification goes; the next
    // one is not brought up by the dismissal itself.
    GotClear();
    PanelNotice(UI_SERVICE_SOFT_NOTIFICATIONS, SOFTNOTIF_DISMISSED, HandleOf(3), 0);
    Until([] { return !NoticesTo(kB).empty(); }, "the dismissal");
    EXPECT_EQ(NoticesTo(kB), (std::vector<Notice>{{SOFTNOTIF_REMOVED_NOTICE, ooc_ptr(N(3)), 0}}));
    EXPECT_EQ(SoftNotifAppl_queue().size(), 1u);
    Notification(kA, 0x7322, N(10));

    // In mode 4 the dismissed notification stays and its owner gets 0x25.
    ScreenState(UI_SERVICE_SOFT_NOTIFICATIONS, {30});
    Until([] { return SoftNotifAppl_flags()[2] == 1; }, "mode 4");
    SoftNotifAppl_log_clear();
    GotClear();
    Notification(kC, 0x7320, N(24), NoteBlock());
    Until([] { return Opened(24); }, "priority 24");
    Until([] { return SoftNotifAppl_queue().size() == 1; }, "only 24");
    EXPECT_EQ(Starting(SoftNotifAppl_log(), "command"), (Lines{"command 153 24", "command 157 24"}));
    PanelNotice(UI_SERVICE_SOFT_NOTIFICATIONS, SOFTNOTIF_DISMISSED, HandleOf(24), 0);
    Until([] { return NoticesTo(kC).size() >= 2; }, "the dismissal in mode 4");
    // The screen states after the close show it again on the mode-4 screen.
    const std::vector<Notice> told = NoticesTo(kC);
    EXPECT_EQ(told[1], (Notice{SOFTNOTIF_DISMISSED, ooc_ptr(N(24)), 0}));
    EXPECT_EQ(SoftNotifAppl_queue().size(), 1u);
    Notification(kC, 0x7322, N(24));

    // The screen off: everything hidden; a notification added now waits.
    ScreenState(UI_SERVICE_SOFT_NOTIFICATIONS, {32});
    Until([] { return SoftNotifAppl_flags()[2] == 0; }, "off");
    SoftNotifAppl_log_clear();
    Notification(kA, 0x7320, N(11), NoteBlock());
    // A call whose count exceeds its payload: only the records it holds are
    // read; the call is active.
    CallList(UI_SERVICE_SOFT_NOTIFICATIONS, 5, {2});
    Until([] { return Count(SoftNotifAppl_log(), "call 5 0") == 1; }, "the call list");
    CallList(UI_SERVICE_SOFT_NOTIFICATIONS, 7, {});
    Until([] { return Count(SoftNotifAppl_log(), "call 7 0") == 1; }, "a list without records");
    EXPECT_FALSE(Opened(11));

    // During the call only what was added or updated in it comes up.
    ScreenState(UI_SERVICE_SOFT_NOTIFICATIONS, {27});
    Until([] { return SoftNotifAppl_flags()[0] == 1; }, "state 1 in the call");
    Notification(kB, 0x7320, N(17), NoteBlock());
    Until([] { return Opened(17); }, "priority 17");
    EXPECT_FALSE(Opened(11)) << "added before the call";
    Notification(kA, 0x7321, N(11), NoteBlock());
    Until([] { return Opened(11); }, "priority 11 updated in the call");
    EXPECT_EQ(SoftNotifAppl_queue().front().call_time, 1);
    // A kind-1 call listed keeps the call screen from taking over.
    CallList(UI_SERVICE_SOFT_NOTIFICATIONS, 1, {3});
    Until([] { return Count(SoftNotifAppl_log(), "call 1 1") == 1; }, "a kind-3 call");
    kt::finish();
}

TEST(UiServicesOnTheUiTask, SoftNotificationsByStatePriorityAndCall) { RunScenario(SoftNotifScenario); }

// The announcements of a received card (22), calendar object (24) and
// ringing tone (25) answer their soft keys and the end key with their own
// notices (view 61, discard 62, drop 60), each closing it; the other
// notifications' left soft key only dismisses (the neighbours 23 and 40
// among them).
void Key(std::uint16_t key) {
    kbd_server_key_event(key, KBD_PRESSED);
    kbd_server_key_event(key, KBD_RELEASED);
}
void SoftNotifReceptionKeysScenario() {
    Start();
    ScreenState(UI_SERVICE_SOFT_NOTIFICATIONS, {27});
    Until([] { return SoftNotifAppl_flags()[0] == 1; }, "state 1");
    struct Case {
        std::uint16_t key;
        std::uint16_t told;
    };
    for (const std::uint8_t priority : {22, 24, 25})
        for (const Case c : {Case{0xE003, SOFTNOTIF_RECEPTION_VIEW}, Case{0xE004, SOFTNOTIF_RECEPTION_DISCARD},
                             Case{0xE006, SOFTNOTIF_RECEPTION_DROP}}) {
            SCOPED_TRACE(std::to_string(priority) + " " + std::to_string(c.key));
            SoftNotifAppl_log_clear();
            GotClear();
            Notification(kA, 0x7320, N(priority), NoteBlock());
            Until([priority] { return Opened(priority); }, "the announcement");
            Until([priority] { return PanelText(HandleOf(priority)) == kNoteText; }, "its text");
            Key(c.key);
            Until([] { return NoticesTo(kA).size() >= 2; }, "the key's notice");
            EXPECT_EQ(NoticesTo(kA)[1], (Notice{c.told, ooc_ptr(N(priority)), 0}));
            Until([] { return SoftNotifAppl_queue().empty(); }, "the announcement gone");
        }
    for (const std::uint8_t priority : {23, 40}) {
        SCOPED_TRACE(priority);
        SoftNotifAppl_log_clear();
        GotClear();
        Notification(kA, 0x7320, N(priority), NoteBlock());
        Until([priority] { return Opened(priority); }, "another notification");
        Key(0xE003);
        Until([] { return NoticesTo(kA).size() >= 2; }, "its dismissal");
        EXPECT_EQ(NoticesTo(kA)[1], (Notice{SOFTNOTIF_REMOVED_NOTICE, ooc_ptr(N(priority)), 0}));
        Until([] { return SoftNotifAppl_queue().empty(); }, "the notification gone");
    }
    kt::finish();
}

TEST(UiServicesOnTheUiTask, ReceptionAnnouncementAnswersItsKeys) { RunScenario(SoftNotifReceptionKeysScenario); }

// ---- Call changes from the call server ----

// Each call change indication makes both services ask the call server for
// its list; the answer sets their call state, and the soft indications'
// byte 24 and the soft notifications' call screen follow it.
void CallChangesScenario() {
    Start();
    call_test_server_reset();
    ASSERT_NE(call_test_server_create(kCallServer), nullptr);
    EXPECT_FALSE(call_test_server_indicate(0x06)) << "not a call change";

    struct Case {
        std::uint8_t indication;
        std::vector<std::uint8_t> kinds;  // the records of the call list
        const char* ind_log;              // what the soft indications log
        const char* notif_log;            // what the soft notifications log
    };
    const Case cases[] = {
        {0x03, {2}, "call 1", "call 1 0"},
        {0x04, {2, 3}, "call 2", "call 2 1"},
        {0x05, {}, "call 0", "call 0 0"},
        {0x09, {1}, "call 1", "call 1 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.indication);
        std::vector<CallRecord> calls;
        for (std::uint8_t k : c.kinds) calls.push_back(call_test_server_record(k));
        call_test_server_calls_set(calls);
        const std::size_t asked = call_test_server_requests().size();
        const std::size_t ind = Count(SoftIndAppl_log(), c.ind_log);
        const std::size_t notif = Count(SoftNotifAppl_log(), c.notif_log);
        ASSERT_TRUE(call_test_server_indicate(c.indication));
        Until([&] {
            return Count(SoftIndAppl_log(), c.ind_log) > ind && Count(SoftNotifAppl_log(), c.notif_log) > notif;
        }, "both call states");
        EXPECT_EQ(SoftIndAppl_call_state(), c.kinds.size());
        const auto requests = call_test_server_requests();
        ASSERT_EQ(requests.size(), asked + 2) << "one query from each service";
        EXPECT_EQ(requests[asked], (Bytes{0, 0x20}));
        EXPECT_EQ(requests[asked + 1], (Bytes{0, 0x20}));
    }

    // In the call byte 24 gives the soft indications mode 3, and only a
    // notification added during the call comes up on the call screen.
    ScreenState(UI_SERVICE_SOFT_INDICATIONS, {24});
    Until([] { return SoftIndAppl_modes() == (1 | 4); }, "mode 3 in the call");
    call_test_server_calls_set({call_test_server_record(2)});
    ASSERT_TRUE(call_test_server_indicate(0x03));
    Until([] { return Count(SoftNotifAppl_log(), "call 1 0") >= 2; }, "a kind-2 call");
    ScreenState(UI_SERVICE_SOFT_NOTIFICATIONS, {28});
    Notification(kA, 0x7320, N(17), NoteBlock());
    Until([] { return Opened(17); }, "priority 17 on the call screen");
    EXPECT_EQ(SoftNotifAppl_queue().front().call_time, 1);

    // The call ends: without a call byte 24 gives mode 4.
    call_test_server_calls_set({});
    ASSERT_TRUE(call_test_server_indicate(0x09));
    Until([] { return SoftIndAppl_call_state() == 0 && Count(SoftNotifAppl_log(), "call 0 0") >= 2; }, "the end");
    ScreenState(UI_SERVICE_SOFT_INDICATIONS, {24});
    Until([] { return SoftIndAppl_modes() == (1 | 8); }, "mode 4 after the call");
    call_test_server_delete();
    kt::finish();
}

TEST(UiServicesOnTheUiTask, CallChangesBringTheCallList) { RunScenario(CallChangesScenario); }

}  // namespace
