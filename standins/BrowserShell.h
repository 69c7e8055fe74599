// Stand-in for the browser shell (the document layer comes later): while it
// runs, the Msg dispatcher is enabled, and at its construction it keeps the
// browser view widget's framework object in context component 28.
#pragma once

// Constructed and initialized with the view widget's framework object.
void browser_shell_start(void* viewWidgetObject);
// Terminated: the Msg dispatcher is disabled.
void browser_shell_stop();
