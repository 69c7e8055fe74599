#include "kavo_cs_ss.h"

#include <cstring>

const std::uint8_t ss_sim_group_codes[SS_SIM_GROUPS] = {11, 13, 16, 24, 25, 89};

namespace {
SsNetworkState state;
}

std::uint8_t ss_sim_group_mask(std::uint8_t) { return 0; }
bool ss_sim_group_match(std::uint8_t, std::uint8_t) { return false; }
void ss_sim_notify_fill(SsNotifyRecord* record, std::uint16_t, std::uint8_t) { std::memset(record, 0, sizeof *record); }
std::uint8_t* ss_sim_info_text() { return nullptr; }
void ss_sim_operation(std::uint8_t, std::uint16_t, char*, std::uint8_t) {}
void ss_sim_register(std::uint16_t, std::uint8_t*, std::uint8_t, std::uint8_t*, std::uint8_t, std::uint8_t,
                     std::uint8_t) {}
void ss_sim_password_register(std::uint16_t, char*, char*, char*) {}
void ussd_sim_request(std::uint32_t, std::uint8_t*, std::uint8_t, std::uint8_t) {}
void kavo_ss_notify_cfu() {}
void kavo_ussd_network_notify() {}
void kavo_ussd_support_toggle() {}
bool ss_sim_password_check(const char*) { return true; }
std::uint8_t ss_sim_forwarding_activate(std::uint16_t, SsResultRecord*, std::uint8_t) { return 17; }
std::uint8_t ss_sim_registered_groups(std::uint16_t, std::uint8_t) { return 0; }
void ss_sim_interrogation_result(std::uint8_t, SsResultRecord*, std::uint8_t, std::uint16_t) {}
std::uint8_t ss_sim_forwarding_features(std::uint8_t, SsForwardingFeature*, std::uint8_t, std::uint16_t) {
    return 0;
}
std::uint8_t* ussd_sim_pack_text(const char*, std::uint8_t* length) {
    *length = 0;
    return nullptr;
}
const char* ussd_sim_dialogue_step(const char*) { return ""; }
const SsNetworkState& ss_sim_state() { return state; }
std::uint8_t ss_sim_forwarding_active(std::uint16_t) { return 0; }
void ss_sim_reset() {}
