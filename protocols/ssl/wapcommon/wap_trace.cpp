#include "SimTrace.h"
#include "wap_common.h"

std::uint8_t wap_trace_level = 8;
std::uint8_t wap_trace_depth = 0;
WapTracePrint wap_trace_print = SimDebugPrintf;

void wap_trace_indent() {
    for (unsigned i = 0; i < wap_trace_depth; ++i) wap_trace_print("  ");
}

void wap_trace_bytes(std::uint8_t level, const char* name, const std::uint8_t* bytes, long count,
                     const char* item_format) {
    if (level > wap_trace_level) return;
    wap_trace_indent();
    wap_trace_print("%s[%ld] = {", name, count);
    for (long i = 0; bytes && i < count; ++i) wap_trace_print(item_format, bytes[i]);
    wap_trace_print("}\n");
}

void wap_trace_enter(std::uint8_t threshold, const char* name) {
    if (wap_trace_level >= threshold) {
        wap_trace_indent();
        wap_trace_print("%s\n", name);
        wap_trace_indent();
        wap_trace_print("{\n");
    }
    ++wap_trace_depth;
}

void wap_trace_exit(std::uint8_t threshold, const char* name) {
    --wap_trace_depth;
    if (wap_trace_level >= threshold) {
        wap_trace_indent();
        wap_trace_print("} /* %s */\n", name);
    }
}
