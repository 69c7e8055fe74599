// Stand-in for the cellular network simulation's call actions behind the
// function keys: every action is recorded by name, in order.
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
void kavo_cs_caller_setting_toggle();
void kavo_cs_network_state_toggle();

// What ran so far, as lines ("mt_call_start", "call_network_event 7", ...).
std::vector<std::string> kavo_cs_actions_log();
