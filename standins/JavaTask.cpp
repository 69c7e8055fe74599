#include "JavaTask.h"

#include <atomic>

namespace {
std::atomic<unsigned long> g_timer_calls{0};
std::atomic<unsigned long> g_slices{0};
}  // namespace

int jam_java_timer_expired(SimWord word) {
    g_timer_calls.fetch_add(1);
    return word >= 346 && word <= 351 ? 1 : 0;
}

void jam_event_setup() {}

void jam_run_vm_slice() { g_slices.fetch_add(1); }

unsigned long jam_timer_calls() { return g_timer_calls.load(); }
unsigned long jam_vm_slices() { return g_slices.load(); }
