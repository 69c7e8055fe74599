// The TESTIF block: the test interface's pin registers. They keep what is
// written; no pin logic runs behind them.
#pragma once

#include "asic.h"

namespace testif {

using enum AsicBehaviour;

// Describes the block as nine 16-bit registers, each row giving byte offset, name, reset value and
// behaviour. simulation_testif.cpp builds the behaviour table from this map, and the pointers
// below reach the same cells through reg(), so a row that moves to another offset needs its
// pointer moved with it.
struct Block {
    static constexpr const char* kName = "TESTIF";
    static constexpr std::size_t kFirstCell = TESTIF_FIRST_CELL;
    static constexpr std::size_t kSlots = TESTIF_SLOTS;
    static constexpr AsicRegisterInfo kRegisters[] = {
        {0x00, "TIFPFMSR1", 0x8000, kStored},
        {0x02, "TIFPFMSR2", 0xC000, kStored},
        {0x04, "TIFPFMSR3", 0x8000, kStored},
        {0x06, "TIFPFMSR4", 0x0080, kStored},
        {0x08, "TIFINTM1", 0x0000, kStored},
        {0x0A, "TIFINTM2", 0x0000, kStored},
        {0x0C, "TIFCTLPC", 0x0000, kStored},
        {0x0E, "TIFCTHPC", 0x0000, kStored},
        {0x10, "TIFPUDCTRL", 0x0000, kStored},
    };
};

// Offsets count bytes while the cells are 16 bits wide, so they step by 2: 0x10 is the ninth cell
// of the block.
constexpr AsicCell* reg(std::uint16_t offset) { return asic_block_cell<Block>(offset); }

inline constexpr AsicCell* TIFPFMSR1 = reg(0x00);
inline constexpr AsicCell* TIFPFMSR2 = reg(0x02);
inline constexpr AsicCell* TIFPFMSR3 = reg(0x04);
inline constexpr AsicCell* TIFPFMSR4 = reg(0x06);
inline constexpr AsicCell* TIFINTM1 = reg(0x08);
inline constexpr AsicCell* TIFINTM2 = reg(0x0A);
inline constexpr AsicCell* TIFCTLPC = reg(0x0C);
inline constexpr AsicCell* TIFCTHPC = reg(0x0E);
inline constexpr AsicCell* TIFPUDCTRL = reg(0x10);

}  // namespace testif

extern const AsicHandlerTable<TESTIF_SLOTS> simulation_testif_table;
extern const AsicHandlerTable<TESTIF_SLOTS> kavo_testif_table;
