/*
 * Formats a trace piece into a local buffer, shows it to the hook if one is set, then prints it.
 */
#include "engine_trace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "SimTrace.h"

namespace {
std::atomic<engine_trace_hook> g_hook{nullptr};
}

int engine_debug_printf(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Loaded once into a local, so the hook tested is the one called even if another thread
    // replaces it meanwhile.
    if (engine_trace_hook hook = g_hook.load(std::memory_order_acquire)) hook(format, text);
    return SimDebugPrintf("%s", text);
}

void engine_trace_hook_set(engine_trace_hook hook) { g_hook.store(hook, std::memory_order_release); }
