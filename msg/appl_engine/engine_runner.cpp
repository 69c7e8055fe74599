/*
 * Runs a framework task's loop from an instance, its timers and a trace callback, and keeps the
 * static runners and the globals block that the accessor functions hand out.
 */
#include "engine_runner.h"

#include "cm_taskloop.h"

C_TaskRunner::C_TaskRunner() = default;
C_TaskRunner::~C_TaskRunner() = default;

void C_TaskRunner::Run(const CM_ComMgrInstance* instance, const CM_TimerPair* timers, unsigned count,
                       CM_TraceCallback trace) {
    const CM_TaskLoopConfig config = {instance, timers, count, nullptr, nullptr, trace};
    CM_TaskLoop_Run(config);
}

MessagingTaskRunner::~MessagingTaskRunner() = default;
UiTaskRunner::~UiTaskRunner() = default;

namespace {

MessagingTaskRunner g_messaging_runner;
UiTaskRunner g_ui_runner;
// Zeroed at start, so a server that was never created reads as null.
EngineGlobals g_globals{};

}  // namespace

C_TaskRunner* messaging_task_object_get() { return &g_messaging_runner; }
C_TaskRunner* ui_task_object_get() { return &g_ui_runner; }

EngineGlobals& engine_globals() { return g_globals; }
