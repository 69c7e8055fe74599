// The GSM short message server SMS_Server (KMF resource 0x02), one static
// object hosted by CS_MAIN_TASK. It takes its clients' requests, other
// servers' indications and the primitives of the network simulation's
// SMS_TASK, and runs each input in one of 16 transaction slots through one
// state machine: sending, reception and routing, SIM start-up and the
// memory-capacity bookkeeping, SMS parameters and settings, cell broadcast
// routing and port registrations.
#pragma once

#include <cstdint>

struct SMS_Server;

// Constructs the static server object under `object` (the CS main task's
// start table gives 0x50) and registers it on resource 0x02.
void SMS_Server_create(std::uint16_t object);

// The static server object.
SMS_Server* SMS_Server_object();

// One input: a KMF message (`payload`, the sender's `proxy`, `key` =
// resource << 8 | message id), or a network primitive handed over by the
// CS main task with `server`, `proxy` and `key` all 0 (the block is the
// payload; the server frees it and the blocks it points to).
void SMS_Server_receive(SMS_Server* server, void* proxy, std::uint8_t* payload, std::uint16_t key);
