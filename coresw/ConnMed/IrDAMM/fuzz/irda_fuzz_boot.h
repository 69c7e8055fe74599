// The phone of the infrared fuzz targets: the stack's tasks only take what
// the layers post to them, and one task serves each input with the target's
// function.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "irda_harness.h"
#include "link_fuzz_boot.h"

namespace irda_fuzz {

constexpr os_task_id kServer = 2;

inline link_fuzz::Handover g_input;

// Serves each input with `One` (data, size).
template <auto One>
void server() {
    for (;;) {
        g_input.input.wait();
        (void)One(g_input.data, g_input.size);
        g_input.served.post();
    }
}

inline void sink() {
    for (;;) (void)os_msg_receive();
}

// Boots once: the stack's timers, IRDA_TASK and IRDA_MGR_TASK (and
// IRDA_ZN_TASK when asked) as sinks, the server task at `priority`.
template <auto One>
bool boot(const char* name, std::uint8_t priority, bool media_task) {
    static kt::Tables tables;
    irda_test::timers(tables);
    irda_test::tasks(tables, sink, sink);
    if (media_task) tables.task(IRDA_ZN_TASK, "IRDA_ZN_TASK", sink, 80);
    tables.task(kServer, name, server<One>, priority);
    if (media_task) return link_fuzz::boot(tables, {IRDA_TASK, IRDA_MGR_TASK, IRDA_ZN_TASK, kServer});
    return link_fuzz::boot(tables, {IRDA_TASK, IRDA_MGR_TASK, kServer});
}

}  // namespace irda_fuzz
