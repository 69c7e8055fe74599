// Register-level operations on the accessory interface block for the serial
// and YBUS link drivers: the YBUS status, byte and sleep steps, the UART
// FIFO of the serial link, and the FIQ sources 21 (YBUS wake-up), 22 (YBUS
// transmit) and 23 (YBUS receive) of group 1.
#pragma once

#include <cstdint>

#include "accif.h"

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

// The serial UART's registers by role, shared by the YBUS and RS232 drivers;
// the roles without a register of their own in the hardware simulation are
// stored ACCIF registers.
namespace accif_uart {
inline AsicCell* const kLineStatus = accif::ACCIFFSSR;
inline AsicCell* const kLineControl = accif::ACCIFFBRSR;
// Control registers 1 to 6 (index 0 unused).
inline AsicCell* const kControl[7] = {nullptr,          accif::ACCIFMTX1R,  accif::ACCIFPECR,  accif::ACCIFFCR,
                                      accif::ACCIFNTIMSR, accif::ACCIFIRFER, accif::ACCIFFIRCWR};
inline AsicCell* const kClockSelect = accif::ACCIFNTITXR;
inline AsicCell* const kDivisor = accif::ACCIFLBRSR;
inline AsicCell* const kDivisor2 = accif::ACCIFIRBRSR;
inline AsicCell* const kFifoThreshold = accif::ACCIFRBRXICWR;
inline AsicCell* const kAtTerminator = accif::ACCIFMTX2R;
}  // namespace accif_uart

// The line speed of the serial UART: port 0 only (other ports do nothing;
// get gives 0). The divisor comes from the clock mode's row of the divisor
// table, one column later with clock-select bit 0x40; a speed not in the
// table writes nothing.
void uart_speed_set(std::uint8_t port, std::uint32_t bits_per_second);
std::uint32_t uart_speed_get(std::uint8_t port);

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

// The two hand-over queues from fast-interrupt handlers to interrupt level
// (the kernel's FIQ rings, registered by the kernel at its start): a put
// queues a message for a task or a function call and unmasks the queue's
// interrupt source; a full ring refuses (false) and counts the entry. Without
// the kernel's rings nothing is queued.
using hw_fiq_function = void (*)(std::uintptr_t, std::uintptr_t, std::uintptr_t, std::uintptr_t);
struct hw_fiq_queue_ops {
    bool (*msg_put)(std::uint8_t task, std::uintptr_t message);
    bool (*func_put)(hw_fiq_function function, std::uintptr_t a, std::uintptr_t b, std::uintptr_t c, std::uintptr_t d);
};
void hw_fiq_queue_ops_set(const hw_fiq_queue_ops* ops);
bool fiq_msg_queue_put(std::uint8_t task, std::uintptr_t message);
bool fiq_func_queue_put(hw_fiq_function function, std::uintptr_t a, std::uintptr_t b, std::uintptr_t c,
                        std::uintptr_t d);

// Single steps on the sources 21 to 23 of group 1: mask or unmask the
// transmit (22) or receive (23) source, clear a source's pending bit.
void hw_accif_tx_mask();
void hw_accif_tx_unmask();
void hw_accif_rx_mask();
void hw_accif_rx_unmask();
void hw_accif_source_clear(int source);
// The default entry of the serial link's call-back tables: does nothing.
void hw_accif_empty();
