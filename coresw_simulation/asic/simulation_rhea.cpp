// Behaviour table of the RHEA block, built from its map.
#include "rhea.h"

constexpr AsicHandlerTable<RHEA_SLOTS> simulation_rhea_table = asic_behaviour_table<rhea::Block>();
