/*
 * Puts a widget's range and value in order through get and set events, and hands values to the
 * monitor as bytes. Get and Put send synchronously, so each reading or correction is finished
 * before the next one starts. The traces ask about data first and fall back to the bare id, so an
 * id enabled for both is sent once.
 */
#include "av_helpers.h"

#include <cstdarg>

#include "mon_trace.h"
#include "ooc.h"

namespace {

// The widget's synchronous attribute events.
constexpr std::uint16_t kGetAttribute = 0x7242;
constexpr std::uint16_t kSetAttribute = 0x724F;

std::uint16_t Get(void* w, std::uint16_t id) { return static_cast<std::uint16_t>(ooc_send(w, kGetAttribute, id, 0, 0)); }
void Put(void* w, std::uint16_t id, std::uint16_t v) { ooc_send(w, kSetAttribute, id, v, 0); }

}  // namespace

void tonebr_volume_limits(std::uint16_t* minimum, std::uint16_t* maximum, std::uint16_t* value, void* widget) {
    const std::uint16_t lo = Get(widget, AV_ATTR_RANGE_MINIMUM);
    *minimum = lo;
    std::uint16_t hi = Get(widget, AV_ATTR_RANGE_MAXIMUM);
    *maximum = hi;
    const std::uint16_t v = Get(widget, AV_ATTR_RANGE_VALUE);
    *value = v;
    // This has to come before the value is clamped: for 5, 3, 4 the maximum becomes 5 and the
    // value 5, where the old maximum would pull the value to 3.
    if (lo > hi) {
        hi = lo;
        Put(widget, AV_ATTR_RANGE_MAXIMUM, hi);
        *maximum = hi;
    }
    if (v > hi) {
        Put(widget, AV_ATTR_RANGE_VALUE, hi);
        *value = hi;
    } else if (v < lo) {
        Put(widget, AV_ATTR_RANGE_VALUE, lo);
        *value = lo;
    }
}

void srv_mon_trace_va(std::uint32_t id, ...) {
    if (mon_trace_data_enabled(id)) {
        va_list args;
        va_start(args, id);
        // Narrow arguments arrive promoted to int width, so a full unsigned is fetched and then
        // cut.
        const auto byte = static_cast<std::uint8_t>(va_arg(args, unsigned));
        va_end(args);
        mon_trace_data_send(1, id, &byte);
    } else if (mon_trace_enabled(id)) {
        mon_trace_data_send(0, id, nullptr);
    }
}

void srv_mon_trace_u32(std::uint32_t id, std::uint32_t value) {
    if (mon_trace_data_enabled(id)) {
        const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                                       static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
        mon_trace_data_send(4, id, bytes);
    } else if (mon_trace_enabled(id)) {
        mon_trace_data_send(0, id, nullptr);
    }
}
