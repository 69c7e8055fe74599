// Stand-in for the SIM card simulator: its start-up does nothing yet; its
// data preparation is logged with the other start-up stand-ins; the toolkit
// test scripts it is asked to load are recorded, not read.
#pragma once

#include <string>
#include <vector>

// Locates the SIM card simulator's data block.
void sim_simulator_data_locate();

// The simulator's start-up (its task, mailbox and semaphores).
void kavo_sim_simulator_init();

// Loads the toolkit test script at `path` (relative to the run folder) in
// place of the one loaded.
void sim_atktest_script_load(const char* path);

// ---- Test view ----
// The paths asked for, in order.
std::vector<std::string> sim_atktest_standin_loads();
void sim_atktest_standin_clear();
