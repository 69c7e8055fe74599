// Stand-in for the SIM card simulator: its start-up does nothing yet; its
// data preparation is logged with the other start-up stand-ins.
#pragma once

// Locates the SIM card simulator's data block.
void sim_simulator_data_locate();

// The simulator's start-up (its task, mailbox and semaphores).
void kavo_sim_simulator_init();
