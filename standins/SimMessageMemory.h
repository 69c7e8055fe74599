// Stand-in for the SMS storage on the card (`SIMMessageMemory`): an object
// of the UI task subscribed to the short-message record events that the SIM
// upper layer posts there (0x076C, 0x0770 to 0x0772, 0x0775, 0x077A,
// 0x077B). It records each with its arguments; the record images of 0x0770
// and 0x077B, which the receiver owns, are copied and freed. It sends
// nothing: its requests are the upper layer's (sim_msg.h), which tests send
// themselves. Deleted by the issue that builds the SMS memory server.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "SimTypes.h"

// The SMS memory server's number in the UI task, which takes these events
// on the phone.
constexpr std::uint16_t SIM_MESSAGE_MEMORY_STANDIN_OBJECT = 0x4C;

// Creates the object in the running task (whose loop hands simple events to
// their subscribers), registered under `object`, and forgets what it
// recorded before.
void sim_message_memory_standin_create(std::uint16_t object = SIM_MESSAGE_MEMORY_STANDIN_OBJECT);

struct SimMessageMemorySeen {
    std::uint16_t id;                 // the event id
    SimWord a1, a2;                   // its arguments (a2 of 0x0770, a1 of 0x077B: the image's pointer)
    std::vector<std::uint8_t> image;  // 0x0770, 0x077B: the image's bytes (at most 255), else empty
};
// What arrived so far, in order (safe on any thread).
std::vector<SimMessageMemorySeen> sim_message_memory_seen();
// The events of `id` among them.
std::vector<SimMessageMemorySeen> sim_message_memory_seen(std::uint16_t id);
void sim_message_memory_clear();
