#include "cm_timer.h"
#include "wap_common.h"

namespace {
std::uint8_t g_counter = 0;
}  // namespace

std::uint8_t wap_timer_counter_get() { return g_counter; }

void wap_timer_construct(WapTimer* timer, void* owner, std::uint32_t first, std::uint32_t second,
                         std::uint16_t third) {
    WapTraceScope t(6, "wap_timer_construct");
    wap_node_construct(&timer->node);
    timer->first = first;
    timer->second = second;
    timer->third = third;
    timer->number = g_counter++;
    timer->handle = static_cast<std::uint16_t>(CM_Timer_Create(CM_TIMER_ONESHOT, timer->number, owner));
}

void wap_timer_destruct(WapTimer* timer) {
    WapTraceScope t(6, "wap_timer_destruct");
    if (timer->handle) CM_Timer_Delete(timer->handle);
    timer->handle = 0;
    wap_node_destruct(&timer->node);
}
