// Trace table of the MCUPLL block: the standard trace of every register.
#include "kavo_trace.h"
#include "pll.h"

constexpr AsicHandlerTable<MCUPLL_SLOTS> kavo_mcupll_table = asic_trace_table<mcupll::Block>();
