// The calls of the start-up's stand-ins, in order (names such as
// "em_adc_init"), for the tests of the start-up. Goes when the last
// stand-in that writes it goes (issues 20, 39 and the SIM simulator's).
#pragma once

#include <string>
#include <vector>

void board_call_log(const std::string& entry);
std::vector<std::string> board_call_log_get();
void board_call_log_clear();
