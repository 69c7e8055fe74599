// Behaviour table of the PUP block, built from its map.
#include "pup.h"

constexpr AsicHandlerTable<PUP_SLOTS> simulation_pup_table = asic_behaviour_table<pup::Block>();
