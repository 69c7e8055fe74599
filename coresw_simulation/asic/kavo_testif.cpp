// Trace table of the TESTIF block: the standard trace of every register.
#include "kavo_trace.h"
#include "testif.h"

constexpr AsicHandlerTable<TESTIF_SLOTS> kavo_testif_table = asic_trace_table<testif::Block>();
