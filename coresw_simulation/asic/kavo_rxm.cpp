// Trace table of the RXMODEM block: the standard trace of every register.
#include "kavo_trace.h"
#include "rxm.h"

constexpr AsicHandlerTable<RXMODEM_SLOTS> kavo_rxm_table = asic_trace_table<rxm::Block>();
