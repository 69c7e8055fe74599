// Behaviour table of the CTSI block.
#include "ctsi.h"
#include "uif.h"

namespace {

// CTSIMCUIMSR3: masking a software interrupt source also ends its request.
void ctsi_mcuimsr3(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    asic_pair_set(type, address, value);
    if (type == ASIC_WRITE) asic_cell_clear_bits(CTSIIIDR3, asic_low16(value) & CTSI_IIDR3_SOFTWARE);
}

// CTSIMCUIMCR3: unmasking a software interrupt source requests it; the trace
// handler raises the IRQ.
void ctsi_mcuimcr3(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    asic_pair_clear(type, address, value);
    if (type == ASIC_WRITE) asic_cell_set_bits(CTSIIIDR3, asic_low16(value) & CTSI_IIDR3_SOFTWARE);
}

// CTSIMCUIMMR and CTSIMCUFMMR: commands on the nesting level in the next
// register.
void ctsi_nesting_command(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    if (!asic_check_access_type(type, address, value)) return;
    if (type == ASIC_READ) {
        *value = address->load();
        return;
    }
    AsicCell* level = address + 1;
    switch (asic_low16(value)) {
        case 1:
        case 2: break;
        case 4: level->store(0); break;
        case 8: level->fetch_sub(1); break;  // wraps from 0 to 0xFFFF
        case 16: level->fetch_add(1); break;
        default: asic_cell_set_bits(address, CTSI_NESTING_BAD_COMMAND); break;
    }
}

// CTSIIIDR3: acknowledging the MCU-DSP handshake bits hands them to
// CTSIIIDR5; acknowledging the keyboard alone also clears the UIF key status.
void ctsi_iidr3(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    asic_clear_on_write(type, address, value);
    if (type != ASIC_WRITE) return;
    switch (asic_low16(value)) {
        case CTSI_IIDR3_DSP_ACK1: asic_cell_set_bits(CTSIIIDR5, CTSI_IIDR5_MCU_ACK1); break;
        case CTSI_IIDR3_DSP_ACK0: asic_cell_set_bits(CTSIIIDR5, CTSI_IIDR5_MCU_ACK0); break;
        case CTSI_IIDR3_KEYBOARD:
            asic_cell_clear_bits(UIFP0ISR, UIF_ISR_KEYS);
            asic_cell_clear_bits(UIFP1ISR, UIF_ISR_KEYS);
            break;
        default: break;
    }
}

// CTSIIIDR5: the other direction of the handshake; the trace handler raises
// the IRQ.
void ctsi_iidr5(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    asic_clear_on_write(type, address, value);
    if (type != ASIC_WRITE) return;
    switch (asic_low16(value)) {
        case CTSI_IIDR5_MCU_ACK1: asic_cell_set_bits(CTSIIIDR3, CTSI_IIDR3_DSP_ACK1); break;
        case CTSI_IIDR5_MCU_ACK0: asic_cell_set_bits(CTSIIIDR3, CTSI_IIDR3_DSP_ACK0); break;
        default: break;
    }
}

}  // namespace

// The reset loads only the register cells: the timers keep running and
// nothing is raised.
constexpr AsicHandlerTable<CTSI_SLOTS> simulation_ctsi_table = [] {
    AsicHandlerTable<CTSI_SLOTS> table = asic_behaviour_table<CtsiBlock>();
    table[asic_entry(0x010)] = ctsi_mcuimsr3;
    table[asic_entry(0x012)] = ctsi_mcuimcr3;
    table[asic_entry(0x024)] = ctsi_nesting_command;
    table[asic_entry(0x028)] = ctsi_nesting_command;
    table[asic_entry(0x100)] = ctsi_iidr3;
    table[asic_entry(0x104)] = ctsi_iidr5;
    return table;
}();
