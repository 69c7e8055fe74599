// Stand-in for the start-ups of the device simulations and of the runtime's
// trace-flag, monitor-link and UI function-key parts that the phone-side
// start runs: they do nothing yet.
#pragma once

void kavo_vexo_link_init();
void kavo_ui_functionkey_init();
