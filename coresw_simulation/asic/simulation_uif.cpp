// Behaviour table of the UIF block. The keyboard scans, the LCD controller
// and the control bus transactions behind these registers come with the
// display and keyboard simulations; here the cells keep their values.
#include "uif.h"

namespace {

void uif_reset(std::uint32_t type, AsicCell*, std::uint32_t*) {
    if (type != ASIC_RESET) {
        HOST_CHECK(0);
        return;
    }
    asic_load_reset_values(uif_register(0), kUifRegisters);
}

// UIFLCDCR: a write goes to the LCD controller's command input; the cell
// keeps its value.
void uif_lcdcr(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    if (!asic_check_access_type(type)) return;
    if (type == ASIC_READ) *value = address->load();
}

// UIFCBAR: bit 10 (transaction done) is cleared when the write addresses the
// energy-management ASIC (device 1 in bits 5 to 7), set otherwise.
void uif_cbar(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    if (!asic_check_access_type(type)) return;
    if (type == ASIC_READ) {
        *value = address->load();
        return;
    }
    auto v = static_cast<std::uint16_t>(*value & 0xFFFFu);
    const bool kxp = ((v >> 5) & 7u) == 1u;
    v = kxp ? static_cast<std::uint16_t>(v & ~0x0400u) : static_cast<std::uint16_t>(v | 0x0400u);
    address->store(v);
}

constexpr AsicRegisterHandler behaviour_of(const AsicRegisterInfo& row) {
    switch (row.offset) {
        case 0x1A: return uif_lcdcr;
        case 0x22: return uif_cbar;
        default: return asic_pattern_handler(row.behaviour);
    }
}

}  // namespace

constexpr std::array<AsicRegisterHandler, ASIC_ENTRY_FIRST_REGISTER + UIF_SLOTS> simulation_uif_table =
    asic_handler_table<UIF_SLOTS>(kUifRegisters, asic_broadcast_empty<ASIC_INIT>, uif_reset,
                                  asic_broadcast_empty<ASIC_SHUTDOWN>, asic_default_handler, behaviour_of);
