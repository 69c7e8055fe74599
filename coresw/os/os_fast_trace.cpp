// The fast monitor traces.
#include "os_fast_trace.h"

#include "mon_trace.h"
#include "kavo_vexo_trace.h"
#include "host/fatal.h"
#include "os.h"

namespace {
// Hands trace records to the hw_vexo functions, tagging them with a code for whichever task is
// running at the moment of the call. emitter gets that code by passing the current task id through
// fast_mon_task_code, so callers never name themselves. mon_trace_point is the exception: it goes
// through the monitor's enable test and carries no code from here.
std::uint8_t emitter() { return fast_mon_task_code(os_current_task_get()); }
}  // namespace

std::uint8_t fast_mon_task_code(std::uint8_t task_id) {
    switch (task_id) {
        // The two special ids need their own cases because adding 64 would wrap in eight bits: 255
        // would become 63 and 254 would become 62. An ordinary id such as 5 becomes 69.
        case OS_TASK_ID_NOT_STARTED: return HW_VEXO_CHANNEL_NO_OS;
        case OS_TASK_ID_INTERRUPT: return HW_VEXO_CHANNEL_INTERRUPT;
        default: return static_cast<std::uint8_t>(task_id + 64);
    }
}

void mon_trace_point(std::uint32_t trace_id) {
    if (mon_trace_enabled(trace_id)) mon_trace_data_send(0, trace_id, nullptr);
}

std::uint32_t fast_mon_raw_trace(std::uint32_t length, std::uint32_t trace_id, const void* data) {
    // The binary range starts at 0: only its upper bound needs a test.
    const bool in_range = trace_id <= HW_VEXO_MSG_RAW_BINARY_ID_MAX ||
                          (trace_id >= HW_VEXO_MSG_RAW_SYSTEM_ID_MIN && trace_id <= HW_VEXO_MSG_RAW_SYSTEM_ID_MAX);
    // An id such as 130 fails both tests, being above 127 and below 144.
    if (!in_range)
        host::assert_report(
            "((trace_id >= HW_VEXO_MSG_RAW_BINARY_ID_MIN) && (trace_id <= HW_VEXO_MSG_RAW_BINARY_ID_MAX)) || "
            "((trace_id >= HW_VEXO_MSG_RAW_SYSTEM_ID_MIN) && (trace_id <= HW_VEXO_MSG_RAW_SYSTEM_ID_MAX))",
            __FILE__, __LINE__);
    hw_vexo_write(trace_id, length, data, emitter());
    return length;
}

std::uint32_t fast_mon_spy_trace(std::uint32_t length, std::uint32_t type, const void* data) {
    HOST_CHECK(type == HW_VEXO_MSG_UJX_CL_SPY_DATA || type == HW_VEXO_MSG_ZOLARI_MESSAGE_DATA);
    hw_vexo_write(type, length, data, emitter());
    return length;
}

int trace_task_text(const char* text) { return hw_vexo_puts(text, emitter()); }

std::uint32_t fast_mon_value_trace(std::uint32_t value) {
    hw_vexo_value_trace(value, emitter());
    return value;
}

std::uint32_t fast_mon_id_text_trace(std::uint32_t id, const char* text) {
    hw_vexo_id_text_trace(id, text, emitter());
    return id;
}

std::uint8_t fast_mon_mark_trace() {
    // Asked once, so the code returned is the one the mark was written with.
    const std::uint8_t code = emitter();
    hw_vexo_mark_trace(code);
    return code;
}

const char* fast_mon_format_trace(const char* format, const std::uint32_t* arguments, unsigned count) {
    hw_vexo_format_trace(format, emitter(), arguments, count);
    return format;
}
