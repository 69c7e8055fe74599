// Trace table of the MFI block: the standard trace of every register.
#include "kavo_trace.h"
#include "mfi.h"

constexpr AsicHandlerTable<MFI_SLOTS> kavo_mfi_table = asic_trace_table<mfi::Block>();
