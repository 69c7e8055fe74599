// Stand-in for the monitor trace hooks of the cellular simulation. Texts are
// kept for tests (the last one per call) and counted; the binary records go
// only to a test's hook.
#pragma once

#include <cstdint>

constexpr std::uint8_t HW_VEXO_CHANNEL_INTERRUPT = 238;
constexpr std::uint8_t HW_VEXO_CHANNEL_NO_OS = 239;

int hw_vexo_puts(const char* text, std::uint8_t channel);
void hw_vexo_write(std::uint32_t length, std::uint32_t id, const void* data, std::uint8_t channel);
std::uint32_t hw_vexo_value_trace(std::uint32_t value, std::uint8_t channel);
std::uint32_t hw_vexo_id_text_trace(std::uint32_t id, const char* text, std::uint8_t channel);
void hw_vexo_mark_trace(std::uint8_t channel);
void hw_vexo_format_trace(const char* format, std::uint8_t channel, const std::uint32_t* arguments,
                          unsigned count);

// Test view: texts written by hw_vexo_puts, with their channel.
using VexoPutsHook = void (*)(const char* text, std::uint8_t channel);
void hw_vexo_puts_hook_set(VexoPutsHook hook);
unsigned long hw_vexo_puts_count();
// Test view: records handed to hw_vexo_write (null removes the hook).
using VexoWriteHook = void (*)(std::uint32_t length, std::uint32_t id, const void* data, std::uint8_t channel);
void hw_vexo_write_hook_set(VexoWriteHook hook);
