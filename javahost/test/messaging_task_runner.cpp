/*
 * Passes a closure from the host to the task as a heap pointer in an event's single argument, then
 * waits for the flag the handler sets.
 */
#include "messaging_task_runner.h"

#include <atomic>

#include "cm_taskloop.h"
#include "jvm_driver.h"
#include "tasks.h"

namespace jvm_messaging_runner {

namespace {

struct Call {
    std::function<void()> call;
    std::atomic<bool> done{false};
};

std::uint16_t g_event = 0;

int Take(CM_SimpleEvent* e) {
    if (CM_SimpleEvent_Id(e) != g_event || CM_SimpleEvent_Count(e) != 1) return 0;
    auto* c = reinterpret_cast<Call*>(e->args[0]);
    c->call();
    // Must stay the last use of c: the waiting host deletes it once this reads true.
    c->done.store(true);
    return 0;  // the loop frees the block
}

}  // namespace

void Use(std::uint16_t event) {
    // Keeps the low 13 bits clear of the count flag at bit 14.
    g_event = event & 0x1FFF;
    tasks::messaging_task_events_use(Take);
}

bool OnMessagingTask(std::function<void()> call, int waitMs) {
    auto* c = new Call;
    c->call = std::move(call);
    constexpr std::uint16_t kOneArgument = 1 << 14;
    if (messaging_event_post_from_host(kOneArgument | g_event, reinterpret_cast<SimWord>(c), 0, 0) != 0) {
        delete c;
        return false;
    }
    // On a timeout c stays allocated, because the posted event still points to it.
    if (!JvmWaitFor([c] { return c->done.load(); }, waitMs)) return false;
    delete c;
    return true;
}

}  // namespace jvm_messaging_runner
