// The library's trace of input it drops: one folded line kind in the
// simulation's log, so that a peer repeating bad input cannot flood it.
#pragma once

#include "SimTrace.h"

#define SMS_LIB_TRACE(...) SimTraceWriteFoldedf("SMS library", __VA_ARGS__)
