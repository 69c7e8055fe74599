// The PUP block: the general peripheral unit with three general-purpose I/O
// ports, their interrupt status and two USARTs (JBUS and GENIO). The cells
// keep their values; the pin set/clear pairs and the USARTs' paired control
// bits follow their write rules. No transfer starts, nothing is raised.
#pragma once

#include "asic.h"

namespace pup {

using enum AsicBehaviour;

struct Block {
    static constexpr const char* kName = "PUP";
    static constexpr std::size_t kFirstCell = PUP_FIRST_CELL;
    static constexpr std::size_t kSlots = PUP_SLOTS;
    // At reset each port's set and clear registers are complements within
    // the port's pins, and each status register equals its set register;
    // writes of the set and clear registers leave the status registers.
    static constexpr AsicRegisterInfo kRegisters[] = {
        {0x00, "PUPCR", 0x0001, kStored},
        {0x02, "PUPGENIOPSR1", 0xE807, kPairSet},
        {0x04, "PUPGENIOPCR1", 0x17F8, kPairClear},
        {0x06, "PUPGENIOPSR2", 0x1BA3, kPairSet},
        {0x08, "PUPGENIOPCR2", 0x645C, kPairClear},
        {0x0A, "PUPGENIOPSTR1", 0xE807, kReadOnly},
        {0x0C, "PUPGENIOPSTR2", 0x1BA3, kReadOnly},
        {0x0E, "PUPGENIODCR1", 0x0070, kStored},
        {0x10, "PUPGENIODCR2", 0x1090, kStored},
        {0x12, "PUPGENIOPUPDR1", 0x0070, kStored},
        {0x14, "PUPGENIOPUPDR2", 0x1090, kStored},
        {0x16, "PUPGENIOESR", 0x0000, kStored},
        {0x18, "PUPGENIOPISR1", 0x0000, kStored},
        {0x1A, "PUPGENIOPISR2", 0x0000, kStored},
        {0x1C, "PUPJBUSUSARTCR2", 0x011E, kControlPairs},
        {0x1E, "PUPJBUSUSARTSR", 0x0010, kStored},
        {0x20, "PUPJBUSUSARTCR1", 0x0000, kStored},
        {0x22, "PUPJBUSUSARTDR", 0x0000, kStored},
        {0x24, "PUPGENIOUSARTCR2", 0x001F, kControlPairs},
        {0x26, "PUPGENIOUSARTSR", 0x0010, kStored},
        {0x28, "PUPGENIOUSARTCR1", 0x0000, kStored},
        {0x2A, "PUPGENIOUSARTDR", 0x0000, kStored},
        {0x2C, "PUPGENIOPSR3", 0x0000, kPairSet},
        {0x2E, "PUPGENIOPCR3", 0x0000, kPairClear},
        {0x30, "PUPGENIOPSTR3", 0x0000, kReadOnly},
        {0x32, "PUPGENIODCR3", 0x0003, kStored},
    };
};

constexpr AsicCell* reg(std::uint16_t offset) { return asic_block_cell<Block>(offset); }

inline constexpr AsicCell* PUPCR = reg(0x00);
inline constexpr AsicCell* PUPGENIOPSR1 = reg(0x02);
inline constexpr AsicCell* PUPGENIOPCR1 = reg(0x04);
inline constexpr AsicCell* PUPGENIOPSR2 = reg(0x06);
inline constexpr AsicCell* PUPGENIOPCR2 = reg(0x08);
inline constexpr AsicCell* PUPGENIOPSTR1 = reg(0x0A);
inline constexpr AsicCell* PUPGENIOPSTR2 = reg(0x0C);
inline constexpr AsicCell* PUPGENIODCR1 = reg(0x0E);
inline constexpr AsicCell* PUPGENIODCR2 = reg(0x10);
inline constexpr AsicCell* PUPGENIOPUPDR1 = reg(0x12);
inline constexpr AsicCell* PUPGENIOPUPDR2 = reg(0x14);
inline constexpr AsicCell* PUPGENIOESR = reg(0x16);
inline constexpr AsicCell* PUPGENIOPISR1 = reg(0x18);
inline constexpr AsicCell* PUPGENIOPISR2 = reg(0x1A);
inline constexpr AsicCell* PUPJBUSUSARTCR2 = reg(0x1C);
inline constexpr AsicCell* PUPJBUSUSARTSR = reg(0x1E);
inline constexpr AsicCell* PUPJBUSUSARTCR1 = reg(0x20);
inline constexpr AsicCell* PUPJBUSUSARTDR = reg(0x22);
inline constexpr AsicCell* PUPGENIOUSARTCR2 = reg(0x24);
inline constexpr AsicCell* PUPGENIOUSARTSR = reg(0x26);
inline constexpr AsicCell* PUPGENIOUSARTCR1 = reg(0x28);
inline constexpr AsicCell* PUPGENIOUSARTDR = reg(0x2A);
inline constexpr AsicCell* PUPGENIOPSR3 = reg(0x2C);
inline constexpr AsicCell* PUPGENIOPCR3 = reg(0x2E);
inline constexpr AsicCell* PUPGENIOPSTR3 = reg(0x30);
inline constexpr AsicCell* PUPGENIODCR3 = reg(0x32);

}  // namespace pup

extern const AsicHandlerTable<PUP_SLOTS> simulation_pup_table;
extern const AsicHandlerTable<PUP_SLOTS> kavo_pup_table;
