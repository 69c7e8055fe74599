#include "SimSmsSimulation.h"

void kavo_sms_simulation_init() {}
