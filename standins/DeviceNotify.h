// Stand-in for the host notifications: warnings to the host's log listener.
#pragma once

// Reports a warning to the host. Until the host bridge exists the text goes
// to standard error and to the hook below.
void Device_Warning(const char* text);

// Test hook: receives every warning (null to remove).
using DeviceWarningHook = void (*)(const char* text);
void DeviceWarningSetHook(DeviceWarningHook hook);
