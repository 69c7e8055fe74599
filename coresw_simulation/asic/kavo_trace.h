// The register trace shared by every block's trace table: test button 0
// switches the tracing of writes to the port "AsicWrite", test button 1 the
// tracing of reads to "AsicRead".
#pragma once

#include <cstdint>

#include "asic.h"

// The standard trace step of a register's trace handler: for a write or a
// read whose switch is on, writes "<name> (=0x<value>)" with its terminating
// zero to the trace port. Any other access type is a programming error.
void kavo_register_trace(std::uint32_t type, const char* name, const std::uint32_t* value);

// The message buffer and length that all trace handlers share; they hold the
// last text written.
const char* kavo_trace_message();
std::uint16_t kavo_trace_length();

// The standard trace handler of a block's registers, under the name of the
// register whose slot the address is (an array's elements and both halves of
// a 32-bit register trace under the one name).
template <class Block>
void asic_standard_trace(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    const auto slot = static_cast<std::size_t>(address - asic_block_cell<Block>(0));
    kavo_register_trace(type, slot < Block::kSlots ? asic_names<Block>[slot] : nullptr, value);
}

// A block's trace table: the broadcasts only check their type, every register
// slot gets the standard trace, and the slots without a register stay empty.
template <class Block>
constexpr AsicHandlerTable<Block::kSlots> asic_trace_table() {
    AsicHandlerTable<Block::kSlots> table{};
    table[ASIC_INIT] = asic_broadcast_empty<ASIC_INIT>;
    table[ASIC_RESET] = asic_broadcast_empty<ASIC_RESET>;
    table[ASIC_SHUTDOWN] = asic_broadcast_empty<ASIC_SHUTDOWN>;
    table[ASIC_ENTRY_DEFAULT] = asic_default_handler;
    std::array<AsicRegisterHandler, std::size(Block::kRegisters)> handlers{};
    handlers.fill(asic_standard_trace<Block>);
    asic_fill_registers<Block>(table, handlers.data());
    return table;
}
