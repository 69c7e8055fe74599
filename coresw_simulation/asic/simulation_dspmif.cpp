// Behaviour table of the DSPMIF block, built from its map.
#include "dspmif.h"

constexpr AsicHandlerTable<DSPMIF_SLOTS> simulation_dspmif_table = asic_behaviour_table<dspmif::Block>();
