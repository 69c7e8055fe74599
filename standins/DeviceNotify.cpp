#include "DeviceNotify.h"

#include <atomic>
#include <cstdio>

namespace {
std::atomic<DeviceWarningHook> g_hook{nullptr};
}

void Device_Warning(const char* text) {
    if (!text) return;
    if (DeviceWarningHook hook = g_hook.load()) {
        hook(text);
        return;
    }
    std::fprintf(stderr, "%s\n", text);
}

void DeviceWarningSetHook(DeviceWarningHook hook) { g_hook.store(hook); }
