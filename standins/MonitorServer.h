// Stand-in for the monitor server (resource 0x38, object 0x1A of
// MONITOR_TASK) until the core device servers come: it records the event
// reports (message 0x0E) and every other message it gets; it answers
// nothing. Create it on demand from MONITOR_TASK's start table.
#pragma once

#include <cstdint>
#include <vector>

constexpr std::uint16_t MON_SERVER_STANDIN_OBJECT = 0x1A;
constexpr std::uint8_t MON_SERVER_RESOURCE = 0x38;

void mon_server_standin_create(std::uint16_t object);
std::vector<std::vector<std::uint8_t>> mon_server_standin_log();
// Waits up to `seconds` for an event report with the 16-bit event code.
bool mon_server_standin_wait_event(std::uint16_t code, unsigned seconds);
void mon_server_standin_clear();
