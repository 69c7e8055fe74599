// Charging and the charger identification before they run in the task: no
// charger is ever seen and nothing is charged.
#include "em_charger.h"
#include "em_charging.h"

void em_charge_link_set(const em_charge_link*) {}
void em_charging_init(bool) {}
bool em_charging_event(std::uint16_t code) { return code >= 90 && code <= 94 ? true : code >= 169 && code <= 172; }
void em_charging_charger_connected() {}
void em_charging_charger_removed() {}
void em_charging_state_set(std::uint8_t) {}
bool em_charging_control(const std::uint8_t*) { return false; }
void em_charging_mtc_state(std::uint8_t) {}
void em_charging_switch(bool) {}
void em_charging_duty_set(std::uint8_t) {}
void em_charging_ovv_set(std::uint8_t, bool) {}
void em_charging_switch_mode_apply() {}
void em_charging_vbat_update(std::uint16_t) {}
void em_charging_consumed_limit(std::uint16_t) {}
std::uint8_t em_charging_disabled() { return 0; }
std::uint8_t em_charging_paused() { return 0; }
std::uint8_t em_charging_ovv_limit() { return 0; }
std::uint8_t em_charging_not_pow() { return 1; }
std::uint8_t em_charging_switch_mode() { return 1; }
std::uint8_t em_charging_pwm_mode() { return 1; }
std::uint8_t em_charging_pwm_value() { return 0; }
std::uint16_t em_charging_upper_voltage() { return 0; }
std::uint16_t em_charging_lower_voltage() { return 0; }
std::uint8_t em_charging_indicator() { return 1; }
std::uint8_t em_charging_state() { return EM_CHA_NOT; }
std::uint8_t em_charging_previous_state() { return EM_CHA_NOT; }
std::uint8_t em_charging_duty() { return 0; }
std::uint8_t em_charging_mode() { return 0; }
std::uint16_t em_charging_target() { return 0; }
std::uint16_t em_charging_von() { return 0; }
std::uint16_t em_charging_voff() { return 0; }
std::uint16_t em_charging_temperature() { return 0; }
std::uint16_t em_charging_vbat() { return 0; }
std::int16_t em_charging_current() { return 0; }
std::uint32_t em_charging_seconds() { return 0; }
std::uint16_t em_charging_charged_mah() { return 0; }
std::uint16_t em_charging_discharged_mah() { return 0; }
std::uint16_t em_charging_topup_limit() { return 0; }
std::uint16_t em_charging_flags() { return 0; }
const char* em_charging_state_text(std::uint8_t) { return "Not"; }
void em_charging_reset_for_test() {}

void em_charger_init(bool) {}
bool em_charger_event(std::uint16_t code) { return code == 89 || (code >= 164 && code <= 168); }
void em_charger_start() {}
void em_charger_reevaluate() {}
std::uint8_t em_charger_status() { return 0; }
std::uint8_t em_charger_result() { return 0; }
std::uint16_t em_charger_current() { return 0; }
std::uint8_t em_charger_state() { return EM_CHR_NOCH; }
std::uint8_t em_charger_previous_result() { return 0; }
std::uint8_t em_charger_retries() { return 1; }
std::uint16_t em_charger_mean_voltage() { return 0; }
std::uint8_t em_charger_character() { return 0; }
bool em_charger_finished() { return false; }
double em_charger_ratio() { return 1.0; }
const char* em_charger_state_text(std::uint8_t) { return "NoCh"; }
const char* em_charger_result_text(std::uint8_t) { return "Not"; }
void em_charger_reset_for_test() {}
