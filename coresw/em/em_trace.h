// The energy management's monitor traces: an id whose upper 16 bits name the
// component, sent alone when enabled, or with a 32-bit value (4 big-endian
// bytes) when data traces of the id are enabled.
#pragma once

#include <cstdint>

constexpr std::uint32_t EM_TRACE_DISPATCH = 0x0F0000;
constexpr std::uint32_t EM_TRACE_INDICATION = 0x100000;
constexpr std::uint32_t EM_TRACE_SERVER = 0x110000;
constexpr std::uint32_t EM_TRACE_MONITOR_REPORT = 0x120000;
constexpr std::uint32_t EM_TRACE_CHARGING = 0x140000;
constexpr std::uint32_t EM_TRACE_CHARGER_ID = 0x170000;
constexpr std::uint32_t EM_TRACE_MONITOR = 0x190000;
constexpr std::uint32_t EM_TRACE_BUDGET = 0x1A0000;
constexpr std::uint32_t EM_TRACE_MODEL = 0x1B0000;

void em_trace(std::uint32_t id);
void em_trace_value(std::uint32_t id, std::int32_t value);
