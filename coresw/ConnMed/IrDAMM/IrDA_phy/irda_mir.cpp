// The MIR driver (1.152 Mbit/s) on the ASIC's MIR block: 16-bit DMA on
// channel 1, the FCS appended on transmission and checked on reception.
#include "host/fatal.h"
#include "hw_dma.h"
#include "hw_irq.h"
#include "irda_hal.h"
#include "irda_sir.h"
#include "irda_tasks.h"
#include "kavo_irda_line.h"
#include "kavo_ports.h"
#include "os.h"
#include "simulation.h"

namespace {

namespace reg = kavo_irda_uart;

// 512 units of two bytes fill 1024 bytes, within the 1092 (1108 - 16) that a physical-layer buffer
// holds behind its data offset.
constexpr std::uint16_t kRxUnits = 512;
constexpr std::uint16_t kResetPolls = 10000;
// The settings of clock mode 1, used by every clock mode.
constexpr std::uint16_t kClockRow[5] = {0xA6, 0x66, 0x44, 2, 2};

std::uint8_t tx_busy = 0;
// Points at the data area of the buffer that reception fills, already past IRDA_PHY_DATA_OFFSET.
// Null means that nothing is to be received, and rx_arm then leaves the channel idle.
std::uint8_t* rx_armed = nullptr;
// The DMA channel in use by this driver, or -1 when none is. Both directions share channel 1, so
// one transfer must be stopped before the other starts.
int dma_channel = -1;
unsigned starts = 0;

void dma_stop() {
    if (dma_channel >= 0) hw_dma_stop(static_cast<std::uint8_t>(dma_channel));
    kavo_irda_line_dma_stop();
    dma_channel = -1;
}

void rx_arm() {
    if (rx_armed == nullptr) return;
    hw_dma_start(HW_DMA_CH1, reg::kDmaDevice, HW_DMA_IO_TO_MEMORY, 2, kRxUnits, rx_armed, irda_mir_rx_done, 0);
    dma_channel = HW_DMA_CH1;
    simulation_reg_write16(reg::kMirControlClear, reg::kMirTransmit);
}

void rx_fiq(int) { irda_mir_rx_done(); }

std::uint8_t* next_rx_buffer() {
    std::uint8_t* b = irda_phy_mem_buffer_get(0);
    return b == nullptr ? nullptr : b + IRDA_PHY_DATA_OFFSET;
}

}  // namespace

// Returns 1 once the frame is started, and 0 when a frame is still going out, no buffer is
// available or the frame is too long. The data is copied, so the caller's memory is not needed
// after the return.
std::uint8_t irda_mir_tx(const std::uint8_t* data, std::uint16_t length) {
    if (tx_busy || data == nullptr) return 0;
    std::uint8_t* buffer = irda_phy_mem_buffer_get(1);
    // The 3 spare bytes are the two of the FCS and the pad, so the longest frame is 1092 - 3 =
    // 1089 bytes.
    if (buffer == nullptr || length + 3u > IRDA_PHY_BUFFER_SIZE - IRDA_PHY_DATA_OFFSET) return 0;
    tx_busy = 1;
    if (simulation_reg_read16(reg::kMirStatus) & reg::kMirNeedsReset) {
        simulation_reg_write16(reg::kMirReset, 1);
        // The poll count is bounded, so a block that never reports the end of its reset delays the
        // frame but cannot hang the caller.
        for (std::uint16_t i = 0; i < kResetPolls && !(simulation_reg_read16(reg::kMirStatus) & reg::kMirResetDone);
             ++i) {
        }
    }
    std::uint8_t* out = buffer + IRDA_PHY_DATA_OFFSET;
    std::uint16_t fcs = SIR_FCS_INIT;
    for (std::uint16_t i = 0; i < length; ++i) {
        out[i] = data[i];
        fcs = sir_fcs_update(fcs, data[i]);
    }
    // The FCS goes out complemented and low byte first, which is what lets the receiver's sum over
    // data and FCS end at SIR_FCS_GOOD.
    fcs = static_cast<std::uint16_t>(~fcs);
    out[length] = static_cast<std::uint8_t>(fcs & 0xFF);
    out[length + 1] = static_cast<std::uint8_t>(fcs >> 8);
    out[length + 2] = static_cast<std::uint8_t>(fcs >> 8);  // pad of the 16-bit transfer
    const std::uint16_t total = static_cast<std::uint16_t>(length + 2);
    simulation_reg_write16(reg::kMirControlSet, reg::kMirTransmit);
    dma_stop();
    // The first two bytes go through the data register, hence the - 1. With length 5, total is 7
    // and units is 3: the DMA sends out[2] to out[7], the last being the pad. With length 4, units
    // is 2 and the pad stays unsent.
    const std::uint16_t units = static_cast<std::uint16_t>((total + 1) / 2 - 1);
    hw_dma_start(HW_DMA_CH1, reg::kDmaDevice, HW_DMA_MEMORY_TO_IO, 2, units, out + 2, irda_mir_tx_done, 0);
    dma_channel = HW_DMA_CH1;
    simulation_reg_write16(reg::kMirData, static_cast<std::uint16_t>(out[0] << 8 | out[1]));
    return 1;
}

// Runs as the DMA completion of irda_mir_tx. The transmit transfer is stopped before rx_arm takes
// the same channel for reception.
void irda_mir_tx_done() {
    tx_busy = 0;
    dma_stop();
    irda_hal_tx_done();
    rx_arm();
}

void irda_mir_rx_done() {
    simulation_reg_write16(reg::kMirAcknowledge, 1);
    hw_irq_clear(reg::kRxSource);
    // Count and status are read before dma_stop ends the transfer they describe.
    const std::uint16_t n = hw_dma_count_get(HW_DMA_CH1);
    const std::uint16_t status = simulation_reg_read16(reg::kMirStatus);
    dma_stop();
    if (rx_armed == nullptr) return;
    // The DMA counts whole 16-bit units, and the odd flag says that the last one carried a single
    // byte: 10 units with the flag set give 19 bytes. No units with the flag set would give -1,
    // hence the clamp.
    std::int32_t length = 2 * n - ((status & reg::kMirOdd) ? 1 : 0);
    if (length < 0) length = 0;
    irda_hal_rx_frame(rx_armed, static_cast<std::uint16_t>(length));
    // The filled buffer now belongs to the HAL's pending frame, so reception continues in another
    // one.
    rx_armed = next_rx_buffer();
    rx_arm();
}

void irda_mir_clock_apply() {
    // Only the row of clock mode 1 exists; every mode uses it.
    (void)hw_misc_clock_mode_get();
    for (unsigned i = 0; i < 5; ++i) simulation_reg_write16(reg::kMirClock[i], kClockRow[i]);
}

void irda_mir_start() {
    ++starts;
    rx_armed = next_rx_buffer();
    // The SIR side of the port is switched off before the MIR block is switched on.
    simulation_reg_write16(reg::kControlClear, reg::kSirMode | reg::kRxOn | reg::kTxOn);
    simulation_reg_write16(reg::kMirControlSet, reg::kMirOn | reg::kMirRxInterrupt);
    irda_mir_clock_apply();
    hw_fiq_handler_register(reg::kRxSlot, rx_fiq, reg::kRxSource);
    hw_irq_enable(reg::kRxSource);
    dma_stop();
    tx_busy = 0;
    rx_arm();
    irda_phy_power_report(4);
    irda_trace(IRDA_HAL_TRACE_MIR_START);
    // The expiry reaches irda_hal_timer through irda_timer_to_event.
    os_timer_start(IRDA_HAL_TIMER, 80);
}

void irda_mir_stop() {
    if (dma_channel >= 0) dma_stop();
    tx_busy = 0;
    // With no buffer, a late completion returns before handing anything over, and rx_arm does
    // nothing until irda_mir_start fetches a new one.
    rx_armed = nullptr;
}

// Copies the frame while summing it. The length includes the two FCS bytes, which are copied too,
// so dst needs room for all of it; a good frame of 20 bytes returns 18. On a bad sum the result is
// 0, though dst has been written.
std::uint16_t irda_mir_fcs_check(const std::uint8_t* src, std::uint16_t capacity, std::uint8_t* dst,
                                 std::uint16_t length) {
    if (src == nullptr || dst == nullptr || capacity < length || length < 2) return 0;
    std::uint16_t fcs = SIR_FCS_INIT;
    for (std::uint16_t i = 0; i < length; ++i) {
        dst[i] = src[i];
        fcs = sir_fcs_update(fcs, src[i]);
    }
    return fcs == SIR_FCS_GOOD ? static_cast<std::uint16_t>(length - 2) : 0;
}

std::uint8_t irda_mir_tx_busy_get() { return tx_busy; }
unsigned irda_mir_start_count() { return starts; }
