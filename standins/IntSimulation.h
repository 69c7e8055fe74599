// Stand-in for the interrupt simulation: raising the simulated IRQ and FIQ.
// Until the interrupt threads exist a raise is only counted and reported to
// a hook.
#pragma once

#include "SimTypes.h"

// Raises the interrupt line of the port "IRQ" or "FIQ"; any other handle is
// a programming error. May be called on any thread.
void kavo_interrupt_raise(SimHandle port, int unused);

// Number of raises of the line so far.
unsigned long kavo_interrupt_raise_count(SimHandle port);
// Called on the raising thread for every raise (null to remove).
using KavoInterruptRaiseHook = void (*)(SimHandle port);
void kavo_interrupt_raise_hook_set(KavoInterruptRaiseHook hook);
