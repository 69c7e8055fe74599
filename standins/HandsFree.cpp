/*
 * Hands out one static object whose three events share a handler that appends the event's number
 * to a list. The list is guarded by a mutex, so it can be read or cleared from another thread than
 * the one that sends.
 */
#include "HandsFree.h"

#include <mutex>

#include "ooc.h"

namespace {

std::mutex g_lock;
std::vector<std::uint16_t> g_events;

struct HandsFreeStandin {
    const OocClass* cls;
    void* requester;
};
HandsFreeStandin g_app;

OocWord Record(void*, std::uint16_t id, OocWord, OocWord, OocWord) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_events.push_back(id);
    return 0;
}

// The class below states a count of 3, which leaves out the terminator; a new event needs both
// changed.
const OocEvent kEvents[] = {{0x7460, Record}, {0x7461, Record}, {0x7462, Record}, {0, nullptr}};
const OocClass HandsFree_Class = {&HandsFree_Class, nullptr, kEvents, 3, sizeof(HandsFreeStandin), "ihf_gsm_ujx2"};

}  // namespace

void* ihf_gsm_ujx2Application_create(void* requester) {
    g_app.cls = &HandsFree_Class;
    g_app.requester = requester;
    return &g_app;
}

std::vector<std::uint16_t> hands_free_standin_events() {
    std::lock_guard<std::mutex> lock(g_lock);
    // The copy is made while the lock is still held.
    return g_events;
}
void hands_free_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_events.clear();
}
