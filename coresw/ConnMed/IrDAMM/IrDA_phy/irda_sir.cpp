// The SIR driver of the infrared UART: transmission and reception of framed
// bytes by DMA channel 1, the port's initialisation and speed, and the
// loop-back self test.
#include "irda_sir.h"

#include <atomic>

#include "host/fatal.h"
#include "hw_dma.h"
#include "hw_irq.h"
#include "irda_hal.h"
#include "irda_tasks.h"
#include "kavo_irda_line.h"
#include "kavo_ports.h"
#include "os.h"
#include "os_mem.h"
#include "simulation.h"

namespace {

namespace reg = kavo_irda_uart;

// Received bytes: 512 units of two bytes, and one byte for an appended EOF.
constexpr std::uint16_t kRxUnits = 512;
constexpr std::uint16_t kRxMax = 2 * kRxUnits;
constexpr std::uint16_t kReadyPolls = 10000;

struct SpeedRow {
    std::uint8_t code;
    std::uint16_t divisor;
    std::uint8_t a, b;
};
// Clock mode 1; the first row serves every code not listed.
constexpr SpeedRow kSpeeds[] = {
    {SIR_SPEED_9600, 0x40A9, 5, 2},   {SIR_SPEED_19200, 0xA054, 5, 5},   {SIR_SPEED_38400, 0x602A, 5, 11},
    {SIR_SPEED_57600, 0x401C, 5, 17}, {SIR_SPEED_115200, 0x200E, 19, 34},
};

std::uint8_t tx_busy = 0;
std::uint8_t speed_code = SIR_SPEED_9600;
std::uint8_t* rx_buffer = nullptr;
std::uint16_t rx_length = 0;
std::atomic<std::uint16_t> loop_count{0};
std::atomic<unsigned> rx_count{0};

void rx_dma_start() {
    if (rx_buffer == nullptr) return;
    hw_dma_start(HW_DMA_CH1, reg::kDmaDevice, HW_DMA_IO_TO_MEMORY, 2, kRxUnits, rx_buffer, sir_rx_done, 0);
    kavo_irda_line_dma_in(rx_buffer, kRxMax, 2);
}

void dma_stop() {
    hw_dma_stop(HW_DMA_CH1);
    kavo_irda_line_dma_stop();
}

void uart_receive() {
    simulation_reg_write16(reg::kControlClear, reg::kTxOn);
    simulation_reg_write16(reg::kControlSet, reg::kRxOn);
}

void rx_fiq(int) { sir_rx_done(); }

void loop_fiq(int) {
    hw_irq_clear(reg::kLoopSource);
    loop_count.fetch_add(1);
}

// One loop-back phase: n test words, each followed by a wait of the period.
void loop_phase(std::uint16_t n, std::uint16_t word, std::uint16_t period_ms) {
    for (std::uint16_t i = 0; i < n; ++i) {
        simulation_reg_write16(reg::kTxData, word);
        os_timer_start(IRDA_SENSE_TIMER, static_cast<std::uint16_t>(period_ms / 5));
        while (os_timer_read(IRDA_SENSE_TIMER) != 0) os_schedule();
        // The expiry would reach IRDA_TASK's link machine as event 210. The
        // read counts the time on the counter, so it shows 0 as soon as the
        // period has passed, while the timer may still be on the list until
        // its interrupt takes it off and sends the expiry: stopped, it sends
        // none, and one sent already is taken back.
        os_timer_stop(IRDA_SENSE_TIMER);
    }
}

}  // namespace

std::uint8_t sir_tx_start(const std::uint8_t* framed, std::uint16_t length) {
    if (tx_busy) {
        tx_busy = 0;
        return 1;
    }
    if (framed == nullptr || length < 2) return 1;
    tx_busy = 1;
    simulation_reg_write16(reg::kControlClear, reg::kRxOn);
    simulation_reg_write16(reg::kControlSet, reg::kTxOn);
    dma_stop();
    hw_dma_start(HW_DMA_CH1, reg::kDmaDevice, HW_DMA_MEMORY_TO_IO, 1, static_cast<std::uint16_t>(length - 1),
                 framed + 1, sir_tx_done, 0);
    kavo_irda_line_dma_out(framed + 1, static_cast<std::size_t>(length - 1));
    simulation_reg_write16(reg::kTxData, static_cast<std::uint16_t>(framed[0] << 8));
    return 0;
}

void sir_tx_done() {
    tx_busy = 0;
    dma_stop();
    irda_hal_tx_done();
    rx_dma_start();
    uart_receive();
}

void sir_rx_done() {
    simulation_reg_write16(reg::kAcknowledge, 1);
    hw_irq_clear(reg::kRxSource);
    std::uint32_t length = 2u * hw_dma_count_get(HW_DMA_CH1);
    if (length > kRxMax) length = kRxMax;
    dma_stop();
    if (rx_buffer == nullptr) return;
    if (length == 0 || rx_buffer[length - 1] != SIR_EOF) rx_buffer[length++] = SIR_EOF;
    rx_length = static_cast<std::uint16_t>(length);
    irda_hal_rx_frame(rx_buffer, rx_length);
    // The next reception goes into the ring's next buffer: the one just
    // handed over may still wait for IRDA_TASK's decoding.
    if (std::uint8_t* next = irda_phy_mem_buffer_get(0)) rx_buffer = next + IRDA_PHY_DATA_OFFSET;
    rx_dma_start();
    simulation_reg_write16(reg::kControlSet, reg::kRxInterrupt);
    hw_irq_enable(reg::kRxSource);
    rx_count.fetch_add(1);
}

void sir_port_init(std::uint8_t speed) {
    std::uint8_t* buffer = irda_phy_mem_buffer_get(0);
    if (!HOST_CHECK(buffer != nullptr)) return;
    // The receiver starts again in the ring's next buffer. The running
    // transfer stops first, and a frame that ended in it but whose interrupt
    // has not been taken yet goes with it: its completion would hand over
    // the new buffer with that frame's length, and what an earlier frame
    // left there would pass for a frame just received.
    hw_int_disable();
    dma_stop();
    simulation_reg_write16(reg::kAcknowledge, 1);
    hw_irq_clear(reg::kRxSource);
    rx_buffer = buffer + IRDA_PHY_DATA_OFFSET;
    hw_int_enable();
    simulation_reg_write16(reg::kControlClear, 0xFFFF);
    simulation_reg_write16(reg::kControlSet, reg::kBlockOn | reg::kSirMode);
    simulation_reg_write16(reg::kFrameEnd, SIR_EOF);
    hw_fiq_handler_register(reg::kRxSlot, rx_fiq, reg::kRxSource);
    for (std::uint16_t i = 0; i < kReadyPolls && !(simulation_reg_read16(reg::kStatus) & reg::kStatusReady); ++i) {
    }
    simulation_reg_write16(reg::kControlSet, reg::kRxOn | reg::kRxInterrupt);
    hw_irq_enable(reg::kRxSource);
    dma_stop();
    tx_busy = 0;
    rx_dma_start();
    simulation_reg_write16(reg::kDivisor, sir_speed_select(speed));
    irda_phy_power_report(3);
}

std::uint16_t sir_speed_select(std::uint8_t speed) {
    speed_code = speed;
    const std::uint8_t mode = hw_misc_clock_mode_get();
    if (mode < 1 || mode > 4) {
        speed_code = SIR_SPEED_9600;
        simulation_reg_write16(reg::kRegisterA, 5);
        simulation_reg_write16(reg::kRegisterB, 2);
        return 0x40A9;
    }
    const SpeedRow* row = &kSpeeds[0];
    for (const SpeedRow& r : kSpeeds) {
        if (r.code == speed) row = &r;
    }
    irda_phy_high_speed_set(speed == SIR_SPEED_115200 ? 1 : 0);
    simulation_reg_write16(reg::kRegisterA, row->a);
    simulation_reg_write16(reg::kRegisterB, row->b);
    return row->divisor;
}

void sir_speed_apply() { simulation_reg_write16(reg::kDivisor, sir_speed_select(speed_code)); }

void sir_rx_restart() {
    sir_speed_apply();
    dma_stop();
    rx_dma_start();
}

std::uint8_t sir_loopback_test(std::uint16_t count, std::uint16_t period_ms) {
    if (irda_hal_state_get() != IRDA_HAL_CLOSED) return 0;
    if ((simulation_reg_read16(reg::kStatus) & 0x0006) == 0x0006) return 0;
    if (!irda_phy_open()) return 0;
    sir_port_init(SIR_SPEED_9600);
    dma_stop();
    hw_irq_disable(reg::kRxSource);
    hw_fiq_handler_register(reg::kLoopSlot, loop_fiq, reg::kLoopSource);
    hw_irq_enable(reg::kLoopSource);
    loop_count = 0;
    loop_phase(count, 0x6969, period_ms);
    std::uint8_t passed = 0;
    if (loop_count > count / 2) {
        simulation_reg_write16(reg::kControl2, 2);
        loop_count = 0;
        loop_phase(count, 0x9696, period_ms);
        passed = loop_count == 0 ? 1 : 0;
    }
    hw_irq_disable(reg::kLoopSource);
    irda_phy_close();
    if (passed) hw_irq_enable(reg::kRxSource);
    return passed;
}

void sir_port_release() {
    dma_stop();
    hw_irq_disable(reg::kRxSource);
    rx_buffer = nullptr;
    tx_busy = 0;
}

// Test view of the driver state.
std::uint8_t sir_speed_code_get() { return speed_code; }
std::uint8_t sir_tx_busy_get() { return tx_busy; }
unsigned sir_rx_count_get() { return rx_count.load(); }
