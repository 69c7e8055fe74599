// The two interrupt lines: a raise is one message to the line's mailbox (none
// while the mailbox is full: the runs it holds serve the raise).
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

// The line's thread takes one message per run, and a run serves every source
// pending when it runs. A full mailbox holds runs still to come, each after
// this raise, so the raise is pending already: its message is left out. A
// source that raises faster than the line's thread is granted its runs (the
// YBUS receiver's FIQ posts several IRQs per frame on a loaded machine) thus
// costs nothing but the runs already queued. A line without its mailbox is a
// fault.
void post_to_line(SimHandle mailbox) {
    const SimResult result = OSMboxWrite(mailbox, 0, 0, 0);
    if (result == SIM_MBOX_FULL) return;
    HOST_ASSERT(result == SIM_OK);
}

void raise(SimHandle port, bool post) {
    const bool ready = post && lines_ready.load(std::memory_order_acquire);
    if (port != 0 && port == IRQInterruptHandle) {
        irq_raised.fetch_add(1);
        if (ready) post_to_line(IRQMailbox);
    } else if (port != 0 && port == FIQInterruptHandle) {
        fiq_raised.fetch_add(1);
        if (ready) post_to_line(FIQMailbox);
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
