// The three PLL blocks: MCUPLL controls the MCU's phase-locked loop, ACCPLL
// and DSPPLL two further loops. Each has the registers PLLCR, PLLFDIVR and
// PLLFDIVENR, 18 slots apart from end to end, and the trace shows the bare
// names; the code names them through the block's namespace. No clock
// switching runs behind them; MCUPLL's loop reads as locked at every read of
// its control register.
#pragma once

#include "asic.h"

namespace mcupll {

using enum AsicBehaviour;

struct Block {
    static constexpr const char* kName = "MCUPLL";
    static constexpr std::size_t kFirstCell = MCUPLL_FIRST_CELL;
    static constexpr std::size_t kSlots = MCUPLL_SLOTS;
    // PLLCR: a write stores; a read always gives 0x0001 (locked). The
    // divider registers keep their value through a reset.
    static constexpr AsicRegisterInfo kRegisters[] = {
        {0x00, "PLLCR", 0x2000, kCommand},
        {.offset = 0x20, .name = "PLLFDIVR", .reset_applies = false},
        {.offset = 0x22, .name = "PLLFDIVENR", .reset_applies = false},
    };
};

constexpr AsicCell* reg(std::uint16_t offset) { return asic_block_cell<Block>(offset); }

inline constexpr AsicCell* PLLCR = reg(0x00);
inline constexpr AsicCell* PLLFDIVR = reg(0x20);
inline constexpr AsicCell* PLLFDIVENR = reg(0x22);

// Bit 0 of PLLCR: the loop is locked.
constexpr std::uint16_t PLLCR_LOCKED = 0x0001;

}  // namespace mcupll

// ACCPLL and DSPPLL: PLLCR reads back what was written (0x2000 after the
// reset); nothing sets a lock bit.
inline constexpr AsicRegisterInfo kPllRegisters[] = {
    {0x00, "PLLCR", 0x2000, AsicBehaviour::kStored},
    {.offset = 0x20, .name = "PLLFDIVR", .reset_applies = false},
    {.offset = 0x22, .name = "PLLFDIVENR", .reset_applies = false},
};

namespace accpll {

struct Block {
    static constexpr const char* kName = "ACCPLL";
    static constexpr std::size_t kFirstCell = ACCPLL_FIRST_CELL;
    static constexpr std::size_t kSlots = ACCPLL_SLOTS;
    static constexpr const auto& kRegisters = kPllRegisters;
};

constexpr AsicCell* reg(std::uint16_t offset) { return asic_block_cell<Block>(offset); }

inline constexpr AsicCell* PLLCR = reg(0x00);
inline constexpr AsicCell* PLLFDIVR = reg(0x20);
inline constexpr AsicCell* PLLFDIVENR = reg(0x22);

}  // namespace accpll

namespace dsppll {

struct Block {
    static constexpr const char* kName = "DSPPLL";
    static constexpr std::size_t kFirstCell = DSPPLL_FIRST_CELL;
    static constexpr std::size_t kSlots = DSPPLL_SLOTS;
    static constexpr const auto& kRegisters = kPllRegisters;
};

constexpr AsicCell* reg(std::uint16_t offset) { return asic_block_cell<Block>(offset); }

inline constexpr AsicCell* PLLCR = reg(0x00);
inline constexpr AsicCell* PLLFDIVR = reg(0x20);
inline constexpr AsicCell* PLLFDIVENR = reg(0x22);

}  // namespace dsppll

extern const AsicHandlerTable<MCUPLL_SLOTS> simulation_mcupll_table;
extern const AsicHandlerTable<MCUPLL_SLOTS> kavo_mcupll_table;
extern const AsicHandlerTable<ACCPLL_SLOTS> simulation_accpll_table;
extern const AsicHandlerTable<ACCPLL_SLOTS> kavo_accpll_table;
extern const AsicHandlerTable<DSPPLL_SLOTS> simulation_dsppll_table;
extern const AsicHandlerTable<DSPPLL_SLOTS> kavo_dsppll_table;
