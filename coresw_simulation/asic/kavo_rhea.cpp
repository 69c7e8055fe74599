// Trace table of the RHEA block: the standard trace of every register.
#include "kavo_trace.h"
#include "rhea.h"

constexpr AsicHandlerTable<RHEA_SLOTS> kavo_rhea_table = asic_trace_table<rhea::Block>();
