#include "MonitorFieldTest.h"

#include <cstring>

#include "cm_timer.h"
#include "kmf_msg.h"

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
