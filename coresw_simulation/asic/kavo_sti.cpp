// Trace table of the STI block: the standard trace of every register.
#include "kavo_trace.h"
#include "sti.h"

constexpr AsicHandlerTable<STI_SLOTS> kavo_sti_table = asic_trace_table<sti::Block>();
