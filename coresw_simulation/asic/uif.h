// The UIF block: keyboard ports, LCD controller interface, control bus and
// UI timing registers, and the display model the block owns.
//
// Behind the registers: a write of UIFP0DR scans the keyboard matrix's
// driven column into UIFP1DR and a write of UIFP1DR the driven row into
// UIFP0DR; every access of UIFLCDTDR signals the graphics task; a write of
// UIFCBAR or UIFCBLDR that addresses the energy-management ASIC runs a
// control-bus transaction. The LCD controller takes command and data bytes
// and ignores them: the frames the window shows come from the colour LCD
// simulation's own rendering.
#pragma once

#include <array>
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

// UIFCBAR: the register address, the device (1 is the energy-management
// ASIC), the read bit and the done bit.
constexpr std::uint16_t UIF_CBAR_DEVICE_MASK = 0x00E0;
constexpr std::uint16_t UIF_CBAR_DEVICE_KXP = 0x0020;
constexpr std::uint16_t UIF_CBAR_READ = 0x0100;
constexpr std::uint16_t UIF_CBAR_DONE = 0x0400;

// ---- The display model ----

// A palette entry: the colour and the index byte a pixel value maps to.
struct UifPaletteEntry {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
    std::uint8_t index;
};

// Entry i of the RGB 3:3:2 colour table: the top three bits of i are red,
// the next three green, the last two blue, each stretched to 0..255.
constexpr UifPaletteEntry uif_rgb332_entry(unsigned i) {
    return {static_cast<std::uint8_t>((i & 0xE0) * 255 / 224), static_cast<std::uint8_t>(((i >> 2) & 7) * 8160 / 224),
            static_cast<std::uint8_t>((i & 3) * 85), static_cast<std::uint8_t>(i)};
}

// The palette entries 0 to 255: one constant table, read by the colour LCD
// simulation's render and by the graphics task on any thread.
inline constexpr std::array<UifPaletteEntry, 256> kUifRgb332Palette = [] {
    std::array<UifPaletteEntry, 256> t{};
    for (unsigned i = 0; i < t.size(); ++i) t[i] = uif_rgb332_entry(i);
    return t;
}();

// The display type of the graphics library whose pixels are 16 bits holding
// 12-bit RGB 4:4:4.
constexpr std::uint8_t UIF_DISPLAY_DEPTH_TYPE = 8;
// The LCD controller's mode after the initialisation: it reads and writes no
// pixels.
constexpr std::uint8_t UIF_LCD_MODE_IDLE = 20;

struct UifDisplayModel {
    std::uint16_t width;   // of the controller: 130
    std::uint16_t height;  // 130
    // The window.
    std::uint16_t first_row;
    std::uint16_t last_row;
    std::uint16_t first_column;
    std::uint16_t last_column;
    std::uint8_t depth;  // UIF_DISPLAY_DEPTH_TYPE
    // The pixel source the colour LCD simulation renders from (bound on
    // every render); none before the first.
    const void* frame;
    const UifPaletteEntry* palette;  // entries 0 to 255
    // The LCD controller.
    std::uint8_t mode;
    std::uint16_t read_row;
    std::uint16_t read_column;
    std::uint8_t flags;
    // The display driver announced a DMA transfer to UIFLCDTDR.
    bool dma_announced;
};

// The block's one display model. Written by the broadcasts and by phone
// tasks (one at a time); the palette pointer never changes after the
// initialisation.
UifDisplayModel& uif_display_model();

// The display driver announces a DMA transfer to UIFLCDTDR; the next write
// of the register ends it. The transfer has no visible effect: the
// controller would ignore its bytes, so none are read.
void uif_lcd_dma_announce();
