// The SIMIF block: the SIM card interface. The cells keep their values; the
// SIM card is simulated elsewhere, so writing them drives nothing.
#pragma once

#include "asic.h"

namespace simif {

using enum AsicBehaviour;

struct Block {
    static constexpr const char* kName = "SIMIF";
    static constexpr std::size_t kFirstCell = SIMIF_FIRST_CELL;
    static constexpr std::size_t kSlots = SIMIF_SLOTS;
    static constexpr AsicRegisterInfo kRegisters[] = {
        {0x00, "SIMIFGISR", 0x0000, kStored},
        {0x02, "SIMIFSER", 0x0000, kStored},
        {0x04, "SIMIFDMAICVR", 0x000F, kStored},
        {0x06, "SIMIFRAMCR", 0x0036, kStored},
        {0x08, "SIMIFICVR", 0x000F, kStored},
        {0x0A, "SIMIFRAMPAR", 0x0000, kStored},
        {0x0C, "SIMIFRAMPBR", 0x0000, kStored},
        {0x0E, "SIMIFRAMPAA", 0x0000, kStored},
        {0x10, "SIMIFRAMPBA", 0x0000, kStored},
        {0x12, "SIMIFCOSR", 0xF9E8, kStored},
        {0x14, "SIMIFCOCR", 0x0617, kStored},
    };
};

constexpr AsicCell* reg(std::uint16_t offset) { return asic_block_cell<Block>(offset); }

}  // namespace simif

extern const AsicHandlerTable<SIMIF_SLOTS> simulation_simif_table;
extern const AsicHandlerTable<SIMIF_SLOTS> kavo_simif_table;
