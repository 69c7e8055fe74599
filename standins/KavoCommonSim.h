// Stand-in for the common simulation start-up and the remote-party function
// keys: the start steps do nothing yet, and the 52-entry function-key table
// holds counting actions (entries 50 and 51 hold none).
#pragma once

constexpr unsigned KAVO_FUNCTION_KEYS = 52;
using KavoFunctionKeyAction = void (*)();
extern const KavoFunctionKeyAction kavo_functionkey_table[KAVO_FUNCTION_KEYS];

void kavo_common_sim_init();
void kavo_common_sim_start();
void kavo_common_sim_phone_ready();

// How often the action of key n ran (0 for a key without action).
unsigned kavo_functionkey_runs(unsigned key);
