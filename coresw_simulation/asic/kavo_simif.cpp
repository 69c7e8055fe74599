// Trace table of the SIMIF block: the standard trace of every register.
#include "kavo_trace.h"
#include "simif.h"

constexpr AsicHandlerTable<SIMIF_SLOTS> kavo_simif_table = asic_trace_table<simif::Block>();
