// Trace table of the BIF block: the standard trace of every register.
#include "kavo_trace.h"
#include "bif.h"

constexpr AsicHandlerTable<BIF_SLOTS> kavo_bif_table = asic_trace_table<bif::Block>();
