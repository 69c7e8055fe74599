// Stand-in for the SMS network simulation's host ports and test files: their
// set-up at simulation start does nothing yet.
#pragma once

void kavo_sms_simulation_init();
