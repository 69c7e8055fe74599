// Trace table of the PUP block: the standard trace of every register.
#include "kavo_trace.h"
#include "pup.h"

constexpr AsicHandlerTable<PUP_SLOTS> kavo_pup_table = asic_trace_table<pup::Block>();
