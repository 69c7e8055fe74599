// Stand-in for the runtime's phone-side start: the objects that the register
// blocks use (the timer mailbox, the interrupt lines, the register trace
// ports and the test buttons). The tasks, the RPC gateway, the interrupt
// threads and the function keys come with the full start.
#pragma once

#include "SimTypes.h"

extern SimHandle MCUTimerMailbox;     // "MCUTimerMailbox", FIFO
extern SimHandle IRQInterruptHandle;  // port "IRQ"
extern SimHandle FIQInterruptHandle;  // port "FIQ"
extern SimHandle ASICTraceWrite;      // port "AsicWrite"
extern SimHandle ASICTraceRead;       // port "AsicRead"
extern SimHandle VEXOTraces;          // port "VEXOTraces"

// Creates the objects above and the test buttons; a failed creation is a
// failed assertion. Runs once; later calls do nothing.
void kavo_simulation_init();
