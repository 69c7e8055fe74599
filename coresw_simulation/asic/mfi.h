// The MFI block: transmit and receive pointer, offset and state-machine
// registers, serial-access registers and four set/clear pairs. No function
// runs behind them; the cells keep their values, each pair's clear register
// stays the complement of its set register.
#pragma once

#include "asic.h"

namespace mfi {

using enum AsicBehaviour;

// Compile-time description passed as the template argument of the table builders and of
// asic_standard_trace, which share one handler per block type and tell the registers apart by
// address.
struct Block {
    static constexpr const char* kName = "MFI";
    static constexpr std::size_t kFirstCell = MFI_FIRST_CELL;
    // Sizes the handler tables and bounds the name lookup in asic_standard_trace. An address past
    // the last slot is traced as "?", and so is one before the first cell, because the negative
    // difference becomes a huge unsigned index.
    static constexpr std::size_t kSlots = MFI_SLOTS;
    // Each row gives byte offset, traced name, reset value and write rule. The two reset values of
    // a set/clear pair must be complements, as with MFIRCSR 0x0200 and MFIRCCR 0xFDFF; change them
    // together.
    static constexpr AsicRegisterInfo kRegisters[] = {
        {0x00, "MFICSR", 0x0000, kPairSet},
        {0x02, "MFICCR", 0xFFFF, kPairClear},
        {0x04, "MFIPCSR", 0x0000, kPairSet},
        {0x06, "MFIPCCR", 0xFFFF, kPairClear},
        {0x08, "MFIPCFGR", 0x0000, kStored},
        {0x0A, "MFIRCSR", 0x0200, kPairSet},
        {0x0C, "MFIRCCR", 0xFDFF, kPairClear},
        {0x0E, "MFISBSR", 0x0020, kStored},
        {0x10, "MFITXSR", 0x0000, kStored},
        {0x12, "MFITXCR", 0x0000, kStored},
        {0x14, "MFIRXSR", 0x0000, kStored},
        {0x16, "MFITXPOR", 0x0000, kStored},
        {0x18, "MFITXCOR", 0x0000, kStored},
        {0x1A, "MFITXAOR", 0x0000, kStored},
        {0x1C, "MFIZMCDONSR", 0x0000, kPairSet},
        {0x1E, "MFIZMCDONCR", 0xFFFF, kPairClear},
        {0x20, "MFISIOAAR", 0x1000, kStored},
        {0x22, "MFISIOALDR", 0x0000, kStored},
        {0x24, "MFISIOAHDR", 0x0000, kStored},
        {0x26, "MFISIOADLR", 0x0000, kStored},
        {0x28, "MFITXPTR", 0x0000, kStored},
        {0x2A, "MFIRXPTR", 0x0000, kStored},
        {0x2C, "MFISTOR", 0x0000, kWriteOnly},
        {0x2E, "MFISTCFGR", 0x0000, kStored},
        {0x30, "MFICCDR", 0x0000, kStored},
        {0x32, "MFIDFRR", 0x0000, kStored},
        {0x34, "MFISDMTR", 0x0000, kStored},
        {0x36, "MFITXCRDR", 0x0000, kStored},
        {0x38, "MFISIOARALR", 0x0000, kStored},
        {0x3A, "MFIDCFGR", 0x0000, kStored},
        {0x3C, "MFIDCVR", 0x2A71, kStored},
        {0x3E, "MFIFPRAR", 0x0000, kWriteOnly},
        {0x40, "MFITXIOFFR", 0x0000, kStored},
        {0x42, "MFITXQOFFR", 0x0000, kStored},
        {0x44, "MFISDMFBR", 0x0000, kStored},
        {0x46, "MFISDMDR", 0x0000, kStored},
        {0x48, "MFITXFSMPCR", 0x0000, kStored},
        {0x4A, "MFIRXFSMPCR", 0x0000, kStored},
        {0x4C, "MFIFSMCR", 0x00FF, kStored},
        {0x4E, "MFIFSMIIDR", 0x0000, kStored},
        {0x50, "MFIRXDWR", 0x0000, kStored},
        {0x52, "MFIPFRZR", 0x0000, kStored},
        {0x54, "MFITXSIORDR", 0x0000, kReadOnly},
        {0x56, "MFIRXSIORDR", 0x0000, kReadOnly},
        {0x58, "MFIRXIOFFR", 0x0000, kStored},
        {0x5A, "MFIRXQOFFR", 0x0000, kStored},
    };
};

// The offset counts bytes, two per slot, so reg(0x0A) is slot 5, the cell of MFIRCSR.
constexpr AsicCell* reg(std::uint16_t offset) { return asic_block_cell<Block>(offset); }

}  // namespace mfi

// A constexpr table has internal linkage unless an earlier declaration says extern, so the source
// file that defines it must include this header.
extern const AsicHandlerTable<MFI_SLOTS> simulation_mfi_table;
extern const AsicHandlerTable<MFI_SLOTS> kavo_mfi_table;
