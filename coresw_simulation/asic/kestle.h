// The Kestle block: the MCU's memory interface (memory control and size,
// abort enables and identification, two DMA channels, two address ranges)
// and its memory protection unit (eight regions). Nothing behind the
// registers acts: no memory is protected, no abort raised, no DMA moves data
// and the count registers stay 0. The control and abort-enable registers
// follow their write rules.
//
// A 32-bit register is two slots, low half first, with one handler for both:
// a 16-bit write at either half makes the value the written 16 bits (low
// half v, high half 0), so a 32-bit write (low half, then high half) leaves
// the high half in the low cell. Nothing reads these registers back. The
// last register, MIfEnd1R, has only its low half in the block.
//
// Direct cell access: the MPU driver writes the region registers straight
// into their cells; the UIF block reads MIfCh0SizeR's cell.
#pragma once

#include "asic.h"

namespace kestle {

using enum AsicBehaviour;

struct Block {
    static constexpr const char* kName = "Kestle";
    static constexpr std::size_t kFirstCell = KESTLE_FIRST_CELL;
    static constexpr std::size_t kSlots = KESTLE_SLOTS;
    // No register at 0x00C, 0x012, 0x022, 0x038-0x03E, 0x04A-0x04E of each
    // MPU region, 0x0C0-0x1FE and 0x202. The DMA driver's large transfers
    // address 0x100, 0x104, 0x108 and 0x10C, which are refused.
    static constexpr AsicRegisterInfo kRegisters[] = {
        {0x000, "MIfMemCtlR", 0x9599, kTwoBitFields},
        {0x002, "MIfMemSizeR", 0x0203, kStored},
        {0x004, "MIfAbortEnR", 0x9F60, kBitPairs},
        {0x006, "MIfAbortEnR1", 0x0000, kStoredPairClearing},
        {0x008, "MIfAbortIdR", 0x0000, kStored},
        {0x00A, "MIfAbortIdR1", 0x0000, kStored},
        {0x00E, "MIfMemSizeR1", 0x0003, kStored},
        {0x010, "MIfCh0CtlR", 0x009A, kTwoBitFields},
        {0x014, "MIfCh0SizeR", 0x0000, kStored},
        {0x016, "MIfCh0CountR", 0x0000, kReadOnly},
        {.offset = 0x018, .name = "MIfCh0IOAdR", .behaviour = kWide32, .slots = 2},
        {.offset = 0x01C, .name = "MIfCh0RAMAdR", .behaviour = kWide32, .slots = 2},
        {0x020, "MIfCh1CtlR", 0x009A, kTwoBitFields},
        {0x024, "MIfCh1SizeR", 0x0000, kStored},
        {0x026, "MIfCh1CountR", 0x0000, kReadOnly},
        {.offset = 0x028, .name = "MIfCh1IOAdR", .behaviour = kWide32, .slots = 2},
        {.offset = 0x02C, .name = "MIfCh1RAMAdR", .behaviour = kWide32, .slots = 2},
        {.offset = 0x030, .name = "MIfStartR", .behaviour = kWide32, .slots = 2},
        {.offset = 0x034, .name = "MIfEndR", .behaviour = kWide32, .slots = 2},
        {.offset = 0x040, .name = "MPUStart0AdR", .behaviour = kWide32, .slots = 2},
        {.offset = 0x044, .name = "MPUEnd0AdR", .behaviour = kWide32, .slots = 2},
        {0x048, "MPUPerm0R", 0x0007, kStored},
        {.offset = 0x050, .name = "MPUStart1AdR", .behaviour = kWide32, .slots = 2},
        {.offset = 0x054, .name = "MPUEnd1AdR", .behaviour = kWide32, .slots = 2},
        {0x058, "MPUPerm1R", 0x0007, kStored},
        {.offset = 0x060, .name = "MPUStart2AdR", .behaviour = kWide32, .slots = 2},
        {.offset = 0x064, .name = "MPUEnd2AdR", .behaviour = kWide32, .slots = 2},
        {0x068, "MPUPerm2R", 0x0007, kStored},
        {.offset = 0x070, .name = "MPUStart3AdR", .behaviour = kWide32, .slots = 2},
        {.offset = 0x074, .name = "MPUEnd3AdR", .behaviour = kWide32, .slots = 2},
        {0x078, "MPUPerm3R", 0x0007, kStored},
        {.offset = 0x080, .name = "MPUStart4AdR", .behaviour = kWide32, .slots = 2},
        {.offset = 0x084, .name = "MPUEnd4AdR", .behaviour = kWide32, .slots = 2},
        {0x088, "MPUPerm4R", 0x0007, kStored},
        {.offset = 0x090, .name = "MPUStart5AdR", .behaviour = kWide32, .slots = 2},
        {.offset = 0x094, .name = "MPUEnd5AdR", .behaviour = kWide32, .slots = 2},
        {0x098, "MPUPerm5R", 0x0007, kStored},
        {.offset = 0x0A0, .name = "MPUStart6AdR", .behaviour = kWide32, .slots = 2},
        {.offset = 0x0A4, .name = "MPUEnd6AdR", .behaviour = kWide32, .slots = 2},
        {0x0A8, "MPUPerm6R", 0x0007, kStored},
        {.offset = 0x0B0, .name = "MPUStart7AdR", .behaviour = kWide32, .slots = 2},
        {.offset = 0x0B4, .name = "MPUEnd7AdR", .behaviour = kWide32, .slots = 2},
        {0x0B8, "MPUPerm7R", 0x0007, kStored},
        {0x200, "MIfMatchCtl1R", 0x0001, kStored},
        {.offset = 0x204, .name = "MIfStart1R", .behaviour = kWide32, .slots = 2},
        {.offset = 0x208, .name = "MIfEnd1R", .behaviour = kWide32, .slots = 1},
    };
};

constexpr AsicCell* reg(std::uint16_t offset) { return asic_block_cell<Block>(offset); }

inline constexpr AsicCell* MIfMemCtlR = reg(0x000);
inline constexpr AsicCell* MIfMemSizeR = reg(0x002);
inline constexpr AsicCell* MIfAbortEnR = reg(0x004);
inline constexpr AsicCell* MIfAbortEnR1 = reg(0x006);
inline constexpr AsicCell* MIfAbortIdR = reg(0x008);
inline constexpr AsicCell* MIfAbortIdR1 = reg(0x00A);
inline constexpr AsicCell* MIfMemSizeR1 = reg(0x00E);
inline constexpr AsicCell* MIfCh0CtlR = reg(0x010);
inline constexpr AsicCell* MIfCh0SizeR = reg(0x014);
inline constexpr AsicCell* MIfCh0CountR = reg(0x016);
inline constexpr AsicCell* MIfCh0IOAdR = reg(0x018);
inline constexpr AsicCell* MIfCh0RAMAdR = reg(0x01C);
inline constexpr AsicCell* MIfCh1CtlR = reg(0x020);
inline constexpr AsicCell* MIfCh1SizeR = reg(0x024);
inline constexpr AsicCell* MIfCh1CountR = reg(0x026);
inline constexpr AsicCell* MIfCh1IOAdR = reg(0x028);
inline constexpr AsicCell* MIfCh1RAMAdR = reg(0x02C);
inline constexpr AsicCell* MIfStartR = reg(0x030);
inline constexpr AsicCell* MIfEndR = reg(0x034);
inline constexpr AsicCell* MPUStart0AdR = reg(0x040);
inline constexpr AsicCell* MPUEnd0AdR = reg(0x044);
inline constexpr AsicCell* MPUPerm0R = reg(0x048);
inline constexpr AsicCell* MPUStart1AdR = reg(0x050);
inline constexpr AsicCell* MPUEnd1AdR = reg(0x054);
inline constexpr AsicCell* MPUPerm1R = reg(0x058);
inline constexpr AsicCell* MPUStart2AdR = reg(0x060);
inline constexpr AsicCell* MPUEnd2AdR = reg(0x064);
inline constexpr AsicCell* MPUPerm2R = reg(0x068);
inline constexpr AsicCell* MPUStart3AdR = reg(0x070);
inline constexpr AsicCell* MPUEnd3AdR = reg(0x074);
inline constexpr AsicCell* MPUPerm3R = reg(0x078);
inline constexpr AsicCell* MPUStart4AdR = reg(0x080);
inline constexpr AsicCell* MPUEnd4AdR = reg(0x084);
inline constexpr AsicCell* MPUPerm4R = reg(0x088);
inline constexpr AsicCell* MPUStart5AdR = reg(0x090);
inline constexpr AsicCell* MPUEnd5AdR = reg(0x094);
inline constexpr AsicCell* MPUPerm5R = reg(0x098);
inline constexpr AsicCell* MPUStart6AdR = reg(0x0A0);
inline constexpr AsicCell* MPUEnd6AdR = reg(0x0A4);
inline constexpr AsicCell* MPUPerm6R = reg(0x0A8);
inline constexpr AsicCell* MPUStart7AdR = reg(0x0B0);
inline constexpr AsicCell* MPUEnd7AdR = reg(0x0B4);
inline constexpr AsicCell* MPUPerm7R = reg(0x0B8);
inline constexpr AsicCell* MIfMatchCtl1R = reg(0x200);
inline constexpr AsicCell* MIfStart1R = reg(0x204);
inline constexpr AsicCell* MIfEnd1R = reg(0x208);

}  // namespace kestle

extern const AsicHandlerTable<KESTLE_SLOTS> simulation_kestle_table;
extern const AsicHandlerTable<KESTLE_SLOTS> kavo_kestle_table;
