// Behaviour table of the Kestle block, built from its map.
#include "kestle.h"

constexpr AsicHandlerTable<KESTLE_SLOTS> simulation_kestle_table = asic_behaviour_table<kestle::Block>();
