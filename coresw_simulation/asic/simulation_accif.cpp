// Behaviour table of the ACCIF block, built from its map.
#include "accif.h"

constexpr AsicHandlerTable<ACCIF_SLOTS> simulation_accif_table = asic_behaviour_table<accif::Block>();
