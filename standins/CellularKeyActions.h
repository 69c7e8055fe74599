// Stand-in for the cellular network simulation's supplementary-service test
// actions behind the function keys: every action is recorded by name, in
// order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

void kavo_cs_network_release(std::uint8_t a, std::uint8_t b, std::uint8_t c);
void kavo_cs_ussd_notify(const char* text);
void kavo_cs_flag2_toggle();            // key 35

// What ran so far, as lines ("network_release 3 21 7", "ussd <text>", ...).
std::vector<std::string> kavo_cs_actions_log();
