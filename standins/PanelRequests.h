// Stand-in for the UI platform's panel request management of generated
// applications: records each request and release; no panel is opened or
// closed. Deleted by the issue that builds the lists and menus.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Asks for the application's panel of `kind` (closing the open one first).
void SM_PanelRequest(void* app, std::uint8_t kind);
// Closes the application's open panel.
void SM_PanelRelease(void* app);

// ---- Test view ----
// "request K" and "release" in order.
std::vector<std::string> sm_panel_standin_calls();
void sm_panel_standin_reset();
