// Trace table of the SCU block: the standard trace of every register.
#include "kavo_trace.h"
#include "scu.h"

constexpr AsicHandlerTable<SCU_SLOTS> kavo_scu_table = asic_trace_table<scu::Block>();
