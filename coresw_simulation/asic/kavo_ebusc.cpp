// Trace table of the EBC block: the standard trace of every register.
#include "kavo_trace.h"
#include "ebusc.h"

constexpr AsicHandlerTable<EBC_SLOTS> kavo_ebusc_table = asic_trace_table<ebusc::Block>();
