// The hardware hooks of the phone software and the power counters; the
// simulated processor's status word and stack pointer belong to the
// simulation (kavo_cpu.h).
#pragma once

#include <cstdint>

#include "kavo_cpu.h"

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
