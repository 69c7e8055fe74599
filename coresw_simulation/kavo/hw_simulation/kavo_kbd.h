// The keyboard matrix behind the UIF block's two general ports: 5 columns by
// 5 rows of keys, each an input port "Col<c>Row<r>" of the runtime that an
// outside tool sets; a column's port "Column<c>" lists its five keys, and a
// change of any of them raises the keyboard interrupt vector.
#pragma once

#include <cstdint>

#include "SimTypes.h"

constexpr std::uint32_t KBD_INTERRUPT_NUMBER = 12;
constexpr unsigned HW_KBD_COLUMNS = 5;
constexpr unsigned HW_KBD_ROWS = 5;
constexpr unsigned HW_KBD_START_COLUMN = 0;
constexpr unsigned HW_KBD_START_ROW = 0;
// The 5-bit masks of the scans: a 0 bit for every pressed key.
constexpr std::uint16_t HW_KBD_NONE_PRESSED = 0x001F;

// The key ports by column and row, and the column ports (0 until created).
extern SimHandle SimulatorKeyHandle[HW_KBD_COLUMNS][HW_KBD_ROWS];
extern SimHandle SimulatorColumnHandle[HW_KBD_COLUMNS];

// Creates the vector and the ports and binds the column ports to it, once
// per process (later calls do nothing); a failure is a failed assertion.
void kavo_kbd_init();
// The vector's interrupt function: UIFP0ISR reads 0x001F, the keyboard's bit
// of CTSIIIDR3 is set and the IRQ raised.
void kavo_kbd_interrupt(SimWord port);
// The row mask of a column and the column mask of a row.
std::uint16_t kavo_kbd_column_read(unsigned column);
std::uint16_t kavo_kbd_row_read(unsigned row);
// The scans after a write of UIFP0DR (the lowest 0 bit among bits 0 to 4 is
// the driven column; its row mask goes into UIFP1DR) and of UIFP1DR (the
// driven row; its column mask goes into UIFP0DR). Nothing happens when bits 0
// to 4 are all 1.
void kavo_kbd_column_scan(std::uint16_t written);
void kavo_kbd_row_scan(std::uint16_t written);
