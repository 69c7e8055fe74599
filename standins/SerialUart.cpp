#include "SerialUart.h"

#include <atomic>

namespace {
std::atomic<std::uint32_t> g_rate[2];
}  // namespace

void uart_speed_set(std::uint8_t unit, std::uint32_t bits_per_second) {
    if (unit < 2) g_rate[unit].store(bits_per_second);
}
std::uint32_t uart_speed_standin_get(std::uint8_t unit) { return unit < 2 ? g_rate[unit].load() : 0; }
