// Trace table of the ACCPLL block: the standard trace of every register.
#include "kavo_trace.h"
#include "pll.h"

constexpr AsicHandlerTable<ACCPLL_SLOTS> kavo_accpll_table = asic_trace_table<accpll::Block>();
