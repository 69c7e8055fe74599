// Behaviour table of the CODER block, built from its map.
#include "coder.h"

constexpr AsicHandlerTable<CODER_SLOTS> simulation_coder_table = asic_behaviour_table<coder::Block>();
