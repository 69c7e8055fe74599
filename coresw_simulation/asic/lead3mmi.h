// The LEAD3 MMI block: a slot that refuses every access (traced all the
// same), a control register, a read-only status register and four stored
// registers. Everything starts at 0.
#pragma once

#include "asic.h"

namespace lead3mmi {

using enum AsicBehaviour;

struct Block {
    static constexpr const char* kName = "LEAD3MMI";
    static constexpr std::size_t kFirstCell = LEAD3MMI_FIRST_CELL;
    static constexpr std::size_t kSlots = LEAD3MMI_SLOTS;
    static constexpr AsicRegisterInfo kRegisters[] = {
        {.offset = 0x00, .name = "dummy", .behaviour = kNoAccess, .reset_applies = false},
        {0x02, "MMI_CR", 0x0000, kStored},
        {0x04, "MMI_BSR", 0x0000, kReadOnly},
        {0x06, "MMI_ACR0", 0x0000, kStored},
        {0x08, "MMI_ACR1", 0x0000, kStored},
        {0x0A, "MMI_ACR2", 0x0000, kStored},
        {0x0C, "MMI_ACR3", 0x0000, kStored},
    };
};

constexpr AsicCell* reg(std::uint16_t offset) { return asic_block_cell<Block>(offset); }

}  // namespace lead3mmi

extern const AsicHandlerTable<LEAD3MMI_SLOTS> simulation_lead3mmi_table;
extern const AsicHandlerTable<LEAD3MMI_SLOTS> kavo_lead3mmi_table;
