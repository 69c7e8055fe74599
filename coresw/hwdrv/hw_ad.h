// Small services on the energy-management ASIC KXP: the A/D converter, the
// version query of the phone's ASICs and the supply switches in KXP
// register 11 (switch 7 is the FM radio's supply).
#pragma once

#include <cstdint>

constexpr std::uint8_t HW_AD_HOOK = 13;  // the last channel
constexpr std::uint8_t HW_AD_TRIG_TX = 1;
constexpr std::uint8_t HW_MAX_NUMBER_OF_ASIC = 3;
constexpr std::uint8_t HW_SUPPLY_RADIO = 7;

// Converts the channel (0 to 13) and returns the 10-bit result; 0 for a
// channel above 13 (a failed assertion).
std::uint16_t hw_ad_read(std::uint8_t channel);
// Register 9 low byte := value, register 25 bit 0x0100 := trigger (0 or 1);
// 1, or 0 for a trigger above 1.
std::uint8_t hw_ad_config(std::uint8_t value, std::uint8_t trigger);
std::uint8_t hw_ad_config_get();
// 0: the DSP's identification register; 1: KXP register 35 bits 10 to 15;
// 2: 0. A target above 2 is a failed assertion and gives 0.
std::uint16_t hw_version_get(std::uint8_t target);
// Switches 1 to 7 (see the table of the driver); 1, or 0 for another switch.
std::uint8_t hw_supply_set(std::uint8_t supply, std::uint8_t on);

// Test hook: the radio supply without users.
void hw_supply_reset_for_test();
