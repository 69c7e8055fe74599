/*
 * Counts idle steps and logs sent keys for tests, with an optional hook called from each step.
 */
#include "PanelServer.h"

#include <atomic>
#include <mutex>

namespace {
std::mutex g_lock;
std::vector<PanelKeySent> g_keys;
std::atomic<unsigned long> g_steps{0};
std::atomic<PanelIdleHook> g_hook{nullptr};
}  // namespace

void panel_idle_step() {
    g_steps.fetch_add(1);
    // The hook is loaded once, so clearing it meanwhile cannot turn the call into a null one;
    // g_lock is not held, so the hook may send keys or reset.
    if (PanelIdleHook hook = g_hook.load()) hook();
}

void MessageParser_SendKey(std::uint32_t code, std::uint32_t kind, std::uint32_t flags) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_keys.push_back({code, kind, flags});
}

std::vector<PanelKeySent> panel_keys_sent() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_keys;
}

unsigned long panel_idle_step_count() { return g_steps.load(); }

void panel_idle_hook_set(PanelIdleHook hook) { g_hook.store(hook); }

void panel_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_keys.clear();
    g_steps.store(0);
    g_hook.store(nullptr);
}
