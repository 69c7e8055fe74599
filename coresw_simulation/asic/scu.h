// The SCU block: a control register with its field rule, eight stored and
// two read-only registers. No function runs behind them.
#pragma once

#include "asic.h"

namespace scu {

using enum AsicBehaviour;

struct Block {
    static constexpr const char* kName = "SCU";
    static constexpr std::size_t kFirstCell = SCU_FIRST_CELL;
    static constexpr std::size_t kSlots = SCU_SLOTS;
    // SCUCR: bits 15-14 never change; bits 13 and 12 exclude each other; the
    // fields 11-8, 7-4, 3-2 and 1-0 take the written field unless it is zero.
    static constexpr AsicRegisterInfo kRegisters[] = {
        {0x00, "SCUCR", 0x188A, kFieldRule},
        {0x02, "SCUAR", 0x1000, kStored},
        {0x04, "SCULDR", 0x0000, kStored},
        {0x06, "SCUHDR", 0x0000, kStored},
        {0x08, "SCUDLR", 0x0000, kStored},
        {0x0A, "SCURALR", 0x0000, kStored},
        {0x0C, "SCUSCAR", 0x0000, kStored},
        {0x0E, "SCUSCHDR", 0x0000, kStored},
        {0x10, "SCUSCLDR", 0x0000, kStored},
        {0x12, "SCUTXSIORDR", 0x0000, kReadOnly},
        {0x14, "SCURXSIORDR", 0x0000, kReadOnly},
    };
};

constexpr AsicCell* reg(std::uint16_t offset) { return asic_block_cell<Block>(offset); }

}  // namespace scu

extern const AsicHandlerTable<SCU_SLOTS> simulation_scu_table;
extern const AsicHandlerTable<SCU_SLOTS> kavo_scu_table;
