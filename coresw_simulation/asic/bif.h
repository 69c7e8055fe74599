// The BIF block: one read-only register that nothing sets.
#pragma once

#include "asic.h"

namespace bif {

using enum AsicBehaviour;

// Describes the block at compile time for asic_block_cell: a single row, at offset 0 with reset
// value 0.
struct Block {
    static constexpr const char* kName = "BIF";
    static constexpr std::size_t kFirstCell = BIF_FIRST_CELL;
    static constexpr std::size_t kSlots = BIF_SLOTS;
    static constexpr AsicRegisterInfo kRegisters[] = {
        {0x00, "BIFRSR", 0x0000, kReadOnly},
    };
};

constexpr AsicCell* reg(std::uint16_t offset) { return asic_block_cell<Block>(offset); }

inline constexpr AsicCell* BIFRSR = reg(0x00);

}  // namespace bif

// Sized by BIF_SLOTS, the same constant as Block::kSlots, so the description and both tables grow
// together.
extern const AsicHandlerTable<BIF_SLOTS> simulation_bif_table;
extern const AsicHandlerTable<BIF_SLOTS> kavo_bif_table;
