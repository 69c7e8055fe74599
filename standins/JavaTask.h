// Stand-in for the Java platform services the Java task calls: the Java timer
// handler, the event set-up and one slice of the VM. Counted for tests.
#pragma once

#include "SimTypes.h"

// Non-zero when it handled the timer word (the Java timers' words 346 to 351).
int jam_java_timer_expired(SimWord word);
void jam_event_setup();
void jam_run_vm_slice();

// ---- Test view ----
unsigned long jam_timer_calls();
unsigned long jam_vm_slices();
