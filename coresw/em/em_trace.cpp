/*
 * Sends a trace id alone or, when data traces of that id are enabled, with its value as four
 * bytes.
 */
#include "em_trace.h"

#include "mon_trace.h"
#include "em_bytes.h"

void em_trace(std::uint32_t id) { mon_trace_id(id); }

void em_trace_value(std::uint32_t id, std::int32_t value) {
    if (!mon_trace_data_enabled(id)) {
        mon_trace_id(id);
        return;
    }
    std::uint8_t bytes[4];
    em_put32(bytes, static_cast<std::uint32_t>(value));
    mon_trace_data_send(sizeof bytes, id, bytes);
}
