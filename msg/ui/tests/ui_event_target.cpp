/*
 * Gathers the events of all targets in one list under one lock, each with the task it ran in. A
 * send to a target lands in Record, and events() and tasks() pick out the target's own entries in
 * order of arrival, so with no event in between, index i means the same event in both.
 */
#include "ui_event_target.h"

#include <cstddef>

namespace ui_test {

namespace {

std::mutex g_lock;
struct Record_ {
    const EventTarget* target;
    Event event;
    os_task_id task;
};
std::vector<Record_> g_events;

OocWord Record(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The sender knows the embedded object's address, so the offset leads back to the target
    // around it.
    auto* target = reinterpret_cast<EventTarget*>(static_cast<char*>(obj) - offsetof(EventTarget, object));
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_events.push_back({target, Event{id, a1, a2, a3}, os_running_task_get()});
    }
    // Told after the entry is stored and the lock released, so the woken task finds its event.
    if (target->tell) os_msg_send_no_wait(target->tell, target->word);
    return 0;
}

const OocEvent kEvents[] = {{OOC_DEFAULT, Record}, {0, nullptr}};
const OocClass kClass = {&kClass, nullptr, kEvents, 1, sizeof(OocObject), "UiEventTarget"};

}  // namespace

EventTarget::EventTarget() { object.cls = &kClass; }

std::vector<Event> EventTarget::events() const {
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<Event> out;
    for (const Record_& r : g_events) {
        if (r.target == this) out.push_back(r.event);
    }
    return out;
}

std::vector<os_task_id> EventTarget::tasks() const {
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<os_task_id> out;
    for (const Record_& r : g_events) {
        if (r.target == this) out.push_back(r.task);
    }
    return out;
}

void EventTarget::clear() {
    std::lock_guard<std::mutex> lock(g_lock);
    std::erase_if(g_events, [this](const Record_& r) { return r.target == this; });
}

}  // namespace ui_test
