// The DSPMIF block: the DSP memory interface, with the ZMC ASIC's version
// register and three control registers. No memory switching runs behind
// them. The MDI driver gives PDRAM banks to the MCU or the DSP by clearing or
// setting their bits in DSP_DMIfCtrlR2; DSP_DMIfCtrlR1 pairs each even bit
// with the odd bit above it.
#pragma once

#include "asic.h"

namespace dspmif {

using enum AsicBehaviour;

struct Block {
    static constexpr const char* kName = "DSPMIF";
    static constexpr std::size_t kFirstCell = DSPMIF_FIRST_CELL;
    static constexpr std::size_t kSlots = DSPMIF_SLOTS;
    static constexpr AsicRegisterInfo kRegisters[] = {
        {0x00, "DSP_ZMCIdR", 0x0001, kReadOnly},
        {0x02, "DSP_DMIfCtrlR1", 0x00A9, kExclusivePairs, 0x5555, 1},
        {0x04, "DSP_DMIfCtrlR2", 0x0000, kStored},
        {0x06, "DSP_DMIfCtrlR3", 0x003A, kStored},
    };
};

constexpr AsicCell* reg(std::uint16_t offset) { return asic_block_cell<Block>(offset); }

inline constexpr AsicCell* DSP_ZMCIdR = reg(0x00);
inline constexpr AsicCell* DSP_DMIfCtrlR1 = reg(0x02);
inline constexpr AsicCell* DSP_DMIfCtrlR2 = reg(0x04);
inline constexpr AsicCell* DSP_DMIfCtrlR3 = reg(0x06);

}  // namespace dspmif

extern const AsicHandlerTable<DSPMIF_SLOTS> simulation_dspmif_table;
extern const AsicHandlerTable<DSPMIF_SLOTS> kavo_dspmif_table;
