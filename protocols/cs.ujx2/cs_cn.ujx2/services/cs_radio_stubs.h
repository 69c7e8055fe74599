// The radio-side functions that the cellular servers call and that have no
// radio behind them here: each gives a fixed answer or does nothing, in the
// caller's task, without state.
#pragma once

#include <cstdint>

// The network server's handling of "CS data initialised", first of all.
bool cs_data_init_radio_prepare();
// The network server, before it sends "CS power off".
void cs_power_off_radio_prepare();
// Radio test interface: a channel lock (channel 0xFFFF releases) is taken.
bool l1_test_channel_lock(std::uint16_t channel, std::uint8_t band);
// A lock of the second kind, and the check after a release: refused.
bool l1_test_channel_lock_second(std::uint16_t channel, std::uint8_t band);
bool l1_test_release_check();
// The field test's channel query: none (the field test shows "OFF").
bool l1_test_channel_query(std::uint16_t* channel, std::uint8_t* band);
// SIM toolkit bearers: one bearer, no bearer records; the check passes.
bool stk_bearer_query(std::uint8_t* present, void** first, void** second);
bool stk_bearer_check();
// The SMS server's and the SMS simulation's trace marks.
void sms_trace_mark(std::uint32_t code);
// The SS server's end of a request.
void ss_request_end_hook();
// The GSM library's random seed storage: not stored.
void gsm_seed_load(std::uint32_t* seed, std::uint8_t kind);
void gsm_seed_store(std::uint32_t* seed, std::uint8_t kind);
// The servers' traced steps.
void cs_trace_stub(std::uint32_t code);
