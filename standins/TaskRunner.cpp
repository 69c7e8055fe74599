#include "TaskRunner.h"

#include <algorithm>

#include "cm_taskloop.h"
#include "os_fast_trace.h"

namespace {

// Message spy of the communication manager: header and payload to the monitor.
void RunnerTrace(std::uint8_t, const std::uint8_t* header, const std::uint8_t* payload) {
    if (!header || !payload) return;
    const std::uint32_t n = std::min<std::uint32_t>(kmf_payload_available(payload), 2000 - KMF_HEADER_SIZE);
    fast_mon_spy_trace(static_cast<std::uint32_t>(KMF_HEADER_SIZE + n), HW_VEXO_MSG_UJX_CL_SPY_DATA, header);
}

}  // namespace

C_TaskRunner::C_TaskRunner() = default;
C_TaskRunner::~C_TaskRunner() = default;

void C_TaskRunner::Run(const CM_ComMgrInstance* instance, const CM_TimerPair* timers, unsigned count) {
    const CM_TaskLoopConfig config = {instance, timers, count, nullptr, nullptr, RunnerTrace};
    CM_TaskLoop_Run(config);
}
