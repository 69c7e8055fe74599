// The register file, the block table and the handlers of the behaviour
// words that every block uses.
#include <cstdio>

#include "asic.h"
#include "accif.h"
#include "bif.h"
#include "cdma.h"
#include "coder.h"
#include "ctsi.h"
#include "dspmif.h"
#include "ebusc.h"
#include "gprscip.h"
#include "kestle.h"
#include "lead3mmi.h"
#include "mfi.h"
#include "pll.h"
#include "pup.h"
#include "rhea.h"
#include "rxm.h"
#include "scu.h"
#include "simif.h"
#include "sti.h"
#include "testif.h"
#include "uif.h"

alignas(64) AsicCell asic_register_file[ASIC_REGISTER_CELLS];

void asic_register_file_clear() {
    for (AsicCell& cell : asic_register_file) cell.store(0);
}

namespace {

template <class Block>
constexpr AsicBlockInfo info(const AsicHandlerTable<Block::kSlots>& behaviour,
                             const AsicHandlerTable<Block::kSlots>& trace) {
    return {Block::kName,  asic_block_cell<Block>(0), Block::kSlots, Block::kRegisters, asic_names<Block>.data(),
            behaviour, trace};
}

}  // namespace

constexpr std::array<AsicBlockInfo, ASIC_BLOCK_COUNT> asic_blocks = {
    info<CtsiBlock>(simulation_ctsi_table, kavo_ctsi_table),
    info<UifBlock>(simulation_uif_table, kavo_uif_table),
    info<pup::Block>(simulation_pup_table, kavo_pup_table),
    info<simif::Block>(simulation_simif_table, kavo_simif_table),
    info<coder::Block>(simulation_coder_table, kavo_coder_table),
    info<mcupll::Block>(simulation_mcupll_table, kavo_mcupll_table),
    info<cdma::Block>(simulation_cdma_table, kavo_cdma_table),
    info<rxm::Block>(simulation_rxm_table, kavo_rxm_table),
    info<gprscip::Block>(simulation_gprscip_table, kavo_gprscip_table),
    info<accif::Block>(simulation_accif_table, kavo_accif_table),
    info<kestle::Block>(simulation_kestle_table, kavo_kestle_table),
    info<mfi::Block>(simulation_mfi_table, kavo_mfi_table),
    info<sti::Block>(simulation_sti_table, kavo_sti_table),
    info<scu::Block>(simulation_scu_table, kavo_scu_table),
    info<ebusc::Block>(simulation_ebusc_table, kavo_ebusc_table),
    info<rhea::Block>(simulation_rhea_table, kavo_rhea_table),
    info<lead3mmi::Block>(simulation_lead3mmi_table, kavo_lead3mmi_table),
    info<accpll::Block>(simulation_accpll_table, kavo_accpll_table),
    info<dsppll::Block>(simulation_dsppll_table, kavo_dsppll_table),
    info<dspmif::Block>(simulation_dspmif_table, kavo_dspmif_table),
    info<bif::Block>(simulation_bif_table, kavo_bif_table),
    info<testif::Block>(simulation_testif_table, kavo_testif_table),
};

// Kept in definition order; simulation_block_table_sort puts it in address
// order at start.
constinit std::array<AsicBlock, ASIC_BLOCK_COUNT> simulation_block_table = [] {
    std::array<AsicBlock, ASIC_BLOCK_COUNT> rows{};
    for (std::size_t i = 0; i < ASIC_BLOCK_COUNT; ++i) {
        const AsicBlockInfo& b = asic_blocks[i];
        rows[i] = {b.first, b.first + (b.slots - 1), b.behaviour.data(), b.trace.data()};
    }
    return rows;
}();
const std::size_t simulation_block_count = ASIC_BLOCK_COUNT;

// ---- Names and faults ----

const AsicBlockInfo* asic_block_of(const AsicCell* address) {
    for (const AsicBlockInfo& b : asic_blocks) {
        if (address >= b.first && address < b.first + b.slots) return &b;
    }
    return nullptr;
}

const AsicRegisterInfo* asic_register_of(const AsicCell* address) {
    const AsicBlockInfo* b = asic_block_of(address);
    if (!b) return nullptr;
    const auto slot = static_cast<std::size_t>(address - b->first);
    for (const AsicRegisterInfo& row : b->registers) {
        if (slot >= row.offset / 2u && slot < row.offset / 2u + row.slots) return &row;
    }
    return nullptr;
}

const char* asic_register_name(const AsicCell* address) {
    const AsicBlockInfo* b = asic_block_of(address);
    return b ? b->names[address - b->first] : nullptr;
}

void asic_refuse(std::uint32_t type, const AsicCell* address, const std::uint32_t* value,
                 AsicWhere where) {
    const AsicBlockInfo* b = address ? asic_block_of(address) : nullptr;
    const char* name = b ? b->names[address - b->first] : nullptr;
    const unsigned offset = b ? static_cast<unsigned>(address - b->first) * 2u : 0u;
    const unsigned v = value ? static_cast<unsigned>(*value & 0xFFFFu) : 0u;
    char access[32];
    if (type == ASIC_WRITE) {
        std::snprintf(access, sizeof access, "write");
    } else if (type == ASIC_READ) {
        std::snprintf(access, sizeof access, "read");
    } else {
        std::snprintf(access, sizeof access, "access of type %u", static_cast<unsigned>(type));
    }
    char text[200];
    if (b) {
        std::snprintf(text, sizeof text, "0 [register %s refused: block %s, register %s, offset 0x%X, value 0x%X]",
                      access, b->name, name ? name : "(none)", offset, v);
    } else {
        std::snprintf(text, sizeof text, "0 [register %s refused: no block, address %p, value 0x%X]", access,
                      static_cast<const void*>(address), v);
    }
    host::assert_report(text, where.file, where.line);
}

bool asic_check_access_type(std::uint32_t type, const AsicCell* address, const std::uint32_t* value,
                            AsicWhere where) {
    if (type == ASIC_WRITE || type == ASIC_READ) return true;
    asic_refuse(type, address, value, where);
    return false;
}

// ---- Handlers of the behaviour words ----

void asic_default_handler(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    // No register lives at this offset.
    asic_refuse(type, address, value);
}

void asic_stored(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    if (!asic_check_access_type(type, address, value)) return;
    if (type == ASIC_WRITE) {
        address->store(asic_low16(value));
    } else {
        *value = address->load();
    }
}

void asic_read_only(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    if (!asic_check_access_type(type, address, value)) return;
    if (type == ASIC_WRITE) {
        asic_refuse(type, address, value);
    } else {
        *value = address->load();
    }
}

void asic_write_only(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    if (!asic_check_access_type(type, address, value)) return;
    if (type == ASIC_WRITE) {
        address->store(asic_low16(value));
    } else {
        asic_refuse(type, address, value);
    }
}

void asic_no_access(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    asic_refuse(type, address, value);
}

void asic_pair_set(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    if (!asic_check_access_type(type, address, value)) return;
    if (type == ASIC_WRITE) {
        asic_cell_set_bits(address, asic_low16(value));
        asic_cell_clear_bits(address + 1, asic_low16(value));
    } else {
        *value = address->load();
    }
}

void asic_pair_clear(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    if (!asic_check_access_type(type, address, value)) return;
    if (type == ASIC_WRITE) {
        asic_cell_set_bits(address, asic_low16(value));
        asic_cell_clear_bits(address - 1, asic_low16(value));
    } else {
        *value = address->load();
    }
}

void asic_clear_on_write(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    if (!asic_check_access_type(type, address, value)) return;
    if (type == ASIC_WRITE) {
        asic_cell_clear_bits(address, asic_low16(value));
    } else {
        *value = address->load();
    }
}

namespace {

// A field of the control register: replaced by the written field unless
// that is zero.
std::uint16_t replace_nonzero_field(std::uint16_t cell, std::uint16_t v, std::uint16_t field) {
    return (v & field) ? static_cast<std::uint16_t>((cell & ~field) | (v & field)) : cell;
}

}  // namespace

void asic_field_rule(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    if (!asic_check_access_type(type, address, value)) return;
    if (type == ASIC_READ) {
        *value = address->load();
        return;
    }
    const std::uint16_t v = asic_low16(value);
    asic_cell_update(address, [v](std::uint16_t c) {
        // Bits 13 and 12 exclude each other, 12 written last; bits 15 and 14
        // never change.
        if (v & 0x2000) c = static_cast<std::uint16_t>((c | 0x2000) & ~0x1000);
        if (v & 0x1000) c = static_cast<std::uint16_t>((c | 0x1000) & ~0x2000);
        for (std::uint16_t field : {0x0F00, 0x00F0, 0x000C, 0x0003}) c = replace_nonzero_field(c, v, field);
        return c;
    });
}
