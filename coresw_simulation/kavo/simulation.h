// Register access of the phone software: every read and write of a register
// goes through simulation_access, which runs the handlers of the register's
// block. While an access runs, a simulated interrupt waits: the interrupt
// side marks it pending and kavo_register_access_end raises it again.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "asic.h"

// Runs an access: a broadcast (ASIC_INIT, ASIC_RESET, ASIC_SHUTDOWN) to every
// block in table order, or a write or read (ASIC_WRITE, ASIC_READ) of the
// register at `address`. Returns the low 16 bits of the value after the
// handlers: the value read, or the value written. An address in no block
// reaches no handler (a read gives 0, a write changes nothing); any other
// access type is a programming error.
std::uint16_t simulation_access(std::uint32_t type, AsicCell* address, std::uint32_t value);

void simulation_reg_write16(AsicCell* address, std::uint16_t value);
std::uint16_t simulation_reg_read16(AsicCell* address);
// Read, then write of the value read AND / OR / XOR the operand (callers of
// the AND form pass the complement of the bits to clear).
void simulation_reg_and16(AsicCell* address, std::uint16_t operand);
void simulation_reg_or16(AsicCell* address, std::uint16_t operand);
void simulation_reg_xor16(AsicCell* address, std::uint16_t operand);
// A 32-bit register is two neighbouring cells, low half first.
void simulation_reg_write32(AsicCell* low, std::uint32_t value);
// Reads both halves twice until two 32-bit results agree; stores the value
// in `out` (when given) and returns it.
std::uint32_t simulation_reg_read32(AsicCell* low, std::uint32_t* out);

// Sorts the block table by first register address; run once at start,
// before the first access.
void simulation_block_table_sort();
// Puts a table of the caller's in place of the block table (tests); null
// restores the real one. The rows must be sorted or sorted afterwards.
void simulation_block_table_use(AsicBlock* rows, std::size_t count);

// ---- Access state shared with the interrupt simulation ----
//
// An interrupt that cannot run (an access in progress, interrupts locked or
// masked) sets its line's pending flag. kavo_register_access_end clears the
// access flag and then takes each pending flag with an exchange, raising the
// FIQ first and then the IRQ. An interrupt side that sets a pending flag must
// test its blocking conditions again afterwards and, when they have cleared,
// take the flag back with an exchange itself: so exactly one side raises it.
extern std::atomic<std::uint16_t> kavo_register_access_flag;
extern std::atomic<std::uint16_t> kavo_fiq_pending;
extern std::atomic<std::uint16_t> kavo_irq_pending;

void kavo_register_access_begin();
void kavo_register_access_end();
