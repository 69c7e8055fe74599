// What the SIM server's fuzz entries share, and with them the server's unit
// tests: a requester that counts the references the server takes, quiet
// ports, the services cleared, the phone memory blocks alive and the
// requests a service still parks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sim_server.h"

// A requester on the server's resource. Each answer goes to `reply` (none:
// dropped) and is freed after it; `references` counts the duplicates the
// server takes less the releases.
struct SrvFuzzRequester {
    ConnLayer cl;
    int references;
    void (*reply)(const std::uint8_t* message, std::uint16_t length);
};
// A requester with no reference taken, whose answers go to `reply`.
SrvFuzzRequester srv_fuzz_requester(void (*reply)(const std::uint8_t* message, std::uint16_t length));

// The server's ports: its indications and messages to other resources go
// to `ind` and `to_resource` (none: freed), every registration succeeds.
SimSrvPorts srv_fuzz_ports(void (*ind)(void* sender, std::uint8_t* message) = nullptr,
                           int (*to_resource)(std::uint8_t resource, void* sender, std::uint8_t* message) = nullptr);
// The upper layer's constant messages, taken and dropped.
void srv_fuzz_upl_send(std::uint16_t id);

// Every slot but the server's own without a service.
void srv_fuzz_services_clear();
// The phone memory blocks and heap allocations alive.
std::uint32_t srv_fuzz_live_blocks();
// The first request the service in `slot` parks, null when none.
const SimParkedRequest* srv_fuzz_first_parked(SimSrvSlot slot);
