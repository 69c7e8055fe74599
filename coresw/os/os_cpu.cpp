// The two power counters and the hardware hooks without effect.
#include "os_cpu.h"

#include <atomic>

#include "hw_irq.h"

namespace {
// Keeps two 8-bit counts that nested sections raise on entry and lower on exit. Both go through
// count_up and count_down, which change a count between hw_int_disable and hw_int_enable, while
// the getters read it directly. The hooks at the end do nothing and give fixed results.
std::atomic<std::uint8_t> sleep_forbid_count{0};
std::atomic<std::uint8_t> busy_count{0};

void count_up(std::atomic<std::uint8_t>& count) {
    hw_int_disable();
    // The load and the store are two separate atomic steps, so the bracket around them keeps an
    // interrupt's own change from being lost in between.
    count.store(static_cast<std::uint8_t>(count.load() + 1));
    hw_int_enable();
}

void count_down(std::atomic<std::uint8_t>& count) {
    hw_int_disable();
    // Lowering a count of 0 leaves it at 0; a plain decrement would wrap to 255.
    if (count.load() != 0) count.store(static_cast<std::uint8_t>(count.load() - 1));
    hw_int_enable();
}
}  // namespace

void sleep_forbid() { count_up(sleep_forbid_count); }
void sleep_allow() { count_down(sleep_forbid_count); }
void interrupt_nest_enter() { count_up(busy_count); }
void interrupt_nest_leave() { count_down(busy_count); }
std::uint8_t sleep_forbid_count_get() { return sleep_forbid_count.load(); }
std::uint8_t interrupt_nest_count_get() { return busy_count.load(); }
void cpu_power_counters_clear() {
    sleep_forbid_count.store(0);
    busy_count.store(0);
}

void hw_undefined_instruction_handler() {}
void hw_software_interrupt_handler() {}
void hw_prefetch_abort_handler() {}
void hw_data_abort_handler() {}
void hw_interrupt_handler() {}
void hw_fast_interrupt_handler() {}
void hw_idle_task_hook() {}
void hw_reset_path_hook() {}
void hw_dsp_if_hook(const void*) {}
bool hw_compare_hook(std::uint32_t, const void*) { return false; }
void hw_flash_wait_hook(std::uint32_t) {}
bool hw_idle_loop_hook() { return false; }
std::uint16_t hw_read16_hook() { return 0xFFFF; }
int hw_abort_ignore() { return 0; }
