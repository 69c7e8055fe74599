// Stand-in for the panel server of the UI platform: its idle step and the key
// sender of its message parser. Calls are recorded for tests.
#pragma once

#include <cstdint>
#include <vector>

// Asks the panel server to do its pending work when it has some.
void panel_idle_step();
// Sends a key event (code or argument, kind, flags) to the object registered
// for the code.
void MessageParser_SendKey(std::uint32_t code, std::uint32_t kind, std::uint32_t flags);

// ---- Test view ----
struct PanelKeySent {
    std::uint32_t code;
    std::uint32_t kind;
    std::uint32_t flags;
};
std::vector<PanelKeySent> panel_keys_sent();
unsigned long panel_idle_step_count();
// Runs inside every idle step (in the calling task); null removes it.
using PanelIdleHook = void (*)();
void panel_idle_hook_set(PanelIdleHook hook);
void panel_standin_reset();
