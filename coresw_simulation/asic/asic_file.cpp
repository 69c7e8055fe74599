// The register file, the block table and the handlers of the behaviour
// patterns that every block uses.
#include "asic.h"
#include "ctsi.h"
#include "uif.h"

alignas(64) AsicCell asic_register_file[ASIC_REGISTER_CELLS];

// Kept in definition order; simulation_block_table_sort puts it in address
// order at start.
AsicBlock simulation_block_table[] = {
    {ctsi_register(0), ctsi_register(2 * (CTSI_SLOTS - 1)), simulation_ctsi_table.data(),
     kavo_ctsi_table.data()},
    {uif_register(0), uif_register(2 * (UIF_SLOTS - 1)), simulation_uif_table.data(),
     kavo_uif_table.data()},
};
const std::size_t simulation_block_count = sizeof simulation_block_table / sizeof simulation_block_table[0];

namespace {
std::uint16_t low16(const std::uint32_t* value) { return static_cast<std::uint16_t>(*value & 0xFFFFu); }
}  // namespace

bool asic_check_access_type(std::uint32_t type) {
    if (type == ASIC_WRITE || type == ASIC_READ) return true;
    HOST_CHECK(0);
    return false;
}

void asic_default_handler(std::uint32_t, AsicCell*, std::uint32_t*) {
    // No register lives at this offset.
    HOST_CHECK(0);
}

void asic_stored(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    if (!asic_check_access_type(type)) return;
    if (type == ASIC_WRITE) {
        address->store(low16(value));
    } else {
        *value = address->load();
    }
}

void asic_read_only(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    if (!asic_check_access_type(type)) return;
    if (type == ASIC_WRITE) {
        HOST_CHECK(0);
    } else {
        *value = address->load();
    }
}

void asic_write_only(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    if (!asic_check_access_type(type)) return;
    if (type == ASIC_WRITE) {
        address->store(low16(value));
    } else {
        HOST_CHECK(0);
    }
}

void asic_pair_set(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    if (!asic_check_access_type(type)) return;
    if (type == ASIC_WRITE) {
        asic_cell_set_bits(address, low16(value));
        asic_cell_clear_bits(address + 1, low16(value));
    } else {
        *value = address->load();
    }
}

void asic_pair_clear(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    if (!asic_check_access_type(type)) return;
    if (type == ASIC_WRITE) {
        asic_cell_set_bits(address, low16(value));
        asic_cell_clear_bits(address - 1, low16(value));
    } else {
        *value = address->load();
    }
}

void asic_clear_on_write(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    if (!asic_check_access_type(type)) return;
    if (type == ASIC_WRITE) {
        asic_cell_clear_bits(address, low16(value));
    } else {
        *value = address->load();
    }
}
