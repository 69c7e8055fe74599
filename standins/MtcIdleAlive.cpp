#include "MtcIdleAlive.h"

#include <atomic>

namespace {
std::atomic<unsigned long> reports{0};
}

void mtc_idle_task_alive_set() { reports.fetch_add(1); }
unsigned long mtc_idle_task_alive_count() { return reports.load(); }
