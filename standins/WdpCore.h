// Stand-in for the WDP core: handle lookup, the events of the WDP server
// recorded and answered as a test says, the three modules, and the SMS
// bearer adapter.
#pragma once

#include <cstdint>
#include <vector>

// An event to the core: kind, client reference, request record (or data
// block), remote flag. The core owns the record and the held client.
struct WDP_CoreEvent {
    std::uint8_t kind;
    void* client;
    void* record;
    std::uint8_t remote;
};

bool WDP_Core_HandleExists(std::uint8_t handle);
void WDP_Core_Event(WDP_CoreEvent* event);
void WDP_Core_ModulesInit(std::uint32_t timer);
void WDP_Core_ModulesDone();
void WDP_Core_SmsMessage(std::uint16_t key, void* sender, std::uint8_t* payload);

// Tests: what the core saw, the handles it knows, and answers it sends.
struct WdpCoreSeen {
    std::uint8_t kind;
    std::uint8_t mode;    // event 1: the request's mode byte
    std::uint8_t port[2];  // event 1: parameter bytes 3 and 4 (the port)
    std::uint8_t handle;  // the request's handle byte
    std::uint8_t remote;
};
std::vector<WdpCoreSeen>& wdp_core_standin_seen();
std::vector<std::uint16_t>& wdp_core_standin_sms_keys();
void wdp_core_standin_open(std::uint8_t handle);
// The core restarts the server's retry timer for 400 ticks on every send.
void wdp_core_standin_retry_on_send(bool on);
