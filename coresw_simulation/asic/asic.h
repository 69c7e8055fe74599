// The simulated ASIC register file and the register block model.
//
// Every register is one 16-bit cell of one static register file. A register
// address is the address of its cell; the blocks lie in the file one after
// the other with unused cells between them, so an address between two blocks
// belongs to no block. Cells are atomic: the interrupt threads and the device
// simulations read and set them while a phone task accesses registers.
//
// Each block states its registers in one constant map (a row per register:
// offset, name, reset value, behaviour word and its parameters). The block's
// behaviour table and trace table are built from the map at compile time;
// only the registers with an effect of their own get a handler written by
// hand, put over the built entry.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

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
constexpr std::size_t asic_entry(std::uint16_t offset) { return ASIC_ENTRY_FIRST_REGISTER + offset / 2; }

template <std::size_t Slots>
using AsicHandlerTable = std::array<AsicRegisterHandler, ASIC_ENTRY_FIRST_REGISTER + Slots>;

// One row of the block table: the block's first and last register (both
// inclusive), its behaviour table and its trace table.
struct AsicBlock {
    AsicCell* first;
    AsicCell* last;
    const AsicRegisterHandler* behaviour;
    const AsicRegisterHandler* trace;
};

// ---- Layout of the register file ----

// Unused cells before, between and after the blocks. Drivers rely on some
// of them reading 0 and ignoring writes: the accessory driver's registers
// right after the PUP block's last register, and the two cells the DMA
// driver writes after the CTSI block's last register.
constexpr std::size_t ASIC_BLOCK_GAP = 16;

// Register slots of each block.
constexpr std::size_t UIF_SLOTS = 32;
constexpr std::size_t CTSI_SLOTS = 147;
constexpr std::size_t PUP_SLOTS = 26;
constexpr std::size_t SIMIF_SLOTS = 11;
constexpr std::size_t CODER_SLOTS = 6;
constexpr std::size_t MCUPLL_SLOTS = 18;
constexpr std::size_t CDMA_SLOTS = 696;
constexpr std::size_t RXMODEM_SLOTS = 11;
constexpr std::size_t GPRSCIP_SLOTS = 9;
constexpr std::size_t ACCIF_SLOTS = 71;
constexpr std::size_t KESTLE_SLOTS = 261;
constexpr std::size_t MFI_SLOTS = 46;
constexpr std::size_t STI_SLOTS = 11;
constexpr std::size_t SCU_SLOTS = 11;
constexpr std::size_t EBC_SLOTS = 13;
constexpr std::size_t RHEA_SLOTS = 7;
constexpr std::size_t LEAD3MMI_SLOTS = 7;
constexpr std::size_t ACCPLL_SLOTS = 18;
constexpr std::size_t DSPPLL_SLOTS = 18;
constexpr std::size_t DSPMIF_SLOTS = 4;
constexpr std::size_t BIF_SLOTS = 1;
constexpr std::size_t TESTIF_SLOTS = 9;

// Cell index of each block's first register: each block follows the one
// before it after a gap. The Kestle block's last register is 32 bits wide
// with only its low half in the block; its high half is the first cell of
// the gap after it.
constexpr std::size_t asic_after(std::size_t first_cell, std::size_t slots) {
    return first_cell + slots + ASIC_BLOCK_GAP;
}
constexpr std::size_t UIF_FIRST_CELL = ASIC_BLOCK_GAP;
constexpr std::size_t CTSI_FIRST_CELL = asic_after(UIF_FIRST_CELL, UIF_SLOTS);
constexpr std::size_t PUP_FIRST_CELL = asic_after(CTSI_FIRST_CELL, CTSI_SLOTS);
constexpr std::size_t SIMIF_FIRST_CELL = asic_after(PUP_FIRST_CELL, PUP_SLOTS);
constexpr std::size_t CODER_FIRST_CELL = asic_after(SIMIF_FIRST_CELL, SIMIF_SLOTS);
constexpr std::size_t MCUPLL_FIRST_CELL = asic_after(CODER_FIRST_CELL, CODER_SLOTS);
constexpr std::size_t CDMA_FIRST_CELL = asic_after(MCUPLL_FIRST_CELL, MCUPLL_SLOTS);
constexpr std::size_t RXMODEM_FIRST_CELL = asic_after(CDMA_FIRST_CELL, CDMA_SLOTS);
constexpr std::size_t GPRSCIP_FIRST_CELL = asic_after(RXMODEM_FIRST_CELL, RXMODEM_SLOTS);
constexpr std::size_t ACCIF_FIRST_CELL = asic_after(GPRSCIP_FIRST_CELL, GPRSCIP_SLOTS);
constexpr std::size_t KESTLE_FIRST_CELL = asic_after(ACCIF_FIRST_CELL, ACCIF_SLOTS);
constexpr std::size_t MFI_FIRST_CELL = asic_after(KESTLE_FIRST_CELL, KESTLE_SLOTS);
constexpr std::size_t STI_FIRST_CELL = asic_after(MFI_FIRST_CELL, MFI_SLOTS);
constexpr std::size_t SCU_FIRST_CELL = asic_after(STI_FIRST_CELL, STI_SLOTS);
constexpr std::size_t EBC_FIRST_CELL = asic_after(SCU_FIRST_CELL, SCU_SLOTS);
constexpr std::size_t RHEA_FIRST_CELL = asic_after(EBC_FIRST_CELL, EBC_SLOTS);
constexpr std::size_t LEAD3MMI_FIRST_CELL = asic_after(RHEA_FIRST_CELL, RHEA_SLOTS);
constexpr std::size_t ACCPLL_FIRST_CELL = asic_after(LEAD3MMI_FIRST_CELL, LEAD3MMI_SLOTS);
constexpr std::size_t DSPPLL_FIRST_CELL = asic_after(ACCPLL_FIRST_CELL, ACCPLL_SLOTS);
constexpr std::size_t DSPMIF_FIRST_CELL = asic_after(DSPPLL_FIRST_CELL, DSPPLL_SLOTS);
constexpr std::size_t BIF_FIRST_CELL = asic_after(DSPMIF_FIRST_CELL, DSPMIF_SLOTS);
constexpr std::size_t TESTIF_FIRST_CELL = asic_after(BIF_FIRST_CELL, BIF_SLOTS);
constexpr std::size_t ASIC_REGISTER_CELLS = asic_after(TESTIF_FIRST_CELL, TESTIF_SLOTS);

constexpr std::size_t ASIC_BLOCK_COUNT = 22;

extern AsicCell asic_register_file[ASIC_REGISTER_CELLS];

// The block table: one row per register block, in no particular order until
// simulation_block_table_sort has run.
extern std::array<AsicBlock, ASIC_BLOCK_COUNT> simulation_block_table;
extern const std::size_t simulation_block_count;

// Sets every cell of the register file to 0, as at process start (tests: a
// fresh register file before the reset broadcast).
void asic_register_file_clear();

// ---- Register maps ----

// Behaviour words of a register.
enum class AsicBehaviour : std::uint8_t {
    kStored,        // a write stores, a read returns the cell
    kReadOnly,      // a write is refused; a read returns the cell
    kWriteOnly,     // a write stores; a read is refused
    kPairSet,       // set half of a set/clear pair (the clear half is the next register)
    kPairClear,     // clear half of a set/clear pair (the set half is the previous register)
    kClearOnWrite,  // a write clears the bits written as 1
    kCommand,       // the block's own handler
    // Pairs of bits, a low bit and its partner higher up. Every word below
    // but the last two: a bit written as 1 is set and its partner cleared,
    // both bits of a pair written as 1 end clear, bits written as 0 keep
    // their value; a read returns the cell.
    kControlPairs,        // bits 0-4 with bits 8-12; bits outside the pairs keep their value
    kPairedMask,          // low field `mask` with the field 8 bits up; bits outside are set by a write
    kExclusivePairs,      // low bits `mask`, partner `shift` bits up; bits outside are set by a write
    kTwoBitFields,        // each even bit with the odd bit above it
    kBitPairs,            // bits 0-7 with bits 8-15
    kStoredPairClearing,  // a write stores the value, but bits 0-2 and 8-10 written both 1 end clear
    kWide32,              // 32-bit register (low half first); one handler for both halves
    kFieldRule,           // the SCU control register's fields
    kNoAccess,            // a read and a write are both refused
};

// One row of a block's register map.
struct AsicRegisterInfo {
    std::uint16_t offset;  // from the block's first register, in bytes (2 per register)
    const char* name;      // as the trace shows it
    std::uint16_t reset = 0;
    AsicBehaviour behaviour = AsicBehaviour::kStored;
    std::uint16_t mask = 0;   // kPairedMask: the low field; kExclusivePairs: the low bits
    std::uint8_t shift = 0;   // kExclusivePairs: how far up each low bit's partner lies
    std::uint16_t slots = 1;  // slots of the block it covers: an array's elements, a 32-bit
                              // register's halves inside the block
    bool reset_applies = true;  // false: the reset leaves the cells as they are
};

// A block as its header describes it, given to the builders as a type:
//   struct Block {
//       static constexpr const char* kName;        // as fault reports show it
//       static constexpr std::size_t kFirstCell;   // in the register file
//       static constexpr std::size_t kSlots;
//       static constexpr AsicRegisterInfo kRegisters[];  // the map, in offset order
//   };

// The cell at `offset` of a block.
template <class Block>
constexpr AsicCell* asic_block_cell(std::uint16_t offset) {
    return &asic_register_file[Block::kFirstCell + offset / 2];
}

// The register names of a block by slot; null where the slot has no register.
template <class Block>
constexpr std::array<const char*, Block::kSlots> asic_name_table() {
    std::array<const char*, Block::kSlots> names{};
    for (const AsicRegisterInfo& row : Block::kRegisters) {
        for (std::size_t s = 0; s < row.slots; ++s) names[row.offset / 2 + s] = row.name;
    }
    return names;
}
template <class Block>
inline constexpr std::array<const char*, Block::kSlots> asic_names = asic_name_table<Block>();

// Writes the reset value of every register of a map straight into its cell;
// both cells of a 32-bit register (the high half 0).
template <std::size_t N>
void asic_load_reset_values(AsicCell* first, const AsicRegisterInfo (&map)[N]) {
    for (const AsicRegisterInfo& row : map) {
        if (!row.reset_applies) continue;
        AsicCell* cell = first + row.offset / 2;
        if (row.behaviour == AsicBehaviour::kWide32) {
            cell[0].store(row.reset);
            cell[1].store(0);
            continue;
        }
        for (std::size_t s = 0; s < row.slots; ++s) cell[s].store(row.reset);
    }
}

// ---- Register faults ----

// Where a refusal was decided: the caller's file and line.
struct AsicWhere {
    const char* file;
    int line;
};

// A refused access (a slot without a register, a write to a read-only or a
// read of a write-only register, an unknown access type): reports the
// assertion "0" with the block, the register, the offset and the value to
// the assertion sink, and returns. The caller changes no cell.
void asic_refuse(std::uint32_t type, const AsicCell* address, const std::uint32_t* value,
                 AsicWhere where = {__builtin_FILE(), __builtin_LINE()});

// True for the two register access types; refuses any other type.
bool asic_check_access_type(std::uint32_t type, const AsicCell* address, const std::uint32_t* value,
                            AsicWhere where = {__builtin_FILE(), __builtin_LINE()});

// ---- Direct cell access (no handler, no trace) ----

inline std::uint16_t asic_cell_get(const AsicCell* cell) { return cell->load(); }
inline void asic_cell_put(AsicCell* cell, std::uint16_t value) { cell->store(value); }
inline void asic_cell_set_bits(AsicCell* cell, std::uint16_t mask) { cell->fetch_or(mask); }
inline void asic_cell_clear_bits(AsicCell* cell, std::uint16_t mask) {
    cell->fetch_and(static_cast<std::uint16_t>(~mask));
}
// One atomic read-modify-write of a cell: cell = rule(cell).
template <class Rule>
void asic_cell_update(AsicCell* cell, Rule rule) {
    std::uint16_t old = cell->load(std::memory_order_relaxed);
    while (!cell->compare_exchange_weak(old, rule(old))) {
    }
}

inline std::uint16_t asic_low16(const std::uint32_t* value) { return static_cast<std::uint16_t>(*value & 0xFFFFu); }

// ---- Handlers of the behaviour words ----

// Broadcast handler with no effect: reports any type but its own.
template <std::uint32_t Type>
void asic_broadcast_empty(std::uint32_t type, AsicCell*, std::uint32_t*) {
    if (type != Type) HOST_CHECK(0);
}
// The reset broadcast of a block: loads the reset values of its map.
template <class Block>
void asic_map_reset(std::uint32_t type, AsicCell*, std::uint32_t*) {
    if (type != ASIC_RESET) {
        HOST_CHECK(0);
        return;
    }
    asic_load_reset_values(asic_block_cell<Block>(0), Block::kRegisters);
}

// The default handler: no register lives at this offset.
void asic_default_handler(std::uint32_t type, AsicCell* address, std::uint32_t* value);
void asic_stored(std::uint32_t type, AsicCell* address, std::uint32_t* value);
void asic_read_only(std::uint32_t type, AsicCell* address, std::uint32_t* value);
void asic_write_only(std::uint32_t type, AsicCell* address, std::uint32_t* value);
void asic_pair_set(std::uint32_t type, AsicCell* address, std::uint32_t* value);
void asic_pair_clear(std::uint32_t type, AsicCell* address, std::uint32_t* value);
void asic_clear_on_write(std::uint32_t type, AsicCell* address, std::uint32_t* value);
void asic_field_rule(std::uint32_t type, AsicCell* address, std::uint32_t* value);
void asic_no_access(std::uint32_t type, AsicCell* address, std::uint32_t* value);

// How a write of a bit-pair word starts before the partners are cleared.
enum class AsicPairStart : std::uint8_t {
    kOrValue,  // cell OR value
    kOrPairs,  // cell OR the value's bits that belong to a pair
    kValue,    // the value
};

// The new cell after a write of v to a register of bit pairs: low bits
// `low`, each with its partner `shift` bits up.
constexpr std::uint16_t asic_pairs_apply(AsicPairStart start, std::uint16_t low, unsigned shift,
                                         std::uint16_t cell, std::uint16_t v) {
    const auto high = static_cast<std::uint16_t>(low << shift);
    std::uint32_t c = start == AsicPairStart::kValue     ? v
                      : start == AsicPairStart::kOrPairs ? (cell | (v & (low | high)))
                                                         : (cell | v);
    c &= ~static_cast<std::uint32_t>((v & high) >> shift);
    c &= ~static_cast<std::uint32_t>((v & low) << shift);
    return static_cast<std::uint16_t>(c);
}

template <AsicPairStart Start, std::uint16_t Low, unsigned Shift>
void asic_pairs(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    if (!asic_check_access_type(type, address, value)) return;
    if (type == ASIC_READ) {
        *value = address->load();
        return;
    }
    const std::uint16_t v = asic_low16(value);
    asic_cell_update(address, [v](std::uint16_t cell) { return asic_pairs_apply(Start, Low, Shift, cell, v); });
}

// A 32-bit register whose low half is the cell LowCell: a write of v at
// either half makes the value v (low half v, high half 0); a read at either
// half gives the 32-bit value, of which the access returns the low half.
template <std::size_t LowCell>
void asic_wide32(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    if (!asic_check_access_type(type, address, value)) return;
    AsicCell* low = &asic_register_file[LowCell];
    if (type == ASIC_WRITE) {
        low[0].store(asic_low16(value));
        low[1].store(0);
    } else {
        *value = low[0].load() | (static_cast<std::uint32_t>(low[1].load()) << 16);
    }
}

// The handler of a behaviour word with its parameters; null for kCommand.
template <AsicBehaviour Word, std::uint16_t Mask, std::uint8_t Shift, std::size_t Cell>
constexpr AsicRegisterHandler asic_word_handler() {
    using enum AsicBehaviour;
    using enum AsicPairStart;
    if constexpr (Word == kStored) return asic_stored;
    else if constexpr (Word == kReadOnly) return asic_read_only;
    else if constexpr (Word == kWriteOnly) return asic_write_only;
    else if constexpr (Word == kPairSet) return asic_pair_set;
    else if constexpr (Word == kPairClear) return asic_pair_clear;
    else if constexpr (Word == kClearOnWrite) return asic_clear_on_write;
    else if constexpr (Word == kControlPairs) return asic_pairs<kOrPairs, 0x001F, 8>;
    else if constexpr (Word == kPairedMask) return asic_pairs<kOrValue, Mask, 8>;
    else if constexpr (Word == kExclusivePairs) return asic_pairs<kOrValue, Mask, Shift>;
    else if constexpr (Word == kTwoBitFields) return asic_pairs<kOrValue, 0x5555, 1>;
    else if constexpr (Word == kBitPairs) return asic_pairs<kOrValue, 0x00FF, 8>;
    else if constexpr (Word == kStoredPairClearing) return asic_pairs<kValue, 0x0007, 8>;
    else if constexpr (Word == kWide32) return asic_wide32<Cell>;
    else if constexpr (Word == kFieldRule) return asic_field_rule;
    else if constexpr (Word == kNoAccess) return asic_no_access;
    else return nullptr;
}

// Fills the register entries of a handler table: each slot of a row gets
// handlers[row index].
template <class Block>
constexpr void asic_fill_registers(AsicHandlerTable<Block::kSlots>& table, const AsicRegisterHandler* handlers) {
    std::size_t i = 0;
    for (const AsicRegisterInfo& row : Block::kRegisters) {
        for (std::size_t s = 0; s < row.slots; ++s) table[asic_entry(row.offset) + s] = handlers[i];
        ++i;
    }
}

// True when a map's rows lie in offset order, each on its own slots inside
// the block.
template <class Block>
constexpr bool asic_map_fits() {
    std::size_t next = 0;
    for (const AsicRegisterInfo& row : Block::kRegisters) {
        if (row.offset % 2 != 0 || row.offset / 2u < next || row.slots == 0) return false;
        next = row.offset / 2u + row.slots;
    }
    return next <= Block::kSlots;
}

template <class Block, std::size_t... I>
constexpr AsicHandlerTable<Block::kSlots> asic_behaviour_table(std::index_sequence<I...>) {
    static_assert(asic_map_fits<Block>(), "the map's rows must lie in offset order inside the block");
    constexpr AsicRegisterHandler handlers[] = {
        asic_word_handler<Block::kRegisters[I].behaviour, Block::kRegisters[I].mask, Block::kRegisters[I].shift,
                          Block::kFirstCell + Block::kRegisters[I].offset / 2>()...};
    AsicHandlerTable<Block::kSlots> table{};
    table[ASIC_INIT] = asic_broadcast_empty<ASIC_INIT>;
    table[ASIC_RESET] = asic_map_reset<Block>;
    table[ASIC_SHUTDOWN] = asic_broadcast_empty<ASIC_SHUTDOWN>;
    table[ASIC_ENTRY_DEFAULT] = asic_default_handler;
    asic_fill_registers<Block>(table, handlers);
    return table;
}

// A block's behaviour table: the reset loads the map's reset values, the
// other broadcasts only check their type, every register gets the handler of
// its behaviour word, and the slots without a register stay empty. Entries of
// kCommand registers are empty until the block puts its own handler there.
template <class Block>
constexpr AsicHandlerTable<Block::kSlots> asic_behaviour_table() {
    return asic_behaviour_table<Block>(std::make_index_sequence<std::size(Block::kRegisters)>{});
}

// ---- The blocks ----

// A block of the register file with its map, its register names by slot and
// its two handler tables.
struct AsicBlockInfo {
    const char* name;
    AsicCell* first;
    std::size_t slots;
    std::span<const AsicRegisterInfo> registers;
    const char* const* names;
    std::span<const AsicRegisterHandler> behaviour;
    std::span<const AsicRegisterHandler> trace;
};

// The 22 blocks, in the order of the block table's definition.
extern const std::array<AsicBlockInfo, ASIC_BLOCK_COUNT> asic_blocks;

// The block whose slots hold the address, or null.
const AsicBlockInfo* asic_block_of(const AsicCell* address);
// The row of the register whose slots hold the address, or null.
const AsicRegisterInfo* asic_register_of(const AsicCell* address);
// The name of the register whose slots hold the address, or null.
const char* asic_register_name(const AsicCell* address);
