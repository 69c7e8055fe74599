// Stand-in for the core device servers' monitor services: a constant error
// profile and the start steps.
#pragma once

#include <cstdint>

// The monitor's error-handling profile: key 1 answers 4 (reset on a fatal
// kernel error), keys 2 and 3 answer 1, others 0.
std::uint8_t mon_error_action_get(std::uint8_t key);

// The monitor's start (state restore) and its start-up data check.
void mon_start();
void mon_data_restore();
// The production-data start of the board's start-up phase 0: answers 1
// (issue 39 builds it).
std::uint8_t mon_ppc_start();
// Persistent product-parameter counter items (8-bit counters here): add 1
// saturating at 255, subtract 1 never below 0; 0 ok.
std::uint8_t mon_ppc_item_reset(std::uint8_t item);
std::uint8_t mon_ppc_item_decrement(std::uint8_t item);
// Test hooks: read and set an item; clear all items.
std::uint8_t mon_ppc_item_value(std::uint8_t item);
void mon_ppc_item_set_for_test(std::uint8_t item, std::uint8_t value);
void mon_ppc_items_clear_for_test();
