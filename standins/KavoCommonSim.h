// Stand-in for the common simulation start-up and the remote-party function
// keys (the runtime periphery work, issue 22, builds them): the start runs
// only the energy-management ASIC simulation's start; in the 52-entry
// function-key table keys 20, 23 and 30 feed the charger, the accessory and
// the fourth event of that simulation, keys 5 and 6 step the SIM toolkit
// test scripts, key 24 does nothing, the others count their runs (entries
// 50 and 51 hold none).
#pragma once

constexpr unsigned KAVO_FUNCTION_KEYS = 52;
using KavoFunctionKeyAction = void (*)();
extern const KavoFunctionKeyAction kavo_functionkey_table[KAVO_FUNCTION_KEYS];

void kavo_common_sim_init();
void kavo_common_sim_start();
void kavo_common_sim_phone_ready();

// How often the action of key n ran (0 for a key without a counting action).
unsigned kavo_functionkey_runs(unsigned key);
