// Behaviour table of the DSPPLL block, built from its map.
#include "pll.h"

constexpr AsicHandlerTable<DSPPLL_SLOTS> simulation_dsppll_table = asic_behaviour_table<dsppll::Block>();
