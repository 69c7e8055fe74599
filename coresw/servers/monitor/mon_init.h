// The monitor's start: the trace's first start before the kernel runs, the
// stored configuration once permanent memory works, and the sinks through
// which the trace reaches the link layer and the fast monitor channel.
#pragma once

#include <cstdint>

#include "mon_trace.h"

constexpr std::uint8_t MON_PMM_GROUP = 0xC1;
constexpr std::uint16_t MON_CONFIG_RECORD = 0;
constexpr std::uint16_t MON_MSG_SPY_RECORD = 4, MON_LINK_SPY_RECORD = 5;

void mon_init();
void mon_config_load();
// The sinks of the phone: link messages through zn_send, the fast monitor
// channel, the link trace hook and the hardware timer.
void mon_trace_sinks_install();
// Zeroes the user names and passwords in a spy's copy of a message (header
// first, `bytes` long): the socket link opening (0x2B26) and PPP
// authentication (0x2B12) and the HTTP server's context and credential
// messages; every other message is left as it is.
void mon_spy_credentials_blank(std::uint8_t* header, std::uint32_t bytes);
