/*
 * Stands in for the link layer behind the monitor trace, so that a test can read trace indications
 * as parsed fields. mon_capture_begin installs Capture as the link sink and marks the trace ready;
 * Capture appends to a list under a mutex, and mon_capture_take empties that list. mon_capture_end
 * puts the defaults back, but records not taken stay until the next begin.
 */
#include "mon_trace_capture.h"

#include <cstring>

#include "mon_trace.h"

namespace {

std::mutex lock;
std::vector<MonCaptured> captured;
MonCaptureHook hook_fn = nullptr;

bool Capture(const std::uint8_t* m, std::uint32_t bytes) {
    const mon_trace_config* live = mon_trace_config_live();
    const std::uint32_t at = 12u + live->extension;
    if (m[9] != MON_TRACE_IND) return true;  // a route notice
    if (bytes < at + 10) return false;
    const std::uint8_t* sb = m + at;
    MonCaptured c;
    c.id = static_cast<std::uint32_t>(sb[4]) << 24 | sb[5] << 16 | sb[6] << 8 | sb[7];
    const std::uint32_t length = static_cast<std::uint32_t>(sb[8] << 8 | sb[9]);
    c.sub_block_length = static_cast<std::uint16_t>(sb[2] << 8 | sb[3]);
    c.data.assign(sb + 10, sb + 10 + length);
    c.sequence = m[8];
    c.message.assign(m, m + bytes);
    // The hook runs before the lock is taken, so it may itself call mon_capture_take; this trace
    // is not in the list yet.
    if (hook_fn) hook_fn(length, c.id, length ? c.data.data() : nullptr);
    std::lock_guard<std::mutex> g(lock);
    captured.push_back(std::move(c));
    return true;
}

void Rechecksum() {
    mon_trace_config* live = mon_trace_config_live();
    // mon_trace_start drops a configuration whose checksum does not match, so direct edits of the
    // live one must end here.
    live->checksum = mon_config_checksum(live, 152);
    mon_spy_masks_update();
}

}  // namespace

void mon_capture_begin(MonCaptureHook hook) {
    hook_fn = hook;
    {
        std::lock_guard<std::mutex> g(lock);
        captured.clear();
    }
    MonTraceSinks sinks;
    sinks.link_send = &Capture;
    mon_trace_sinks_set(sinks);
    // The defaults come before the edits below, which they would otherwise overwrite.
    mon_config_default();
    mon_trace_config* live = mon_trace_config_live();
    live->header[0] = 0;  // the link
    live->flags = MON_POINT_MAP | MON_DATA_MAP;
    Rechecksum();
    mon_output_select(0);
    mon_spy_set_all(MonSpySet::message);
    mon_spy_set_all(MonSpySet::link);
    mon_trace_ready_set(true);
}

void mon_capture_component(std::uint16_t component, bool point, bool data) {
    mon_trace_config* live = mon_trace_config_live();
    // The lowest component of a byte has its top bit: component 9 is bit 0x40 of byte 1.
    const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (component & 7));
    auto set = [&](std::uint8_t* map, bool on) {
        if (on) map[component >> 3] |= bit; else map[component >> 3] &= static_cast<std::uint8_t>(~bit);
    };
    set(live->point_map, point);
    set(live->data_map, data);
    Rechecksum();
}

std::vector<MonCaptured> mon_capture_take() {
    std::lock_guard<std::mutex> g(lock);
    std::vector<MonCaptured> out;
    out.swap(captured);
    return out;
}

void mon_capture_end() {
    mon_config_default();
    mon_trace_sinks_set(MonTraceSinks{});
    hook_fn = nullptr;
}
