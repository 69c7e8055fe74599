// Behaviour table of the MCUPLL block, built from its map, with the control
// register's own handler.
#include "pll.h"

namespace {

// PLLCR: a write stores the value; a read always finds the loop locked, so
// a driver's wait for the lock bit ends at the first read.
void mcupll_pllcr(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    if (!asic_check_access_type(type, address, value)) return;
    if (type == ASIC_WRITE) {
        address->store(asic_low16(value));
    } else {
        *value = mcupll::PLLCR_LOCKED;
    }
}

}  // namespace

constexpr AsicHandlerTable<MCUPLL_SLOTS> simulation_mcupll_table = [] {
    AsicHandlerTable<MCUPLL_SLOTS> table = asic_behaviour_table<mcupll::Block>();
    table[asic_entry(0x00)] = mcupll_pllcr;
    return table;
}();
