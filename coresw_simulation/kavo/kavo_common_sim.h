// The common start of the simulation (clock display port, test-tool link,
// energy-management simulation, UI trace ports) and the 52 function keys
// that stand in for the remote party and the network.
#pragma once

#include <cstdint>

#include "SimTypes.h"

constexpr unsigned KAVO_FUNCTION_KEYS = 52;
using KavoFunctionKeyAction = void (*)();
// Entry n runs when key n is pressed; entries 50 and 51 hold none.
extern const KavoFunctionKeyAction kavo_function_key_table[KAVO_FUNCTION_KEYS];

void kavo_common_sim_init();
void kavo_common_sim_start();
void kavo_common_sim_phone_ready();
void kavo_common_trace_ports_init();

// The trace ports for the UI ("MenuTraces", "PanelTraces"), 0 until created.
extern SimHandle MenuTracesHandle;
extern SimHandle PanelTracesHandle;

// ---- SIM status selector ----

constexpr int KAVO_SIM_STATUS_GROUPS = 11;
constexpr int KAVO_SIM_STATUS_ITEMS = 93;
// Adds the steps to the group and item numbers, wrapping around.
void kavo_sim_status_select(int group_step, int item_step);
int kavo_sim_status_group();
int kavo_sim_status_item();
// The status value of an item (0, 1, 100 to 189, 192).
std::uint8_t kavo_sim_status_value(int item);

// ---- SIM toolkit test scripts ----

// Nothing for a missing name; else frees the loaded script and loads the
// named one (a relative name under the run folder), printing its comments
// with the prefix "*** ". A file that cannot be read leaves no script.
void kavo_sim_script_load(const char* name);
// True while a script is loaded.
bool kavo_sim_script_loaded();

// ---- Key 9 ----

constexpr std::uint8_t KAVO_SIM_UPL_TASK = 44;
constexpr std::uint16_t KAVO_SIM_UPL_TEST_CODE = 42;
constexpr std::uint32_t KAVO_SIM_UPL_TEST_SIZE = 260;
