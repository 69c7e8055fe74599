// Behaviour table of the GPRSCIP block, built from its map.
#include "gprscip.h"

constexpr AsicHandlerTable<GPRSCIP_SLOTS> simulation_gprscip_table = asic_behaviour_table<gprscip::Block>();
