// Stand-in for the start-up of the runtime's UI function-key part that the
// phone-side start runs: it does nothing yet.
#pragma once

void kavo_ui_functionkey_init();
