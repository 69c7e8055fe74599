// DMA, bus-abort sources and the memory interface switch.
#include "hw_dma.h"

#include <cstddef>
#include <cstdint>

#include "accif.h"
#include "ctsi.h"
#include "host/fatal.h"
#include "hw_irq.h"
#include "kestle.h"
#include "simulation.h"
#include "uif.h"

namespace {

// ---- DMA ----

struct DmaDevice {
    AsicCell* io_in;   // I/O register, I/O to memory
    AsicCell* io_out;  // I/O register, memory to I/O
    std::uint16_t request_in;
    std::uint16_t request_out;
};
const DmaDevice kDevices[HW_DMA_ACC_LPRF + 1] = {
    {accif::ACCIFRBRXR, accif::ACCIFRBTXR, 0x0002, 0x0001},
    {accif::ACCIFRBRXR, accif::ACCIFRBTXR, 0x0008, 0x0004},
    {accif::ACCIFFRXR, accif::ACCIFFTXR, 0x0010, 0x0004},
    {nullptr, nullptr, 0x0040, 0x0020},
    {nullptr, nullptr, 0x0000, 0x0080},
    {UIFCAMRDR, nullptr, 0x0100, 0x0000},
    {nullptr, UIFLCDTDR, 0x0000, 0x0200},
    {nullptr, nullptr, 0x2000, 0x1000},
    {nullptr, nullptr, 0x0400, 0x0800},
    {nullptr, nullptr, 0x4000, 0x0000},
    {accif::ACCIFLRBRXR, accif::ACCIFLRBTXR, 0x0002, 0x0001},
};

struct DmaChannel {
    AsicCell* control;
    AsicCell* size;
    AsicCell* count;
    AsicCell* io_address;
    AsicCell* ram_address;
    AsicCell* request_select;
    AsicCell* request_second;  // the cell after the CTSI block's last register
    int source;
};
const DmaChannel kChannels[2] = {
    {kestle::MIfCh0CtlR, kestle::MIfCh0SizeR, kestle::MIfCh0CountR, kestle::MIfCh0IOAdR, kestle::MIfCh0RAMAdR,
     CTSIMCUDMAIRSR1, ctsi_register(0x12A), HW_DMA_CH0_SOURCE},
    {kestle::MIfCh1CtlR, kestle::MIfCh1SizeR, kestle::MIfCh1CountR, kestle::MIfCh1IOAdR, kestle::MIfCh1RAMAdR,
     CTSIMCUDMAIRSR2, ctsi_register(0x12C), HW_DMA_CH1_SOURCE},
};

// Written by phone tasks with interrupts disabled, read in the completion
// handlers (interrupt context); the two never run at once.
hw_dma_handler DMA0_handler = nullptr;
hw_dma_handler DMA1_handler = nullptr;
bool handlers_registered = false;

// The low half of a host address: the registers are 32 bits wide, the
// simulated transfer never reads them back.
std::uint32_t low_half(const void* address) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address));
}

void complete(std::uint8_t channel, hw_dma_handler handler) {
    hw_dma_stop(channel);
    handler();
}

// ---- Bus-abort sources ----

struct AbortSource {
    AsicCell* identification;
    AsicCell* enable;
    std::uint16_t bit;
};
const AbortSource kAbortSources[MAX_ABORT_IDS] = {
    {kestle::MIfAbortIdR, kestle::MIfAbortEnR, 0x40},   {kestle::MIfAbortIdR1, kestle::MIfAbortEnR1, 0x01},
    {kestle::MIfAbortIdR, kestle::MIfAbortEnR, 0x80},   {kestle::MIfAbortIdR, kestle::MIfAbortEnR, 0x10},
    {kestle::MIfAbortIdR, kestle::MIfAbortEnR, 0x08},   {kestle::MIfAbortIdR, kestle::MIfAbortEnR, 0x04},
    {kestle::MIfAbortIdR, kestle::MIfAbortEnR, 0x02},   {kestle::MIfAbortIdR, kestle::MIfAbortEnR, 0x01},
    {kestle::MIfAbortIdR1, kestle::MIfAbortEnR1, 0x04}, {kestle::MIfAbortIdR1, kestle::MIfAbortEnR1, 0x02},
};

struct AbortState {
    hw_abort_handler handler;
    std::uint8_t nesting_counter;
    bool enabled_at_start;  // none is set in this system
};
AbortState abort_old_state[MAX_ABORT_IDS] = {};

}  // namespace

void hw_dma_start(std::uint8_t channel, std::uint8_t device, std::uint8_t dir, std::uint8_t size,
                  std::uint16_t count, const void* address, hw_dma_handler handler, std::uint8_t flag) {
    if (!HOST_CHECK(channel <= HW_DMA_CH1)) return;
    if (!HOST_CHECK(device <= HW_DMA_ACC_LPRF)) return;
    if (!HOST_CHECK((size == 1) || (size == 2))) return;
    if (!HOST_CHECK((dir == HW_DMA_IO_TO_MEMORY) || (dir == HW_DMA_MEMORY_TO_IO))) return;
    // The large-count registers of the original memory interface do not
    // exist on this Kestle block.
    if (!HOST_CHECK(count <= HW_DMA_MAX_COUNT)) return;
    if (!handlers_registered) {
        handlers_registered = true;
        hw_irq_handler_register(HW_DMA_CH0_IRQ_SLOT, hw_dma_ch0_complete, HW_DMA_CH0_SOURCE);
        hw_fiq_handler_register(HW_DMA_CH1_FIQ_SLOT, hw_dma_ch1_complete, HW_DMA_CH1_SOURCE);
    }
    const bool to_memory = dir == HW_DMA_IO_TO_MEMORY;
    const std::uint16_t control = static_cast<std::uint16_t>(
        (flag == 1 ? 0x100 : 0x200) | 0x01 | (size == 1 ? 0x40 : 0x80) |
        (reinterpret_cast<std::uintptr_t>(address) < 0x800000 ? 0x10 : 0x20) | (to_memory ? 0x04 : 0x08));
    const DmaDevice& d = kDevices[device];
    AsicCell* io = to_memory ? d.io_in : d.io_out;
    const std::uint16_t request = to_memory ? d.request_in : d.request_out;
    const DmaChannel& c = kChannels[channel];

    hw_int_disable();
    (channel == HW_DMA_CH0 ? DMA0_handler : DMA1_handler) = handler;
    simulation_reg_write32(c.io_address, io ? low_half(io) : 0);
    simulation_reg_write32(c.ram_address, low_half(address));
    simulation_reg_write16(c.size, count);
    simulation_reg_write16(c.control, control);
    simulation_reg_write16(c.request_select, 0x8000);
    if ((device == 2 && !to_memory) || device == HW_DMA_ACC_LPRF) {
        simulation_reg_write16(c.request_second, request);
        simulation_reg_write16(c.request_select, 0);
    } else {
        simulation_reg_write16(c.request_select, static_cast<std::uint16_t>(request | 0x8000));
        simulation_reg_write16(c.request_select, request);
    }
    hw_irq_enable(c.source);
    hw_int_enable();
}

std::uint8_t hw_dma_stop(std::uint8_t channel) {
    if (!HOST_CHECK(channel <= HW_DMA_CH1)) return 1;
    const DmaChannel& c = kChannels[channel];
    simulation_reg_write16(c.size, 0);
    simulation_reg_write16(c.control, 2);
    simulation_reg_write16(c.request_select, 0x8000);
    simulation_reg_write16(c.request_select, 0);
    hw_irq_disable(c.source);
    hw_irq_clear(c.source);
    return 1;
}

std::uint16_t hw_dma_count_get(std::uint8_t channel) {
    if (!HOST_CHECK(channel <= HW_DMA_CH1)) return 0;
    return simulation_reg_read16(kChannels[channel].count);
}

void hw_dma_ch0_complete() {
    if (!HOST_CHECK(DMA0_handler != NULL)) return;
    complete(HW_DMA_CH0, DMA0_handler);
}

void hw_dma_ch1_complete(int) {
    if (!HOST_CHECK(DMA1_handler != NULL)) return;
    complete(HW_DMA_CH1, DMA1_handler);
}

hw_abort_handler hw_abort_handler_set(int, hw_abort_handler handler, int id) {
    if (!HOST_CHECK(id >= 0 && id < MAX_ABORT_IDS)) return nullptr;
    const hw_abort_handler previous = abort_old_state[id].handler;
    abort_old_state[id].handler = handler;
    return previous;
}

void hw_abort_disable(int id) {
    if (!HOST_CHECK(id > EBCAbort && id < MAX_ABORT_IDS)) return;
    const AbortSource& s = kAbortSources[id];
    asic_cell_put(s.enable, static_cast<std::uint16_t>(s.bit << 8));
    ++abort_old_state[id].nesting_counter;
    HOST_CHECK(abort_old_state[id].nesting_counter);
}

void hw_abort_enable(int id) {
    if (!HOST_CHECK(id > EBCAbort && id < MAX_ABORT_IDS)) return;
    if (!HOST_CHECK(abort_old_state[id].nesting_counter)) return;
    if (--abort_old_state[id].nesting_counter == 0 && abort_old_state[id].enabled_at_start) {
        asic_cell_put(kAbortSources[id].enable, kAbortSources[id].bit);
    }
}

void hw_abort_clear(int id) {
    if (!HOST_CHECK(id >= 0 && id < MAX_ABORT_IDS)) return;
    asic_cell_put(kAbortSources[id].identification, kAbortSources[id].bit);
}

std::uint8_t hw_abort_nesting_get(int id) {
    return id >= 0 && id < MAX_ABORT_IDS ? abort_old_state[id].nesting_counter : 0;
}

std::uint8_t hw_mif_bit8_get() { return (simulation_reg_read16(kestle::MIfMemSizeR) & 0x0100) ? 3 : 0; }

void hw_mif_bit8_clear() {
    hw_int_disable();
    hw_fiq_disable();
    simulation_reg_and16(kestle::MIfMemSizeR, 0xFEFF);
    hw_fiq_enable();
    hw_int_enable();
}

void hw_mif_bit8_restore() {
    hw_int_disable();
    hw_fiq_disable();
    simulation_reg_and16(kestle::MIfMemSizeR, 0xFEFF);
    simulation_reg_and16(kestle::MIfMemSizeR, 0xFF3F);
    // The 8192-byte window at phone address 0x7000000 that the original
    // clears here has no memory behind it in this system.
    simulation_reg_or16(kestle::MIfMemSizeR, 0x0140);
    hw_fiq_enable();
    hw_int_enable();
}

void hw_dma_reset_for_test() {
    DMA0_handler = nullptr;
    DMA1_handler = nullptr;
    handlers_registered = false;
    for (AbortState& s : abort_old_state) s = {};
}
