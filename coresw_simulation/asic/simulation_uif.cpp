// Behaviour table of the UIF block. The keyboard scans, the LCD controller
// and the control bus transactions behind these registers come with the
// display and keyboard simulations; here the cells keep their values.
#include "uif.h"

namespace {

// UIFLCDCR: a write goes to the LCD controller's command input; the cell
// keeps its value.
void uif_lcdcr(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    if (!asic_check_access_type(type, address, value)) return;
    if (type == ASIC_READ) *value = address->load();
}

// UIFCBAR: bit 10 (transaction done) is cleared when the write addresses the
// energy-management ASIC (device 1 in bits 5 to 7), set otherwise.
void uif_cbar(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    if (!asic_check_access_type(type, address, value)) return;
    if (type == ASIC_READ) {
        *value = address->load();
        return;
    }
    auto v = static_cast<std::uint16_t>(*value & 0xFFFFu);
    const bool kxp = ((v >> 5) & 7u) == 1u;
    v = kxp ? static_cast<std::uint16_t>(v & ~0x0400u) : static_cast<std::uint16_t>(v | 0x0400u);
    address->store(v);
}

}  // namespace

constexpr AsicHandlerTable<UIF_SLOTS> simulation_uif_table = [] {
    AsicHandlerTable<UIF_SLOTS> table = asic_behaviour_table<UifBlock>();
    table[asic_entry(0x1A)] = uif_lcdcr;
    table[asic_entry(0x22)] = uif_cbar;
    return table;
}();
