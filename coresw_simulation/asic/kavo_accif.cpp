// Trace table of the ACCIF block: the standard trace of every register, the
// YBUS transmit effect after the trace step of ACCIFFTXR and the serial
// UART's transmit interrupt after that of ACCIFRBTXR.
#include <deque>
#include <mutex>

#include "accif.h"
#include "ctsi.h"
#include "kavo_interrupt.h"
#include <atomic>
#include "kavo_ports.h"
#include "kavo_trace.h"

namespace {

std::mutex ybus_rx_lock;
std::deque<std::uint8_t> ybus_rx_line;

// Under ybus_rx_lock.
bool PresentNext() {
    if (ybus_rx_line.empty() || (asic_cell_get(CTSIIIDR2) & CTSI_IIDR2_YBUS_RX)) return false;
    std::uint16_t value = static_cast<std::uint16_t>(ybus_rx_line.front() << 8);
    ybus_rx_line.pop_front();
    if (!(asic_cell_get(accif::ACCIFFSSR) & accif::ACCIF_FSSR_RX_ONE_BYTE) && !ybus_rx_line.empty()) {
        value = static_cast<std::uint16_t>(value | ybus_rx_line.front());
        ybus_rx_line.pop_front();
    }
    asic_cell_put(accif::ACCIFFRXR, value);
    asic_cell_set_bits(CTSIIIDR2, CTSI_IIDR2_YBUS_RX);
    return true;
}

}  // namespace

bool accif_ybus_rx_queue(const std::uint8_t* bytes, unsigned n, bool* presented) {
    std::lock_guard<std::mutex> hold(ybus_rx_lock);
    *presented = false;
    if (n > ACCIF_YBUS_RX_QUEUE_SIZE - ybus_rx_line.size()) return false;
    ybus_rx_line.insert(ybus_rx_line.end(), bytes, bytes + n);
    *presented = PresentNext();
    return true;
}

unsigned accif_ybus_rx_waiting() {
    std::lock_guard<std::mutex> hold(ybus_rx_lock);
    return static_cast<unsigned>(ybus_rx_line.size());
}

void accif_ybus_rx_present_next() {
    std::lock_guard<std::mutex> hold(ybus_rx_lock);
    PresentNext();
}

void accif_ybus_rx_drop() {
    std::lock_guard<std::mutex> hold(ybus_rx_lock);
    ybus_rx_line.clear();
}

namespace {

// ACCIFFTXR: whatever the trace switch, a write marks the transmit buffer
// empty again and sets the YBUS transmit status bit in CTSIIIDR2, which the
// frame injection updates from another thread too. No interrupt is raised;
// the value goes nowhere.
void accif_trace_ftxr(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    asic_standard_trace<accif::Block>(type, address, value);
    if (type != ASIC_WRITE) return;
    asic_cell_set_bits(accif::ACCIFFSSR, accif::ACCIF_FSSR_TX_EMPTY);
    asic_cell_clear_bits(accif::ACCIFFSCR, accif::ACCIF_FSSR_TX_EMPTY);
    asic_cell_set_bits(CTSIIIDR2, CTSI_IIDR2_YBUS_TX);
}

// ACCIFRBTXR: the serial UART sends each byte at once, so its transmit FIFO
// is empty again when the write returns; it asks for more through its
// transmit interrupt (source 22, a fast interrupt), which the serial
// driver's transmit handler serves. The byte itself goes nowhere.
void accif_trace_rbtxr(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    asic_standard_trace<accif::Block>(type, address, value);
    if (type != ASIC_WRITE) return;
    asic_cell_set_bits(CTSIIIDR2, CTSI_IIDR2_YBUS_TX);
    kavo_interrupt_raise(FIQInterruptHandle, 1);
}

std::atomic<void (*)(std::uint16_t)> irda_tx_hook{nullptr};

// The infrared UART: a write of its transmit data register puts the byte
// (and a transfer that DMA channel 1 holds for it) on the infrared line; a
// control write leaves the UART ready at once; the acknowledgement clears
// the frame-end status. The MIR block's reset completes at once.
void accif_trace_irtx(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    asic_standard_trace<accif::Block>(type, address, value);
    if (type != ASIC_WRITE) return;
    if (const auto hook = irda_tx_hook.load()) hook(static_cast<std::uint16_t>(*value));
}

void accif_trace_ircontrol(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    asic_standard_trace<accif::Block>(type, address, value);
    if (type == ASIC_WRITE) asic_cell_set_bits(accif::ACCIFIRUSR, 0x0040);
}

void accif_trace_irack(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    asic_standard_trace<accif::Block>(type, address, value);
    if (type == ASIC_WRITE && (*value & 1)) asic_cell_clear_bits(accif::ACCIFIRSR, 0x0001);
}

void accif_trace_mirreset(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    asic_standard_trace<accif::Block>(type, address, value);
    if (type == ASIC_WRITE && (*value & 1)) {
        asic_cell_clear_bits(accif::ACCIFFIRSR, 0x0010);
        asic_cell_set_bits(accif::ACCIFFIRSR, 0x0080);
    }
}

}  // namespace

constexpr AsicHandlerTable<ACCIF_SLOTS> kavo_accif_table = [] {
    AsicHandlerTable<ACCIF_SLOTS> table = asic_trace_table<accif::Block>();
    table[asic_entry(0x00)] = accif_trace_ftxr;
    table[asic_entry(0x54)] = accif_trace_rbtxr;
    table[asic_entry(0x28)] = accif_trace_irtx;
    table[asic_entry(0x10)] = accif_trace_ircontrol;
    table[asic_entry(0x2A)] = accif_trace_irack;
    table[asic_entry(0x30)] = accif_trace_mirreset;
    return table;
}();

void accif_irda_tx_hook_set(void (*hook)(std::uint16_t value)) { irda_tx_hook.store(hook); }
