// The simulated processor's status word and stack pointer.
#include "kavo_cpu.h"

#include <atomic>

namespace {
// The mask bits, read by the interrupt threads before they let an
// interrupt in: one processor's, shared by every thread.
std::atomic<std::uint32_t> status_word{0};
// The mode bits belong to the thread that runs in the mode: a handler
// runs on its interrupt's thread while host threads (the Java host's
// calls, the display's readers) go on calling the kernel in their own
// mode, which the handler's must not change.
thread_local std::uint32_t thread_mode = 0;
std::atomic<SimWord> stack_pointer{0};
}  // namespace

std::uint32_t cpu_mode_get() { return (status_word.load() & ~HW_ARM_MODE_CLEAR_MASK) | thread_mode; }
void cpu_mode_set(std::uint32_t word) {
    status_word.store(word & ~HW_ARM_MODE_CLEAR_MASK);
    thread_mode = word & HW_ARM_MODE_CLEAR_MASK;
}
void cpu_mode_reset() {
    status_word.store(0);
    thread_mode = 0;
}
void cpu_interrupts_off() { status_word.fetch_or(HW_ARM_IRQ_MASK | HW_ARM_FIQ_MASK); }
void cpu_irq_off() { status_word.fetch_or(HW_ARM_IRQ_MASK); }
void cpu_fiq_off() { status_word.fetch_or(HW_ARM_FIQ_MASK); }
void cpu_irq_on() { cpu_mode_reset(); }
void cpu_fiq_on() { cpu_mode_reset(); }

void cpu_stack_set(SimWord word) { stack_pointer.store(word); }
SimWord cpu_stack_get() { return stack_pointer.load(); }
