#include "mfetch_browser_hook.h"

#include <atomic>

namespace {
std::atomic<MfetchBrowserCreate> g_create{nullptr};
}  // namespace

void mfetch_browser_hook_set(MfetchBrowserCreate create) { g_create.store(create); }

MfetchBrowserCreate mfetch_browser_hook() { return g_create.load(); }

void* mfetch_browser_create(OocWord object, void* owner) {
    const MfetchBrowserCreate create = g_create.load();
    return create ? create(object, owner) : nullptr;
}
