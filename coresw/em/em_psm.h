// The current consumption budget: the phone's servers report activity mode,
// radio system and loads; the budget adds up a total consumption in mA,
// accumulates consumed charge for charging's top-up decision and holds the
// energy management's sleep permission.
#pragma once

#include <cstdint>

// What the budget needs of charging (null members: 0, nothing reported).
struct em_psm_charging_link {
    std::uint16_t (*topup_limit)();      // L in mAh
    std::uint16_t (*capacity)();         // the battery's capacity in mAh
    std::int16_t (*charge_current)();    // mA
    void (*limit_reached)(std::uint16_t mah);
};
void em_psm_charging_link_set(const em_psm_charging_link* link);

void em_psm_init();
// Claims 99 (recalculation timer), 175 and 176.
bool em_psm_event(std::uint16_t code);
std::uint8_t em_psm_mode_set(std::uint8_t mode);
std::uint8_t em_psm_radio_set(std::uint8_t system);
std::uint8_t em_psm_byte_set(std::uint8_t value);
std::uint8_t em_psm_consumer_percent(std::uint8_t index, std::uint8_t percent);
std::uint8_t em_psm_consumer_current(std::uint8_t index, std::uint16_t current);
std::uint8_t em_psm_active_load(std::uint8_t on);
void em_psm_sleep_allow(std::uint8_t allowed);
void em_psm_accumulate_start();
std::uint16_t em_psm_accumulate_stop();

std::uint16_t em_psm_total();
std::uint16_t em_psm_sum();
std::uint16_t em_psm_base();
std::uint32_t em_psm_mask();
std::uint8_t em_psm_mode();
std::uint8_t em_psm_class();
std::uint8_t em_psm_radio();
std::uint16_t em_psm_active_loads();
std::uint8_t em_psm_byte();
std::uint16_t em_psm_consumed_mah();
std::uint16_t em_psm_consumed_remainder();
std::uint32_t em_psm_consumed_total();
bool em_psm_accumulating();
bool em_psm_sleep_allowed();
std::int16_t em_psm_net_current();
bool em_psm_high_mode();

// Display texts of modes (1..10), load classes (0..5) and radio systems;
// null for others.
const char* em_psm_mode_text(std::uint8_t mode);
const char* em_psm_class_text(std::uint8_t load_class);
const char* em_psm_radio_text(std::uint8_t system);
