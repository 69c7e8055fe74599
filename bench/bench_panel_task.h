// The UI task of the panel benchmarks: the panel server on a phone task of
// its own (manager instance "CM_UI", framework timer 112), a panel opened
// from the benchmark's definition, and on each request of the benchmark's
// thread a batch of steps, each followed by a screen update cycle.
#pragma once

#include <cstdint>

#include "SimConfig.h"
#include "SimDisplayPort.h"
#include "bench_kernel_tables.h"
#include "cm_commgr.h"
#include "cm_taskloop.h"
#include "host/sync.h"
#include "panel.h"
#include "panel_server.h"
#include "uilayout.h"

namespace bench::panel_task {

constexpr os_task_id kUi = 28;

inline CM_ComMgrDyn dyn;
inline CM_ComMgrRecord records[16];
inline const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
inline const CM_ComMgrInstance kInstance = {&dyn, records, kNoStart, nullptr, "CM_UI", 16, 0, 17};
inline const CM_TimerPair kTimers[] = {{112, 1}};
inline const CM_TaskLoopConfig kLoop = {&kInstance, kTimers, 1, nullptr, nullptr, nullptr};

inline OocWord Drop(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    CM_KMFMes_Free(reinterpret_cast<std::uint8_t*>(a2));
    return 0;
}
inline const OocEvent kOwnerEvents[] = {{CL_MESSAGE_IN, Drop}, {0, nullptr}};
inline const OocClass kOwnerClass = {&kOwnerClass, &ConnLayer_Class, kOwnerEvents, 1, sizeof(ConnLayer), "BenchOwner"};
inline ConnLayer owner{&kOwnerClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};

// One update as the UI task runs it when idle: cycles while messages
// between its objects were delivered.
inline void Update() {
    PanelServer_idle_update();
    while (CM_ComMgr_DrainLocalQueue() != 0) PanelServer_idle_update();
}

// On the UI task: starts its manager and the panel server, opens
// `definition` on the root panel and returns the panel opened.
inline Panel* Open(const PANEL_DEFINITION* definition) {
    CM_TaskLoop_Init(kLoop);
    CM_ComMgr_Register(&owner, 0x55, 0);
    CM_ComMgr_SetReady(&owner);
    PanelServer_create(PANEL_SERVER_OBJECT);
    MessageParser* s = PanelServer_get();
    CM_ComMgr_SetReady(s);
    ooc_send0(s, CL_START);
    ooc_send(PanelServer_look_up(0), PANEL_OPEN_CHILD, ooc_ptr(&owner), ooc_ptr(definition), 1);
    Update();
    return static_cast<Panel*>(static_cast<Panel*>(PanelServer_look_up(0))->children[0]);
}

// On the UI task, for ever: its messages go to its loop; each request runs
// `step(i)` `count` times, each followed by an update, then posts `done`.
template <class Step>
[[noreturn]] void Serve(int count, Step step, host::Semaphore& done) {
    for (;;) {
        const SimWord w = os_msg_receive();
        if (w != kRequestWord) {
            CM_TaskLoop_Handle(kLoop, w);
            continue;
        }
        for (int i = 0; i < count; ++i) {
            step(i);
            Update();
        }
        done.post();
    }
}

inline void IdleTask() {
    static std::uint8_t routes[0x60];
    for (std::uint8_t& r : routes) r = ZN_TASK_NONE;
    routes[17] = routes[0x40] = routes[0x55] = kUi;
    zn_object_table_use(routes, sizeof routes);
    zn_init();
    RequestInterruptInstall();
    os_task_resume(kUi);
    os_idle_loop();
}

// Once a process: the layouts `set`, a 128 by 128 display and the phone
// with the UI task `ui` and the idle task.
inline void StartOnce(const UILAYOUT_SET* set, void (*ui)()) {
    static const bool ready = [set, ui] {
        SimConfigSetProperty("rundir", R740_RUN_DIR "/");
        uilayout_set_install(set);
        SimDisplayPortResetForTest();
        const std::uint32_t init[3] = {SIM_DISPLAY_INIT, 128, 128};
        SimDisplayPortWrite(0, sizeof init, init);
        StartKernelOnce(262144, 16, [ui](KernelTables& t) {
            t.task(kUi, "UI_TASK", ui, 50);
            t.timer(112) = os_timer_table_entry{OS_TIMER_FLAG_MESSAGE, kUi, {0, 0}, OS_TIMER_MSG_BASE + 112};
            t.task(OS_IDLE_TASK, "OS_IDLE_TASK", IdleTask, 255);
        });
        return true;
    }();
    (void)ready;
}

}  // namespace bench::panel_task
