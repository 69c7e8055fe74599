// Register-level operations on the accessory interface block for the serial
// and YBUS link drivers: the YBUS status, byte and sleep steps, the UART
// FIFO of the serial link, and the FIQ sources 21 (YBUS wake-up), 22 (YBUS
// transmit) and 23 (YBUS receive) of group 1.
#pragma once

#include <cstdint>

constexpr int HW_YBUS_WAKE_SOURCE = 21;
constexpr int HW_YBUS_TX_SOURCE = 22;
constexpr int HW_YBUS_RX_SOURCE = 23;
constexpr std::uint8_t HW_YBUS_NORMAL_SLEEP = 1;
constexpr std::uint8_t HW_YBUS_DEACTIVATE_SLEEP = 2;
// Bits of hw_ybus_status_get: line errors B and A, bit 2, transmit buffer empty.
constexpr std::uint8_t HW_YBUS_LINE_ERROR_B = 0x01;
constexpr std::uint8_t HW_YBUS_LINE_ERROR_A = 0x02;
constexpr std::uint8_t HW_YBUS_TX_READY = 0x04;
constexpr std::uint8_t HW_YBUS_TX_BUFF_EMPTY = 0x08;

void hw_ybus_sleep(std::uint8_t reason);
void hw_ybus_wakeup();
// Speed codes 1, 2, 4, 8, 16, 32: 9600 to 230400 bit/s on the serial unit 0.
void hw_ybus_speed_set(std::uint8_t code);
std::uint8_t hw_ybus_status_get();
std::uint8_t hw_ybus_rx_byte_get();
void hw_ybus_tx_byte_put(std::uint16_t value);

// The serial link's UART FIFO.
unsigned hw_uart_rx_read(std::uint8_t* buffer);
void hw_uart_tx_write(const std::uint8_t* bytes, unsigned n);
std::uint8_t hw_uart_tx_threshold_set(unsigned n);
std::uint16_t hw_uart_tx_count_get();
