// The SMS store's trace of stored or received input it drops: one folded
// line kind in the simulation's log, so that a bad record met at every
// search cannot flood it.
#pragma once

#include "SimTrace.h"

#define SMS_STORE_TRACE(...) SimTraceWriteFoldedf("SMS store", __VA_ARGS__)
