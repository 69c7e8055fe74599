/*
 * Counts each report in lock-free atomics, once in the total and once for the task running at that
 * moment.
 */
#include "MtcIdleAlive.h"

#include <atomic>

#include "os.h"

namespace {
std::atomic<unsigned long> reports{0};
std::atomic<unsigned long> reports_on[OS_TASK_AMOUNT];
}  // namespace

void mtc_idle_task_alive_set() {
    reports.fetch_add(1);
    const os_task_id task = os_current_task_get();
    // A task number outside the table counts in the total alone.
    if (task < OS_TASK_AMOUNT) reports_on[task].fetch_add(1);
}

unsigned long mtc_idle_task_alive_count() { return reports.load(); }

unsigned long mtc_idle_task_alive_count_on(std::uint8_t task) {
    return task < OS_TASK_AMOUNT ? reports_on[task].load() : 0;
}
