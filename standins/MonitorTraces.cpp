#include "MonitorTraces.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>

namespace {
std::mutex enabled_lock;
std::set<std::uint32_t> enabled_ids;
std::set<std::uint32_t> data_ids;
std::atomic<MonTraceHook> trace_hook{nullptr};
std::atomic<MonItemHook> item_hook{nullptr};
constexpr std::uint32_t kMaxTraceLength = 2000;
std::atomic<std::uint8_t> resource_filter[32] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
}  // namespace

bool mon_resource_filter_passes(std::uint8_t resource) {
    return (resource_filter[resource / 8].load() >> (7 - resource % 8)) & 1;
}

void mon_resource_filter_set(const std::uint8_t* bitmap) {
    for (int i = 0; i < 32; ++i) resource_filter[i].store(bitmap[i]);
}

std::uint8_t mon_trace_enabled(std::uint32_t trace_id) {
    std::lock_guard<std::mutex> lock(enabled_lock);
    return enabled_ids.count(trace_id) ? 1 : 0;
}

std::uint8_t mon_trace_data_enabled(std::uint32_t trace_id) {
    std::lock_guard<std::mutex> lock(enabled_lock);
    return data_ids.count(trace_id) ? 1 : 0;
}

void mon_trace_send(std::uint32_t trace_id) {
    if (mon_trace_enabled(trace_id)) mon_trace_data_send(0, trace_id, nullptr);
}

void mon_trace_data_send(std::uint32_t length, std::uint32_t trace_id, const void* data) {
    if (!data) length = 0;
    if (length > kMaxTraceLength) length = kMaxTraceLength;
    if (MonTraceHook hook = trace_hook.load()) hook(length, trace_id, data);
}

std::uint8_t mon_ppc_item_write(std::uint16_t item, std::uint8_t width, const void* value) {
    std::uint32_t v = 0;
    switch (width) {
        case 1: { std::uint8_t b; std::memcpy(&b, value, 1); v = b; break; }
        case 2: { std::uint16_t h; std::memcpy(&h, value, 2); v = h; break; }
        case 4: std::memcpy(&v, value, 4); break;
        default: return 2;
    }
    if (MonItemHook hook = item_hook.load()) hook(item, width, v);
    return 0;
}

void mon_trace_enabled_set(std::uint32_t trace_id, bool enabled) {
    std::lock_guard<std::mutex> lock(enabled_lock);
    if (enabled) enabled_ids.insert(trace_id); else enabled_ids.erase(trace_id);
}

void mon_trace_data_enabled_set(std::uint32_t trace_id, bool enabled) {
    std::lock_guard<std::mutex> lock(enabled_lock);
    if (enabled) data_ids.insert(trace_id); else data_ids.erase(trace_id);
}

void mon_trace_enabled_clear_all() {
    std::lock_guard<std::mutex> lock(enabled_lock);
    enabled_ids.clear();
    data_ids.clear();
}

void mon_trace_hook_set(MonTraceHook hook) { trace_hook.store(hook); }
void mon_ppc_item_hook_set(MonItemHook hook) { item_hook.store(hook); }
