// Call timer driver.
#include "hw_call_timer.h"

#include "kavo_ports.h"
#include "hw_board.h"
#include "kavo_vexo_trace.h"
#include "ctsi.h"
#include "host/fatal.h"
#include "hw_irq.h"
#include "simulation.h"

namespace {

struct Entry {
    hw_call_timer_callback callback;
    std::uint32_t count;
    std::uint16_t down;
    std::uint16_t reload;
    std::uint8_t handle;  // 255 when free
};

// Changed by phone tasks with IRQ and FIQ disabled and read by the tick
// handler in interrupt context; the two never run at once.
Entry timers[HW_CALL_TIMER_AMOUNT] = {
    {nullptr, 0, 0, 0, HW_CALL_TIMER_NONE},
    {nullptr, 0, 0, 0, HW_CALL_TIMER_NONE},
    {nullptr, 0, 0, 0, HW_CALL_TIMER_NONE},
};
unsigned active = 0;
bool registered = false;
std::uint8_t programmed_clock = 0;
std::uint8_t fixed_handle = HW_CALL_TIMER_NONE;

constexpr std::uint16_t kDividers[6] = {1082, 1079, 1049, 1199, 1599, 1011};
constexpr std::uint16_t kCallTimerSource = 0x0001;  // group 2 bit of source 1039

// Reports to the monitor trace and ends in the assertion "0".
void report(const char* text) {
    hw_vexo_puts(text, HW_VEXO_CHANNEL_INTERRUPT);
    HOST_CHECK(0);
}

void locks_take() {
    hw_int_disable();
    hw_fiq_disable();
}
void locks_give() {
    hw_fiq_enable();
    hw_int_enable();
}

void divider_program() {
    const std::uint8_t clock = hw_misc_clock_mode_get();
    programmed_clock = clock;
    if (clock < 1 || clock > 6) {
        report("HW CALL TIMER: Assert: Unknown system type");
        return;
    }
    const std::uint16_t divider = kDividers[clock - 1];
    if (divider >= 0x4000) {
        report("HW CALL TIMER: Assert: SysClk does not match CTSI implementation");
        return;
    }
    simulation_reg_write16(CTSICTCWCR, divider);
}

void tick_shutdown() {
    simulation_reg_write16(CTSIMCUIMSR3, kCallTimerSource);
    simulation_reg_write16(CTSIMCUCCCR1, CTSI_CALL_TIMER_BIT);
    simulation_reg_write16(CTSIIIDR3, kCallTimerSource);
    hw_sleep_forbid_clear(HW_CALL_TIMER_SLEEP_FORBID);
}

Entry* entry_of(std::uint8_t handle) {
    if (handle >= HW_CALL_TIMER_AMOUNT || timers[handle].handle != handle) return nullptr;
    return &timers[handle];
}

}  // namespace

std::uint8_t hw_call_timer_start(std::uint8_t unit, hw_call_timer_callback callback, std::uint8_t handle) {
    locks_take();
    Entry* entry = nullptr;
    if (handle == HW_CALL_TIMER_NONE) {
        if (active == 0) {
            for (Entry& e : timers) e.handle = HW_CALL_TIMER_NONE;
        }
        std::uint8_t index = 0;
        while (index < HW_CALL_TIMER_AMOUNT && timers[index].handle != HW_CALL_TIMER_NONE) ++index;
        if (index == HW_CALL_TIMER_AMOUNT) {
            report("HW CALL TIMER: Assert: Too many call timers!");
            locks_give();
            return HW_CALL_TIMER_NONE;
        }
        entry = &timers[index];
        entry->callback = callback;
        if (active == 0) {
            hw_sleep_forbid_set(HW_CALL_TIMER_SLEEP_FORBID);
            divider_program();
            if (!registered) {
                hw_irq_handler_register(HW_CALL_TIMER_IRQ_SLOT, hw_call_timer_tick, HW_CALL_TIMER_IRQ_SOURCE);
                registered = true;
            }
            simulation_reg_write16(CTSIIIDR3, kCallTimerSource);
            simulation_reg_write16(CTSIMCUIMCR3, kCallTimerSource);
            simulation_reg_write16(CTSIMCUCCSR1, CTSI_CALL_TIMER_BIT);
        }
        entry->handle = index;
        ++active;
    } else {
        entry = entry_of(handle);
        if (!entry) {
            report("HW CALL TIMER: Assert: Invalid index!");
            locks_give();
            return handle;
        }
        entry->callback = callback;
    }
    std::uint16_t period = 1;
    if (unit == HW_CALL_TIMER_UNIT_10) {
        period = 10;
    } else if (unit != HW_CALL_TIMER_UNIT_1) {
        report("HW CALL TIMER: Assert: Unkown timer unit!");
    }
    entry->down = period;
    entry->reload = period;
    entry->count = 0;
    const std::uint8_t result = entry->handle;
    locks_give();
    return result;
}

std::uint32_t hw_call_timer_count_get(std::uint8_t handle) {
    if (handle == HW_CALL_TIMER_NONE) return 0;
    const Entry* entry = entry_of(handle);
    return entry ? entry->count : 0;
}

void hw_call_timer_stop(std::uint8_t* handle_variable) {
    locks_take();
    if (active == 0) {
        tick_shutdown();
    } else if (*handle_variable != HW_CALL_TIMER_NONE) {
        Entry* entry = entry_of(*handle_variable);
        if (!entry) {
            report("HW CALL TIMER: Assert: Invalid index!");
        } else {
            *handle_variable = HW_CALL_TIMER_NONE;
            entry->handle = HW_CALL_TIMER_NONE;
            --active;
            if (active == 0) tick_shutdown();
        }
    }
    locks_give();
}

void hw_call_timer_fixed_start(std::uint8_t unit, hw_call_timer_callback callback) {
    fixed_handle = hw_call_timer_start(unit, callback, fixed_handle);
}
std::uint32_t hw_call_timer_fixed_count() { return hw_call_timer_count_get(fixed_handle); }
void hw_call_timer_fixed_stop() { hw_call_timer_stop(&fixed_handle); }

void hw_call_timer_tick() {
    locks_take();
    if (hw_misc_clock_mode_get() != programmed_clock) divider_program();
    for (Entry& e : timers) {
        if (e.handle == HW_CALL_TIMER_NONE) continue;
        if (--e.down == 0) {
            e.down = e.reload;
            ++e.count;
            if (e.callback) e.callback(e.count);
        }
    }
    simulation_reg_write16(CTSIIIDR3, kCallTimerSource);
    locks_give();
}

void hw_call_timer_reset_for_test() {
    for (Entry& e : timers) e = {nullptr, 0, 0, 0, HW_CALL_TIMER_NONE};
    active = 0;
    registered = false;
    programmed_clock = 0;
    fixed_handle = HW_CALL_TIMER_NONE;
}

const hw_call_timer_entries hw_call_timer_table = {hw_call_timer_start, hw_call_timer_count_get, hw_call_timer_stop};
