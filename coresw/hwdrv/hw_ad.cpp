// A/D converter, ASIC versions and supply switches.
#include "hw_ad.h"

#include "dspmif.h"
#include "host/fatal.h"
#include "hw_delay.h"
#include "hw_irq.h"
#include "hw_kxp.h"
#include "simulation.h"

namespace {

constexpr std::uint8_t kAdSetting = 9;
constexpr std::uint8_t kSupplies = 11;
constexpr std::uint8_t kAdControl = 25;
constexpr std::uint8_t kAdResult = 35;
constexpr std::uint32_t kConversionUs = 3;

// Users of switch 7; changed under hw_int_disable.
std::uint8_t radio_users = 0;

void field(std::uint8_t reg, std::uint16_t mask, std::uint16_t value) {
    hw_kxp_bits_write(hw_kxp_field(reg, mask), value);
}

}  // namespace

std::uint16_t hw_ad_read(std::uint8_t channel) {
    if (!HOST_CHECK(channel <= HW_AD_HOOK)) return 0;
    hw_int_disable();
    // The low bit starts the conversion; the channel goes to bits 12 to 15.
    field(kAdControl, 0xF800, static_cast<std::uint16_t>(channel * 2 + 1));
    hw_delay_us(kConversionUs);
    const std::uint16_t value = hw_kxp_bits_read(hw_kxp_field(kAdResult, 0x03FF));
    hw_int_enable();
    return value;
}

std::uint8_t hw_ad_config(std::uint8_t value, std::uint8_t trigger) {
    if (!HOST_CHECK(trigger <= HW_AD_TRIG_TX)) return 0;
    hw_int_disable();
    field(kAdSetting, 0x00FF, value);
    field(kAdControl, 0x0100, trigger);
    hw_int_enable();
    return 1;
}

std::uint8_t hw_ad_config_get() {
    return static_cast<std::uint8_t>(hw_kxp_bits_read(hw_kxp_field(kAdSetting, 0x00FF)));
}

std::uint16_t hw_version_get(std::uint8_t target) {
    if (!HOST_CHECK(target < HW_MAX_NUMBER_OF_ASIC)) return 0;
    switch (target) {
        case 0: return simulation_reg_read16(dspmif::DSP_ZMCIdR);
        case 1: return hw_kxp_bits_read(hw_kxp_field(kAdResult, 0xFC00));
        default: return 0;
    }
}

std::uint8_t hw_supply_set(std::uint8_t supply, std::uint8_t on) {
    static constexpr std::uint8_t kLowBits[] = {3, 2, 0, 1};
    switch (supply) {
        case 1:
        case 2:
        case 3:
        case 4: field(kSupplies, 0x0003, kLowBits[supply - 1]); return 1;
        case 5:
        case 6:
            if (on == 1) {
                hw_int_disable();
                field(kSupplies, 0x0010, 1);
                field(kSupplies, 0x0008, supply == 6 ? 1 : 0);
                hw_int_enable();
            }
            field(kSupplies, 0x0010, on == 1 ? 1 : 0);
            return 1;
        case HW_SUPPLY_RADIO:
            hw_int_disable();
            if (on == 1) {
                if (radio_users++ == 0) field(kSupplies, 0x0004, 1);
            } else if (radio_users > 0 && --radio_users == 0) {
                field(kSupplies, 0x0004, 0);
            }
            hw_int_enable();
            return 1;
        default: return 0;
    }
}

void hw_supply_reset_for_test() { radio_users = 0; }
