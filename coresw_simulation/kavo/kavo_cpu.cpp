// The simulated processor's status word and stack pointer.
#include "kavo_cpu.h"

#include <atomic>

namespace {
// Read by the interrupt threads before they let an interrupt in.
std::atomic<std::uint32_t> status_word{0};
std::atomic<SimWord> stack_pointer{0};
}  // namespace

std::uint32_t cpu_mode_get() { return status_word.load(); }
void cpu_mode_set(std::uint32_t word) { status_word.store(word); }
void cpu_mode_reset() { status_word.store(0); }
void cpu_interrupts_off() { status_word.fetch_or(HW_ARM_IRQ_MASK | HW_ARM_FIQ_MASK); }
void cpu_irq_off() { status_word.fetch_or(HW_ARM_IRQ_MASK); }
void cpu_fiq_off() { status_word.fetch_or(HW_ARM_FIQ_MASK); }
void cpu_irq_on() { status_word.store(0); }
void cpu_fiq_on() { status_word.store(0); }

void cpu_stack_set(SimWord word) { stack_pointer.store(word); }
SimWord cpu_stack_get() { return stack_pointer.load(); }
