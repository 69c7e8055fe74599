#include "SimCardSimulator.h"

#include "BoardCallLog.h"

#include <mutex>

namespace {
std::mutex g_lock;
std::vector<std::string> g_loads;
}  // namespace

void sim_simulator_data_locate() { board_call_log("sim_simulator_data_locate"); }

void kavo_sim_simulator_init() {}

void sim_atktest_script_load(const char* path) {
    std::lock_guard<std::mutex> g(g_lock);
    g_loads.emplace_back(path ? path : "");
}

std::vector<std::string> sim_atktest_standin_loads() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_loads;
}

void sim_atktest_standin_clear() {
    std::lock_guard<std::mutex> g(g_lock);
    g_loads.clear();
}
