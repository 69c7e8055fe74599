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
// Sends the trace id without data when it is enabled.
void mon_trace_send(std::uint32_t trace_id);
// The same under the monitor's name for it.
void mon_trace_id(std::uint32_t trace_id);
// Hands a trace record to the output; no data sends the id alone (length 0);
// a length above 2000 is cut to 2000.
void mon_trace_data_send(std::uint32_t length, std::uint32_t trace_id, const void* data);
// Writes a persistent product-parameter item of 1, 2 or 4 bytes: 0 ok, 2 a
// bad width.
std::uint8_t mon_ppc_item_write(std::uint16_t item, std::uint8_t width, const void* value);

// ---- Field-test data ----
// An item: id, type (0 byte, 1 16-bit, 2 32-bit, 3 text), 1, the refresh
// value and its reader. A reader returns the value's size; with a buffer it
// writes the value (big-endian), a text reader also its size into the byte
// before the buffer.
struct MonFtdItem {
    std::uint16_t id;
    std::uint8_t type;
    std::uint8_t one;
    std::uint16_t refresh;
    std::uint8_t (*reader)(std::uint8_t* buffer);
};
struct MonFtdContext {
    const MonFtdItem* items;
    std::uint16_t count;
    void* object;
    std::uint32_t timer;  // the refresh timer (a framework timer of the caller's task)
    std::uint16_t reports;
};
// Resets the context and creates its refresh timer; the caller then sets the
// table and the count.
void mon_ftd_init(MonFtdContext* context, void* object);
// Common services 4 (data) and 8 (data with periodic reports). The request
// {transaction, 0xF0, service, count, 16-bit item ids...}; the response
// payload {transaction, 0xF0, service + 1, count, then per item {16-bit id,
// type, size, value}} (a framework message the caller sends), or null when
// the request is short. An unknown id answers type 0xFF, size 0.
std::uint8_t* mon_ftd_data_req(MonFtdContext* context, const std::uint8_t* request, std::uint32_t length);
std::uint8_t* mon_ftd_data_ind_req(MonFtdContext* context, const std::uint8_t* request, std::uint32_t length);
// The refresh timer expired: counts the report (the periodic report of
// changed items comes with the monitor server).
void mon_ftd_timer_expired(MonFtdContext* context, std::uint32_t handle);
// Stops and frees the refresh timer.
void mon_ftd_delete(MonFtdContext* context);

// ---- Test view ----
void mon_trace_enabled_set(std::uint32_t trace_id, bool enabled);
void mon_trace_data_enabled_set(std::uint32_t trace_id, bool enabled);
// Clears both the enabled ids and the data-enabled ids.
void mon_trace_enabled_clear_all();
using MonTraceHook = void (*)(std::uint32_t length, std::uint32_t trace_id, const void* data);
void mon_trace_hook_set(MonTraceHook hook);
using MonItemHook = void (*)(std::uint16_t item, std::uint8_t width, std::uint32_t value);
void mon_ppc_item_hook_set(MonItemHook hook);
