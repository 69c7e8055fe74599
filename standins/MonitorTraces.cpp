#include "MonitorTraces.h"

#include "cm_timer.h"
#include "kmf_msg.h"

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
}  // namespace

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

void mon_trace_id(std::uint32_t trace_id) { mon_trace_send(trace_id); }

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

// ---- Field-test data ----

void mon_ftd_init(MonFtdContext* context, void* object) {
    *context = MonFtdContext{};
    context->object = object;
    context->timer = CM_Timer_Create(CM_TIMER_ONESHOT, 0, object);
}

namespace {

std::uint8_t* ftd_answer(MonFtdContext* context, const std::uint8_t* req, std::uint32_t length) {
    if (!req || length < 4) return nullptr;
    std::uint32_t count = req[3];
    if (length < 4 + count * 2) count = (length - 4) / 2;
    std::uint8_t values[32 * 260];
    std::uint32_t size = 0;
    std::uint32_t answered = 0;
    for (std::uint32_t i = 0; i < count && size + 4 + 256 <= sizeof values; ++i) {
        const std::uint16_t id = static_cast<std::uint16_t>(req[4 + i * 2] << 8 | req[5 + i * 2]);
        const MonFtdItem* item = nullptr;
        for (std::uint16_t k = 0; k < context->count; ++k)
            if (context->items[k].id == id) item = &context->items[k];
        std::uint8_t* out = values + size;
        out[0] = static_cast<std::uint8_t>(id >> 8);
        out[1] = static_cast<std::uint8_t>(id);
        if (!item) {
            out[2] = 0xFF;
            out[3] = 0;
            size += 4;
        } else {
            out[2] = item->type;
            std::uint8_t value[256];
            const std::uint8_t n = item->reader(nullptr);
            item->reader(value + 1);
            out[3] = n;
            std::memcpy(out + 4, value + 1, n);
            size += 4 + n;
        }
        ++answered;
    }
    std::uint8_t* msg = CM_KMFMes_Alloc(4 + size);
    msg[0] = req[0];
    msg[1] = 0xF0;
    msg[2] = static_cast<std::uint8_t>(req[2] + 1);
    msg[3] = static_cast<std::uint8_t>(answered);
    std::memcpy(msg + 4, values, size);
    return msg;
}

}  // namespace

std::uint8_t* mon_ftd_data_req(MonFtdContext* context, const std::uint8_t* request, std::uint32_t length) {
    return ftd_answer(context, request, length);
}

std::uint8_t* mon_ftd_data_ind_req(MonFtdContext* context, const std::uint8_t* request, std::uint32_t length) {
    std::uint8_t* answer = ftd_answer(context, request, length);
    if (answer) CM_Timer_Start(context->timer, 200);
    return answer;
}

void mon_ftd_timer_expired(MonFtdContext* context, std::uint32_t handle) {
    if (handle == context->timer) ++context->reports;
}

void mon_ftd_delete(MonFtdContext* context) {
    if (context->timer) CM_Timer_Delete(context->timer);
    context->timer = 0;
}
