#include "IntSimulation.h"

#include <atomic>

#include "KavoSimulationInit.h"
#include "host/fatal.h"

namespace {
std::atomic<unsigned long> irq_raised{0};
std::atomic<unsigned long> fiq_raised{0};
std::atomic<KavoInterruptRaiseHook> raise_hook{nullptr};
}  // namespace

void kavo_interrupt_raise(SimHandle port, int) {
    if (port != 0 && port == IRQInterruptHandle) {
        irq_raised.fetch_add(1);
    } else if (port != 0 && port == FIQInterruptHandle) {
        fiq_raised.fetch_add(1);
    } else {
        HOST_CHECK(0);
        return;
    }
    if (KavoInterruptRaiseHook hook = raise_hook.load()) hook(port);
}

unsigned long kavo_interrupt_raise_count(SimHandle port) {
    if (port != 0 && port == IRQInterruptHandle) return irq_raised.load();
    if (port != 0 && port == FIQInterruptHandle) return fiq_raised.load();
    return 0;
}

void kavo_interrupt_raise_hook_set(KavoInterruptRaiseHook hook) { raise_hook.store(hook); }
