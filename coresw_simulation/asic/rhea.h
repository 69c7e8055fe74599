// The RHEA block: seven stored registers that start at 0.
#pragma once

#include "asic.h"

namespace rhea {

using enum AsicBehaviour;

struct Block {
    static constexpr const char* kName = "RHEA";
    static constexpr std::size_t kFirstCell = RHEA_FIRST_CELL;
    static constexpr std::size_t kSlots = RHEA_SLOTS;
    // The trace table in kavo_rhea.cpp is computed from these rows at compile time, so a register
    // added here is traced without an edit there.
    static constexpr AsicRegisterInfo kRegisters[] = {
        {0x00, "RHEA_CMR", 0x0000, kStored},
        {0x02, "RHEA_ICR", 0x0000, kStored},
        {0x04, "RHEA_ISTR", 0x0000, kStored},
        {0x06, "RHEA_PESR1", 0x0000, kStored},
        {0x08, "RHEA_PESR2", 0x0000, kStored},
        {0x0A, "RHEA_PESR3", 0x0000, kStored},
        {0x0C, "RHEA_PESR4", 0x0000, kStored},
    };
};

// Takes the byte offset, not the slot number: reg(0x06) is slot 3, RHEA_PESR1.
constexpr AsicCell* reg(std::uint16_t offset) { return asic_block_cell<Block>(offset); }

}  // namespace rhea

extern const AsicHandlerTable<RHEA_SLOTS> simulation_rhea_table;
extern const AsicHandlerTable<RHEA_SLOTS> kavo_rhea_table;
