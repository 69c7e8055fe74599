// Placeholder bodies until the layer is written.
#include "irda_hal.h"
#include "irlap_codec.h"

std::uint8_t irda_hal_tx(irda_frame* frame) { return {}; }
void irda_hal_tx_done() {}
void irda_hal_rx_frame(std::uint8_t* buffer, std::uint16_t length) {}
void irda_hal_rx_process() {}
void irda_hal_speed_set(std::uint16_t speed) {}
void irda_hal_rx_restart() {}
void irda_hal_wake() {}
void irda_hal_close() {}
void irda_hal_timer() {}
void irda_watchdog_start() {}
void irda_hal_rx_enable(std::uint8_t on) {}
std::uint8_t irda_hal_state_get() { return {}; }
std::uint16_t irda_hal_speed_get() { return {}; }
std::uint8_t irda_hal_tx_allowed() { return {}; }
void irda_hal_tx_gate_set(std::uint8_t open) {}
std::uint8_t irda_phy_open() { return {}; }
void irda_phy_close() {}
std::uint8_t irda_phy_mem_open() { return {}; }
void irda_phy_mem_close() {}
std::uint8_t* irda_phy_mem_buffer_get(std::uint8_t transmit) { return {}; }
void irda_phy_power_report(std::uint8_t mode) {}
std::uint8_t irda_phy_power_mode_get() { return {}; }
void irda_phy_high_speed_set(std::uint8_t on) {}
std::uint8_t irda_mir_tx(const std::uint8_t* data, std::uint16_t length) { return {}; }
void irda_mir_tx_done() {}
void irda_mir_rx_done() {}
void irda_mir_start() {}
void irda_mir_stop() {}
std::uint16_t irda_mir_fcs_check(const std::uint8_t* src, std::uint16_t capacity, std::uint8_t* dst, std::uint16_t length) { return {}; }
