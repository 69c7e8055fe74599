// Trace table of the CODER block: the standard trace of every register.
#include "kavo_trace.h"
#include "coder.h"

constexpr AsicHandlerTable<CODER_SLOTS> kavo_coder_table = asic_trace_table<coder::Block>();
