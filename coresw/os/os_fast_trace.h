// The fast monitor: trace points, raw binary records, message-spy records and
// short texts handed to the monitor's trace hooks without formatting. Every
// record carries the code of the emitting task.
#pragma once

#include <cstdint>

constexpr std::uint32_t HW_VEXO_MSG_RAW_BINARY_ID_MIN = 0;
constexpr std::uint32_t HW_VEXO_MSG_RAW_BINARY_ID_MAX = 127;
constexpr std::uint32_t HW_VEXO_MSG_RAW_SYSTEM_ID_MIN = 144;
constexpr std::uint32_t HW_VEXO_MSG_RAW_SYSTEM_ID_MAX = 159;
constexpr std::uint32_t HW_VEXO_MSG_UJX_CL_SPY_DATA = 193;       // framework message spy
constexpr std::uint32_t HW_VEXO_MSG_ZOLARI_MESSAGE_DATA = 194;   // link protocol message data

// Task code of a task id: 255 (kernel not started) -> 239, 254 (interrupt
// handler) -> 238, any other id n -> n + 64.
std::uint8_t fast_mon_task_code(std::uint8_t task_id);

// Sends the trace id without data when the monitor has it enabled.
void mon_trace_point(std::uint32_t trace_id);
// A raw binary record (ids 0..127 and 144..159); returns length. An id out of
// range fails the assertion and the record is still handed on.
std::uint32_t fast_mon_raw_trace(std::uint32_t length, std::uint32_t trace_id, const void* data);
// A message-spy record of type 193 or 194; returns length.
std::uint32_t fast_mon_spy_trace(std::uint32_t length, std::uint32_t type, const void* data);
// A text on the emitting task's channel.
int trace_task_text(const char* text);
// These hooks do nothing in this system; each returns its first argument
// (the mark trace the task code).
std::uint32_t fast_mon_value_trace(std::uint32_t value);
std::uint32_t fast_mon_id_text_trace(std::uint32_t id, const char* text);
std::uint8_t fast_mon_mark_trace();
const char* fast_mon_format_trace(const char* format, const std::uint32_t* arguments, unsigned count);
