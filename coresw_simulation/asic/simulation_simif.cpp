// Behaviour table of the SIMIF block, built from its map.
#include "simif.h"

constexpr AsicHandlerTable<SIMIF_SLOTS> simulation_simif_table = asic_behaviour_table<simif::Block>();
