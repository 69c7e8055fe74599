#include "ToneService.h"

#include <mutex>

namespace {
std::mutex g_lock;
std::vector<const void*> g_seen;
}  // namespace

int tone_event_handle(void* block) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_seen.push_back(block);
    return 1;
}

std::vector<const void*> tone_events_seen() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_seen;
}

void tone_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_seen.clear();
}
