// Stand-in for the SMS storage on the card (`SIMMessageMemory`) and for the
// SMS memory server (resource 0x14) as the SMS server uses it: an object of
// the UI task subscribed to the short-message record events that the SIM
// upper layer posts there (0x076C, 0x0770 to 0x0772, 0x0775, 0x077A,
// 0x077B). It records each with its arguments; the record images of 0x0770
// and 0x077B, which the receiver owns, are copied and freed. Its card
// requests are the upper layer's (sim_msg.h), which tests send themselves.
// On resource 0x14 it records every message it gets and answers the write
// request 0x00 with 0x01 (locations from 1 per memory named; result 3 with
// both memory-status sub-blocks while a test has that memory full) and the
// memory status request 0x08 with 0x09 (the result a test sets, both
// memory-status sub-blocks); other requests get the not-supported message.
// It sends the indications 0x0B and 0x1A when a test asks. Deleted by the
// issue that builds the SMS memory server.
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

// ---- Resource 0x14 ----

constexpr std::uint8_t SIM_MESSAGE_MEMORY_RESOURCE = 0x14;

// A message of resource 0x14 that reached the stand-in.
struct SimMessageMemoryRequest {
    std::uint16_t key;                // resource << 8 | message id
    std::vector<std::uint8_t> bytes;  // the payload
    std::uint32_t ms;                 // the phone's clock when it arrived
};
// What arrived so far, in order (safe on any thread).
std::vector<SimMessageMemoryRequest> sim_message_memory_requests();
// The memories a write finds full (memory 0, any, is full when both are);
// the result of the next memory status replies (0 done, 15 the SIM memory
// not ready, ...). Safe on any thread; a new stand-in starts with room
// everywhere, result 0 and locations from 1.
void sim_message_memory_full_set(bool sim, bool phone);
void sim_message_memory_status_result_set(std::uint8_t result);
// Sends the erase indication 0x0B (`bytes`: its payload, at least 2 bytes;
// empty: {0, 0x0B, 0, 0}) or the ready indication 0x1A to every subscriber;
// call it in the stand-in's task.
void sim_message_memory_erased_indicate(const std::vector<std::uint8_t>& bytes = {});
void sim_message_memory_ready_indicate();
