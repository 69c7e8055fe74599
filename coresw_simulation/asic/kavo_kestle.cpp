// Trace table of the Kestle block: the standard trace of every register.
#include "kavo_trace.h"
#include "kestle.h"

constexpr AsicHandlerTable<KESTLE_SLOTS> kavo_kestle_table = asic_trace_table<kestle::Block>();
