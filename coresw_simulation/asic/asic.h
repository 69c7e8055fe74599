// The simulated ASIC register file and the register block model.
//
// Every register is one 16-bit cell of one static register file. A register
// address is the address of its cell; the blocks lie in the file one after
// the other with unused cells between them, so an address between two blocks
// belongs to no block. Cells are atomic: the interrupt threads and the device
// simulations read and set them while a phone task accesses registers.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "host/fatal.h"

using AsicCell = std::atomic<std::uint16_t>;
static_assert(sizeof(AsicCell) == sizeof(std::uint16_t), "a register cell is 16 bits");
static_assert(AsicCell::is_always_lock_free, "register cells must be lock-free");

// Access types of simulation_access and of the register handlers.
constexpr std::uint32_t ASIC_INIT = 0;
constexpr std::uint32_t ASIC_RESET = 1;
constexpr std::uint32_t ASIC_SHUTDOWN = 2;
constexpr std::uint32_t ASIC_WRITE = 4;
constexpr std::uint32_t ASIC_READ = 8;

// A register handler: access type, the register's cell (null for a
// broadcast) and the value slot. For a write the low 16 bits of the slot are
// the value written; a read handler stores the value read into the slot.
using AsicRegisterHandler = void (*)(std::uint32_t type, AsicCell* address, std::uint32_t* value);

// Handler table layout: entries 0 to 2 the broadcasts, 3 the default handler
// for a register slot whose own entry is empty, 4 + k the register at offset 2k.
constexpr std::size_t ASIC_ENTRY_DEFAULT = 3;
constexpr std::size_t ASIC_ENTRY_FIRST_REGISTER = 4;

// One row of the block table: the block's first and last register (both
// inclusive), its behaviour table and its trace table.
struct AsicBlock {
    AsicCell* first;
    AsicCell* last;
    const AsicRegisterHandler* behaviour;
    const AsicRegisterHandler* trace;
};

// ---- Layout of the register file ----

// Unused cells before, between and after the blocks.
constexpr std::size_t ASIC_BLOCK_GAP = 16;
constexpr std::size_t UIF_SLOTS = 32;
constexpr std::size_t CTSI_SLOTS = 147;
// Cell index of each block's first register.
constexpr std::size_t UIF_FIRST_CELL = ASIC_BLOCK_GAP;
constexpr std::size_t CTSI_FIRST_CELL = UIF_FIRST_CELL + UIF_SLOTS + ASIC_BLOCK_GAP;
constexpr std::size_t ASIC_REGISTER_CELLS = CTSI_FIRST_CELL + CTSI_SLOTS + ASIC_BLOCK_GAP;

extern AsicCell asic_register_file[ASIC_REGISTER_CELLS];

// The block table: one row per register block, in no particular order until
// simulation_block_table_sort has run.
extern AsicBlock simulation_block_table[];
extern const std::size_t simulation_block_count;

// ---- Register maps ----

// Behaviour patterns of a register.
enum class AsicBehaviour : std::uint8_t {
    kStored,        // a write stores, a read returns the cell
    kReadOnly,      // a write is a programming error; a read returns the cell
    kWriteOnly,     // a read is a programming error
    kPairSet,       // set half of a set/clear pair (the clear half is the next register)
    kPairClear,     // clear half of a set/clear pair (the set half is the previous register)
    kClearOnWrite,  // a write clears the bits written as 1
    kCommand,       // a command register: the block's own handler
};

// One row of a block's register map.
struct AsicRegisterInfo {
    std::uint16_t offset;  // from the block's first register, in bytes (2 per register)
    const char* name;      // as the trace shows it
    std::uint16_t reset;
    AsicBehaviour behaviour;
};

// Builds a handler table of 4 + Slots entries: the broadcasts, the default
// handler, and pick(row) for every register of the map; slots without a
// register stay empty.
template <std::size_t Slots, std::size_t N, class Pick>
constexpr std::array<AsicRegisterHandler, ASIC_ENTRY_FIRST_REGISTER + Slots> asic_handler_table(
    const AsicRegisterInfo (&map)[N], AsicRegisterHandler init, AsicRegisterHandler reset,
    AsicRegisterHandler shutdown, AsicRegisterHandler fallback, Pick pick) {
    std::array<AsicRegisterHandler, ASIC_ENTRY_FIRST_REGISTER + Slots> table{};
    table[ASIC_INIT] = init;
    table[ASIC_RESET] = reset;
    table[ASIC_SHUTDOWN] = shutdown;
    table[ASIC_ENTRY_DEFAULT] = fallback;
    for (const AsicRegisterInfo& row : map) table[ASIC_ENTRY_FIRST_REGISTER + row.offset / 2] = pick(row);
    return table;
}

// The register names of a block by slot; null where the slot has no register.
template <std::size_t Slots, std::size_t N>
constexpr std::array<const char*, Slots> asic_name_table(const AsicRegisterInfo (&map)[N]) {
    std::array<const char*, Slots> names{};
    for (const AsicRegisterInfo& row : map) names[row.offset / 2] = row.name;
    return names;
}

// Writes the reset value of every register of a map straight into its cell.
template <std::size_t N>
void asic_load_reset_values(AsicCell* first, const AsicRegisterInfo (&map)[N]) {
    for (const AsicRegisterInfo& row : map) first[row.offset / 2].store(row.reset);
}

// ---- Generic handlers of the behaviour patterns ----

// Broadcast handler with no effect: reports any type but its own.
template <std::uint32_t Type>
void asic_broadcast_empty(std::uint32_t type, AsicCell*, std::uint32_t*) {
    if (type != Type) HOST_CHECK(0);
}
// The default handler: any access is a programming error.
void asic_default_handler(std::uint32_t type, AsicCell* address, std::uint32_t* value);
void asic_stored(std::uint32_t type, AsicCell* address, std::uint32_t* value);
void asic_read_only(std::uint32_t type, AsicCell* address, std::uint32_t* value);
void asic_write_only(std::uint32_t type, AsicCell* address, std::uint32_t* value);
void asic_pair_set(std::uint32_t type, AsicCell* address, std::uint32_t* value);
void asic_pair_clear(std::uint32_t type, AsicCell* address, std::uint32_t* value);
void asic_clear_on_write(std::uint32_t type, AsicCell* address, std::uint32_t* value);

// The generic handler of a pattern; null for kCommand.
constexpr AsicRegisterHandler asic_pattern_handler(AsicBehaviour behaviour) {
    switch (behaviour) {
        case AsicBehaviour::kStored: return asic_stored;
        case AsicBehaviour::kReadOnly: return asic_read_only;
        case AsicBehaviour::kWriteOnly: return asic_write_only;
        case AsicBehaviour::kPairSet: return asic_pair_set;
        case AsicBehaviour::kPairClear: return asic_pair_clear;
        case AsicBehaviour::kClearOnWrite: return asic_clear_on_write;
        case AsicBehaviour::kCommand: return nullptr;
    }
    return nullptr;
}

// True for the two register access types; reports any other type.
bool asic_check_access_type(std::uint32_t type);

// Slot index of `address` in the block of `slots` registers that starts at
// `first`, or -1 when the address lies outside it.
inline std::ptrdiff_t asic_slot_of(const AsicCell* first, std::size_t slots, const AsicCell* address) {
    const auto a = reinterpret_cast<std::uintptr_t>(address);
    const auto f = reinterpret_cast<std::uintptr_t>(first);
    if (a < f || a >= f + slots * sizeof(AsicCell)) return -1;
    return static_cast<std::ptrdiff_t>((a - f) / sizeof(AsicCell));
}

// ---- Direct cell access (no handler, no trace) ----

inline std::uint16_t asic_cell_get(const AsicCell* cell) { return cell->load(); }
inline void asic_cell_put(AsicCell* cell, std::uint16_t value) { cell->store(value); }
inline void asic_cell_set_bits(AsicCell* cell, std::uint16_t mask) { cell->fetch_or(mask); }
inline void asic_cell_clear_bits(AsicCell* cell, std::uint16_t mask) {
    cell->fetch_and(static_cast<std::uint16_t>(~mask));
}
