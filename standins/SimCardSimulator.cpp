#include "SimCardSimulator.h"

#include "BoardCallLog.h"

void sim_simulator_data_locate() { board_call_log("sim_simulator_data_locate"); }

void kavo_sim_simulator_init() {}
