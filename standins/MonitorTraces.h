// Stand-in for the monitor's trace output and product-parameter items of the
// core device servers. Nothing is output; tests enable trace ids and watch
// what is sent and written through hooks.
#pragma once

#include <cstdint>

// 1 when the trace id is enabled (none is, until a test enables it).
std::uint8_t mon_trace_enabled(std::uint32_t trace_id);
// 1 when data traces of the id are enabled (none is, until a test enables
// one).
std::uint8_t mon_trace_data_enabled(std::uint32_t trace_id);
// The resource filter of link-message traces: a 32-byte bitmap, the bit of
// resource r is bit 7 - r % 8 of byte r / 8; all set until a test sets it.
bool mon_resource_filter_passes(std::uint8_t resource);
void mon_resource_filter_set(const std::uint8_t* bitmap);
// Sends the trace id without data when it is enabled.
void mon_trace_send(std::uint32_t trace_id);
// Hands a trace record to the output; no data sends the id alone (length 0);
// a length above 2000 is cut to 2000.
void mon_trace_data_send(std::uint32_t length, std::uint32_t trace_id, const void* data);
// Writes a persistent product-parameter item of 1, 2 or 4 bytes: 0 ok, 2 a
// bad width.
std::uint8_t mon_ppc_item_write(std::uint16_t item, std::uint8_t width, const void* value);

// ---- Test view ----
void mon_trace_enabled_set(std::uint32_t trace_id, bool enabled);
void mon_trace_data_enabled_set(std::uint32_t trace_id, bool enabled);
// Clears both the enabled ids and the data-enabled ids.
void mon_trace_enabled_clear_all();
using MonTraceHook = void (*)(std::uint32_t length, std::uint32_t trace_id, const void* data);
void mon_trace_hook_set(MonTraceHook hook);
using MonItemHook = void (*)(std::uint16_t item, std::uint8_t width, std::uint32_t value);
void mon_ppc_item_hook_set(MonItemHook hook);
