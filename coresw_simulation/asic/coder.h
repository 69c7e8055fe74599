// The CODER block: the audio codec interface. The cells keep their values;
// the emulator's sound does not pass through these registers.
#pragma once

#include "asic.h"

namespace coder {

using enum AsicBehaviour;

struct Block {
    static constexpr const char* kName = "CODER";
    static constexpr std::size_t kFirstCell = CODER_FIRST_CELL;
    static constexpr std::size_t kSlots = CODER_SLOTS;
    static constexpr AsicRegisterInfo kRegisters[] = {
        {0x00, "CODERCR", 0x000F, kStored},
        {0x02, "CODERDR", 0x0000, kStored},
        {0x04, "CODERBEPR", 0x0000, kReadOnly},
        {0x06, "CODERBMR", 0x0000, kReadOnly},
        {0x08, "CODERRCR", 0x0001, kStored},
        {0x0A, "CODERECR", 0x0072, kStored},
    };
};

constexpr AsicCell* reg(std::uint16_t offset) { return asic_block_cell<Block>(offset); }

}  // namespace coder

extern const AsicHandlerTable<CODER_SLOTS> simulation_coder_table;
extern const AsicHandlerTable<CODER_SLOTS> kavo_coder_table;
