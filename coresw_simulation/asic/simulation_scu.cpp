// Behaviour table of the SCU block, built from its map.
#include "scu.h"

constexpr AsicHandlerTable<SCU_SLOTS> simulation_scu_table = asic_behaviour_table<scu::Block>();
