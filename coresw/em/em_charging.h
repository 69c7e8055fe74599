// The charging state machine and the charge regulation. Runs in the ENERGY
// task: the server starts it, hands it the event codes it owns and applies
// the charging control requests and terminal-control states through it; the
// charger identification tells it when a charger comes and goes.
#pragma once

#include <cstdint>

// Charging states.
constexpr std::uint8_t EM_CHA_NOT = 1;
constexpr std::uint8_t EM_CHA_INI = 2;
constexpr std::uint8_t EM_CHA_TCH = 3;
constexpr std::uint8_t EM_CHA_BER = 4;
constexpr std::uint8_t EM_CHA_DIS = 5;
constexpr std::uint8_t EM_CHA_DCH = 6;
constexpr std::uint8_t EM_CHA_DCO = 7;
constexpr std::uint8_t EM_CHA_POW = 8;
constexpr std::uint8_t EM_CHA_COL = 9;
constexpr std::uint8_t EM_CHA_HOT = 10;
constexpr std::uint8_t EM_CHA_MAI = 11;
constexpr std::uint8_t EM_CHA_LIC = 12;
constexpr std::uint8_t EM_CHA_NIC = 13;
constexpr std::uint8_t EM_CHA_CPA = 14;
constexpr std::uint8_t EM_CHA_CDI = 15;

// Event codes of charging: 170 runs the charging tick now, 171 is the
// end-of-charge interrupt; 169 and 172 are claimed without action.
constexpr std::uint16_t EM_EVENT_CHARGING_TICK = 170;
constexpr std::uint16_t EM_EVENT_END_OF_CHARGE = 171;

// What the core calls outside charging and the charger identification: the
// server's indications, monitor events and power-off request, and the
// battery monitor. The server installs it at start; null members (and no
// table at all) do nothing.
struct em_charge_link {
    void (*state_ind_send)(std::uint16_t mask);
    void (*mon_event_send)(std::uint16_t code);
    // Monitor events 39, 47 and 48 with their fixed data.
    void (*mon_event_send_fixed)(std::uint16_t code);
    void (*mon_event_send_value)(std::uint16_t code, std::uint16_t value);
    void (*power_off_req_send)();
    // The terminal-control target state (answers 1 when not set).
    std::uint8_t (*mtc_target_state)();
    // The battery monitor: a charger is (not) active, the battery is full.
    void (*monitor_charger_active)(bool active);
    void (*monitor_battery_full)();
};
void em_charge_link_set(const em_charge_link* link);
const em_charge_link* em_charge_link_get();

// Start: full = not a warm start (or charging was disabled).
void em_charging_init(bool full);
// Dispatch entry: true when the code is charging's (90..94, 169..172).
bool em_charging_event(std::uint16_t code);
void em_charging_charger_connected();
void em_charging_charger_removed();
void em_charging_state_set(std::uint8_t state);
// An 8-byte control request {mask, disable, pause, over-voltage limit, flag,
// switch mode, PWM mode, PWM duty}; true when accepted.
bool em_charging_control(const std::uint8_t request[8]);
// The terminal-control state indication of kind 4.
void em_charging_mtc_state(std::uint8_t state);
void em_charging_switch(bool on);
void em_charging_duty_set(std::uint8_t duty);
void em_charging_ovv_set(std::uint8_t limit, bool connect);
void em_charging_switch_mode_apply();
// Each new battery voltage of the battery monitor.
void em_charging_vbat_update(std::uint16_t mv);
// The budget's consumed charge reached the top-up limit.
void em_charging_consumed_limit(std::uint16_t mah);
// The net charge counter Qn (mAh); the power simulation sets it when it
// removes the charger (any thread).
void em_charging_net_charge_set(std::uint16_t mah);
std::int16_t em_charging_net_charge_get();

// The server's parameters.
std::uint8_t em_charging_disabled();           // 4
std::uint8_t em_charging_paused();             // 5
std::uint8_t em_charging_ovv_limit();          // 6
std::uint8_t em_charging_not_pow();            // 7: 0 in state 8, else 1
std::uint8_t em_charging_switch_mode();        // 8: 1 or 2
std::uint8_t em_charging_pwm_mode();           // 9, first value
std::uint8_t em_charging_pwm_value();          // 9, second value
std::uint16_t em_charging_upper_voltage();     // 16
std::uint16_t em_charging_lower_voltage();     // 17
std::uint8_t em_charging_indicator();          // 19
std::uint8_t em_charging_state();              // 20

// Field-test getters.
std::uint8_t em_charging_previous_state();
std::uint8_t em_charging_duty();
std::uint8_t em_charging_mode();
std::uint16_t em_charging_target();
std::uint16_t em_charging_von();
std::uint16_t em_charging_voff();
std::uint16_t em_charging_temperature();
std::uint16_t em_charging_vbat();
std::int16_t em_charging_current();
std::uint32_t em_charging_seconds();
std::uint16_t em_charging_charged_mah();
std::uint16_t em_charging_discharged_mah();
std::uint16_t em_charging_topup_limit();
std::uint16_t em_charging_flags();             // bit n-1: flag Fn
// Display text of a charging state ("Not" .. "CDi"); "" for others.
const char* em_charging_state_text(std::uint8_t state);

// The control record with its live bytes (over-voltage limit, the flag of
// parameter 7, PWM mode and value) refreshed.
void em_charging_control_record(std::uint8_t out[8]);
bool em_charging_pulses_running();
std::uint16_t em_charging_pulse_time();  // ticks

// The regulation's rules.
// The duty that moves the average voltage towards v from duty d.
std::uint8_t em_charging_duty_towards(std::uint16_t v, std::uint8_t d, std::uint16_t voff, std::uint16_t vup,
                                      std::uint16_t t);
// The duty after an overshoot e = Voff - Vt from duty d; a large overshoot
// sets *overshoot, which then tempers the raises.
std::uint8_t em_charging_step_adjust(int e, std::uint8_t d, bool* overshoot);
// The pulse time in ticks of a duty (full: a full battery).
std::uint16_t em_charging_pulse_ticks(std::uint8_t duty, bool full);

// Test hooks: the last measurements, the regulation voltages, the seconds.
void em_charging_test_values_set(std::uint16_t t, std::uint16_t v, std::int16_t i);
void em_charging_test_regulation_set(std::uint16_t von, std::uint16_t voff, std::uint16_t vup);
void em_charging_test_seconds_set(std::uint32_t s);
void em_charging_reset_for_test();
