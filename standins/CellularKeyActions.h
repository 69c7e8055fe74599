// Stand-in for the cellular network simulation's test actions behind the
// function keys, its SIM simulator commands and its SIM toolkit test-script
// reader: every action is recorded by name, in order; the script reader
// keeps named script objects and counts their steps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

void kavo_cs_mt_call_start();
void kavo_cs_call_network_event();      // network event 7 of the current call
void kavo_cs_call_network_clear();
void kavo_cs_call_connected();
void kavo_cs_call_release_next_cause();
void kavo_cs_call_release_next_cause_idle();
void kavo_cs_call_end_active();
void kavo_cs_ss_operation_reset();
void kavo_cs_ss_state_reset();
void kavo_cs_ss_operation_perform();
void kavo_cs_flag_toggle();             // key 22
void kavo_cs_message_inject_next();
void kavo_cs_message_select_next();
void kavo_cs_message_send_selected();
void kavo_cs_caller_setting_toggle();
void kavo_cs_network_state_toggle();
void kavo_cs_network_release(std::uint8_t a, std::uint8_t b, std::uint8_t c);
void kavo_cs_ussd_notify(const char* text);
void kavo_cs_flag2_toggle();            // key 35
// Posts the 4-byte command with `code` in byte 2 to the SIM simulator.
void kavo_sim_simulator_command_post(std::uint8_t code);

// The script reader.
struct KavoSimScript;
// Null when the name cannot be read as a script.
KavoSimScript* kavo_sim_script_create(const char* name);
void kavo_sim_script_free(KavoSimScript* script);
void kavo_sim_script_print(const KavoSimScript* script, const char* prefix);
void kavo_sim_script_step(KavoSimScript* script);

// What ran so far, as lines ("mt_call_start", "script_create <name>",
// "script_free <name>", "script_print <prefix><name>", "script_step <name>",
// "sim_command 4", "network_release 3 21 7", "ussd <text>", ...).
std::vector<std::string> kavo_cs_actions_log();
// Script objects alive.
int kavo_sim_scripts_alive();
