#include "dialog_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "SettingsChanged.h"
#include "service_recorder.h"
#include "cm_commgr.h"
#include "cm_group.h"
#include "cm_taskloop.h"
#include "fw_test_support.h"
#include "kavo_lcd_color.h"
#include "kbd_server.h"
#include "kernel_harness.h"
#include "im_editor_panel.h"
#include "kmf_msg.h"
#include "mtc.h"
#include "os_mem.h"
#include "outdev.h"
#include "pack_file.h"
#include "panel.h"
#include "panel_server.h"
#include "tasks.h"
#include "wgt_editor.h"
#include "ui_types.h"
#include "text.h"
#include "ui_scenario.h"
#include "zn.h"

namespace dialog_test {

namespace {

constexpr os_task_id kUi = ui_scenario::kUi;
constexpr os_task_id kApp = ui_scenario::kApp;
constexpr std::uint16_t kDriverObject = 0x24, kKeyboard = 0x1B, kSettings = 0x41, kCallerObject = 0x7C;
constexpr SimWord kGroupDone = 1001, kMarker = 1003, kRan = 1004;
// The driving task's own kernel timer: waiting on it blocks the task, so
// that the phone goes idle and its clock and timers run.
constexpr os_timer_id kDriverTimer = 130;
// A minute of the phone's time in ticks.
constexpr int kTickBound = 12000;

std::mutex g_lock;
std::vector<Result> g_results;
std::function<void(const Result&)> g_handler;
const void* g_watched = nullptr;
bool g_group_done = false;
unsigned g_markers = 0;
unsigned g_ran = 0;
unsigned g_ticks = 0;

// The innermost wait of the scenario, for the time-out's report (read from
// the process's main thread).
struct WaitRecord {
    const char* what;
    const char* file;
    unsigned line;
    std::atomic<unsigned> ticks{0};
};
std::atomic<const void*> g_wait{nullptr};
// The scenario's waits, innermost last (deeper ones than the table holds
// go unreported).
constexpr int kWaitDepth = 16;
WaitRecord g_wait_records[kWaitDepth];
int g_wait_depth = 0;
void (*g_timeout_report)() = nullptr;

void ReportTimeout() {
    const auto* w = static_cast<const WaitRecord*>(g_wait.load());
    if (w) {
        const char* file = std::strrchr(w->file, '/');
        std::fprintf(stderr, "waiting at %s:%u for %u ticks: %s\n", file ? file + 1 : w->file, w->line,
                     w->ticks.load(), w->what);
    } else {
        std::fprintf(stderr, "in no wait of the scenario\n");
    }
    if (g_timeout_report) g_timeout_report();
    std::fflush(stderr);
}

// ---- The caller in the UI task ----

ConnLayer g_caller{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};

// Message {0, 1, pointer to the action}: runs it and signals the driver.
OocWord CallerIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* m = ooc_as<std::uint8_t>(a2);
    if (m && m[1] == 1) {
        const std::function<void()>* action = nullptr;
        std::memcpy(&action, m + 8, sizeof action);
        (*action)();
    }
    CM_KMFMes_Free(m);
    os_msg_send_no_wait(kApp, kRan);
    return 0;
}

// Every other event is a dialog's result.
OocWord CallerResult(void*, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Result r{id, a1, a2, a3, 0, 0};
    std::function<void(const Result&)> handler;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (g_watched) {
            const auto* d = static_cast<const DialogFrame*>(g_watched);
            r.state = d->state;
            r.panel_state = d->panel_state;
        }
        g_results.push_back(r);
        handler = g_handler;
    }
    if (handler) handler(r);
    return 0;
}

const OocEvent kCallerEvents[] = {{CL_MESSAGE_IN, CallerIn}, {OOC_DEFAULT, CallerResult}, {0, nullptr}};
const OocClass kCallerClass = {&kCallerClass, &ConnLayer_Class, kCallerEvents, 2, sizeof(ConnLayer), "DialogCaller"};

void CreateCaller(std::uint16_t object) {
    g_caller.cls = &kCallerClass;
    g_caller.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    CM_ComMgr_Register(&g_caller, object, 0);
    CM_ComMgr_SetReady(&g_caller);
}

// ---- The driver's task ----

CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_records[8];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstance = {&g_dyn, g_records, kNoStart, nullptr, "CM_APP", 8, 0, 10};
const CM_TaskLoopConfig kLoop = {&kInstance, nullptr, 0, nullptr, nullptr, nullptr};

void Pump(const std::function<bool()>& until) {
    while (true) {
        {
            std::lock_guard<std::mutex> lock(g_lock);
            if (until()) return;
        }
        const SimWord w = os_msg_receive();
        if (w == kGroupDone) g_group_done = true;
        else if (w == kMarker) ++g_markers;
        else if (w == kRan) ++g_ran;
        else if (w == OS_TIMER_MSG_BASE + kDriverTimer) ++g_ticks;
        else CM_TaskLoop_Handle(kLoop, w);
    }
}

ConnLayer g_driver{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
OocWord DriverIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    CM_KMFMes_Free(ooc_as<std::uint8_t>(a2));
    return 0;
}
const OocEvent kDriverEvents[] = {{CL_MESSAGE_IN, DriverIn}, {0, nullptr}};
const OocClass kDriverClass = {&kDriverClass, &ConnLayer_Class, kDriverEvents, 1, sizeof(ConnLayer), "Driver"};

const CM_StartEntry kUiStart[] = {
    {PANEL_SERVER_OBJECT, 0, PanelServer_create},
    {UI_SERVICE_SOFT_NOTIFICATIONS, 0, service_recorder::create},
    {UI_SERVICE_SOFT_INDICATIONS, 0, service_recorder::create},
    {UI_SERVICE_NOTES, 0, service_recorder::create},
    {UI_SERVICE_INDICATORS, 0, service_recorder::create},
    {kCallerObject, 1, CreateCaller},
    {0, 0, nullptr},
};
std::uint8_t g_objects[0x140];
void (*g_scenario)() = nullptr;

// ---- A program's extras ----

PhoneExtras g_extras;
std::vector<CM_StartEntry> g_ui_start;
std::vector<const CM_GroupInfo*> g_group_table;
std::vector<std::uint32_t> g_group_ids;

bool HasExtras() {
    return !g_extras.groups.empty() || !g_extras.resume.empty() || g_extras.target_state != 0 || g_extras.before_groups;
}

// The UI start table: the extras' entries in place of the harness's own
// of the same objects, the others after them.
const CM_StartEntry* UiStartTable() {
    g_ui_start.clear();
    for (const CM_StartEntry* e = kUiStart; e->create; ++e) {
        const CM_StartEntry* replaced = e;
        for (const CM_StartEntry& x : g_extras.ui_start)
            if (x.object == e->object) replaced = &x;
        g_ui_start.push_back(*replaced);
    }
    for (const CM_StartEntry& x : g_extras.ui_start) {
        bool own = false;
        for (const CM_StartEntry* e = kUiStart; e->create; ++e) own = own || e->object == x.object;
        if (!own) g_ui_start.push_back(x);
    }
    g_ui_start.push_back({0, 0, nullptr});
    return g_ui_start.data();
}

// The test group (0) and the extras' groups, in one table.
void UseGroupTable() {
    if (g_extras.groups.empty()) return;
    std::uint32_t last = 0;
    for (const auto& g : g_extras.groups) last = std::max(last, g.first);
    g_group_table.assign(last + 1, nullptr);
    g_group_table[0] = &ui_scenario::detail::g_group;
    for (const auto& g : g_extras.groups) g_group_table[g.first] = g.second;
    CM_Group_TableUse(g_group_table.data(), static_cast<unsigned>(g_group_table.size()));
}

void ExtrasGroupsDone(const int* results, unsigned count) {
    for (unsigned i = 0; i < count; ++i) EXPECT_EQ(results[i], 0) << "group " << g_group_ids[i];
    os_msg_send_no_wait(kApp, ui_scenario::detail::g_done_word);
}

// The state-control task of a phone with extras: resumes the program's
// tasks, sets the target state, then starts the groups.
void ExtrasStarter() {
    if (g_extras.target_state) mtc_target_state_set(g_extras.target_state);
    for (os_task_id t : g_extras.resume) os_task_resume(t);
    if (g_extras.before_groups) g_extras.before_groups();
    GROUP_STARTER_TASK_entry();
}

void Start() {
    zn_init();
    std::memset(g_objects, ZN_TASK_NONE, sizeof g_objects);
    // 0x4A: the tone server, for a test that starts it in the UI task; 0xC6: the security code query;
    // 0x45 to 0x48, 0x4B, 0x72, 0xB6, 0xB7 and 0xC2: the phonebook, a call
    // server, the security server, an SS server, the terminal-state server,
    // the idle editor and the call applications, for the call applications
    // and their stand-ins; 0x74, 0xB8, 0xCC and 0xCD: the end key proxy,
    // the outgoing call screen, the end key application and the USSD
    // application; 0x1D, 0x1F and 0x28: the time, accessory and state
    // control servers' numbers, for a test's own servers of them.
    for (std::uint16_t o : {17, 0x1D, 0x1F, 0x28, 0x40, 0x45, 0x46, 0x47, 0x48, 0x4A, 0x4B, 0x6E, 0x6F, 0x70, 0x71,
                            0x72, 0x74, 0xB6, 0xB7, 0xB8, 0xC2, 0xC6, 0xCC, 0xCD, static_cast<int>(kCallerObject)})
        g_objects[o] = kUi;
    // The UI task's dynamic object numbers, which the dialogs take.
    for (std::uint16_t o = 246; o <= 295; ++o) g_objects[o] = kUi;
    for (std::uint16_t o : {10, static_cast<int>(kDriverObject), static_cast<int>(kKeyboard), static_cast<int>(kSettings)})
        g_objects[o] = kApp;
    for (const auto& r : g_extras.routes)
        if (r.first < sizeof g_objects) g_objects[r.first] = static_cast<std::uint8_t>(r.second);
    zn_object_table_use(g_objects, sizeof g_objects);
    ui_scenario::use_group("TEST_UI", {PANEL_SERVER_OBJECT, UI_SERVICE_SOFT_NOTIFICATIONS, UI_SERVICE_SOFT_INDICATIONS,
                                       UI_SERVICE_NOTES, UI_SERVICE_INDICATORS},
                           kGroupDone);
    UseGroupTable();
    CM_TaskLoop_Init(kLoop);
    g_driver.cls = &kDriverClass;
    CM_ComMgr_Register(&g_driver, kDriverObject, 0);
    CM_ComMgr_SetReady(&g_driver);
    ASSERT_NE(KBDServer_new(kKeyboard), nullptr);
    ASSERT_NE(settings_changed_standin_create(kSettings), nullptr);
    Pump([] { return g_group_done; });
    ASSERT_EQ(PanelServer_state(), 3);
    kbd_server_power_state_indicate(0);
    Settle();
    // The drawing object's shared text view is made by the first text run
    // and kept for the life of the system: one run now, so that the block
    // counts the tests take already hold it.
    InUi([] {
        OutDev* d = OutDev_get();
        ASSERT_NE(d, nullptr);
        static const std::uint16_t text[] = {'a', 0};
        WIDGET_RECT r{0, 0, 100, 20};
        ooc_send(d, OUTDEV_TEXT_MEASURE_DEFAULT, ooc_ptr(text), ooc_ptr(&r), 0);
    });
}

void Scenario() {
    Start();
    if (g_scenario && !::testing::Test::HasFatalFailure()) g_scenario();
    kt::finish();
}

}  // namespace

void* Caller() { return &g_caller; }

void OnResult(std::function<void(const Result&)> handler) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_handler = std::move(handler);
}

void Watch(const void* dialog) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_watched = dialog;
}

void UsePhoneExtras(PhoneExtras extras) { g_extras = std::move(extras); }

void Run(void (*scenario)()) { Run(scenario, nullptr); }

void Run(void (*scenario)(), void (*more)(kt::Tables&)) { Run(scenario, more, 90000); }

void Run(void (*scenario)(), void (*more)(kt::Tables&), std::uint32_t timeout_ms) {
    static void (*s_more)(kt::Tables&) = nullptr;
    s_more = more;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_results.clear();
        g_handler = nullptr;
        g_watched = nullptr;
    }
    g_group_done = false;
    g_markers = g_ran = g_ticks = 0;
    g_scenario = scenario;
    g_wait_depth = 0;
    g_wait.store(nullptr);
    kt::on_timeout(ReportTimeout);
    pack_test::PackFile::UseRunDirectoryPack();
    text_cache_reset_for_test();
    kavo_lcd_detect();
    tasks::ui_task_start_table_use(UiStartTable());
    g_group_ids = {0};
    for (const auto& g : g_extras.groups) g_group_ids.push_back(g.first);
    GroupStarterConfig groups = ui_scenario::group_start();
    if (!g_extras.groups.empty()) {
        groups.groups = g_group_ids.data();
        groups.count = static_cast<unsigned>(g_group_ids.size());
        groups.done = ExtrasGroupsDone;
    }
    EXPECT_EQ(ui_scenario::run(Scenario, 2, groups,
                               [](kt::Tables& t) {
                                   t.timer(kDriverTimer, "DRIVER_TIMER", kApp);
                                   if (s_more) s_more(t);
                                   if (HasExtras()) t.task(CM_MTC_TASK, "MTC_CTRL_TASK", ExtrasStarter, 20, 16, 4);
                               },
                               timeout_ms),
              0);
    tasks::ui_task_start_table_use(kUiStart);
    g_extras = PhoneExtras{};
    g_timeout_report = nullptr;
    kt::on_timeout(nullptr);
}

void InUi(const std::function<void()>& action) { InUiWith(action, [] {}); }

void InUiWith(const std::function<void()>& action, const std::function<void()>& meanwhile) {
    std::uint8_t* m = CM_KMFMes_Alloc(8 + sizeof(void*));
    std::memset(m, 0, 8 + sizeof(void*));
    m[1] = 1;
    const std::function<void()>* p = &action;
    std::memcpy(m + 8, &p, sizeof p);
    const unsigned target = g_ran + 1;
    CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, kCallerObject), &g_driver, 0x31, m);
    meanwhile();
    Pump([&] { return g_ran >= target; });
    Settle();
}

void Settle() {
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(ui_event_post(UI_EVENT_IGNORED), 1);
        const unsigned target = g_markers + 1;
        os_msg_send_no_wait(kApp, kMarker);
        Pump([&] { return g_markers >= target; });
    }
}

void Tick() {
    const unsigned target = g_ticks + 1;
    os_timer_start(kDriverTimer, 1);
    Pump([&] { return g_ticks >= target; });
}

bool SettleUntil(const std::function<bool()>& until, int rounds, const char* file, unsigned line) {
    ScenarioWait wait("SettleUntil", file, line);
    for (int i = 0; i < rounds; ++i) {
        if (until()) return true;
        Settle();
    }
    // What waits on the phone's clock: the simulated timer hardware runs
    // only while the phone is idle, so rounds alone would starve it. A tick
    // at a time with this task blocked, then a round, up to a minute of the
    // phone's time.
    for (int tick = 0; tick < kTickBound; ++tick) {
        if (until()) return true;
        Tick();
        Settle();
        wait.Ticked();
    }
    return until();
}

ScenarioWait::ScenarioWait(const char* what, const char* file, unsigned line) : depth_(g_wait_depth) {
    if (depth_ < kWaitDepth) {
        WaitRecord& r = g_wait_records[depth_];
        r.what = what;
        r.file = file;
        r.line = line;
        r.ticks = 0;
        g_wait.store(&r);
    }
    ++g_wait_depth;
}

ScenarioWait::~ScenarioWait() {
    g_wait_depth = depth_;
    g_wait.store(depth_ > 0 && depth_ <= kWaitDepth ? &g_wait_records[depth_ - 1] : nullptr);
}

void ScenarioWait::Ticked() {
    if (depth_ < kWaitDepth) ++g_wait_records[depth_].ticks;
}

void OnTimeoutReport(void (*report)()) { g_timeout_report = report; }

void Key(std::uint16_t key) {
    kbd_server_key_event(key, 1);
    kbd_server_key_event(key, 0);
    Settle();
}

std::vector<Result> Results() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_results;
}

void ClearResults() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_results.clear();
}

std::vector<std::uint16_t> Events() {
    std::vector<std::uint16_t> out;
    for (const Result& r : Results()) out.push_back(r.event);
    return out;
}

unsigned LiveBlocks() { return kt::live_blocks(); }

void* PanelOf(const void* dialog) {
    const auto* app = static_cast<const PanelApp*>(dialog);
    return app && app->handle ? PanelServer_look_up(app->handle) : nullptr;
}

void* ChildOf(const void* dialog, std::uint16_t id) {
    auto* panel = static_cast<Panel*>(PanelOf(dialog));
    return panel ? panel_child_by_id(panel, id) : nullptr;
}

void* DialogOfClass(const OocClass* cls) {
    for (std::uint16_t o = 246; o <= 295; ++o) {
        void* d = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, o));
        if (!d) continue;
        const bool found = !CL_IsProxy(d) && ooc_class_of(d) == cls;
        ooc_send0(d, CL_RELEASE);
        if (found) return d;
    }
    return nullptr;
}

std::u16string EditorPanelText(const std::function<void*()>& find) {
    std::u16string out;
    InUi([&] {
        void* editor = find();
        void* model = editor ? panel_child_by_id(static_cast<Panel*>(editor), EDP_EDITOR_ID) : nullptr;
        const auto* t = model ? reinterpret_cast<const char16_t*>(ooc_send0(model, VE_GET_TEXT)) : nullptr;
        out = t ? t : u"";
    });
    return out;
}

}  // namespace dialog_test
