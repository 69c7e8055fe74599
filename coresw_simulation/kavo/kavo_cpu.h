// The simulated processor: its status word and its stack pointer. The
// status word is plain data: its mode bits tell the kernel whether the
// calling thread runs in an interrupt handler (each thread has its own),
// its mask bits, one set for the processor, are honoured by the interrupt
// simulation before it lets an interrupt in.
#pragma once

#include <cstdint>

#include "SimTypes.h"

constexpr std::uint32_t HW_ARM_MODE_CLEAR_MASK = 0x1F;
constexpr std::uint32_t HW_ARM_MODE_FIQ = 0x11;
constexpr std::uint32_t HW_ARM_MODE_IRQ = 0x12;
constexpr std::uint32_t HW_ARM_FIQ_MASK = 0x40;
constexpr std::uint32_t HW_ARM_IRQ_MASK = 0x80;

std::uint32_t cpu_mode_get();
void cpu_mode_set(std::uint32_t word);
void cpu_mode_reset();
void cpu_interrupts_off();
void cpu_irq_off();
void cpu_fiq_off();
void cpu_irq_on();
void cpu_fiq_on();
// The status word as the fast-interrupt deferral handlers read it.
inline std::uint32_t hw_arm_cpsr_get() { return cpu_mode_get(); }

// The simulated stack pointer (an address, so pointer-sized).
void cpu_stack_set(SimWord word);
SimWord cpu_stack_get();
