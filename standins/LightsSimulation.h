// Stand-in for the lights simulation's start: only the two objects the
// display simulation uses, the port "KBD_LIGHT_INDICATOR" (input, 1 bit,
// length 1) and the FIFO mailbox "DisplayMbox".
#pragma once

#include "SimTypes.h"

extern SimHandle KbdLightIndicatorHandle;
extern SimHandle DisplayMboxHandle;

// Creates both (once); their results are ignored.
void kavo_lights_init();
