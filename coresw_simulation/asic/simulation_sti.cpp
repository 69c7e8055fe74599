// Behaviour table of the STI block, built from its map.
#include "sti.h"

constexpr AsicHandlerTable<STI_SLOTS> simulation_sti_table = asic_behaviour_table<sti::Block>();
