// Stand-in for the terminal-control server (resource 0x15, object 0x28 of
// CORE_HI_TASK) until the core device servers come: it records every
// message it gets and answers the state-change request 0x01 with 0x64 and
// the power-off request 0x03 with 0x66, with the status a test sets (0 by
// default). Create it on demand from CORE_HI_TASK's start table.
#pragma once

#include <cstdint>
#include <vector>

constexpr std::uint16_t MTC_SERVER_STANDIN_OBJECT = 0x28;
constexpr std::uint8_t MTC_SERVER_RESOURCE = 0x15;

void mtc_server_standin_create(std::uint16_t object);
// The payloads received so far, in order.
std::vector<std::vector<std::uint8_t>> mtc_server_standin_log();
// Waits up to `seconds` for a request with message id `id`; true when one
// came.
bool mtc_server_standin_wait(std::uint8_t id, unsigned seconds);
// The status byte of the answers to 0x01 and 0x03.
void mtc_server_standin_answers(std::uint8_t state_change, std::uint8_t power_off);
void mtc_server_standin_clear();
