// Behaviour table of the CTSI block.
#include "ctsi.h"
#include "uif.h"

namespace {

std::uint16_t low16(const std::uint32_t* value) { return static_cast<std::uint16_t>(*value & 0xFFFFu); }

void ctsi_reset(std::uint32_t type, AsicCell*, std::uint32_t*) {
    if (type != ASIC_RESET) {
        HOST_CHECK(0);
        return;
    }
    // Only the register cells: the timers keep running and nothing is raised.
    asic_load_reset_values(ctsi_register(0), kCtsiRegisters);
}

// CTSIMCUIMSR3: masking a software interrupt source also ends its request.
void ctsi_mcuimsr3(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    asic_pair_set(type, address, value);
    if (type == ASIC_WRITE) asic_cell_clear_bits(CTSIIIDR3, low16(value) & CTSI_IIDR3_SOFTWARE);
}

// CTSIMCUIMCR3: unmasking a software interrupt source requests it; the trace
// handler raises the IRQ.
void ctsi_mcuimcr3(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    asic_pair_clear(type, address, value);
    if (type == ASIC_WRITE) asic_cell_set_bits(CTSIIIDR3, low16(value) & CTSI_IIDR3_SOFTWARE);
}

// CTSIMCUIMMR and CTSIMCUFMMR: commands on the nesting level in the next
// register.
void ctsi_nesting_command(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    if (!asic_check_access_type(type)) return;
    if (type == ASIC_READ) {
        *value = address->load();
        return;
    }
    AsicCell* level = address + 1;
    switch (low16(value)) {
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
    switch (low16(value)) {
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
    switch (low16(value)) {
        case CTSI_IIDR5_MCU_ACK1: asic_cell_set_bits(CTSIIIDR3, CTSI_IIDR3_DSP_ACK1); break;
        case CTSI_IIDR5_MCU_ACK0: asic_cell_set_bits(CTSIIIDR3, CTSI_IIDR3_DSP_ACK0); break;
        default: break;
    }
}

constexpr AsicRegisterHandler behaviour_of(const AsicRegisterInfo& row) {
    switch (row.offset) {
        case 0x010: return ctsi_mcuimsr3;
        case 0x012: return ctsi_mcuimcr3;
        case 0x024:
        case 0x028: return ctsi_nesting_command;
        case 0x100: return ctsi_iidr3;
        case 0x104: return ctsi_iidr5;
        default: return asic_pattern_handler(row.behaviour);
    }
}

}  // namespace

constexpr std::array<AsicRegisterHandler, ASIC_ENTRY_FIRST_REGISTER + CTSI_SLOTS> simulation_ctsi_table =
    asic_handler_table<CTSI_SLOTS>(kCtsiRegisters, asic_broadcast_empty<ASIC_INIT>, ctsi_reset,
                                   asic_broadcast_empty<ASIC_SHUTDOWN>, asic_default_handler, behaviour_of);
