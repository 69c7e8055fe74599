// Trace table of the ACCIF block: the standard trace of every register, the
// YBUS transmit effect after the trace step of ACCIFFTXR and the serial
// UART's transmit interrupt after that of ACCIFRBTXR.
#include "accif.h"
#include "ctsi.h"
#include "kavo_interrupt.h"
#include "kavo_ports.h"
#include "kavo_trace.h"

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

}  // namespace

constexpr AsicHandlerTable<ACCIF_SLOTS> kavo_accif_table = [] {
    AsicHandlerTable<ACCIF_SLOTS> table = asic_trace_table<accif::Block>();
    table[asic_entry(0x00)] = accif_trace_ftxr;
    table[asic_entry(0x54)] = accif_trace_rbtxr;
    return table;
}();
