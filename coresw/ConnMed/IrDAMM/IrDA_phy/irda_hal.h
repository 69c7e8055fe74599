// The infrared HAL between IrLAP and the SIR and MIR drivers, the MIR
// driver, the physical-layer memory and the transceiver's power.
#pragma once

#include <cstdint>

struct irda_frame;

// HAL states.
constexpr std::uint8_t IRDA_HAL_CLOSED = 0;
constexpr std::uint8_t IRDA_HAL_OPEN = 1;
constexpr std::uint8_t IRDA_HAL_SIR = 2;
constexpr std::uint8_t IRDA_HAL_MIR = 3;

constexpr std::uint16_t IRDA_HAL_SPEED_MIR = 128;
constexpr std::uint16_t IRDA_HAL_SPEED_FIR = 256;
constexpr std::uint16_t IRDA_DECODE_CAPACITY = 522;
constexpr std::uint16_t IRDA_PHY_BUFFER_SIZE = 1108;
constexpr unsigned IRDA_PHY_RX_BUFFERS = 8;
// Drivers write their data this far into a physical-layer buffer.
constexpr unsigned IRDA_PHY_DATA_OFFSET = 16;

std::uint8_t irda_hal_tx(irda_frame* frame);
void irda_hal_tx_done();
void irda_hal_rx_frame(std::uint8_t* buffer, std::uint16_t length);
void irda_hal_rx_process();
void irda_hal_speed_set(std::uint16_t speed);
void irda_hal_rx_restart();
void irda_hal_wake();
void irda_hal_close();
void irda_hal_timer();
void irda_watchdog_start();
void irda_hal_rx_enable(std::uint8_t on);

std::uint8_t irda_hal_state_get();
std::uint16_t irda_hal_speed_get();
// The transmit gate: set when the minimum turnaround after the last received
// frame has passed.
std::uint8_t irda_hal_tx_allowed();
void irda_hal_tx_gate_set(std::uint8_t open);

// Physical layer.
std::uint8_t irda_phy_open();
void irda_phy_close();
std::uint8_t irda_phy_mem_open();
void irda_phy_mem_close();
std::uint8_t* irda_phy_mem_buffer_get(std::uint8_t transmit);
void irda_phy_power_report(std::uint8_t mode);
std::uint8_t irda_phy_power_mode_get();
// The physical layer's high-speed flag (115200 bit/s).
void irda_phy_high_speed_set(std::uint8_t on);

// MIR driver.
std::uint8_t irda_mir_tx(const std::uint8_t* data, std::uint16_t length);
void irda_mir_tx_done();
void irda_mir_rx_done();
void irda_mir_start();
void irda_mir_stop();
std::uint16_t irda_mir_fcs_check(const std::uint8_t* src, std::uint16_t capacity, std::uint8_t* dst,
                                 std::uint16_t length);

// Monitor traces of the HAL (component 0x40).
constexpr std::uint32_t IRDA_HAL_TRACE_POWER_UP = 0x400001;
constexpr std::uint32_t IRDA_HAL_TRACE_SPEED_RESET = 0x400002;
constexpr std::uint32_t IRDA_HAL_TRACE_MIR_START = 0x400003;

// Writes the MIR clock settings of the ASIC's clock mode.
void irda_mir_clock_apply();
// The physical layer's high-speed flag.
std::uint8_t irda_phy_high_speed_get();
// MIR driver state (tests): a transmission busy; MIR starts so far.
std::uint8_t irda_mir_tx_busy_get();
unsigned irda_mir_start_count();
// The received frame stored for IRDA_TASK (tests): its length, 0 when none.
std::uint16_t irda_hal_rx_pending(const std::uint8_t** buffer);
// The last power report built (12 bytes into `message`) and the number
// built so far (tests).
unsigned irda_phy_power_report_last(std::uint8_t* message);
