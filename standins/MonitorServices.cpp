#include "MonitorServices.h"

#include <atomic>

namespace {
std::atomic<FiqDispatchHook> fiq_hook{nullptr};
std::atomic<unsigned long> fiq_count{0};
}  // namespace

std::uint8_t mon_error_action_get(std::uint8_t key) {
    switch (key) {
        case 1: return 4;
        case 2:
        case 3: return 1;
        default: return 0;
    }
}

void hw_fiq_dispatch() {
    fiq_count.fetch_add(1);
    if (FiqDispatchHook hook = fiq_hook.load()) hook();
}

void hw_fiq_dispatch_hook_set(FiqDispatchHook hook) { fiq_hook.store(hook); }
unsigned long hw_fiq_dispatch_count() { return fiq_count.load(); }
