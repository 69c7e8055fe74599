// Trace table of the CDMA block: the standard trace of every register.
#include "kavo_trace.h"
#include "cdma.h"

constexpr AsicHandlerTable<CDMA_SLOTS> kavo_cdma_table = asic_trace_table<cdma::Block>();
