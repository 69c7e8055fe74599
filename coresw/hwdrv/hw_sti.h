// The serial trace interface driver: the trace and mode commands a PC test
// tool sends over the trace link, turned into STI block and memory-interface
// register writes, and the register steps of the trace link's receiver.
#pragma once

#include <cstdint>

#include "asic.h"

constexpr std::uint8_t STI_COMMAND_TRACE = 0;
constexpr std::uint8_t STI_COMMAND_TX_MODE = 1;
constexpr std::uint8_t STI_COMMAND_RX_MODE = 2;
constexpr std::uint8_t STI_LAST_TRACE_COMMAND = 33;
constexpr std::uint8_t STI_LAST_TX_MODE_COMMAND = 5;
constexpr std::uint8_t STI_LAST_RX_MODE_COMMAND = 3;

// The interrupt source of received bytes (group 5, bit 0x80).
constexpr int STI_RX_IRQ_SOURCE = 1071;
constexpr int STI_OTHER_IRQ_SOURCE = 1070;

// A trace command of `length` bytes: {0, command, parameters...}. A command
// other than a trace command, a number above 33 or parameters the command
// needs beyond `length` are reported and refused (false, nothing written).
bool hw_sti_trace_command(const std::uint8_t* data, unsigned length);
// A mode command {1 or 2, command}: 0 done, 2 not supported; a bad kind or
// number is reported and answers 2.
std::uint8_t hw_sti_mode_command(const std::uint8_t* data);
// Gives the transmitter free again (STITER0 := 0x100).
void hw_sti_tx_release();

// ---- Receiver ----

// The receive status bits.
constexpr std::uint16_t STI_STATUS_ERROR = 0x0001;
constexpr std::uint16_t STI_STATUS_EMPTY = 0x0002;

// The three setup registers, then one read of the data and status registers.
void sti_buffers_init();
// Disables sources 1070 and 1071, then enables 1071.
void sti_interrupts_enable();
// One received byte (the data register's low byte) and the status register.
std::uint8_t sti_data_read();
std::uint16_t sti_status_read();

// Every read of the receive data and status registers goes through this
// accessor; tests put a line of their own in its place (null restores the
// registers).
using sti_reg_read_fn = std::uint16_t (*)(AsicCell* reg);
void sti_reg_read_set(sti_reg_read_fn read);
