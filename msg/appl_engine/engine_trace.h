// The message engine's debug trace: the runtime's debug print, which a test
// can watch through a hook.
#pragma once

// Formats and writes one piece of the trace (SimDebugPrintf). Returns the
// debug print's result.
int engine_debug_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Called with the format and the formatted text of every piece written;
// null (the default) for none. Tests only.
using engine_trace_hook = void (*)(const char* format, const char* text);
void engine_trace_hook_set(engine_trace_hook hook);
