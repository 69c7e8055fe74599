// SIR framing of IrLAP frames and the driver of the infrared UART (up to
// 115200 bit/s).
#pragma once

#include <cstdint>

// IrLAP baud-rate bits used as SIR speed codes.
constexpr std::uint8_t SIR_SPEED_9600 = 2;
constexpr std::uint8_t SIR_SPEED_19200 = 4;
constexpr std::uint8_t SIR_SPEED_38400 = 8;
constexpr std::uint8_t SIR_SPEED_57600 = 16;
constexpr std::uint8_t SIR_SPEED_115200 = 32;

constexpr std::uint8_t SIR_BOF = 0xC0;
constexpr std::uint8_t SIR_EOF = 0xC1;
constexpr std::uint8_t SIR_ESC = 0x7D;
constexpr std::uint8_t SIR_XBOF = 0xFF;

// The 16-bit frame check sum (initial 0xFFFF, reflected); a good frame with
// its FCS ends at SIR_FCS_GOOD.
constexpr std::uint16_t SIR_FCS_INIT = 0xFFFF;
constexpr std::uint16_t SIR_FCS_GOOD = 0xF0B8;
std::uint16_t sir_fcs_update(std::uint16_t fcs, std::uint8_t byte);

std::uint16_t sir_frame_encode(std::uint8_t extra_bofs, const std::uint8_t* src, std::uint8_t* dst,
                               std::uint16_t length);
std::uint16_t sir_frame_decode(const std::uint8_t* raw, std::uint16_t capacity, std::uint8_t* dst,
                               std::uint16_t raw_length);

std::uint8_t sir_tx_start(const std::uint8_t* framed, std::uint16_t length);
void sir_tx_done();
void sir_rx_done();
void sir_port_init(std::uint8_t speed);
std::uint16_t sir_speed_select(std::uint8_t speed);
void sir_speed_apply();
void sir_rx_restart();
std::uint8_t sir_loopback_test(std::uint16_t count, std::uint16_t period_ms);

// Controls of the HAL.
void irda_hal_tx_notify_set(std::uint8_t on);
std::uint8_t irda_hal_power_up();
void irda_hal_speed_reset();

// Stops the port's transfers and forgets its receive buffer (the physical
// layer frees it).
void sir_port_release();

// Driver state (tests): the current speed code and the transmit-busy flag.
std::uint8_t sir_speed_code_get();
std::uint8_t sir_tx_busy_get();
// Receive completions so far (tests).
unsigned sir_rx_count_get();
