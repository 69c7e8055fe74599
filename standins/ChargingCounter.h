// Stand-in for the energy management's net charge counter (mAh), which the
// simulated energy-management ASIC sets when the charger is unplugged. The
// energy management work (issue 20) replaces it.
#pragma once

#include <cstdint>

void em_charging_net_charge_set(std::uint16_t mah);
// The last value set (0 before).
std::uint16_t em_charging_net_charge_get();
