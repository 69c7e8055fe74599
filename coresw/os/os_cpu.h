// The simulated processor state and the hardware hooks of the phone software.
//
// The status word is plain data: its mode bits tell the kernel whether it
// runs in an interrupt handler, its mask bits are honoured by the interrupt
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

// Power counters: raised around work during which the phone must not sleep.
void sleep_forbid();
void sleep_allow();
void interrupt_nest_enter();
void interrupt_nest_leave();
std::uint8_t sleep_forbid_count_get();
std::uint8_t interrupt_nest_count_get();
// Clears both counters (idle task start).
void cpu_power_counters_clear();

// ---- Hardware hooks without effect in this system ----

void hw_undefined_instruction_handler();
void hw_software_interrupt_handler();
void hw_prefetch_abort_handler();
void hw_data_abort_handler();
void hw_interrupt_handler();
void hw_fast_interrupt_handler();
void hw_idle_task_hook();
void hw_reset_path_hook();
void hw_dsp_if_hook(const void* pointer);
bool hw_compare_hook(std::uint32_t value, const void* pattern);
void hw_flash_wait_hook(std::uint32_t value);
bool hw_idle_loop_hook();
std::uint16_t hw_read16_hook();
int hw_abort_ignore();
