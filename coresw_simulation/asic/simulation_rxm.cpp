// Behaviour table of the RXMODEM block, built from its map.
#include "rxm.h"

constexpr AsicHandlerTable<RXMODEM_SLOTS> simulation_rxm_table = asic_behaviour_table<rxm::Block>();
