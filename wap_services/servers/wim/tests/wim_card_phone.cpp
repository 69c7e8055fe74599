/*
 * Boots a small simulated phone around one test script. run() stores the script, lists the tasks
 * and timers and starts the phone; TaskX then sets up routing, the message loop, permanent memory
 * and the card reader before calling the script. The script pointer travels through a file-level
 * variable because a task entry takes no arguments.
 */
#include "wim_card_phone.h"

#include <array>

#include "cardread_server.h"
#include "cm_commgr.h"
#include "cm_taskloop.h"
#include "fw_test_support.h"
#include "kernel_harness.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "zn.h"

namespace wcp {

namespace {

using fwt::kCmX;
using fwt::kTaskX;

constexpr os_timer_id kShort = 2;

void (*g_script)() = nullptr;

CM_ComMgrDyn dyn_x;
CM_ComMgrRecord rec_x[12];
std::uint16_t numbers_x[] = {0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0};
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
CM_ComMgrInstance inst_x = {&dyn_x, rec_x, kNoStart, numbers_x, "CM_X", 12, 0, kCmX};
const CM_TimerPair kTimersX[] = {{kShort, 1}};
CM_TaskLoopConfig loop_x = {&inst_x, kTimersX, 1, nullptr, nullptr, nullptr};

void routes() {
    static const std::array<std::uint8_t, 128> table = [] {
        std::array<std::uint8_t, 128> t{};
        t.fill(ZN_TASK_NONE);
        t[kCmX] = kTaskX;
        // Covers 0x20 to 0x2F, so the numbers 0x21 to 0x26 in numbers_x all route to this task.
        for (int o = 0x20; o < 0x30; ++o) t[o] = kTaskX;
        t[CARDREAD_SERVER_OBJECT] = kTaskX;
        t[0x75] = kTaskX;
        return t;
    }();
    zn_object_table_use(table.data(), static_cast<std::uint16_t>(table.size()));
}

void TaskX() {
    routes();
    zn_init();
    CM_TaskLoop_Init(loop_x);
    pmm_init();
    cardread_create(CARDREAD_SERVER_OBJECT);
    settle();
    g_script();
    // Delivers what the script left queued while permanent memory is still running.
    settle();
    pmm_stop();
    kt::finish();
    for (;;) CM_TaskLoop_Handle(loop_x, os_msg_receive());
}

}  // namespace

void settle() {
    // A delivered message may queue another, so draining repeats until a round handles none. The
    // cap ends an endless exchange after 1000 rounds, even with messages left.
    for (int round = 0; round < 1000; ++round) {
        CM_ComMgr_UpdateSubscriptions();
        if (CM_ComMgr_DrainLocalQueue() == 0) return;
    }
}

std::uint32_t live_blocks() { return kt::live_blocks(); }

int run(void (*script)()) {
    g_script = script;
    // Each run on a fresh folder of its own.
    PmmTestFolder folder;
    kt::Tables t;
    t.task(kTaskX, "TASK_X", TaskX, 100, 32, 4);
    t.task(PMM_CLEAN_UP_TASK, "PMM_CLEAN_UP_TASK", PMM_CLEAN_UP_TASK_entry, 210, 32, 0);
    t.task(PMM_WRITE_BACK_TASK, "PMM_WRITE_BACK_TASK", PMM_WRITE_BACK_TASK_entry, 200, 32, 0);
    t.timer(kShort, "CARD_T_SHORT", kTaskX);
    t.timer(PMM_WAIT_FOR_ERASURE_TIMER, "PMM_WAIT_FOR_ERASURE_TIMER", PMM_CLEAN_UP_TASK);
    kt::resume_order({PMM_CLEAN_UP_TASK, PMM_WRITE_BACK_TASK, kTaskX});
    return kt::run_phone(t);
}

}  // namespace wcp
