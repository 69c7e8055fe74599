#include "UiEventPost.h"

#include <cstdlib>
#include <mutex>

namespace {
std::mutex g_lock;
std::vector<UiEventRecord> g_events;
}  // namespace

void* ui_event_block_alloc(std::size_t length) { return std::malloc(length ? length : 1); }
void ui_event_block_free(void* block) { std::free(block); }

int ui_event_post_from_host(std::uint16_t word, SimWord a1, SimWord a2, SimWord a3) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_events.push_back({word, {a1, a2, a3}});
    return 0;
}

std::vector<UiEventRecord> UiEventsPosted() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_events;
}

void UiEventsResetForTest() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_events.clear();
}
