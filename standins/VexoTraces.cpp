/*
 * Counts the traced texts and passes texts and binary records to the hooks a test has set, all
 * held in atomics so that tasks can trace while a hook changes.
 */
#include "VexoTraces.h"

#include <atomic>

namespace {
std::atomic<VexoPutsHook> puts_hook{nullptr};
std::atomic<unsigned long> puts_count{0};
std::atomic<VexoWriteHook> write_hook{nullptr};
}  // namespace

int hw_vexo_puts(const char* text, std::uint8_t channel) {
    puts_count.fetch_add(1);
    // The hook is loaded once, so clearing it between the check and the call cannot lead to a call
    // through null.
    if (VexoPutsHook hook = puts_hook.load()) hook(text ? text : "", channel);
    return 0;
}

void hw_vexo_write(std::uint32_t length, std::uint32_t id, const void* data, std::uint8_t channel) {
    if (VexoWriteHook hook = write_hook.load()) hook(length, id, data, channel);
}
std::uint32_t hw_vexo_value_trace(std::uint32_t value, std::uint8_t) { return value; }
std::uint32_t hw_vexo_id_text_trace(std::uint32_t id, const char*, std::uint8_t) { return id; }
void hw_vexo_mark_trace(std::uint8_t) {}
void hw_vexo_format_trace(const char*, std::uint8_t, const std::uint32_t*, unsigned) {}

void hw_vexo_puts_hook_set(VexoPutsHook hook) { puts_hook.store(hook); }
void hw_vexo_write_hook_set(VexoWriteHook hook) { write_hook.store(hook); }
unsigned long hw_vexo_puts_count() { return puts_count.load(); }
