// Stand-in for the start-ups of the device simulations and of the runtime's
// trace-flag, monitor-link and UI function-key parts that the
// phone-side start runs: each is counted only.
#pragma once

void kavo_hook_states_init();
void kavo_media_module_init();
void kavo_lights_init();
void kavo_vexo_link_init();
void kavo_ui_functionkey_init();

// Start-ups run so far, in order, as their names joined by ' '.
const char* hw_simulation_starts();
