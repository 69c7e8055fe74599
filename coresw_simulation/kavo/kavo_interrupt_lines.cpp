// The two interrupt lines: a raise is one message to the line's mailbox.
#include <atomic>

#include "kavo_ports.h"
#include "SimOS.h"
#include "host/fatal.h"
#include "kavo_interrupt.h"

SimHandle IRQMailbox;
SimHandle FIQMailbox;

namespace {
std::atomic<unsigned long> irq_raised{0};
std::atomic<unsigned long> fiq_raised{0};
std::atomic<KavoInterruptRaiseHook> raise_hook{nullptr};
// Set by kavo_threads_init once the mailboxes exist.
std::atomic<bool> lines_ready{false};
}  // namespace

void kavo_interrupt_lines_ready() { lines_ready.store(true, std::memory_order_release); }

namespace {

void raise(SimHandle port, bool post) {
    const bool ready = post && lines_ready.load(std::memory_order_acquire);
    if (port != 0 && port == IRQInterruptHandle) {
        irq_raised.fetch_add(1);
        if (ready) HOST_ASSERT(SIM_OK==OSMboxWrite(IRQMailbox, 0, 0, 0 ));
    } else if (port != 0 && port == FIQInterruptHandle) {
        fiq_raised.fetch_add(1);
        if (ready) HOST_ASSERT(SIM_OK==OSMboxWrite(FIQMailbox, 0, 0, 0 ));
    } else {
        HOST_CHECK(0);
        return;
    }
    if (KavoInterruptRaiseHook hook = raise_hook.load()) hook(port);
}

}  // namespace

void kavo_interrupt_raise(SimHandle port, int) { raise(port, true); }

void kavo_interrupt_raise_counted(SimHandle port) { raise(port, false); }

unsigned long kavo_interrupt_raise_count(SimHandle port) {
    if (port != 0 && port == IRQInterruptHandle) return irq_raised.load();
    if (port != 0 && port == FIQInterruptHandle) return fiq_raised.load();
    return 0;
}

void kavo_interrupt_raise_hook_set(KavoInterruptRaiseHook hook) { raise_hook.store(hook); }
