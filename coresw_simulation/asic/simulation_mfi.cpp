// Behaviour table of the MFI block, built from its map.
#include "mfi.h"

constexpr AsicHandlerTable<MFI_SLOTS> simulation_mfi_table = asic_behaviour_table<mfi::Block>();
