/*
 * Keeps one create function in an atomic pointer, so setting and calling it from different threads
 * needs no lock.
 */
#include "msave_dlg_hook.h"

#include <atomic>

namespace {
std::atomic<MsaveDlgCreate> g_create{nullptr};
}  // namespace

void msave_dlg_hook_set(MsaveDlgCreate create) { g_create.store(create); }

MsaveDlgCreate msave_dlg_hook() { return g_create.load(); }

void* msave_dlg_hook_create(OocWord object, void* owner) {
    // One load serves both the test and the call, so a concurrent reset to null cannot come
    // between them.
    const MsaveDlgCreate create = g_create.load();
    return create ? create(object, owner) : nullptr;
}
