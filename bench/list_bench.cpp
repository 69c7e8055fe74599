// A windowed list of 1,000 items on the panel server of a phone task: focus
// moves down the list, each followed by a screen update cycle, beside update
// cycles alone (the list redrawn without a move) in the same run.
#include <benchmark/benchmark.h>

#include "SimConfig.h"
#include "SimDisplayPort.h"
#include "bench_kernel_tables.h"
#include "cm_commgr.h"
#include "cm_taskloop.h"
#include "host/sync.h"
#include "panel.h"
#include "panel_server.h"
#include "pnl_list.h"
#include "test_widgets.h"
#include "uilayout.h"

namespace {

constexpr os_task_id kUi = 28;
constexpr int kSteps = 50;  // moves (or bare updates) per iteration

// A panel with the list in zone 1 (the whole application area) on a grid of
// 8 rows; items are test widgets the list makes from its template.
constexpr std::uint16_t kPanelLayout = 400, kListLayout = 230;
const UILAYOUT_ZONE kZones[] = {{1, 1, 0, 0, 128, 128}};
const UILAYOUT_ZONE kGrid[] = {{1, 0, 8, 1, 0, 0}};
const UILAYOUT_RECORD kLayouts[] = {{kListLayout, 0, 0, 1, kGrid}, {kPanelLayout, 0, 0, 1, kZones}};
const UILAYOUT_SET kSet{kLayouts, 2, nullptr, 0};
const AttrWord kItemAttributes[] = {3, attr_short(ATTR_BORDER, 1), attr_short(ATTR_TRANSPARENT, 0)};
const PANEL_CHILD_ENTRY kItem{1, 0, &TestWidget_Class.base, 0, 0, kItemAttributes, nullptr, 0};
const AttrWord kListAttributes[] = {
    6, attr_long(LIST_ATTR_LAST_INDEX), 999, attr_short(LIST_ATTR_CACHE_SIZE, 2), attr_long(LIST_ATTR_TEMPLATE),
    reinterpret_cast<AttrWord>(&kItem)};
const PANEL_DEFINITION kListDefinition{nullptr, nullptr, kListLayout};
const PANEL_CHILD_ENTRY kChildren[] = {
    {1, 0, &ListPanel_Class.base, 1 | PANEL_ZONE_LAST, 0, kListAttributes, &kListDefinition, 0}};
const PANEL_DEFINITION kDefinition{kChildren, nullptr, kPanelLayout};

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

std::atomic<bool> g_moves{true};
host::Semaphore g_done(0, 1);
ListPanel* g_list = nullptr;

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
    ooc_send(PanelServer_look_up(0), PANEL_OPEN_CHILD, ooc_ptr(&g_owner), ooc_ptr(&kDefinition), 1);
    Update();
    auto* panel = static_cast<Panel*>(static_cast<Panel*>(PanelServer_look_up(0))->children[0]);
    g_list = static_cast<ListPanel*>(panel->children[0]);
    ooc_send(g_list, PM_PS_LIST_SHOWITEM, 0, 0, 0);  // the first window from the template
    Update();
    for (;;) {
        const SimWord w = os_msg_receive();
        if (w != bench::kRequestWord) {
            CM_TaskLoop_Handle(kLoop, w);
            continue;
        }
        for (int i = 0; i < kSteps; ++i) {
            if (g_moves.load()) {
                // Down the list; back to the top at the end.
                if (g_list->focus >= g_list->last_index)
                    ooc_send(g_list, PM_PS_LIST_SHOWITEM, 0, 0, 0);
                else
                    ooc_send1(g_list, PM_PS_LIST_MOVE, 1);
            } else {
                CoreWidget_SetDirty(g_list, 1);
                PanelServer_relayout();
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
        uilayout_set_install(&kSet);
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

void Run(benchmark::State& state, bool moves) {
    StartOnce();
    g_moves.store(moves);
    for (auto _ : state) {
        bench::Request(kUi);
        g_done.wait();
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
    state.SetLabel(moves ? "items = moves, each with an update" : "items = update cycles");
}

void BM_ListMoveAndUpdate(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_ListMoveAndUpdate)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: update cycles of the same screen without a move.
void BM_ListUpdateOnly(benchmark::State& state) { Run(state, false); }
BENCHMARK(BM_ListUpdateOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
