// Behaviour table of the TESTIF block, built from its map.
#include "testif.h"

constexpr AsicHandlerTable<TESTIF_SLOTS> simulation_testif_table = asic_behaviour_table<testif::Block>();
