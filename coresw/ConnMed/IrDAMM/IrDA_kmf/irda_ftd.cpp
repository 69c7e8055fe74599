// Placeholder bodies until the layer is written.
#include "irda_ftd.h"

irda_ftd_state irda_ftd{};
void ftd_link_test(std::uint8_t on) {}
void ftd_counters_reset() {}
void ftd_request_ready(std::uint8_t* message) {}
std::uint8_t ftd_request_active(std::uint8_t* message) { return {}; }
void ftd_report_send() {}
