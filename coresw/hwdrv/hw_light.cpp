// Lights, vibra, buzzer and charger PWM.
#include "hw_light.h"

#include "SimDevice.h"
#include "host/fatal.h"
#include "hw_ad.h"
#include "hw_board.h"
#include "hw_irq.h"
#include "hw_kxp.h"
#include "simulation.h"
#include "uif.h"

namespace {

constexpr std::uint8_t kSupplies = 11;       // bit 0x0020 light supply enable, 0x0004 threshold output
constexpr std::uint8_t kChargerPwm = 13;
constexpr std::uint8_t kChargerDuty = 14;
constexpr std::uint8_t kLightLevels = 15;    // bits 0..3 display, 4..7 keyboard: 15 - level
constexpr std::uint8_t kLightSwitches = 16;  // 0x01 display, 0x02 keyboard, 0x04 supply, 0x20 third, 0x80 buzzer
constexpr std::uint8_t kVibra = 17;
constexpr std::uint8_t kBuzzerPwm = 19;
constexpr std::uint8_t kBuzzerDivisor = 24;
constexpr std::uint8_t kStatus = 31;
constexpr std::uint8_t kOverVoltage = 36;
constexpr std::uint16_t kKxpVersionWithoutOvv = 16;
// The first value that no longer fits the 14-bit divisor field, 0x4000. hw_buzzer_set also uses it
// as a result that its range check is bound to refuse.
constexpr std::uint16_t HW_BUZZER_FREQ_MAX = HW_BUZZER_DIVISOR_MAX + 1;

// Changed by phone tasks (and the power-key poll in interrupt context) under
// the one-task rule.
std::uint8_t light_users = 0;
std::int8_t ratio_offset = 0;
std::int8_t pwm_offset = 0;

// Callers give the value counted from the mask's lowest bit: a level of 0 to 15 is passed alike
// for mask 0x000F and mask 0x00F0.
void field(std::uint8_t reg, std::uint16_t mask, std::uint16_t value) {
    hw_kxp_bits_write(hw_kxp_field(reg, mask), value);
}

// The first user switches the light supply on.
void user_add(std::uint8_t user) {
    // Further users find the supply on and skip the registers. Interrupts are off so that nothing
    // comes between the two writes.
    if (light_users == 0) {
        hw_int_disable();
        field(kSupplies, 0x0020, 1);
        field(kLightSwitches, 0x0004, 1);
        hw_int_enable();
        SimBacklightSet(1.0);
    }
    // A set of bits and not a count: adding the same user twice still takes one removal.
    light_users = static_cast<std::uint8_t>(light_users | user);
}

// The last user switches it off.
void user_remove(std::uint8_t user) {
    hw_int_disable();
    // The bit is cleared and the set tested with interrupts off, so the decision to switch off
    // matches the users at that moment. The two writes undo user_add's in reverse order.
    light_users = static_cast<std::uint8_t>(light_users & ~user);
    const bool off = light_users == 0;
    if (off) {
        field(kLightSwitches, 0x0004, 0);
        field(kSupplies, 0x0020, 0);
    }
    hw_int_enable();
    if (off) SimBacklightSet(0.0);
}

// One light at `level` 0 to 15: its switch bit, its user bit, its level
// field (written as 15 - level).
void light_set(std::uint8_t user, std::uint16_t switch_bit, std::uint16_t level_mask, unsigned level) {
    // The supply comes on before the light's switch, and at level 0 the switch goes off before the
    // user is removed. Level 0 therefore also passes through user_add, which may turn the supply
    // on for a moment.
    user_add(user);
    field(kLightSwitches, switch_bit, level != 0 ? 1 : 0);
    if (level == 0) user_remove(user);
    field(kLightLevels, level_mask, static_cast<std::uint16_t>(15 - level));
}

}  // namespace

std::uint8_t hw_light_ratio_set(std::uint8_t ratio) {
    if (!HOST_CHECK(ratio <= 100)) return 0;
    // The constants are 15 and 100 times 65536, so this is ratio * 15 / 100 rounded down: 100
    // gives 15, 50 gives 7, and a ratio below 7 gives 0, which switches the light off.
    light_set(HW_LIGHT_USER_DISPLAY, 0x0001, 0x000F, static_cast<unsigned>(ratio) * 0xF0000u / 0x640000u);
    return 1;
}

std::uint8_t hw_light_pwm_set(std::uint8_t pwm_value) {
    if (!HOST_CHECK(pwm_value <= 100)) return 0;
    // Rounds down twice, so it can fall one level below the display's formula: 60 gives 153, then
    // 153 * 3840 / 65536 = 8, where the display gets 9. Values below 8 give level 0.
    light_set(HW_LIGHT_USER_KEYBOARD, 0x0002, 0x00F0, ((static_cast<unsigned>(pwm_value) * 256 / 100) * 3840) >> 16);
    return 1;
}

void hw_light_aux_on() {
    user_add(HW_LIGHT_USER_AUX);
    field(kLightSwitches, 0x0020, 1);
}

void hw_light_aux_off() {
    field(kLightSwitches, 0x0020, 0);
    user_remove(HW_LIGHT_USER_AUX);
}

// The third light is left as it is.
void hw_light_all_on() {
    hw_light_ratio_set(HW_LIGHT_MAX);
    hw_light_pwm_set(HW_LIGHT_MAX);
}

std::uint8_t hw_light_set(std::uint8_t ratio) {
    hw_light_ratio_set(ratio);
    return 1;
}

std::uint8_t hw_light_threshold_set(std::uint8_t pwm_value) {
    if (!HOST_CHECK(pwm_value <= 100)) return 0;
    field(kSupplies, 0x0004, pwm_value >= 50 ? 1 : 0);
    return 1;
}

std::uint8_t hw_light_ratio_offset_set(std::int8_t percent) {
    if (!HOST_CHECK(percent <= 100) || !HOST_CHECK(percent >= -100)) return 0;
    ratio_offset = percent;
    return 1;
}

std::uint8_t hw_light_pwm_offset_set(std::int8_t percent) {
    if (!HOST_CHECK(percent <= 100) || !HOST_CHECK(percent >= -100)) return 0;
    pwm_offset = percent;
    return 1;
}

std::uint8_t hw_light_users_get() { return light_users; }

std::uint8_t hw_vibra_set(std::uint8_t on, std::uint8_t intensity) {
    if (!HOST_CHECK(intensity <= HW_VIBRA_MAX)) return 0;
    if (on == 1) {
        // Below the maximum the intensity goes in the upper four bits with 10 beneath it: 0 gives
        // 0x0A and 14 gives 0xEA. The maximum has its own value, 13. All of these contain bit
        // 0x0008, the one that switching off clears.
        field(kVibra, 0x00FF, intensity == HW_VIBRA_MAX ? 13 : static_cast<std::uint16_t>(intensity * 16 + 10));
        SimVibraSet(1);
    } else {
        field(kVibra, 0x0008, 0);
        SimVibraSet(0);
    }
    return 1;
}

std::uint8_t hw_buzzer_set(std::uint16_t freq, std::uint8_t pwm) {
    // Off is handled before any check, so pwm does not matter here.
    if (freq == 0) {
        field(kLightSwitches, 0x0080, 0);
        return 1;
    }
    const std::uint32_t k = simulation_reg_read16(UIFCBCCR) & 0x0F;
    const std::uint32_t clock = hw_system_clock_hz_get();
    // For example, a clock of 13000000 Hz with k = 0 and freq 1000 gives 6500 steps and a divisor
    // of 2097152 / 6499 = 322. At 129 steps or fewer the divisor would reach 0x4000 or more and
    // the call is refused.
    const std::uint32_t steps = clock / (static_cast<std::uint32_t>(freq) * (k + 2));
    // A frequency too high for the clock leaves no divisor at all.
    const std::uint32_t system_clock = steps > 1 ? 0x200000u / (steps - 1) : HW_BUZZER_FREQ_MAX;
    if (!HOST_CHECK(system_clock < HW_BUZZER_FREQ_MAX)) return 0;
    if (!HOST_CHECK(pwm <= HW_BUZZER_PWM_MAX)) return 0;
    // pwm fills bits 0 to 5 at most, so bit 6 is added without touching it. Duty and divisor are
    // written before the switch, so the buzzer starts with the new tone.
    field(kBuzzerPwm, 0x00FF, static_cast<std::uint16_t>(pwm | 0x40));
    field(kBuzzerDivisor, 0x3FFF, static_cast<std::uint16_t>(system_clock));
    field(kLightSwitches, 0x0080, 1);
    return 1;
}

std::uint8_t hw_cha_pwm_set(std::uint8_t frequency, std::uint8_t duty) {
    if (!HOST_CHECK(frequency <= HW_CHA_PWM_32HZ_SW_OFF)) return 0;
    switch (frequency) {
        case HW_CHA_PWM_OFF:
            field(kChargerPwm, 0x0001, 0);
            // When off, duty merely chooses this bit: 255 clears it and any other value sets it.
            // The duty register gets 255 either way.
            field(kChargerPwm, 0x0002, duty != 255 ? 1 : 0);
            field(kChargerDuty, 0x00FF, 255);
            field(kChargerPwm, 0x0008, 0);
            break;
        case 1:
            field(kChargerPwm, 0x0001, 1);
            field(kChargerDuty, 0x00FF, duty);
            field(kChargerPwm, 0x0008, 1);
            break;
        // Frequencies 2 and 3, which differ in bit 0x0002 alone. Bit 0x0008 is written last, once
        // the duty is in place.
        default:
            field(kChargerPwm, 0x0001, 0);
            field(kChargerPwm, 0x0002, frequency == HW_CHA_PWM_32HZ_SW_OFF ? 1 : 0);
            field(kChargerDuty, 0x00FF, duty);
            field(kChargerPwm, 0x0008, 1);
            break;
    }
    return 1;
}

std::uint8_t hw_cha_status_get() {
    return static_cast<std::uint8_t>(hw_kxp_bits_read(hw_kxp_field(kStatus, 0x0008)));
}

void hw_cha_pwm_bit_on() { field(kChargerPwm, 0x0010, 1); }
void hw_cha_pwm_bit_off() { field(kChargerPwm, 0x0010, 0); }

void hw_vbat_ovv_set(std::uint8_t level) {
    std::uint16_t a = 0;
    std::uint16_t b = 0;
    switch (level) {
        case 0: break;
        case 1: a = 1; break;
        case 2:
            a = 1;
            b = 1;
            break;
        default: host::assert_report("Not supported VBAT_OVV_xVx selected.", __FILE__, __LINE__); break;
    }
    field(kChargerPwm, 0x0004, a);
    // Level 2 differs from level 1 by this bit alone, so where the version is 16 the two levels
    // write the same.
    if (hw_version_get(1) != kKxpVersionWithoutOvv) field(kOverVoltage, 0x1000, b);
}

std::uint8_t hw_cha_state_a_get() { return 0; }
std::uint8_t hw_cha_state_b_get() { return 0; }

// Resets the variables and no register, so the next user switches the supply on again.
void hw_light_reset_for_test() {
    light_users = 0;
    ratio_offset = 0;
    pwm_offset = 0;
}
