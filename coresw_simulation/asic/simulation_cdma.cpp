// Behaviour table of the CDMA block, built from its map.
#include "cdma.h"

constexpr AsicHandlerTable<CDMA_SLOTS> simulation_cdma_table = asic_behaviour_table<cdma::Block>();
