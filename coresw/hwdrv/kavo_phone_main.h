// The phone software's entry into the simulation: binds the phone side to the
// runtime through its call-back table, then hands over to the runtime's main
// loop.
#pragma once

#include "SimulationStart.h"

// The phone side's call-back table (the runtime writes its call slot).
extern SimCallbackTable kavo_callback_table;

// Registers the phone's services with the runtime (SimPhoneServices.h).
void kavo_phone_services_register();
// Registers the phone's services and binds the phone side to the runtime;
// ends the process with exit code 1 when the runtime refuses.
void kavo_phone_init();
// The entry run by the simulation thread; the arguments are not used. Does
// not return.
[[noreturn]] void kavo_phone_main(int argc, char** argv);
