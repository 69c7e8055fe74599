// The battery monitor: samples the battery voltage while the phone runs,
// keeps the remaining operating time and the bars, gives low-battery
// warnings and switches the phone off when the battery is empty. Also the
// start-up battery steps that the idle task runs before any other task.
#pragma once

#include <cstdint>

// What the monitor calls outside itself; the server installs it. Null
// members do nothing (the target state answers 1).
struct em_monitor_link {
    void (*state_ind_send)(std::uint16_t mask);
    void (*voltage_ind_send)(std::uint16_t mv);
    void (*mon_event_send)(std::uint16_t code);   // no data
    void (*mon_event_empty)();                    // event 41 with its data
    void (*power_off_req_send)();
    std::uint8_t (*mtc_target_state)();
    bool (*warm_start)();
    void (*vbat_update)(std::uint16_t vmax7);     // to charging
    std::int16_t (*net_charge)();                 // charging's Qn, mAh
};
void em_monitor_link_set(const em_monitor_link* link);

// Monitor modes.
constexpr std::uint8_t EM_MON_CHARGING = 0;
constexpr std::uint8_t EM_MON_MONITOR = 1;
constexpr std::uint8_t EM_MON_RESTARTED = 2;
constexpr std::uint8_t EM_MON_SETTLING = 3;
constexpr std::uint8_t EM_MON_SERVICE = 253;

// Charge phases.
constexpr std::uint8_t EM_PHASE_CHARGER = 0;
constexpr std::uint8_t EM_PHASE_NONE = 1;
constexpr std::uint8_t EM_PHASE_FULL = 2;

void em_monitor_init();
// Claims 95..98 (its timers), 173 and 174.
bool em_monitor_event(std::uint16_t code);
void em_monitor_charge_phase(std::uint8_t phase);
// 1 when the level (mV) was accepted.
std::uint8_t em_monitor_voltage_level_request(std::uint16_t level);
// Record 1 of group 54 for battery type 2, deleted for the others.
void em_monitor_remaining_save();

// ---- Start-up steps (before the phone's tasks run) ----
void em_battery_startup_precharge();
// 1 good, 2 too low (or an invalid battery), 4 too low but charging.
std::uint8_t em_battery_startup_check();

// ---- Views: server parameters and field-test items ----
struct em_monitor_view {
    std::uint8_t mode;
    std::uint8_t phase;
    std::uint16_t v1, v2, vmax7, vtx, vtx_prev, vavg, vref, vchg, vf, vstart, vfull;
    std::uint16_t lowest_vtx, lowest_vmax7;
    std::int16_t drop;
    std::uint32_t r;
    std::uint16_t tbar;
    std::uint8_t bars, previous_bars, history;
    std::uint16_t warnings, repetition, warn_vf;
    std::uint8_t cause;
    bool empty, invalid, fast, rewarn, full, kept, stored, charger_active;
    std::uint16_t last_added;
    std::uint16_t level;
    bool level_pending;
};
const em_monitor_view& em_monitor_get();
// Parameter 21: 1 good, 2 low, 3 empty, 4 below 3350 mV.
std::uint8_t em_monitor_battery_status();
// Item 0x13B: bit 0 fast, 1 re-warn, 2 empty, 3 invalid, 4 full, 5 level
// pending, 6 kept estimate, 7 stored estimate.
std::uint8_t em_monitor_flags();
// Display text of a monitor mode ("???" for others).
const char* em_monitor_mode_text(std::uint8_t mode);

void em_monitor_reset_for_test();
