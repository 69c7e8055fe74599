// Stand-in for the framework object of the browser's view widget (the
// document layer comes later): it takes the expiries of the browser timers'
// framework timers (event 0x1A1A) and hands them back by the user byte.
#pragma once

// The widget's framework object, made on first use.
void* browser_view_widget_object();
