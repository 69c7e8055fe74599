#include "wap_event.h"

#include "os_mem.h"

namespace {

void Release(WAP_Event* event) {
    if (event->data) os_block_dealloc(event->data);
    os_block_dealloc(event);
}

}  // namespace

WAP_Event* wap_event_new(std::uint16_t id, void* data) {
    auto* event = static_cast<WAP_Event*>(os_block_alloc(sizeof(WAP_Event)));
    if (event) *event = WAP_Event{id, data, Release, nullptr, 0};
    return event;
}
