// Trace table of the GPRSCIP block: the standard trace of every register.
#include "kavo_trace.h"
#include "gprscip.h"

constexpr AsicHandlerTable<GPRSCIP_SLOTS> kavo_gprscip_table = asic_trace_table<gprscip::Block>();
