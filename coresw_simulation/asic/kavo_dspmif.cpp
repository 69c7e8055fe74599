// Trace table of the DSPMIF block: the standard trace of every register.
#include "kavo_trace.h"
#include "dspmif.h"

constexpr AsicHandlerTable<DSPMIF_SLOTS> kavo_dspmif_table = asic_trace_table<dspmif::Block>();
