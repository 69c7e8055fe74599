// The network server's signal averaging: samples of level and quality from
// the radio side, averaged over a window of 1 to 5, reported to the server
// as RM block 8 (cause: level, extra: quality) when they change.
#pragma once

#include <cstdint>

void net_signal_report_start();
void net_signal_report_stop();
void net_signal_sample(std::uint8_t level, std::uint8_t quality);
void net_signal_reset_for_test();
