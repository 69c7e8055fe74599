// The RXMODEM block: the receive modem. The cells take their reset values
// and keep what is written; no modem function runs.
#pragma once

#include "asic.h"

namespace rxm {

using enum AsicBehaviour;

struct Block {
    static constexpr const char* kName = "RXMODEM";
    static constexpr std::size_t kFirstCell = RXMODEM_FIRST_CELL;
    static constexpr std::size_t kSlots = RXMODEM_SLOTS;
    static constexpr AsicRegisterInfo kRegisters[] = {
        {0x00, "RXMODEMDAR", 0x0000, kStored},
        {0x02, "RXMODEMDBR", 0x0000, kStored},
        {0x04, "RXMODEMSAR", 0x0000, kStored},
        {0x06, "RXMODEMTSR", 0x001D, kStored},
        {0x08, "RXMODEMCAR", 0x0000, kStored},
        {0x0A, "RXMODEMCBR", 0x0000, kStored},
        {0x0C, "RXMODEMCCR", 0x0000, kStored},
        {0x0E, "RXMODEMCDR", 0x00C3, kStored},
        {0x10, "RXMODEMFDRA", 0x0000, kStored},
        {0x12, "RXMODEMFDRB", 0x0000, kStored},
        {0x14, "RXMODEMDSPSR", 0x0000, kStored},
    };
};

constexpr AsicCell* reg(std::uint16_t offset) { return asic_block_cell<Block>(offset); }

}  // namespace rxm

extern const AsicHandlerTable<RXMODEM_SLOTS> simulation_rxm_table;
extern const AsicHandlerTable<RXMODEM_SLOTS> kavo_rxm_table;
