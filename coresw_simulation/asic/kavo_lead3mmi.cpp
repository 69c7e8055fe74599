// Trace table of the LEAD3 MMI block: the standard trace of every register.
#include "kavo_trace.h"
#include "lead3mmi.h"

constexpr AsicHandlerTable<LEAD3MMI_SLOTS> kavo_lead3mmi_table = asic_trace_table<lead3mmi::Block>();
