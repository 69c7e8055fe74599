// Stand-in for the new-message notifier of the SMS applications
// (smssnApplication): one notifier, made the first time it is asked for
// and given again after. It records the events it is sent: 0x9965 (start),
// 0x9961 (a store location), 0x9964 (location, concatenated flag) of a new
// stored message, 0x9963 (a delivery report dealt with) and 0x9960 (the
// message memory is full). A test makes it answer its owner with 0x9966
// (the user let the message wait) or 0x9967 and the 4-byte choice record
// {action, a byte, message index} (the record the owner's, copied by it
// during the call). Deleted by the issue that builds the new-message
// notifier.
// Its entry point carries a name of its own, so the callers not switched
// yet and those already on the real notifier (msg/apps/sms) share one
// program.
#pragma once

#include <cstdint>
#include <vector>

#include "ooc.h"

constexpr std::uint16_t SMSSN_MEMORY_FULL = 0x9960;
constexpr std::uint16_t SMSSN_STORED = 0x9961;
constexpr std::uint16_t SMSSN_REPORT_DONE = 0x9963;
constexpr std::uint16_t SMSSN_NEW_MESSAGE = 0x9964;
constexpr std::uint16_t SMSSN_START = 0x9965;
constexpr std::uint16_t SMSSN_WAIT = 0x9966;
constexpr std::uint16_t SMSSN_CHOSEN = 0x9967;

// The choice record of 0x9967 (4 bytes).
struct SmssnChoice {
    std::uint8_t action;  // 1 read the message now; others show the inbox
    std::uint8_t value;
    std::uint16_t index;  // the message index
};
static_assert(sizeof(SmssnChoice) == 4);

void* smssn_standin_create(OocWord object, void* owner);

// ---- Test script ----
struct SmssnSeen {
    std::uint16_t event;
    OocWord a1, a2;
};
void smssn_standin_reset();  // forgets what it saw (the notifier stays)
std::vector<SmssnSeen> smssn_standin_seen();
// Answers the owner (the UI task's); false without a notifier or owner.
bool smssn_standin_wait();
bool smssn_standin_choose(std::uint8_t action, std::uint8_t value, std::uint16_t index);
