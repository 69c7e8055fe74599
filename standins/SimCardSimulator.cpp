#include "SimCardSimulator.h"

#include <atomic>

#include "BoardDrivers.h"

void sim_simulator_data_locate() { board_call_log("sim_simulator_data_locate"); }

namespace {
std::atomic<unsigned> simulator_starts{0};
}

void kavo_sim_simulator_init() { simulator_starts.fetch_add(1); }
unsigned kavo_sim_simulator_init_count() { return simulator_starts.load(); }
