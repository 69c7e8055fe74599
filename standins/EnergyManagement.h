// Stand-in for the energy management's start-up steps: A/D start, start-up
// pre-charge and the battery start check (1 good unless a test scripts
// other answers).
#pragma once

#include <cstdint>
#include <vector>

void em_adc_init();
void em_battery_startup_precharge();
// 1 good, 2 battery bad, 4 charger present and battery low.
std::uint8_t em_battery_startup_check();

// ---- Test hooks ----

// The next answers of the battery check, in order; 1 once they are used up.
void em_standin_battery_answers(const std::vector<std::uint8_t>& answers);
unsigned em_standin_battery_checks();
void em_standin_reset();
