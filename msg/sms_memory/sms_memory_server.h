// The SMS memory server SMSMemoryServer: the KMF server of resource 0x14 in
// the UI task, the phone's store of short messages on the SIM card, in the
// phone memory and in the templates. It turns each client request into a
// request object on its handler (sms_mem_reqs.h) and runs it; it hands the
// SIM card server's short-message record events on to the SIM memory and
// keeps the states the SIM, security and state-control servers report.
#pragma once

#include <cstdint>

#include "cm_connlayer.h"

constexpr std::uint16_t SMS_MEMORY_SERVER_OBJECT = 0x4C;
constexpr std::uint8_t SMS_MEMORY_RESOURCE = 0x14;

// The server's events.
constexpr std::uint16_t SMS_MEMORY_SERVER_DISPATCH = 0x3180;  // (proxy, message, key)

// The states the base keeps: as last reported by the SIM server
// (initially 1) and by the security server (initially 99; once 0 it stays).
struct SMSBaseServer {
    ConnLayer base;
    std::uint8_t sim_state;
    std::uint8_t security_state;
};

// The phone state and the SIM-loaded flag are the store's state
// (sms_memory_state()), which the memories read.
struct SMSMemoryServer {
    SMSBaseServer base;
};

extern const OocClass SMSBaseServer_Class;
extern const OocClass SMSMemoryServer_Class;

// Creates and constructs the server in the running task under `object`:
// registered on resource 0x14 with its subscriptions, the concatenated
// message table made and the memories (SIM, phone, templates) started.
void SMSMemoryServer_create(std::uint16_t object = SMS_MEMORY_SERVER_OBJECT);

// The same server without the framework (fuzz targets and the server's
// own tests): not registered, the requests' replies going to the proxies
// that come with the messages, the indications nowhere.
void sms_memory_server_start_detached();

// The server object (whether made or not).
SMSMemoryServer* sms_memory_server();
