// The CTSI block: the MCU's interrupt controller, the MCU timer, the call
// timer and the control and status registers of the ASIC.
#pragma once

#include <cstdint>

#include "SimTypes.h"
#include "asic.h"

// The register map, in offset order.
inline constexpr AsicRegisterInfo kCtsiRegisters[] = {
    {0x000, "CTSIARR", 0x0001, AsicBehaviour::kStored},
    {0x002, "CTSISSSR", 0x03C0, AsicBehaviour::kPairSet},
    {0x004, "CTSISSCR", 0xFC3F, AsicBehaviour::kPairClear},
    {0x006, "CTSISWDCR", 0x00FF, AsicBehaviour::kStored},
    {0x008, "CTSIMCUIMSR1", 0xFFFF, AsicBehaviour::kPairSet},
    {0x00A, "CTSIMCUIMCR1", 0x0000, AsicBehaviour::kPairClear},
    {0x00C, "CTSIMCUIMSR2", 0xFFFF, AsicBehaviour::kPairSet},
    {0x00E, "CTSIMCUIMCR2", 0x0000, AsicBehaviour::kPairClear},
    {0x010, "CTSIMCUIMSR3", 0xFFFF, AsicBehaviour::kPairSet},
    {0x012, "CTSIMCUIMCR3", 0x0000, AsicBehaviour::kPairClear},
    {0x014, "CTSIMCUIMSR4", 0xFFFF, AsicBehaviour::kPairSet},
    {0x016, "CTSIMCUIMCR4", 0x0000, AsicBehaviour::kPairClear},
    {0x018, "CTSIMCUIMSR5", 0xFFFF, AsicBehaviour::kPairSet},
    {0x01A, "CTSIMCUIMCR5", 0x0000, AsicBehaviour::kPairClear},
    {0x01C, "CTSIMCUIMSR6", 0xFFFF, AsicBehaviour::kPairSet},
    {0x01E, "CTSIMCUIMCR6", 0x0000, AsicBehaviour::kPairClear},
    {0x020, "CTSIMCUIMSR7", 0xFFFF, AsicBehaviour::kPairSet},
    {0x022, "CTSIMCUIMCR7", 0x0000, AsicBehaviour::kPairClear},
    {0x024, "CTSIMCUIMMR", 0x0002, AsicBehaviour::kCommand},
    {0x026, "CTSIMCUIMMCVR", 0x0000, AsicBehaviour::kReadOnly},
    {0x028, "CTSIMCUFMMR", 0x0002, AsicBehaviour::kCommand},
    {0x02A, "CTSIMCUFMMCVR", 0x0000, AsicBehaviour::kReadOnly},
    {0x02C, "CTSISFSSR", 0x0088, AsicBehaviour::kPairSet},
    {0x02E, "CTSISFSCR", 0xFF77, AsicBehaviour::kPairClear},
    {0x030, "CTSIMCUCCSR1", 0x0018, AsicBehaviour::kPairSet},
    {0x032, "CTSIMCUCCCR1", 0xFFE7, AsicBehaviour::kPairClear},
    {0x034, "CTSIMCUCCSR2", 0x0000, AsicBehaviour::kPairSet},
    {0x036, "CTSIMCUCCCR2", 0xFFFF, AsicBehaviour::kPairClear},
    {0x038, "CTSISCCHR", 0x0000, AsicBehaviour::kReadOnly},
    {0x03A, "CTSISCCLR", 0x0000, AsicBehaviour::kReadOnly},
    {0x03C, "CTSIDSPDMAIRSR1", 0x8000, AsicBehaviour::kStored},
    {0x03E, "CTSIDSPDMAIRSR2", 0x8000, AsicBehaviour::kStored},
    {0x040, "CTSIRETHR", 0xFFFF, AsicBehaviour::kStored},
    {0x042, "CTSIRETLR", 0x000F, AsicBehaviour::kStored},
    {0x044, "CTSIGUBRSR", 0x0000, AsicBehaviour::kStored},
    {0x046, "CTSIMUBRSR", 0x0000, AsicBehaviour::kStored},
    {0x048, "CTSISCSBFTCR", 0xFFFF, AsicBehaviour::kStored},
    {0x04A, "CTSIDSPCCSR1", 0x0001, AsicBehaviour::kPairSet},
    {0x04C, "CTSIDSPCCCR1", 0xFFFE, AsicBehaviour::kPairClear},
    {0x04E, "CTSIDSPCCSR2", 0x0000, AsicBehaviour::kPairSet},
    {0x050, "CTSIDSPCCCR2", 0xFFFF, AsicBehaviour::kPairClear},
    {0x052, "CTSIDSPIMSR1", 0xFFFF, AsicBehaviour::kPairSet},
    {0x054, "CTSIDSPIMCR1", 0x0000, AsicBehaviour::kPairClear},
    {0x056, "CTSIDSPIMSR2", 0xFFFF, AsicBehaviour::kPairSet},
    {0x058, "CTSIDSPIMCR2", 0x0000, AsicBehaviour::kPairClear},
    {0x05A, "CTSIDSPIMSR3", 0xFFFF, AsicBehaviour::kPairSet},
    {0x05C, "CTSIDSPIMCR3", 0x0000, AsicBehaviour::kPairClear},
    {0x05E, "CTSIDSPIMSR4", 0xFFFF, AsicBehaviour::kPairSet},
    {0x060, "CTSIDSPIMCR4", 0x0000, AsicBehaviour::kPairClear},
    {0x062, "CTSIDSPIMSR5", 0xFFFF, AsicBehaviour::kPairSet},
    {0x064, "CTSIDSPIMCR5", 0x0000, AsicBehaviour::kPairClear},
    {0x066, "CTSIDSPIMSR6", 0xFFFF, AsicBehaviour::kPairSet},
    {0x068, "CTSIDSPIMCR6", 0x0000, AsicBehaviour::kPairClear},
    {0x06A, "CTSIDSPIMSR7", 0xFFFF, AsicBehaviour::kPairSet},
    {0x06C, "CTSIDSPIMCR7", 0x0000, AsicBehaviour::kPairClear},
    {0x06E, "CTSIRTCSR", 0x0000, AsicBehaviour::kPairSet},
    {0x070, "CTSIRTCCR", 0xFFFF, AsicBehaviour::kPairClear},
    {0x0B2, "CTSITTR", 0xFFFF, AsicBehaviour::kStored},
    {0x0B4, "CTSITSTR", 0xFFFF, AsicBehaviour::kStored},
    {0x0B6, "CTSIRTR", 0xFFFF, AsicBehaviour::kStored},
    {0x0B8, "CTSIIIDR1", 0x0000, AsicBehaviour::kClearOnWrite},
    {0x0BA, "CTSIIIDR2", 0x0000, AsicBehaviour::kClearOnWrite},
    {0x0BC, "CTSIGIOOFFTRA", 0xFFFF, AsicBehaviour::kStored},
    {0x0BE, "CTSIGIOONTRB", 0xFFFF, AsicBehaviour::kStored},
    {0x0C0, "CTSIGIOOFFTRB", 0xFFFF, AsicBehaviour::kStored},
    {0x0C2, "CTSIGPFTCITR0", 0xFFFF, AsicBehaviour::kStored},
    {0x0C4, "CTSIGPFTCITR1", 0xFFFF, AsicBehaviour::kStored},
    {0x0C6, "CTSIGPFTCITR2", 0xFFFF, AsicBehaviour::kStored},
    {0x0C8, "CTSIGPFTCITR3", 0xFFFF, AsicBehaviour::kStored},
    {0x0CA, "CTSIGPFTCITR4", 0xFFFF, AsicBehaviour::kStored},
    {0x0CC, "CTSIGPFTCITR5", 0xFFFF, AsicBehaviour::kStored},
    {0x0CE, "CTSIGPFTCITR6", 0xFFFF, AsicBehaviour::kStored},
    {0x0D0, "CTSIGPFTCITR7", 0xFFFF, AsicBehaviour::kStored},
    {0x0D2, "CTSIGPFTCITR8", 0xFFFF, AsicBehaviour::kStored},
    {0x0D4, "CTSINMFTCITR", 0xFFFF, AsicBehaviour::kStored},
    {0x0D6, "CTSIPABONTR", 0xFFFF, AsicBehaviour::kStored},
    {0x0D8, "CTSIPABOFFTR", 0xFFFF, AsicBehaviour::kStored},
    {0x0DA, "CTSIMFICLKONTXTR", 0xFFFF, AsicBehaviour::kStored},
    {0x0DC, "CTSIMFICLKOFFTXTR", 0xFFFF, AsicBehaviour::kStored},
    {0x0DE, "CTSIMFICLKONRXTR", 0xFFFF, AsicBehaviour::kStored},
    {0x0E0, "CTSIMFICLKOFFRXTR", 0xFFFF, AsicBehaviour::kStored},
    {0x0E2, "CTSIDSTR", 0x07FF, AsicBehaviour::kStored},
    {0x0E4, "CTSIFTC", 0x0000, AsicBehaviour::kStored},
    {0x0E6, "CTSIFTCLR", 0xFFFF, AsicBehaviour::kStored},
    {0x0E8, "CTSIFTCITR", 0xFFFF, AsicBehaviour::kStored},
    {0x0EA, "CTSIFC", 0x0000, AsicBehaviour::kStored},
    {0x0EC, "CTSIFCLR", 0x7FFE, AsicBehaviour::kStored},
    {0x0EE, "CTSIFCITR", 0x7FFF, AsicBehaviour::kStored},
    {0x0F0, "CTSIPSFTCWCR", 0x000B, AsicBehaviour::kStored},
    {0x0F2, "CTSISFTCCR", 0x0000, AsicBehaviour::kStored},
    {0x0F4, "CTSIFTCCR", 0x0000, AsicBehaviour::kStored},
    {0x0F6, "CTSIFCCR", 0x0000, AsicBehaviour::kStored},
    {0x0F8, "CTSIHRFTCLR", 0xFFFF, AsicBehaviour::kStored},
    {0x0FA, "CTSISETR", 0x0FFF, AsicBehaviour::kStored},
    {0x0FC, "CTSIGIOONTRA", 0xFFFF, AsicBehaviour::kStored},
    {0x0FE, "CTSIDSPGPTR", 0xFFFF, AsicBehaviour::kStored},
    {0x100, "CTSIIIDR3", 0x0000, AsicBehaviour::kClearOnWrite},
    {0x102, "CTSIIIDR4", 0x0000, AsicBehaviour::kClearOnWrite},
    {0x104, "CTSIIIDR5", 0x0000, AsicBehaviour::kClearOnWrite},
    {0x106, "CTSIIIDR6", 0x0000, AsicBehaviour::kClearOnWrite},
    {0x108, "CTSIIIDR7", 0x0000, AsicBehaviour::kClearOnWrite},
    {0x10A, "CTSIMCUDMAIRSR1", 0x8000, AsicBehaviour::kStored},
    {0x10C, "CTSIMCUDMAIRSR2", 0x8000, AsicBehaviour::kStored},
    {0x10E, "CTSICTCWCR", 0x2A51, AsicBehaviour::kStored},
    {0x112, "CTSIMTPCR", 0x001F, AsicBehaviour::kReadOnly},
    {0x114, "CTSIMTPLR", 0x001F, AsicBehaviour::kStored},
    {0x116, "CTSIMTCR", 0x0000, AsicBehaviour::kReadOnly},
    {0x118, "CTSIMTITR", 0xFFFF, AsicBehaviour::kStored},
    {0x11A, "CTSIMNFITR", 0x00FF, AsicBehaviour::kStored},
    {0x11C, "CTSITASTR", 0xFFFF, AsicBehaviour::kStored},
    {0x11E, "CTSIFC2ITR", 0x7FFF, AsicBehaviour::kStored},
    {0x120, "CTSIFMCFR", 0x0057, AsicBehaviour::kStored},
    {0x122, "CTSISCFMR", 0x0000, AsicBehaviour::kReadOnly},
    {0x124, "CTSISCFMTR", 0x0000, AsicBehaviour::kStored},
};
// Counts rows, not slots, and follows the table by itself when a row is added. The map has gaps at
// 0x072 to 0x0B0 and at 0x110, so 114 rows cover 147 register positions. A row index is therefore
// not offset / 2: CTSITTR at 0x0B2 is row 57, while its offset divided by two is 89.
inline constexpr std::size_t kCtsiRegisterCount = sizeof kCtsiRegisters / sizeof kCtsiRegisters[0];

// Same shape as the Block of the other headers, but in the global namespace, which is why it
// carries the block's name and why its register constants are global too.
struct CtsiBlock {
    static constexpr const char* kName = "CTSI";
    // The offsets in kCtsiRegisters count from this cell.
    static constexpr std::size_t kFirstCell = CTSI_FIRST_CELL;
    // Covers the gaps in the map as well as the rows, so it can't be replaced by
    // kCtsiRegisterCount.
    static constexpr std::size_t kSlots = CTSI_SLOTS;
    // A reference, so the table exists once. It keeps the array type, so its size is still known
    // at compile time and a range-for over kRegisters works as it does in the blocks that hold the
    // array themselves.
    static constexpr const auto& kRegisters = kCtsiRegisters;
};

// The cell of the register at `offset` (bytes from the block's first register).
constexpr AsicCell* ctsi_register(std::uint16_t offset) { return asic_block_cell<CtsiBlock>(offset); }

// Register addresses.
inline constexpr AsicCell* CTSIARR = ctsi_register(0x000);
// First of the set and clear pairs. In the map a kPairSet row is directly followed by its
// kPairClear row, two bytes on, and the two reset values are complements: 0x03C0 here and 0xFC3F
// for CTSISSCR add up to 0xFFFF. A changed reset value on one side needs the matching change on
// the other.
inline constexpr AsicCell* CTSISSSR = ctsi_register(0x002);
inline constexpr AsicCell* CTSISSCR = ctsi_register(0x004);
inline constexpr AsicCell* CTSISWDCR = ctsi_register(0x006);
// Starts the seven interrupt mask pairs of the MCU. Pair n has its set register at 0x008 + 4 * (n
// - 1) and its clear register two bytes later, so pair 7 begins at 0x020. The set registers reset
// to 0xFFFF, which means that the sources start masked and have to be unmasked through the clear
// register.
inline constexpr AsicCell* CTSIMCUIMSR1 = ctsi_register(0x008);
inline constexpr AsicCell* CTSIMCUIMCR1 = ctsi_register(0x00A);
inline constexpr AsicCell* CTSIMCUIMSR2 = ctsi_register(0x00C);
inline constexpr AsicCell* CTSIMCUIMCR2 = ctsi_register(0x00E);
// Pair 3 belongs to the status register CTSIIIDR3. Masking source 1031 here also stops the
// low-power tick.
inline constexpr AsicCell* CTSIMCUIMSR3 = ctsi_register(0x010);
// Unmasking source 1031 here starts the low-power tick, so a write to this register can set a
// timer going.
inline constexpr AsicCell* CTSIMCUIMCR3 = ctsi_register(0x012);
inline constexpr AsicCell* CTSIMCUIMSR4 = ctsi_register(0x014);
inline constexpr AsicCell* CTSIMCUIMCR4 = ctsi_register(0x016);
inline constexpr AsicCell* CTSIMCUIMSR5 = ctsi_register(0x018);
inline constexpr AsicCell* CTSIMCUIMCR5 = ctsi_register(0x01A);
inline constexpr AsicCell* CTSIMCUIMSR6 = ctsi_register(0x01C);
inline constexpr AsicCell* CTSIMCUIMCR6 = ctsi_register(0x01E);
inline constexpr AsicCell* CTSIMCUIMSR7 = ctsi_register(0x020);
inline constexpr AsicCell* CTSIMCUIMCR7 = ctsi_register(0x022);
// One of the two kCommand rows of the map, the other being CTSIMCUFMMR: a written value is taken
// as a command instead of simply being stored. Both reset to 0x0002, and each is followed by a
// read-only register.
inline constexpr AsicCell* CTSIMCUIMMR = ctsi_register(0x024);
inline constexpr AsicCell* CTSIMCUIMMCVR = ctsi_register(0x026);
inline constexpr AsicCell* CTSIMCUFMMR = ctsi_register(0x028);
inline constexpr AsicCell* CTSIMCUFMMCVR = ctsi_register(0x02A);
// Another pair with complementary reset values, 0x0088 here and 0xFF77 in CTSISFSCR.
inline constexpr AsicCell* CTSISFSSR = ctsi_register(0x02C);
inline constexpr AsicCell* CTSISFSCR = ctsi_register(0x02E);
// Carries the call timer's bit, CTSI_CALL_TIMER_BIT. The reset value 0x0018 leaves bit 0x0800
// clear, and the complement 0xFFE7 in CTSIMCUCCCR1 shows it set, so the timer's bit is off after a
// reset.
inline constexpr AsicCell* CTSIMCUCCSR1 = ctsi_register(0x030);
inline constexpr AsicCell* CTSIMCUCCCR1 = ctsi_register(0x032);
inline constexpr AsicCell* CTSIMCUCCSR2 = ctsi_register(0x034);
inline constexpr AsicCell* CTSIMCUCCCR2 = ctsi_register(0x036);
inline constexpr AsicCell* CTSISCCHR = ctsi_register(0x038);
inline constexpr AsicCell* CTSISCCLR = ctsi_register(0x03A);
inline constexpr AsicCell* CTSIDSPDMAIRSR1 = ctsi_register(0x03C);
inline constexpr AsicCell* CTSIDSPDMAIRSR2 = ctsi_register(0x03E);
inline constexpr AsicCell* CTSIRETHR = ctsi_register(0x040);
inline constexpr AsicCell* CTSIRETLR = ctsi_register(0x042);
inline constexpr AsicCell* CTSIGUBRSR = ctsi_register(0x044);
inline constexpr AsicCell* CTSIMUBRSR = ctsi_register(0x046);
inline constexpr AsicCell* CTSISCSBFTCR = ctsi_register(0x048);
inline constexpr AsicCell* CTSIDSPCCSR1 = ctsi_register(0x04A);
inline constexpr AsicCell* CTSIDSPCCCR1 = ctsi_register(0x04C);
inline constexpr AsicCell* CTSIDSPCCSR2 = ctsi_register(0x04E);
inline constexpr AsicCell* CTSIDSPCCCR2 = ctsi_register(0x050);
// The seven DSP mask pairs repeat the layout of the MCU pairs from another base: pair n starts at
// 0x052 + 4 * (n - 1), which puts pair 7 at 0x06A.
inline constexpr AsicCell* CTSIDSPIMSR1 = ctsi_register(0x052);
inline constexpr AsicCell* CTSIDSPIMCR1 = ctsi_register(0x054);
inline constexpr AsicCell* CTSIDSPIMSR2 = ctsi_register(0x056);
inline constexpr AsicCell* CTSIDSPIMCR2 = ctsi_register(0x058);
inline constexpr AsicCell* CTSIDSPIMSR3 = ctsi_register(0x05A);
inline constexpr AsicCell* CTSIDSPIMCR3 = ctsi_register(0x05C);
inline constexpr AsicCell* CTSIDSPIMSR4 = ctsi_register(0x05E);
inline constexpr AsicCell* CTSIDSPIMCR4 = ctsi_register(0x060);
inline constexpr AsicCell* CTSIDSPIMSR5 = ctsi_register(0x062);
inline constexpr AsicCell* CTSIDSPIMCR5 = ctsi_register(0x064);
inline constexpr AsicCell* CTSIDSPIMSR6 = ctsi_register(0x066);
inline constexpr AsicCell* CTSIDSPIMCR6 = ctsi_register(0x068);
inline constexpr AsicCell* CTSIDSPIMSR7 = ctsi_register(0x06A);
inline constexpr AsicCell* CTSIDSPIMCR7 = ctsi_register(0x06C);
inline constexpr AsicCell* CTSIRTCSR = ctsi_register(0x06E);
inline constexpr AsicCell* CTSIRTCCR = ctsi_register(0x070);
// First register after the gap at 0x072 to 0x0B0; its offset doesn't continue from CTSIRTCCR at
// 0x070.
inline constexpr AsicCell* CTSITTR = ctsi_register(0x0B2);
inline constexpr AsicCell* CTSITSTR = ctsi_register(0x0B4);
inline constexpr AsicCell* CTSIRTR = ctsi_register(0x0B6);
// The interrupt status registers are kClearOnWrite and reset to 0. Numbers 1 and 2 lie here, while
// 3 to 7 start at 0x100, so the status register of a number can't be computed from this one: two
// registers on from here is CTSIGIOOFFTRA.
inline constexpr AsicCell* CTSIIIDR1 = ctsi_register(0x0B8);
inline constexpr AsicCell* CTSIIIDR2 = ctsi_register(0x0BA);
inline constexpr AsicCell* CTSIGIOOFFTRA = ctsi_register(0x0BC);
inline constexpr AsicCell* CTSIGIOONTRB = ctsi_register(0x0BE);
inline constexpr AsicCell* CTSIGIOOFFTRB = ctsi_register(0x0C0);
// Nine registers in a row, number n at 0x0C2 + 2 * n, which makes number 8 0x0D2.
inline constexpr AsicCell* CTSIGPFTCITR0 = ctsi_register(0x0C2);
inline constexpr AsicCell* CTSIGPFTCITR1 = ctsi_register(0x0C4);
inline constexpr AsicCell* CTSIGPFTCITR2 = ctsi_register(0x0C6);
inline constexpr AsicCell* CTSIGPFTCITR3 = ctsi_register(0x0C8);
inline constexpr AsicCell* CTSIGPFTCITR4 = ctsi_register(0x0CA);
inline constexpr AsicCell* CTSIGPFTCITR5 = ctsi_register(0x0CC);
inline constexpr AsicCell* CTSIGPFTCITR6 = ctsi_register(0x0CE);
inline constexpr AsicCell* CTSIGPFTCITR7 = ctsi_register(0x0D0);
inline constexpr AsicCell* CTSIGPFTCITR8 = ctsi_register(0x0D2);
inline constexpr AsicCell* CTSINMFTCITR = ctsi_register(0x0D4);
inline constexpr AsicCell* CTSIPABONTR = ctsi_register(0x0D6);
inline constexpr AsicCell* CTSIPABOFFTR = ctsi_register(0x0D8);
inline constexpr AsicCell* CTSIMFICLKONTXTR = ctsi_register(0x0DA);
inline constexpr AsicCell* CTSIMFICLKOFFTXTR = ctsi_register(0x0DC);
inline constexpr AsicCell* CTSIMFICLKONRXTR = ctsi_register(0x0DE);
inline constexpr AsicCell* CTSIMFICLKOFFRXTR = ctsi_register(0x0E0);
inline constexpr AsicCell* CTSIDSTR = ctsi_register(0x0E2);
inline constexpr AsicCell* CTSIFTC = ctsi_register(0x0E4);
inline constexpr AsicCell* CTSIFTCLR = ctsi_register(0x0E6);
inline constexpr AsicCell* CTSIFTCITR = ctsi_register(0x0E8);
inline constexpr AsicCell* CTSIFC = ctsi_register(0x0EA);
inline constexpr AsicCell* CTSIFCLR = ctsi_register(0x0EC);
inline constexpr AsicCell* CTSIFCITR = ctsi_register(0x0EE);
inline constexpr AsicCell* CTSIPSFTCWCR = ctsi_register(0x0F0);
inline constexpr AsicCell* CTSISFTCCR = ctsi_register(0x0F2);
inline constexpr AsicCell* CTSIFTCCR = ctsi_register(0x0F4);
inline constexpr AsicCell* CTSIFCCR = ctsi_register(0x0F6);
inline constexpr AsicCell* CTSIHRFTCLR = ctsi_register(0x0F8);
inline constexpr AsicCell* CTSISETR = ctsi_register(0x0FA);
// Lies far from its counterpart CTSIGIOOFFTRA at 0x0BC, whereas the B registers are neighbours at
// 0x0BE and 0x0C0.
inline constexpr AsicCell* CTSIGIOONTRA = ctsi_register(0x0FC);
inline constexpr AsicCell* CTSIDSPGPTR = ctsi_register(0x0FE);
// Holds the CTSI_IIDR3 bits below, among them those of the timers, the keyboard and the power
// source. Numbers 3 to 7 follow one another from here, two bytes apart.
inline constexpr AsicCell* CTSIIIDR3 = ctsi_register(0x100);
inline constexpr AsicCell* CTSIIIDR4 = ctsi_register(0x102);
inline constexpr AsicCell* CTSIIIDR5 = ctsi_register(0x104);
inline constexpr AsicCell* CTSIIIDR6 = ctsi_register(0x106);
inline constexpr AsicCell* CTSIIIDR7 = ctsi_register(0x108);
inline constexpr AsicCell* CTSIMCUDMAIRSR1 = ctsi_register(0x10A);
inline constexpr AsicCell* CTSIMCUDMAIRSR2 = ctsi_register(0x10C);
inline constexpr AsicCell* CTSICTCWCR = ctsi_register(0x10E);
// Reads take the host clock, ctsi_host_ms, so the stored cell value is not what counts. Offset
// 0x110, just before it, has no register.
inline constexpr AsicCell* CTSIMTPCR = ctsi_register(0x112);
inline constexpr AsicCell* CTSIMTPLR = ctsi_register(0x114);
// Reads give the runtime clock cut to 16 bits: at 70000 ms the register shows 70000 - 65536 =
// 4464.
inline constexpr AsicCell* CTSIMTCR = ctsi_register(0x116);
// Listed as kStored, but a write also arms the MCU timer: it sends the start command and updates
// the record that ctsi_mcu_timer_arming returns.
inline constexpr AsicCell* CTSIMTITR = ctsi_register(0x118);
inline constexpr AsicCell* CTSIMNFITR = ctsi_register(0x11A);
inline constexpr AsicCell* CTSITASTR = ctsi_register(0x11C);
inline constexpr AsicCell* CTSIFC2ITR = ctsi_register(0x11E);
inline constexpr AsicCell* CTSIFMCFR = ctsi_register(0x120);
inline constexpr AsicCell* CTSISCFMR = ctsi_register(0x122);
inline constexpr AsicCell* CTSISCFMTR = ctsi_register(0x124);

// The block's handler tables (4 + CTSI_SLOTS entries each).
extern const AsicHandlerTable<CTSI_SLOTS> simulation_ctsi_table;
// The same type as the simulation table, so both have an entry for the same slots and a change of
// CTSI_SLOTS affects the two alike.
extern const AsicHandlerTable<CTSI_SLOTS> kavo_ctsi_table;

// ---- Interrupt status bits that the simulation sets ----

constexpr std::uint16_t CTSI_IIDR3_CALL_TIMER = 0x0001;   // source 1039
// In this register the bit number is 1039 minus the source number: source 1037 gives bit 2, that
// is 0x0004. Sources 1038 and 1036 to 1033 have no constant here.
constexpr std::uint16_t CTSI_IIDR3_KEYBOARD = 0x0004;     // source 1037
constexpr std::uint16_t CTSI_IIDR3_MCU_TIMER = 0x0080;    // source 1032
// This is the source whose masking and unmasking stops and starts MCU_TIMER_SLEEP.
constexpr std::uint16_t CTSI_IIDR3_SLEEP_TIMER = 0x0100;  // source 1031, the low-power tick
constexpr std::uint16_t CTSI_IIDR3_DSP_ACK0 = 0x0200;     // source 1030
constexpr std::uint16_t CTSI_IIDR3_DSP_ACK1 = 0x0400;     // source 1029
// Four bits in one mask, so a test with & tells that at least one of the four is set, not which. A
// single source still follows the rule of the register: 1026 is bit 13, or 0x2000.
constexpr std::uint16_t CTSI_IIDR3_SOFTWARE = 0x7800;     // sources 1028 down to 1025
constexpr std::uint16_t CTSI_IIDR3_POWER = 0x8000;        // source 1024
// Register 2 counts from another base: the bit number is 23 minus the source number, so source 21
// is bit 2.
constexpr std::uint16_t CTSI_IIDR2_YBUS_RX = 0x0001;     // source 23: a received value waits
constexpr std::uint16_t CTSI_IIDR2_YBUS_TX = 0x0002;     // source 22: the transmitter takes more
constexpr std::uint16_t CTSI_IIDR2_YBUS_FRAME = 0x0004;  // source 21: a received frame starts
// Here the bit number is 1064 minus the source number. The values repeat those of other status
// registers, so a bit means something only together with its register.
constexpr std::uint16_t CTSI_IIDR5_MCU_ACK0 = 0x0001;     // source 1064
constexpr std::uint16_t CTSI_IIDR5_MCU_ACK1 = 0x0002;     // source 1063
// Bit 5 of a nesting command register: a value outside the command list was written.
constexpr std::uint16_t CTSI_NESTING_BAD_COMMAND = 0x0020;
// The call timer's start and stop bit of CTSIMCUCCSR1 / CTSIMCUCCCR1.
constexpr std::uint16_t CTSI_CALL_TIMER_BIT = 0x0800;

// ---- "MCUTimerMailbox" commands ----
//
// Location: command in bits 0 to 7, timer number in bits 8 to 15; length: the
// tick count (one tick is 5 ms).
constexpr std::uint8_t MCU_TIMER_CMD_END_WAIT = 0;
// The length field supplies the tick count: 200 ticks run for 200 * 5 = 1000 ms.
constexpr std::uint8_t MCU_TIMER_CMD_START = 1;
constexpr std::uint8_t MCU_TIMER_CMD_NO_TIMING = 2;
constexpr std::uint8_t MCU_TIMER_CMD_STOP = 3;
constexpr std::uint8_t MCU_TIMER_MCU = 0;   // one-shot, armed through CTSIMTITR
// Started and stopped through CTSI_CALL_TIMER_BIT in the CTSIMCUCCSR1 and CTSIMCUCCCR1 pair.
constexpr std::uint8_t MCU_TIMER_CALL = 1;  // periodic, the call timer
// Periodic, the low-power tick: started when source 1031 is unmasked
// (CTSIMCUIMCR3), stopped when it is masked (CTSIMCUIMSR3).
constexpr std::uint8_t MCU_TIMER_SLEEP = 2;
// The timer numbers run from 0 to 2 without a gap, so they can index an array of this size. A new
// timer needs the next number and a higher count here.
constexpr unsigned MCU_TIMER_COUNT = 3;
// The low-power tick's period: the early window of the low-power timers.
constexpr std::uint16_t MCU_TIMER_SLEEP_TICKS = 125;
// With this tick MCU_TIMER_SLEEP_TICKS comes to 125 * 5 = 625 ms. The type is 32 bits wide because
// a 16-bit tick count can reach 65535 * 5 = 327675 ms, which 16 bits can't hold.
constexpr std::uint32_t MCU_TIMER_TICK_MS = 5;
// Packs the mailbox location: starting the call timer gives 1 | (1 << 8) = 0x0101, stopping the
// low-power tick gives 3 | (2 << 8) = 0x0203. The receiver gets the command back with location &
// 0xFF and the timer with location >> 8. Both parameters are 8 bits wide, so neither can spill
// into the other's field.
constexpr SimWord mcu_timer_command(std::uint8_t command, std::uint8_t timer) {
    return static_cast<SimWord>(command) | (static_cast<SimWord>(timer) << 8);
}

// The MCU timer's last arming (a write of CTSIMTITR): its tick count and a
// number that grows with each arming (never 0 once one was made). Each write
// also sends its start command to "MCUTimerMailbox", but while the idle wait
// has no turn (a task runs on without blocking) the commands can fill the
// mailbox and the last one is refused; the last arming is kept here as
// well, so that the idle wait starts the timer with it and not with an older
// command.
struct CtsiMcuArming {
    // Tells two armings with the same tick count apart: a reader that remembers the last number it
    // served sees a new arming by the difference. 0 means that the timer was not armed yet.
    std::uint32_t number;
    // In ticks of 5 ms, not in milliseconds. To stay below one wrap of CTSIMTCR the count may be
    // at most 13107, which is 65535 ms.
    std::uint16_t ticks;
};
// Returns a copy, so number and ticks stay as they were read while the caller works with them,
// even if the timer is armed again.
CtsiMcuArming ctsi_mcu_timer_arming();

// CTSIMTCR counts milliseconds in 16 bits and so wraps every 65536 ms. A
// timer layer that accounts time by counter differences must program less
// than one wrap ahead (or count the wraps).
constexpr std::uint32_t CTSI_MT_COUNTER_PERIOD_MS = 0x10000;

// ---- Time sources ----

// The clocks that the counter reads take: the runtime time (milliseconds
// since the runtime started) for CTSIMTCR and the host's millisecond tick
// count for CTSIMTPCR. Tests may put their own in place; null restores the
// real one.
using CtsiClock = std::uint32_t (*)();
// Sets both clocks in one call, so replacing one and passing null for the other puts the real
// clock back for that other. A clock is a plain function without user data; a test clock has to
// keep its time in a static or global variable.
void ctsi_clocks_set(CtsiClock runtime_ms, CtsiClock host_ms);
// Gives the full 32 bits, of which CTSIMTCR shows the lower 16. Differences of that register must
// be cut to 16 bits: from 0xFFF0 to 0x0010 the result is 0x0020, or 32 ms, across the wrap.
std::uint32_t ctsi_runtime_ms();
// Counts from a different start than ctsi_runtime_ms, so a time from one clock can't be subtracted
// from a time of the other.
std::uint32_t ctsi_host_ms();
