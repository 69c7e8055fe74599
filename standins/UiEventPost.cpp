#include "UiEventPost.h"

#include <cstdlib>
#include <deque>
#include <mutex>
#include <unordered_set>

namespace {
// The most recent posts are kept for the tests; the blocks of older ones are
// released, so that a stream of posts does not hold memory for ever.
constexpr std::size_t kKeptEvents = 256;

std::mutex g_lock;
std::deque<UiEventRecord> g_events;
std::unordered_set<void*> g_blocks;

void Release(const UiEventRecord& record) {
    for (SimWord arg : record.args) {
        void* block = reinterpret_cast<void*>(arg);
        if (g_blocks.erase(block)) std::free(block);
    }
}
}  // namespace

void* ui_event_block_alloc(std::size_t length) {
    void* block = std::malloc(length ? length : 1);
    if (block) {
        std::lock_guard<std::mutex> lock(g_lock);
        g_blocks.insert(block);
    }
    return block;
}

void ui_event_block_free(void* block) {
    if (!block) return;
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_blocks.erase(block)) std::free(block);
}

int ui_event_post_from_host(std::uint16_t word, SimWord a1, SimWord a2, SimWord a3) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_events.push_back({word, {a1, a2, a3}});
    if (g_events.size() > kKeptEvents) {
        Release(g_events.front());
        g_events.pop_front();
    }
    return 0;
}

std::vector<UiEventRecord> UiEventsPosted() {
    std::lock_guard<std::mutex> lock(g_lock);
    return {g_events.begin(), g_events.end()};
}

void UiEventsResetForTest() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_events.clear();
}
