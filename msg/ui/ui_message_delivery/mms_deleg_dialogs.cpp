/*
 * Keeps two creator functions in atomics and hands each the owner; until mms_deleg_dialogs_set has
 * stored one, or when it stored null, the matching create returns null.
 */
#include "mms_deleg_dialogs.h"

#include <atomic>

namespace {
std::atomic<MmsDialogCreate> g_folder{nullptr};
std::atomic<MmsDialogCreate> g_compose{nullptr};
}  // namespace

void mms_deleg_dialogs_set(MmsDialogCreate folder, MmsDialogCreate compose) {
    g_folder.store(folder);
    g_compose.store(compose);
}

void* mms_deleg_folder_create(void* owner) {
    MmsDialogCreate c = g_folder.load();
    return c ? c(0, owner) : nullptr;
}

void* mms_deleg_compose_create(void* owner) {
    MmsDialogCreate c = g_compose.load();
    return c ? c(0, owner) : nullptr;
}
