// Behaviour table of the BIF block, built from its map.
#include "bif.h"

constexpr AsicHandlerTable<BIF_SLOTS> simulation_bif_table = asic_behaviour_table<bif::Block>();
