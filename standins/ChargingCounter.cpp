/*
 * Keeps one atomic value that different threads may set and read.
 */
#include "ChargingCounter.h"

#include <atomic>

namespace {
std::atomic<std::uint16_t> net_charge{0};
}

void em_charging_net_charge_set(std::uint16_t mah) { net_charge.store(mah); }
std::uint16_t em_charging_net_charge_get() { return net_charge.load(); }
