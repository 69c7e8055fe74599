// Trace table of the UIF block: the standard trace of every register.
#include "kavo_trace.h"
#include "uif.h"

constexpr AsicHandlerTable<UIF_SLOTS> kavo_uif_table = asic_trace_table<UifBlock>();
