// Placeholder bodies until the layer is written.
#include "irda_sir.h"

std::uint16_t sir_fcs_update(std::uint16_t fcs, std::uint8_t byte) { return {}; }
std::uint16_t sir_frame_encode(std::uint8_t extra_bofs, const std::uint8_t* src, std::uint8_t* dst, std::uint16_t length) { return {}; }
std::uint16_t sir_frame_decode(const std::uint8_t* raw, std::uint16_t capacity, std::uint8_t* dst, std::uint16_t raw_length) { return {}; }
std::uint8_t sir_tx_start(const std::uint8_t* framed, std::uint16_t length) { return {}; }
void sir_tx_done() {}
void sir_rx_done() {}
void sir_port_init(std::uint8_t speed) {}
std::uint16_t sir_speed_select(std::uint8_t speed) { return {}; }
void sir_speed_apply() {}
void sir_rx_restart() {}
std::uint8_t sir_loopback_test(std::uint16_t count, std::uint16_t period_ms) { return {}; }
void irda_hal_tx_notify_set(std::uint8_t on) {}
std::uint8_t irda_hal_power_up() { return {}; }
void irda_hal_speed_reset() {}
