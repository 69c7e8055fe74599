// The WAP common library's trace output captured as text, for the tests
// that read what a module traced (installed as wap_trace_print).
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

namespace wap_trace_test {

// What was traced since the test last cleared it.
inline std::string g_trace;

inline int Capture(const char* format, ...) {
    char line[2048];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    g_trace += line;
    return n;
}

}  // namespace wap_trace_test
