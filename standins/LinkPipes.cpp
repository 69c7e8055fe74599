// Stand-in for the link pipes (a later issue builds them).
#include "LinkPipes.h"

#include <mutex>

namespace {
std::mutex g_lock;
std::vector<std::uint16_t> g_timers;
}  // namespace

void zn_pipe_init() {}
// Refused: the caller keeps the message and frees it.
std::uint8_t zn_pipe_router(std::uint8_t*) { return 10; }
void zn_pipe_timer(std::uint16_t os_timer) {
    std::lock_guard<std::mutex> g(g_lock);
    g_timers.push_back(os_timer);
}
void zn_pipe_device_lost(std::uint8_t) {}

std::vector<std::uint16_t> link_pipes_standin_timers() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_timers;
}
