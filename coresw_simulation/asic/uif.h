// The UIF block: keyboard ports, LCD controller interface, control bus and
// UI timing registers. Only the register cells and their plain behaviour are
// here so far.
#pragma once

#include <cstdint>

#include "asic.h"

// The register map, in offset order.
inline constexpr AsicRegisterInfo kUifRegisters[] = {
    {0x00, "UIFP0DR", 0x0000, AsicBehaviour::kStored},
    {0x02, "UIFP0DDR", 0xFF00, AsicBehaviour::kStored},
    {0x04, "UIFP0IMR", 0xFF00, AsicBehaviour::kStored},
    {0x06, "UIFP0ISR", 0x0000, AsicBehaviour::kReadOnly},
    {0x08, "UIFP0IER", 0x00FF, AsicBehaviour::kStored},
    {0x0A, "UIFP0PUCR", 0x00FF, AsicBehaviour::kStored},
    {0x0C, "UIFP1DR", 0x0000, AsicBehaviour::kStored},
    {0x0E, "UIFP1DDR", 0xFF00, AsicBehaviour::kStored},
    {0x10, "UIFP1IMR", 0xFF00, AsicBehaviour::kStored},
    {0x12, "UIFP1ISR", 0x0000, AsicBehaviour::kReadOnly},
    {0x14, "UIFP1IER", 0x00FF, AsicBehaviour::kStored},
    {0x16, "UIFP1PUCR", 0x00FF, AsicBehaviour::kStored},
    {0x18, "UIFKDISER", 0x0A96, AsicBehaviour::kStored},
    {0x1A, "UIFLCDCR", 0x0000, AsicBehaviour::kCommand},
    {0x1C, "UIFLCDTDR", 0x0000, AsicBehaviour::kStored},
    {0x1E, "UIFCAMCR", 0x0000, AsicBehaviour::kStored},
    {0x20, "UIFCBDLR", 0x0047, AsicBehaviour::kStored},
    {0x22, "UIFCBAR", 0x0400, AsicBehaviour::kCommand},
    {0x24, "UIFCBHDR", 0x0000, AsicBehaviour::kStored},
    {0x26, "UIFCBLDR", 0x0000, AsicBehaviour::kStored},
    {0x28, "UIFCAMRDR", 0x0000, AsicBehaviour::kReadOnly},
    {0x2A, "UIFUISTR", 0x0003, AsicBehaviour::kReadOnly},
    {0x2C, "UIFUICR", 0x011E, AsicBehaviour::kStored},
    {0x2E, "UIFUISER", 0x0011, AsicBehaviour::kStored},
    {0x30, "UIFCBCCR", 0x004B, AsicBehaviour::kStored},
    {0x32, "UIFLCD2CR", 0x0000, AsicBehaviour::kStored},
    {0x34, "UIFLCD2TDR", 0x0000, AsicBehaviour::kStored},
    {0x36, "UIFCTDB", 0x0000, AsicBehaviour::kStored},
    {0x38, "UIFCRDB", 0x0000, AsicBehaviour::kStored},
    {0x3A, "UIFCRCR", 0x0201, AsicBehaviour::kStored},
    {0x3C, "UIFCSER", 0x0000, AsicBehaviour::kStored},
    {0x3E, "UIFCSTR", 0x0000, AsicBehaviour::kReadOnly},
};
inline constexpr std::size_t kUifRegisterCount = sizeof kUifRegisters / sizeof kUifRegisters[0];

struct UifBlock {
    static constexpr const char* kName = "UIF";
    static constexpr std::size_t kFirstCell = UIF_FIRST_CELL;
    static constexpr std::size_t kSlots = UIF_SLOTS;
    static constexpr const auto& kRegisters = kUifRegisters;
};

// The cell of the register at `offset` (bytes from the block's first register).
constexpr AsicCell* uif_register(std::uint16_t offset) { return asic_block_cell<UifBlock>(offset); }

// Register addresses.
inline constexpr AsicCell* UIFP0DR = uif_register(0x00);
inline constexpr AsicCell* UIFP0DDR = uif_register(0x02);
inline constexpr AsicCell* UIFP0IMR = uif_register(0x04);
inline constexpr AsicCell* UIFP0ISR = uif_register(0x06);
inline constexpr AsicCell* UIFP0IER = uif_register(0x08);
inline constexpr AsicCell* UIFP0PUCR = uif_register(0x0A);
inline constexpr AsicCell* UIFP1DR = uif_register(0x0C);
inline constexpr AsicCell* UIFP1DDR = uif_register(0x0E);
inline constexpr AsicCell* UIFP1IMR = uif_register(0x10);
inline constexpr AsicCell* UIFP1ISR = uif_register(0x12);
inline constexpr AsicCell* UIFP1IER = uif_register(0x14);
inline constexpr AsicCell* UIFP1PUCR = uif_register(0x16);
inline constexpr AsicCell* UIFKDISER = uif_register(0x18);
inline constexpr AsicCell* UIFLCDCR = uif_register(0x1A);
inline constexpr AsicCell* UIFLCDTDR = uif_register(0x1C);
inline constexpr AsicCell* UIFCAMCR = uif_register(0x1E);
inline constexpr AsicCell* UIFCBDLR = uif_register(0x20);
inline constexpr AsicCell* UIFCBAR = uif_register(0x22);
inline constexpr AsicCell* UIFCBHDR = uif_register(0x24);
inline constexpr AsicCell* UIFCBLDR = uif_register(0x26);
inline constexpr AsicCell* UIFCAMRDR = uif_register(0x28);
inline constexpr AsicCell* UIFUISTR = uif_register(0x2A);
inline constexpr AsicCell* UIFUICR = uif_register(0x2C);
inline constexpr AsicCell* UIFUISER = uif_register(0x2E);
inline constexpr AsicCell* UIFCBCCR = uif_register(0x30);
inline constexpr AsicCell* UIFLCD2CR = uif_register(0x32);
inline constexpr AsicCell* UIFLCD2TDR = uif_register(0x34);
inline constexpr AsicCell* UIFCTDB = uif_register(0x36);
inline constexpr AsicCell* UIFCRDB = uif_register(0x38);
inline constexpr AsicCell* UIFCRCR = uif_register(0x3A);
inline constexpr AsicCell* UIFCSER = uif_register(0x3C);
inline constexpr AsicCell* UIFCSTR = uif_register(0x3E);

// The block's handler tables (4 + UIF_SLOTS entries each).
extern const AsicHandlerTable<UIF_SLOTS> simulation_uif_table;
extern const AsicHandlerTable<UIF_SLOTS> kavo_uif_table;

// Keyboard status bits of UIFP0ISR and UIFP1ISR.
constexpr std::uint16_t UIF_ISR_KEYS = 0x001F;
