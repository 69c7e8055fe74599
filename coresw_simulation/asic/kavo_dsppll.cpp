// Trace table of the DSPPLL block: the standard trace of every register.
#include "kavo_trace.h"
#include "pll.h"

constexpr AsicHandlerTable<DSPPLL_SLOTS> kavo_dsppll_table = asic_trace_table<dsppll::Block>();
