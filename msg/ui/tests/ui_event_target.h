// A framework object of the tests that records every event it is sent
// (id and three values) and, when given a task, tells that task of each
// event with a word of its own.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "ooc.h"
#include "os.h"

namespace ui_test {

struct Event {
    std::uint16_t id;
    OocWord a1, a2, a3;
    bool operator==(const Event&) const = default;
};

struct EventTarget {
    OocObject object;
    // 0: nobody is told.
    os_task_id tell = 0;
    SimWord word = 0;

    EventTarget();
    ~EventTarget() { clear(); }
    EventTarget(const EventTarget&) = delete;
    EventTarget& operator=(const EventTarget&) = delete;
    std::vector<Event> events() const;
    // The task each event ran in, in the same order.
    std::vector<os_task_id> tasks() const;
    void clear();
    void* as_target() { return &object; }
};

}  // namespace ui_test
