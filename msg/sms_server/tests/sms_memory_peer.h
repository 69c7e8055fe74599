// The SMS memory server (resource 0x14) as the SMS server's own tests script
// it: an object of the running task that records every message it gets and
// answers the write request 0x00 with 0x01 (locations from 1 per memory
// named; result 3 with both memory-status sub-blocks while a test has that
// memory full) and the memory status request 0x08 with 0x09 (the result a
// test sets, both memory-status sub-blocks); other requests get the common
// not-supported answer. It sends the indications 0x0B and 0x1A when a test
// asks. The SMS server's tests meet the memory's states (a SIM memory not
// ready, a full memory, an erase, every memory ready) at the moment each
// test wants them, which the real server (msg/sms_memory) reaches only
// through a card and a store of its own; the tests of the server's users
// (sms_road_support.h) and of the SIM memory on the card have the real one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The SMS memory server's number, which the phone has in the UI task.
constexpr std::uint16_t SMS_MEMORY_PEER_OBJECT = 0x4C;
constexpr std::uint8_t SMS_MEMORY_PEER_RESOURCE = 0x14;

// Creates the object in the running task, registered under `object` on
// resource 0x14, and forgets what it recorded and was told before.
void sms_memory_peer_create(std::uint16_t object = SMS_MEMORY_PEER_OBJECT);

// A message of resource 0x14 that reached the peer.
struct SmsMemoryPeerRequest {
    std::uint16_t key;                // resource << 8 | message id
    std::vector<std::uint8_t> bytes;  // the payload
    std::uint32_t ms;                 // the phone's clock when it arrived
};
// What arrived so far, in order (safe on any thread).
std::vector<SmsMemoryPeerRequest> sms_memory_peer_requests();
// The memories a write finds full (memory 0, any, is full when both are);
// the result of the next memory status replies (0 done, 15 the SIM memory
// not ready, ...). Safe on any thread; a new peer starts with room
// everywhere, result 0 and locations from 1.
void sms_memory_peer_full_set(bool sim, bool phone);
void sms_memory_peer_status_result_set(std::uint8_t result);
// Sends the erase indication 0x0B (`bytes`: its payload, at least 2 bytes;
// empty: {0, 0x0B, 0, 0}) or the ready indication 0x1A to every subscriber;
// call it in the peer's task.
void sms_memory_peer_erased_indicate(const std::vector<std::uint8_t>& bytes = {});
void sms_memory_peer_ready_indicate();
