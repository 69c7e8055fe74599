#include <cstddef>

#include "kmf_msg.h"
#include "os_mem.h"
#include "wap_common.h"

static_assert(offsetof(WapEvent, node) == 0, "a queued node is its event");

namespace {
const WapEventOps kDefaultOps = {wap_event_delete};
constexpr std::uint8_t kBuild = 6;
}  // namespace

void wap_event_construct(WapEvent* event, std::uint16_t id) {
    WapTraceScope t(kBuild, "wap_event_construct");
    wap_node_construct(&event->node);
    wap_ref_clear(&event->sender);
    wap_ref_clear(&event->peer);
    event->ops = &kDefaultOps;
    event->id = id;
    event->flags = 0;
    event->transaction = 0;
    event->data = nullptr;
}

void wap_event_destruct(WapEvent* event) {
    WapTraceScope t(kBuild, "wap_event_destruct");
    if (event->data) {
        if (event->flags & WAP_EVENT_DATA_MSG) CM_KMFMes_Free(static_cast<std::uint8_t*>(event->data));
        else os_block_dealloc(event->data);
        event->data = nullptr;
    }
    wap_ref_release(&event->peer);
    wap_ref_release(&event->sender);
    wap_node_destruct(&event->node);
}

WapEvent* wap_event_new(std::uint16_t id, void* data) {
    auto* event = static_cast<WapEvent*>(os_block_alloc(sizeof(WapEvent)));
    if (!event) return nullptr;
    wap_event_construct(event, id);
    event->data = data;
    return event;
}

WapEvent* wap_event_new_msg(std::uint16_t id, std::uint8_t* message) {
    WapEvent* event = wap_event_new(id, message);
    if (event) event->flags |= WAP_EVENT_DATA_MSG;
    return event;
}

void wap_event_delete(WapEvent* event) {
    if (!event) return;
    wap_event_destruct(event);
    os_block_dealloc(event);
}

// ---- Event queues ----

void wap_event_queue_construct(WapEventQueue* queue) {
    WapTraceScope t(kBuild, "wap_event_queue_construct");
    wap_list_construct(&queue->active);
    wap_list_construct(&queue->saved);
}

namespace {
void DeleteAll(WapList* list) {
    while (WapNode* n = list->head) {
        wap_node_unlink(n);
        wap_event_dispose(wap_event_of(n));
    }
}
}  // namespace

void wap_event_queue_destruct(WapEventQueue* queue) {
    WapTraceScope t(kBuild, "wap_event_queue_destruct");
    DeleteAll(&queue->active);
    DeleteAll(&queue->saved);
}

WapEvent* wap_event_queue_get(WapEventQueue* queue, int merge) {
    if (merge && queue->saved.head) wap_list_move_all(&queue->active, &queue->saved);
    WapNode* n = queue->active.head;
    if (!n) return nullptr;
    wap_node_unlink(n);
    return wap_event_of(n);
}

int wap_event_queue_put(WapEventQueue* queue, WapEvent* event) {
    wap_ref_lock(&event->sender);
    wap_ref_lock(&event->peer);
    wap_list_add_tail(&queue->saved, &event->node);
    return queue->active.head ? 1 : 0;
}
