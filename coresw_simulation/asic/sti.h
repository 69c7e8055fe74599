// The STI block: the serial trace interface. It carries no data: the cells
// keep what the drivers write, and the status register always shows that no
// byte waits (bit 1), so the trace media driver's receive handler returns at
// once. STICR0's bit 8, which the sleep and reset functions wait for, is set
// by the reset value and stays so until a trace command writes it clear.
#pragma once

#include "asic.h"

namespace sti {

using enum AsicBehaviour;

struct Block {
    static constexpr const char* kName = "STI";
    static constexpr std::size_t kFirstCell = STI_FIRST_CELL;
    static constexpr std::size_t kSlots = STI_SLOTS;
    static constexpr AsicRegisterInfo kRegisters[] = {
        {0x00, "STICR0", 0x013F, kStored},
        {0x02, "STITER0", 0x00FF, kStored},
        {0x04, "STITER1", 0x0007, kStored},
        {0x06, "STIDBWR", 0x0000, kStored},
        {0x08, "STIRBSR", 0x0000, kStored},
        {0x0A, "STIDOAR", 0x0000, kStored},
        {0x0C, "STIDODR", 0x0000, kStored},
        {0x0E, "STIURXDRR", 0x0000, kReadOnly},
        {0x10, "STIUSRR", 0x0002, kReadOnly},
        {0x12, "STIRxDLLR", 0x0001, kReadOnly},
        {0x14, "STIIOTSR", 0x00FF, kStored},
    };
};

constexpr AsicCell* reg(std::uint16_t offset) { return asic_block_cell<Block>(offset); }

inline constexpr AsicCell* STICR0 = reg(0x00);
inline constexpr AsicCell* STITER0 = reg(0x02);
inline constexpr AsicCell* STITER1 = reg(0x04);
inline constexpr AsicCell* STIDBWR = reg(0x06);
inline constexpr AsicCell* STIRBSR = reg(0x08);
inline constexpr AsicCell* STIDOAR = reg(0x0A);
inline constexpr AsicCell* STIDODR = reg(0x0C);
inline constexpr AsicCell* STIURXDRR = reg(0x0E);
inline constexpr AsicCell* STIUSRR = reg(0x10);
inline constexpr AsicCell* STIRxDLLR = reg(0x12);
inline constexpr AsicCell* STIIOTSR = reg(0x14);

// STICR0 bit 8: ready for sleep or reset. STIUSRR bit 1: nothing received.
constexpr std::uint16_t STICR0_READY = 0x0100;
constexpr std::uint16_t STIUSRR_RX_EMPTY = 0x0002;

}  // namespace sti

extern const AsicHandlerTable<STI_SLOTS> simulation_sti_table;
extern const AsicHandlerTable<STI_SLOTS> kavo_sti_table;
