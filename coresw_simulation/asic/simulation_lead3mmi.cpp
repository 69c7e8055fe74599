// Behaviour table of the LEAD3 MMI block, built from its map.
#include "lead3mmi.h"

constexpr AsicHandlerTable<LEAD3MMI_SLOTS> simulation_lead3mmi_table = asic_behaviour_table<lead3mmi::Block>();
