// The application-protocol task: the servers of the WAP stack.
#include <atomic>

#include "cardread_server.h"
#include "host/fatal.h"
#include "http_server.h"
#include "ssl_srv.h"
#include "task_support.h"
#include "tasks.h"
#include "wdp_server.h"
#include "wim_server.h"
#include "wsp_server.h"

namespace {

const CM_StartEntry kApplProtStart[] = {{0x34, 0, WDPServer_Create},    {0x35, 0, WSPServer_Initialize},
                                        {0x36, 0, ssl_srv_create},      {0x37, 0, http_create},
                                        {0x3E, 0, wim_server_create},   {CARDREAD_SERVER_OBJECT, 0, cardread_create},
                                        {0, 0, nullptr}};

}  // namespace

TASK_COMMGR_INSTANCE_START(g_appl_prot_commgr, "CM_APPL_PROT", 15, 16, kApplProtStart, 229, 230, 231, 232, 233,
                           234, 235, 236, 237, 243, 0)

namespace {

// One OS timer carries all three framework timer lists of the task.
const CM_TimerPair kApplProtTimers[] = {{134, CM_TIMER_KIND_SHORT}};  // APPL_PROT_CM_TIMER_1

// A test's taker of the task's simple events (none: the loop frees them).
std::atomic<int (*)(CM_SimpleEvent*)> g_test_events{nullptr};

int TestEvents(CM_SimpleEvent* block) {
    int (*events)(CM_SimpleEvent*) = g_test_events.load();
    return events ? events(block) : 0;
}

// Any other timer of the task is an internal error.
int OtherTimer(std::uint16_t os_timer) {
    if (os_timer == 134) return 0;
    host::assert_report("0", __FILE__, 256);
    return 1;
}

}  // namespace

void tasks::appl_prot_task_events_use(int (*events)(CM_SimpleEvent* block)) { g_test_events.store(events); }

void APPL_PROT_TASK_entry() {
    static const CM_TaskLoopConfig config = {&g_appl_prot_commgr, kApplProtTimers, 1, OtherTimer, TestEvents,
                                             tasks::commgr_trace};
    CM_TaskLoop_Run(config);
}
