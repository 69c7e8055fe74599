// Behaviour table of the ACCPLL block, built from its map.
#include "pll.h"

constexpr AsicHandlerTable<ACCPLL_SLOTS> simulation_accpll_table = asic_behaviour_table<accpll::Block>();
