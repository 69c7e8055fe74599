// The monitor trace hooks: the trace lines that drivers and the OS write to
// the monitor link reach the PC side as test-tool events, one object per
// trace channel, while the host port "KavoTraceControl" holds 1. The binary,
// formatted and fast-monitor hooks take their arguments and do nothing.
#pragma once

#include <cstdint>

// Channels with objects of their own; every other channel (the running
// task's number for task output) is "VEXO_TASK_CHANNEL".
constexpr std::uint8_t HW_VEXO_CHANNEL_NOS_ID_OUTPUT = 0;
constexpr std::uint8_t HW_VEXO_CHANNEL_NOS_HOOK_OUTPUT = 1;
constexpr std::uint8_t HW_VEXO_CHANNEL_EPOC_SYSTEM_0 = 224;
constexpr std::uint8_t HW_VEXO_CHANNEL_EPOC_SYSTEM_1 = 225;
constexpr std::uint8_t HW_VEXO_CHANNEL_ABORT = 236;
constexpr std::uint8_t HW_VEXO_CHANNEL_FIQ = 237;
constexpr std::uint8_t HW_VEXO_CHANNEL_INTERRUPT = 238;
constexpr std::uint8_t HW_VEXO_CHANNEL_NO_OS = 239;  // hardware-driver messages
constexpr unsigned HW_VEXO_CHANNELS = 256;
// The longest text a line is reported with.
constexpr unsigned HW_VEXO_TEXT_MAX = 255;

// Creates the control port, the test-tool subtype with its four events and
// the channel objects, then switches tracing on. Runs once per process;
// later calls do nothing.
void hw_vexo_trace_init();
// The control port's byte (1: tracing on); 0 before the port exists.
std::uint8_t hw_vexo_trace_enabled();
// Writes one byte to the control port.
void hw_vexo_trace_control_set(std::uint8_t value);

// While tracing is on, reports at most 255 characters of `text` as the
// "hw_vexo_puts" event of the channel's object. Returns 0.
int hw_vexo_puts(const char* text, std::uint8_t channel);
// The binary trace hook: does nothing.
void hw_vexo_write(std::uint32_t type, std::uint32_t length, const void* data, std::uint8_t channel);
// The formatted trace hook (the abort handler's register dump): does nothing.
void hw_vexo_printf(std::uint8_t channel, const char* format, std::uint32_t argument);
// The fast-monitor hooks: do nothing; the first two give their first
// argument back.
std::uint32_t hw_vexo_value_trace(std::uint32_t value, std::uint8_t channel);
std::uint32_t hw_vexo_id_text_trace(std::uint32_t id, const char* text, std::uint8_t channel);
void hw_vexo_mark_trace(std::uint8_t channel);
void hw_vexo_format_trace(const char* format, std::uint8_t channel, const std::uint32_t* arguments,
                          unsigned count);

// ---- Test views ----
// Sees every line hw_vexo_puts reports (the text as reported, its channel);
// null removes the hook.
using VexoPutsHook = void (*)(const char* text, std::uint8_t channel);
void hw_vexo_puts_hook_set(VexoPutsHook hook);
// Lines reported so far.
unsigned long hw_vexo_puts_count();
// The name of the object a channel's lines go to; null before the init.
const char* hw_vexo_channel_object_name(std::uint8_t channel);
// Sees what hw_vexo_write is handed (it does nothing else with it).
using VexoWriteHook = void (*)(std::uint32_t type, std::uint32_t length, const void* data, std::uint8_t channel);
void hw_vexo_write_hook_set(VexoWriteHook hook);
