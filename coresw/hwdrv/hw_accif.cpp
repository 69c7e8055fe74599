#include "hw_accif.h"

#include <atomic>

#include "kavo_ports.h"
#include "accif.h"
#include "ctsi.h"
#include "host/fatal.h"
#include "hw_irq.h"
#include "simulation.h"

namespace {
constexpr std::uint16_t kSleepReady = 0x01C0;  // transmit empty and both idle bits
constexpr std::uint16_t kDspClock = 0x10;

constexpr unsigned kSpeeds = 11;
constexpr std::uint32_t kSpeed[kSpeeds] = {600, 1200, 2400, 4800, 9600, 19200, 28800, 38400, 57600, 115200, 230400};
// Divisors by clock mode 1 to 6: integer part in bits 12..0, eighths in 15..13.
constexpr std::uint16_t kDivisor[6][kSpeeds] = {
    {27284, 9546, 8869, 33106, 16553, 41044, 24632, 24618, 16412, 8206, 7},
    {4050, 2025, 33780, 16890, 8445, 32894, 24660, 16447, 16426, 8213, 32778},
    {3500, 1752, 876, 33205, 49370, 24685, 57416, 49206, 32804, 16402, 8201},
    {4000, 2000, 1000, 500, 250, 125, 24659, 32830, 41001, 57364, 24586},
    {4000, 2000, 1000, 500, 250, 125, 24659, 32830, 41001, 57364, 24586},
    {3375, 34455, 49995, 420, 211, 32873, 16454, 49204, 8227, 32785, 49160},
};
constexpr std::uint16_t kHighClock = 0x40;

// The divisor row of the current clock mode (modes outside 1..6 use row 1).
const std::uint16_t* DivisorRow() {
    const std::uint8_t mode = hw_misc_clock_mode_get();
    return kDivisor[(mode >= 1 && mode <= 6) ? mode - 1 : 0];
}
}  // namespace

void uart_speed_set(std::uint8_t port, std::uint32_t speed) {
    if (port != 0) return;
    unsigned i = 0;
    while (i < kSpeeds && kSpeed[i] != speed) ++i;
    if (i == kSpeeds) return;
    const bool high = simulation_reg_read16(accif_uart::kClockSelect) & kHighClock;
    if (high) {
        if (++i == kSpeeds) return;
    }
    simulation_reg_write16(accif_uart::kDivisor, DivisorRow()[i]);
}

std::uint32_t uart_speed_get(std::uint8_t port) {
    if (port != 0) return 0;
    const std::uint16_t divisor = simulation_reg_read16(accif_uart::kDivisor);
    if (divisor == 0) return 0;
    const bool high = simulation_reg_read16(accif_uart::kClockSelect) & kHighClock;
    const std::uint16_t* row = DivisorRow();
    std::uint32_t speed = 0;
    for (unsigned c = 0; c < kSpeeds; ++c) {
        if (row[c] != divisor) continue;
        speed = high ? (c == 0 ? 0 : kSpeed[c - 1]) : kSpeed[c];
    }
    return speed;
}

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

void hw_accif_tx_mask() { simulation_reg_write16(CTSIMCUIMSR2, 2); }
void hw_accif_tx_unmask() { simulation_reg_write16(CTSIMCUIMCR2, 2); }
void hw_accif_rx_mask() { simulation_reg_write16(CTSIMCUIMSR2, 1); }
void hw_accif_rx_unmask() { simulation_reg_write16(CTSIMCUIMCR2, 1); }

void hw_accif_source_clear(int source) {
    switch (source) {
        case HW_YBUS_WAKE_SOURCE: simulation_reg_write16(CTSIIIDR2, 4); break;
        case HW_YBUS_TX_SOURCE: simulation_reg_write16(CTSIIIDR2, 2); break;
        case HW_YBUS_RX_SOURCE: simulation_reg_write16(CTSIIIDR2, 1); break;
        default: break;
    }
}

void hw_accif_empty() {}

namespace {
std::atomic<const hw_fiq_queue_ops*> g_fiq_queues{nullptr};
}  // namespace

void hw_fiq_queue_ops_set(const hw_fiq_queue_ops* ops) { g_fiq_queues.store(ops); }

bool fiq_msg_queue_put(std::uint8_t task, std::uintptr_t message) {
    const hw_fiq_queue_ops* ops = g_fiq_queues.load();
    return ops && ops->msg_put(task, message);
}

bool fiq_func_queue_put(hw_fiq_function function, std::uintptr_t a, std::uintptr_t b, std::uintptr_t c,
                        std::uintptr_t d) {
    const hw_fiq_queue_ops* ops = g_fiq_queues.load();
    return ops && ops->func_put(function, a, b, c, d);
}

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
