// The CDMA block: the CDMA modem's registers (system control and alignment,
// long code, sleep counters, interrupts, searcher, Viterbi decoder, transmit,
// AGC and PDM, fingers) and its seven register arrays. No modem function
// runs: the block loads reset values, stores what is written, refuses writes
// to its read-only registers and keeps its mask registers in paired form.
// The arrays keep their elements through a reset; each traces under the
// array's name.
#pragma once

#include "asic.h"

namespace cdma {

using enum AsicBehaviour;

// An array of stored registers, one slot per element, not reset.
constexpr AsicRegisterInfo register_array(std::uint16_t offset, const char* name, std::uint16_t elements) {
    // The elements are 16-bit registers two bytes apart, so an array covers twice its element
    // count in bytes: CDMASOFTRAM at 0x11E with 32 elements takes 0x40 bytes and ends where
    // CDMACMSRAM starts, at 0x15E. The behaviour is not named here, so it comes from the default
    // in AsicRegisterInfo, and a change of that default would change all seven arrays. A new array
    // has to leave the offset after its last element to the next row.
    return {.offset = offset, .name = name, .slots = elements, .reset_applies = false};
}

// The compile-time description that asic_block_cell takes as its template argument; the member
// names are the same in each block's description, so one template serves them all. A row gives
// offset, name, reset value and behaviour, and the kPairedMask rows add a fifth number. That
// number equals the reset value except for CDMAMASKR, which resets to 0x003F but carries 0x007F,
// so the two can't be merged into one. Rows stand in ascending offset order.
struct Block {
    static constexpr const char* kName = "CDMA";
    // Where this block's cells begin; the offsets in the rows count from here, so moving the block
    // means changing this constant and not the rows.
    static constexpr std::size_t kFirstCell = CDMA_FIRST_CELL;
    // Has to reach the end of the last array: CDMACHANNELS starts at 0x4C6 and its 85th element
    // lies at 0x4C6 + 84 * 2 = 0x56E. The handler tables below take the same constant, so an
    // extension of the map past that offset concerns them as well.
    static constexpr std::size_t kSlots = CDMA_SLOTS;
    // No register at 0x036, 0x052-0x05A, 0x078-0x0FC, 0x114-0x11C,
    // 0x1DE-0x3DC, 0x402-0x41C, 0x43A-0x43C and 0x46E-0x470.
    static constexpr AsicRegisterInfo kRegisters[] = {
        {0x000, "CDMASYSCTRLR", 0x0080, kStored},
        {0x002, "CDMASYSALIGNR", 0x0000, kStored},
        {0x004, "CDMAIMASKR", 0x0000, kStored},
        {0x006, "CDMAQMASKR", 0x0000, kStored},
        {0x008, "CDMAMASKDISTR", 0x0000, kStored},
        {0x00A, "CDMASHORTSLEWR", 0x0000, kStored},
        {0x00C, "CDMALONGCODEHDLOR", 0x0000, kStored},
        {0x00E, "CDMALONGCODEHDMDR", 0x0000, kStored},
        {0x010, "CDMALONGCODEHDHIR", 0x0000, kStored},
        {0x012, "CDMARXLONGMASKLOR", 0x0000, kStored},
        {0x014, "CDMARXLONGMASKMDR", 0x0000, kStored},
        {0x016, "CDMARXLONGMASKHIR", 0x0200, kStored},
        {0x018, "CDMATXLONGMASKLOR", 0x0000, kStored},
        {0x01A, "CDMATXLONGMASKMDR", 0x0000, kStored},
        {0x01C, "CDMATXLONGMASKHIR", 0x0200, kStored},
        {0x01E, "CDMALONGSLEWR", 0x0000, kStored},
        {0x020, "CDMATXCHIPOFFR", 0x0000, kStored},
        {0x022, "CDMAFRAMEOFFR", 0x0000, kStored},
        {0x024, "CDMADESCRAMBLER", 0x0000, kReadOnly},
        {0x026, "CDMADBRINFOR", 0x0000, kReadOnly},
        {0x028, "CDMASYSINFOR", 0x0000, kReadOnly},
        {0x02A, "CDMASAVSYSTIMR", 0x0000, kReadOnly},
        {0x02C, "CDMASAVSYSPNIR", 0x0000, kReadOnly},
        {0x02E, "CDMASAVSYSPNQR", 0x0000, kReadOnly},
        {0x030, "CDMASLEEPCTRLR", 0x0000, kStored},
        {0x032, "CDMASCCLOTCR", 0xFFFF, kStored},
        {0x034, "CDMASCCHITCR", 0x000F, kStored},
        {0x038, "CDMARSSCTCR", 0x07FF, kStored},
        {0x03A, "CDMAPLCCTCR", 0x0FFF, kStored},
        {0x03C, "CDMAEMCLOR", 0x0000, kStored},
        {0x03E, "CDMAEMCHIR", 0x0000, kStored},
        {0x040, "CDMASYMBOLIDR", 0x0000, kStored},
        {0x042, "CDMASYMBOLMASKR", 0x0001, kPairedMask, 0x0001},
        {0x044, "CDMAPCGIDR", 0x0000, kStored},
        {0x046, "CDMAPCGMASKR", 0x0001, kPairedMask, 0x0001},
        {0x048, "CDMAIDR", 0x0000, kStored},
        {0x04A, "CDMAMASKR", 0x003F, kPairedMask, 0x007F},
        {0x04C, "CDMA32KMSKR", 0x0001, kPairedMask, 0x0001},
        {0x04E, "CDMADMAMASKR", 0x0001, kPairedMask, 0x0001},
        {0x050, "CDMAMASKSTATUSR", 0x0000, kReadOnly},
        {0x05C, "CDMACLKCTRLR", 0x0000, kStored},
        {0x05E, "CDMASRCTRLR", 0x0000, kStored},
        {0x060, "CDMASRADVANCER", 0x0000, kStored},
        {0x062, "CDMASRWINDOWR", 0x0000, kStored},
        {0x064, "CDMASRPARINTLENR", 0x0000, kStored},
        {0x066, "CDMASRD1CTRLR", 0x0000, kStored},
        {0x068, "CDMASRD2CTRLR", 0x0000, kStored},
        {0x06A, "CDMASRD1THRESHR", 0x0000, kStored},
        {0x06C, "CDMASRD2THRESHR", 0x0000, kStored},
        {0x06E, "CDMASRD2NOISER", 0x0000, kStored},
        {0x070, "CDMASRPNIR", 0x0000, kReadOnly},
        {0x072, "CDMASRPNQR", 0x0000, kReadOnly},
        {0x074, "CDMASRIDR", 0x0000, kStored},
        {0x076, "CDMASRMASKR", 0x0007, kPairedMask, 0x0007},
        {0x0FE, "CDMAVITCTRLR", 0x0000, kStored},
        {0x100, "CDMACHANCTRLR", 0x0000, kStored},
        {0x102, "CDMAZEROSTATER", 0x0000, kStored},
        {0x104, "CDMARESTSTATER", 0x0080, kStored},
        {0x106, "CDMATOTALNORMR", 0x0000, kReadOnly},
        {0x108, "CDMASYMERRORSR", 0x0000, kReadOnly},
        {0x10A, "CDMACRCSTATUSR", 0x0000, kReadOnly},
        {0x10C, "CDMAMAXSTATER", 0x0000, kReadOnly},
        {0x10E, "CDMAVITERBIIDR", 0x0000, kStored},
        {0x110, "CDMAVITERBIMASKR", 0x0001, kPairedMask, 0x0001},
        {0x112, "CDMAVITRAMPAGER", 0x0000, kStored},
        register_array(0x11E, "CDMASOFTRAM", 32),
        register_array(0x15E, "CDMACMSRAM", 32),
        register_array(0x19E, "CDMARESULTRAM", 32),
        {0x3DE, "CDMATXCTRLR", 0x0000, kStored},
        {0x3E0, "CDMATXWALSH01R", 0x0000, kStored},
        {0x3E2, "CDMATXWALSH23R", 0x0000, kStored},
        {0x3E4, "CDMATXWALSH45R", 0x0000, kStored},
        {0x3E6, "CDMATXFIRDELAYR", 0x001B, kStored},
        {0x3E8, "CDMATXRFDELAYR", 0x0000, kStored},
        {0x3EA, "CDMAAGCCTRLR", 0x0000, kStored},
        {0x3EC, "CDMADCOFFSTATUSR", 0x0000, kReadOnly},
        {0x3EE, "CDMAIOFFSETR", 0x0000, kReadOnly},
        {0x3F0, "CDMAQOFFSETR", 0x0000, kReadOnly},
        {0x3F2, "CDMARXIFPDMR", 0x0000, kStored},
        {0x3F4, "CDMATXIFPDMR", 0x0000, kStored},
        {0x3F6, "CDMATXRFPDMR", 0x0000, kStored},
        {0x3F8, "CDMASPAREPDM1R", 0x0000, kStored},
        {0x3FA, "CDMASPAREPDM2R", 0x0000, kStored},
        {0x3FC, "CDMASQUAREINTR", 0x0000, kReadOnly},
        {0x3FE, "CDMAFINCTRLR", 0x0000, kStored},
        {0x400, "CDMAFINDLLCTRLR", 0x0000, kStored},
        register_array(0x41E, "CDMAFINRAMDATA", 14),
        register_array(0x43E, "CDMAWALSHES", 24),
        {0x472, "CDMAF1POSITIONR", 0x0000, kStored},
        {0x474, "CDMAF2POSITIONR", 0x0000, kStored},
        {0x476, "CDMAF3POSITIONR", 0x0000, kStored},
        {0x478, "CDMAF4POSITIONR", 0x0000, kStored},
        {0x47A, "CDMAF5POSITIONR", 0x0000, kStored},
        {0x47C, "CDMAF6POSITIONR", 0x0000, kStored},
        register_array(0x47E, "CDMAPILOTS", 36),
        register_array(0x4C6, "CDMACHANNELS", 85),
    };
};

// Takes a byte offset, not a slot number or a row index. An array element is reached by adding
// twice its index: element 2 of CDMASOFTRAM is reg(0x11E + 2 * 2), that is reg(0x122). The
// namespace keeps this function apart from the reg of the other blocks, which would otherwise
// collide with the same signature.
constexpr AsicCell* reg(std::uint16_t offset) { return asic_block_cell<Block>(offset); }

}  // namespace cdma

// A const object at namespace scope is private to its source file by default; extern makes this a
// declaration of one shared table, which exactly one source file must define.
extern const AsicHandlerTable<CDMA_SLOTS> simulation_cdma_table;
// Has the same type as the simulation table, so code that takes one of them by reference can take
// the other.
extern const AsicHandlerTable<CDMA_SLOTS> kavo_cdma_table;
