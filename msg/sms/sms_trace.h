// The library's trace of input it drops: one folded line kind in the
// simulation's log, so that a peer repeating bad input cannot flood it.
#pragma once

#include <cstdarg>
#include <cstdio>

#include "SimTrace.h"

namespace sms_lib {

__attribute__((format(printf, 1, 2))) inline void trace(const char* format, ...) {
    char line[256];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    SimTraceWriteFolded("SMS library", line);
}

}  // namespace sms_lib
