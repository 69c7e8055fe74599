// Stand-in for the phone's SIM link layer (the task SIM_L2_TASK runs it)
// until the SIM card server is wired in. It names its receiver to the card
// simulator, sets up the simulated SIM interface, resets the card, and reads
// EF IMSI (SELECT 7F20, SELECT 6F07, READ BINARY 9) with T=0 frames: the
// header, the card's procedure byte, the data; the IMSI goes to the SIM
// server's stand-in. The card's answers arrive at sim_l2_receive, each as
// one block.
#pragma once

#include <cstdint>
#include <vector>

constexpr std::uint8_t SIM_L2_TASK_ID = 45;

// The link layer's transmit hook: a frame {16-bit length, type, bytes}; type
// 1 goes to the card, type 3 with first byte 1 resets it, other frames go
// nowhere.
void sim_l2_send_hook(const std::uint8_t* frame);
// Takes a block {16-bit length, type, bytes} of `size` bytes: the card's
// answer bytes, fed to the receiver one by one. Returns the length taken.
std::uint32_t sim_l2_receive(const std::uint8_t* block, std::uint32_t size);
// The task's entry (the real link layer's entry is SIM_L2_TASK_entry).
void sim_l2_standin_entry();

// ---- Test view ----
// The answers received so far, one per block, in order.
std::vector<std::vector<std::uint8_t>> sim_l2_standin_received();
// Has the task send the card a reset (from a phone task); the answer, when
// the card gives one, is received like any other.
void sim_l2_standin_reset_request();
// True once the start-up read EF IMSI.
bool sim_l2_standin_started();
