// The panel server's screen update cycles a second on a phone task: a full
// update (relayout of a panel of 20 framed widgets, every border drawn, the
// flush one cycle later) and a partial one (one dirty widget redrawn and
// flushed), beside a bare flush of the whole display in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "SimConfig.h"
#include "SimDisplayPort.h"
#include "bench_kernel_tables.h"
#include "cm_commgr.h"
#include "cm_taskloop.h"
#include "colorscheme.h"
#include "host/sync.h"
#include "panel.h"
#include "panel_server.h"
#include "test_widgets.h"
#include "uilayout.h"

namespace {

constexpr os_task_id kUi = 28;
constexpr int kUpdates = 50;  // updates per iteration

// Twenty zones of 32 by 25 pixels, five rows of four.
struct Screen {
    UILAYOUT_ZONE zones[20];
    UILAYOUT_RECORD layout;
    UILAYOUT_SET set;
    PANEL_CHILD_ENTRY children[20];
    PANEL_DEFINITION definition;
    Screen() {
        for (int i = 0; i < 20; ++i) {
            zones[i] = UILAYOUT_ZONE{static_cast<std::uint16_t>(i + 1), 1, static_cast<std::uint8_t>(i % 4 * 32),
                                     static_cast<std::uint8_t>(i / 4 * 25), 25, 32};
            children[i] = PANEL_CHILD_ENTRY{static_cast<std::uint16_t>(i + 1), 0, &TestWidget_Class.base,
                                            static_cast<std::uint16_t>((i + 1) | (i == 19 ? PANEL_ZONE_LAST : 0)), 0,
                                            kFramed, nullptr, 0};
        }
        layout = UILAYOUT_RECORD{400, 0, 0, 20, zones};
        set = UILAYOUT_SET{&layout, 1, nullptr, 0};
        definition = PANEL_DEFINITION{children, nullptr, 400};
    }
    static constexpr AttrWord kFramed[] = {3, attr_short(ATTR_BORDER, 1), attr_short(ATTR_TRANSPARENT, 0)};
};
Screen g_screen;

CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_records[16];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstance = {&g_dyn, g_records, kNoStart, nullptr, "CM_UI", 16, 0, 17};
const CM_TimerPair kTimers[] = {{112, 1}};
const CM_TaskLoopConfig kLoop = {&kInstance, kTimers, 1, nullptr, nullptr, nullptr};

OocWord Drop(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    CM_KMFMes_Free(reinterpret_cast<std::uint8_t*>(a2));
    return 0;
}
const OocEvent kOwnerEvents[] = {{CL_MESSAGE_IN, Drop}, {0, nullptr}};
const OocClass kOwnerClass = {&kOwnerClass, &ConnLayer_Class, kOwnerEvents, 1, sizeof(ConnLayer), "BenchOwner"};
ConnLayer g_owner{&kOwnerClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};

std::atomic<bool> g_full{true};
host::Semaphore g_done(0, 1);
Panel* g_panel = nullptr;

// One update as the UI task runs it when idle: cycles while messages
// between its objects were delivered.
void Update() {
    PanelServer_idle_update();
    while (CM_ComMgr_DrainLocalQueue() != 0) PanelServer_idle_update();
}

void UiTask() {
    CM_TaskLoop_Init(kLoop);
    CM_ComMgr_Register(&g_owner, 0x55, 0);
    CM_ComMgr_SetReady(&g_owner);
    PanelServer_create(PANEL_SERVER_OBJECT);
    MessageParser* s = PanelServer_get();
    CM_ComMgr_SetReady(s);
    ooc_send0(s, CL_START);
    ooc_send(PanelServer_look_up(0), PANEL_OPEN_CHILD, ooc_ptr(&g_owner), ooc_ptr(&g_screen.definition), 1);
    Update();
    g_panel = static_cast<Panel*>(static_cast<Panel*>(PanelServer_look_up(0))->children[0]);
    for (;;) {
        const SimWord w = os_msg_receive();
        if (w != bench::kRequestWord) {
            CM_TaskLoop_Handle(kLoop, w);
            continue;
        }
        for (int i = 0; i < kUpdates; ++i) {
            if (g_full.load()) {
                s->update_flags |= PS_UPDATE_RELAYOUT;
                s->relayout = 1;
            } else {
                CoreWidget_SetDirty(g_panel->children[i % 20], 1);
            }
            Update();
        }
        g_done.post();
    }
}

void IdleTask() {
    static std::uint8_t routes[0x60];
    for (std::uint8_t& r : routes) r = ZN_TASK_NONE;
    routes[17] = routes[0x40] = routes[0x55] = kUi;
    zn_object_table_use(routes, sizeof routes);
    zn_init();
    bench::RequestInterruptInstall();
    os_task_resume(kUi);
    os_idle_loop();
}

void StartOnce() {
    static const bool ready = [] {
        SimConfigSetProperty("rundir", R740_RUN_DIR "/");
        uilayout_set_install(&g_screen.set);
        SimDisplayPortResetForTest();
        const std::uint32_t init[3] = {SIM_DISPLAY_INIT, 128, 128};
        SimDisplayPortWrite(0, sizeof init, init);
        bench::StartKernelOnce(262144, 16, [](bench::KernelTables& t) {
            t.task(kUi, "UI_TASK", UiTask, 50);
            t.timer(112) = os_timer_table_entry{OS_TIMER_FLAG_MESSAGE, kUi, {0, 0}, OS_TIMER_MSG_BASE + 112};
            t.task(OS_IDLE_TASK, "OS_IDLE_TASK", IdleTask, 255);
        });
        return true;
    }();
    (void)ready;
}

void Run(benchmark::State& state, bool full) {
    StartOnce();
    g_full.store(full);
    for (auto _ : state) {
        bench::Request(kUi);
        g_done.wait();
    }
    state.SetItemsProcessed(state.iterations() * kUpdates);
    state.SetLabel("items = screen updates");
}

void BM_FullUpdate(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_FullUpdate)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PartialUpdate(benchmark::State& state) { Run(state, false); }
BENCHMARK(BM_PartialUpdate)->Unit(benchmark::kMillisecond)->UseRealTime();

// The baseline: a flush of the whole display alone.
void BM_BareFlush(benchmark::State& state) {
    StartOnce();
    for (auto _ : state) gdi_lcd_flush_area(&gdi_lcd_disp, 0, 0, 128, 128, nullptr);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("items = flushes");
}
BENCHMARK(BM_BareFlush);

}  // namespace
