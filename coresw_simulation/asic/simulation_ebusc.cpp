// Behaviour table of the EBC block, built from its map.
#include "ebusc.h"

constexpr AsicHandlerTable<EBC_SLOTS> simulation_ebusc_table = asic_behaviour_table<ebusc::Block>();
