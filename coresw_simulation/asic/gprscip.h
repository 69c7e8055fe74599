// The GPRSCIP block: nine read-only registers that nothing in the simulation
// sets, so they read 0.
#pragma once

#include "asic.h"

namespace gprscip {

using enum AsicBehaviour;

// Passed as a type argument to templates such as asic_trace_table, so its members keep the same
// names as in the other blocks.
struct Block {
    static constexpr const char* kName = "GPRSCIP";
    static constexpr std::size_t kFirstCell = GPRSCIP_FIRST_CELL;
    static constexpr std::size_t kSlots = GPRSCIP_SLOTS;
    // Offsets step by 2; the pair mask and shift are left out because no row is kExclusivePairs.
    static constexpr AsicRegisterInfo kRegisters[] = {
        {0x00, "GPRSCIPCR", 0x0000, kReadOnly},
        {0x02, "GPRSCIPMKR1", 0x0000, kReadOnly},
        {0x04, "GPRSCIPMKR2", 0x0000, kReadOnly},
        {0x06, "GPRSCIPDIR", 0x0000, kReadOnly},
        {0x08, "GPRSCIPKR1", 0x0000, kReadOnly},
        {0x0A, "GPRSCIPKR2", 0x0000, kReadOnly},
        {0x0C, "GPRSCIPKR3", 0x0000, kReadOnly},
        {0x0E, "GPRSCIPKR4", 0x0000, kReadOnly},
        {0x10, "GPRSCIPDR", 0x0000, kReadOnly},
    };
};

constexpr AsicCell* reg(std::uint16_t offset) { return asic_block_cell<Block>(offset); }

}  // namespace gprscip

extern const AsicHandlerTable<GPRSCIP_SLOTS> simulation_gprscip_table;
// The definition is constexpr, which alone means internal linkage; including this extern
// declaration first makes the table visible to other files.
extern const AsicHandlerTable<GPRSCIP_SLOTS> kavo_gprscip_table;
