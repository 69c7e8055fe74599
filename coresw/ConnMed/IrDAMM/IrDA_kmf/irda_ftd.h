// The IrDA field test: an infrared link test switched on by a test tool on
// the link protocol, and its counters reported every 100 ticks.
#pragma once

#include <cstdint>

struct irda_ftd_state {
    std::uint8_t test_switch;   // 0 off, 0xFF on
    std::uint8_t link_stopped;  // 1 while the IrLAP link test is not running
    std::uint8_t* request;      // the stored report request, or null
    std::uint8_t report[4];     // flags of items 0x0E02 to 0x0E05
    std::uint32_t fourth_counter;
};
extern irda_ftd_state irda_ftd;

void ftd_link_test(std::uint8_t on);
void ftd_counters_reset();
// Both take the message.
void ftd_request_ready(std::uint8_t* message);
std::uint8_t ftd_request_active(std::uint8_t* message);  // the module's next state
void ftd_report_send();  // IRDA_FTD_TIMER, restarted with 100 ticks

constexpr std::uint32_t IRDA_FTD_TRACE_REPORT = 0x3E0200;
