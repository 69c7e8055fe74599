/*
 * Answers the cellular servers' radio calls with constants: preparation, the plain channel lock
 * and the bearer check succeed, while the second lock, the release check and the channel query
 * report failure and leave their outputs untouched.
 */
#include "cs_radio_stubs.h"

bool cs_data_init_radio_prepare() { return true; }
void cs_power_off_radio_prepare() {}
bool l1_test_channel_lock(std::uint16_t, std::uint8_t) { return true; }
bool l1_test_channel_lock_second(std::uint16_t, std::uint8_t) { return false; }
bool l1_test_release_check() { return false; }
bool l1_test_channel_query(std::uint16_t*, std::uint8_t*) { return false; }

// Each output is optional: a null pointer is skipped and the result stays true.
bool stk_bearer_query(std::uint8_t* present, void** first, void** second) {
    if (present) *present = 1;
    if (first) *first = nullptr;
    if (second) *second = nullptr;
    return true;
}

bool stk_bearer_check() { return true; }
void sms_trace_mark(std::uint32_t) {}
void ss_request_end_hook() {}
void gsm_seed_load(std::uint32_t*, std::uint8_t) {}
void gsm_seed_store(std::uint32_t*, std::uint8_t) {}
void cs_trace_stub(std::uint32_t) {}
