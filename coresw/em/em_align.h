// The measurement sequence of production test clients (request 0x28): a
// list of channels read in steps of a period, each optionally waiting for a
// reading to reach a condition, with an overall time-out; the results go to
// the client as message 0x29.
#pragma once

#include <cstddef>
#include <cstdint>

struct em_align_link {
    std::uint8_t (*terminal_state)();                  // the terminal-control state
    std::uint8_t (*charging_control)(const std::uint8_t* request);  // 8 bytes; 1 accepted
    void (*send_result)(const std::uint8_t* message, std::size_t length);
};
void em_align_link_set(const em_align_link* link);

// A request 0x28 (header included): 1 when the sequence runs, 2 when it was
// refused or finished in its first step.
std::uint8_t em_align_start(const std::uint8_t* request, std::size_t length);
// Claims 103 (time-out) and 104 (step), 180 and 181.
bool em_align_event(std::uint16_t code);
bool em_align_running();

void em_align_reset_for_test();
