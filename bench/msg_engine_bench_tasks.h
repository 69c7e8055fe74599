// The message engine's two tasks for its benchmarks: MESSAGING_TASK and the
// UI task on the kernel, the engine's objects routed to them, and the start
// that waits until both tasks have said they are ready.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <utility>

#include "bench_kernel_tables.h"
#include "engine_tasks.h"
#include "host/sync.h"
#include "os.h"
#include "zn.h"

namespace bench {

constexpr os_task_id kEngineMessagingTask = 42;
constexpr os_task_id kEngineUiTask = 28;

// The idle task's entry: the routes of the engine's objects (and the
// benchmark's own, `extra`: object and task), the framework, the tasks
// resumed, then the idle loop.
inline void EngineTasksIdle(std::initializer_list<std::pair<std::uint16_t, os_task_id>> extra = {}) {
    static std::array<std::uint8_t, 0x400> routes;
    routes.fill(ZN_TASK_NONE);
    routes[20] = kEngineMessagingTask;
    routes[17] = kEngineUiTask;
    routes[ENGINE_STORAGE_SERVER_OBJECT] = kEngineMessagingTask;
    routes[ENGINE_UI_SERVER_OBJECT] = kEngineUiTask;
    for (const auto& [object, task] : extra) routes[object] = task;
    zn_object_table_use(routes.data(), static_cast<std::uint16_t>(routes.size()));
    zn_init();
    RequestInterruptInstall();
    os_task_resume(kEngineMessagingTask);
    os_task_resume(kEngineUiTask);
    os_idle_loop();
}

// Starts the kernel with the three entries once, and waits once for the two
// posts of `ready` that the tasks give when they are set up.
inline void EngineTasksStartOnce(void (*messaging)(), void (*ui)(), void (*idle)(), host::Semaphore& ready) {
    StartKernelOnce(65536, 16, [&](KernelTables& t) {
        t.task(kEngineMessagingTask, "MESSAGING_TASK", messaging, 10);
        t.task(kEngineUiTask, "UI_TASK", ui, 10);
        t.task(OS_IDLE_TASK, "OS_IDLE_TASK", idle, 255);
    });
    static std::once_flag started;
    std::call_once(started, [&] {
        ready.wait();
        ready.wait();
    });
}

}  // namespace bench
