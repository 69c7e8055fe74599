/*
 * Logs panel requests and releases as text in call order, under one mutex; the application pointer
 * is ignored, and kind 3 becomes "request 3".
 */
#include "PanelRequests.h"

#include <mutex>

namespace {
std::mutex g_lock;
std::vector<std::string> g_calls;
}  // namespace

void SM_PanelRequest(void*, std::uint8_t kind) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_calls.push_back("request " + std::to_string(kind));
}

void SM_PanelRelease(void*) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_calls.emplace_back("release");
}

std::vector<std::string> sm_panel_standin_calls() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_calls;
}

void sm_panel_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_calls.clear();
}
