// The EBC block: the external bus controller. No bus timing runs behind it;
// the cells keep their values, and EBCPSR and EBCFWER pair each low bit with
// the bit 8 above it. The flash driver writes EBCFWER around each operation
// on a flash device (0x0100 or 0x0200 before, 0x0001 or 0x0002 after), each
// write flipping one pair.
#pragma once

#include "asic.h"

namespace ebusc {

using enum AsicBehaviour;

struct Block {
    static constexpr const char* kName = "EBC";
    static constexpr std::size_t kFirstCell = EBC_FIRST_CELL;
    static constexpr std::size_t kSlots = EBC_SLOTS;
    static constexpr AsicRegisterInfo kRegisters[] = {
        {0x00, "EBCFCR", 0x6201, kStored},
        {0x02, "EBCFWR", 0x0A04, kStored},
        {0x04, "EBCPSR", 0x0001, kExclusivePairs, 0x0001, 8},
        {0x06, "EBCFWER", 0x201F, kExclusivePairs, 0x003F, 8},
        {0x08, "EBCRCR", 0x0003, kStored},
        {0x0A, "EBCDFPAOR", 0x0000, kStored},
        {0x0C, "EBCDFDAOR", 0x0000, kStored},
        {0x0E, "EBCAESR", 0x0000, kStored},
        {0x10, "EBCAABR0", 0x0000, kStored},
        {0x12, "EBCAABR1", 0x0000, kStored},
        {0x14, "EBCAPR", 0x0000, kStored},
        {0x16, "EBCPCR", 0x0000, kStored},
        {0x18, "EBCBSR", 0x0000, kStored},
    };
};

constexpr AsicCell* reg(std::uint16_t offset) { return asic_block_cell<Block>(offset); }

inline constexpr AsicCell* EBCFCR = reg(0x00);
inline constexpr AsicCell* EBCFWR = reg(0x02);
inline constexpr AsicCell* EBCPSR = reg(0x04);
inline constexpr AsicCell* EBCFWER = reg(0x06);
inline constexpr AsicCell* EBCRCR = reg(0x08);
inline constexpr AsicCell* EBCDFPAOR = reg(0x0A);
inline constexpr AsicCell* EBCDFDAOR = reg(0x0C);
inline constexpr AsicCell* EBCAESR = reg(0x0E);
inline constexpr AsicCell* EBCAABR0 = reg(0x10);
inline constexpr AsicCell* EBCAABR1 = reg(0x12);
inline constexpr AsicCell* EBCAPR = reg(0x14);
inline constexpr AsicCell* EBCPCR = reg(0x16);
inline constexpr AsicCell* EBCBSR = reg(0x18);

}  // namespace ebusc

extern const AsicHandlerTable<EBC_SLOTS> simulation_ebusc_table;
extern const AsicHandlerTable<EBC_SLOTS> kavo_ebusc_table;
