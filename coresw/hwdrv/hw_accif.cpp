#include "hw_accif.h"

#include "SerialUart.h"
#include "accif.h"
#include "ctsi.h"
#include "host/fatal.h"
#include "hw_irq.h"
#include "simulation.h"

namespace {
constexpr std::uint16_t kSleepReady = 0x01C0;  // transmit empty and both idle bits
constexpr std::uint16_t kDspClock = 0x10;
}  // namespace

void hw_ybus_sleep(std::uint8_t reason) {
    HOST_ASSERT(reason == HW_YBUS_NORMAL_SLEEP || reason == HW_YBUS_DEACTIVATE_SLEEP);
    if (reason == HW_YBUS_NORMAL_SLEEP && (simulation_reg_read16(accif::ACCIFFSSR) & kSleepReady) != kSleepReady) {
        return;
    }
    simulation_reg_write16(CTSIMCUIMSR2, 3);
    simulation_reg_write16(CTSIDSPCCCR1, kDspClock);
    if (reason == HW_YBUS_DEACTIVATE_SLEEP) {
        simulation_reg_write16(CTSIMCUIMSR2, 4);
    } else {
        simulation_reg_write16(CTSIIIDR2, 4);
        simulation_reg_write16(CTSIMCUIMCR2, 4);
    }
}

void hw_ybus_wakeup() {
    simulation_reg_write16(CTSIDSPCCSR1, kDspClock);
    simulation_reg_write16(CTSIMCUIMSR2, 4);
    simulation_reg_write16(CTSIMCUIMCR2, 3);
}

std::uint8_t hw_ybus_status_get() {
    const std::uint16_t s = simulation_reg_read16(accif::ACCIFFSSR);
    return static_cast<std::uint8_t>(((s >> 7) & 3) << 2 | ((s >> 4) & 3));
}

std::uint8_t hw_ybus_rx_byte_get() { return static_cast<std::uint8_t>(simulation_reg_read16(accif::ACCIFFRXR) >> 8); }
void hw_ybus_tx_byte_put(std::uint16_t value) { simulation_reg_write16(accif::ACCIFFTXR, value); }

unsigned hw_uart_rx_read(std::uint8_t* buffer) {
    const std::uint16_t pointers = simulation_reg_read16(accif::ACCIFRBRXCR);
    const unsigned count = ((pointers >> 4) - pointers) & 0x0F;
    for (unsigned i = 0; i < count; ++i) {
        buffer[i] = static_cast<std::uint8_t>(simulation_reg_read16(accif::ACCIFRBRXR) >> 8);
    }
    return count;
}

void hw_uart_tx_write(const std::uint8_t* bytes, unsigned n) {
    for (unsigned i = 0; i < n; ++i) simulation_reg_write16(accif::ACCIFRBTXR, static_cast<std::uint16_t>(bytes[i] << 8));
}

std::uint8_t hw_uart_tx_threshold_set(unsigned n) {
    if (n == 0) return 1;
    if (simulation_reg_read16(accif::ACCIFRBTXICWR) != 0) {
        simulation_reg_write16(accif::ACCIFRBTXICWR, static_cast<std::uint16_t>(n - 1));
        return 0;
    }
    if (n < 4) return 1;
    simulation_reg_write16(accif::ACCIFRBTXICWR, static_cast<std::uint16_t>(n - 2));
    return 0;
}

std::uint16_t hw_uart_tx_count_get() { return simulation_reg_read16(accif::ACCIFRBTXCR); }

void hw_ybus_speed_set(std::uint8_t code) {
    std::uint32_t rate = 0;
    switch (code) {
        case 1: rate = 9600; break;
        case 2: rate = 19200; break;
        case 4: rate = 38400; break;
        case 8: rate = 57600; break;
        case 16: rate = 115200; break;
        case 32: rate = 230400; break;
        default: HOST_ASSERT(0); return;
    }
    uart_speed_set(0, rate);
}
