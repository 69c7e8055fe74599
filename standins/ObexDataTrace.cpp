// Stand-in for the OBEX data trace (the connectivity subsystem comes later).
#include "ObexDataTrace.h"

#include <mutex>

namespace {
std::mutex g_lock;
std::uint32_t g_count = 0;
std::string g_last;
}  // namespace

void obex_trace_data(std::uint32_t, const void* data, std::uint32_t length) {
    std::lock_guard<std::mutex> g(g_lock);
    ++g_count;
    g_last.assign(static_cast<const char*>(data), length);
}
std::uint32_t obex_trace_standin_count() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_count;
}
std::string obex_trace_standin_last() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_last;
}
