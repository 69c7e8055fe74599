// The SIM toolkit server: the framework server of resource 0x5A (object
// 0x49) in the UI task. It opens one request object (simatk_req.h) for each
// request that reaches it, hands out their transaction ids, routes the
// answers to the request that waits for them and sends each request's
// response to its requester. It keeps whether call control by SIM is in
// service (announced to every subscriber with SIMATK_CC_STATUS_IND) and
// whether fixed dialling is on, from the SIM server's indications and
// answers, and passes the end of a proactive session (0x56) on to the
// registered UI provider.
#pragma once

#include <cstdint>

#include "cm_connlayer.h"
#include "simatk_req.h"

constexpr std::uint16_t SIMATK_SRV_OBJECT = 0x49;
constexpr std::uint8_t SIMATK_SIM_RESOURCE = 9;

// Server states.
constexpr std::uint8_t SIMATK_SRV_IDLE = 0;
constexpr std::uint8_t SIMATK_SRV_STARTED = 1;
constexpr std::uint8_t SIMATK_SRV_STOPPING = 2;
constexpr std::uint8_t SIMATK_SRV_ACTIVE = 3;

// The first transaction id handed out is the counter's start + 1.
constexpr std::uint8_t SIMATK_SRV_TID_START = 0xAF;

struct class_serv_simatk {
    ConnLayer cl;
    // The status the requests read through their status pointer: the
    // call-control flag, then the FDN flag (next to each other).
    std::uint8_t cc_status;
    std::uint8_t fdn_status;
    std::uint8_t resource;
    class_req* req_table[SIMATK_CONCURRENT_REQ];
    std::uint8_t tid_counter;
    std::uint8_t state;
    std::uint8_t active_requests;
};

extern const OocClass class_serv_simatk_Class;

// The creation function of the UI task's start table: makes the static
// server object (class event 0xC003 with the object number and resource
// 0x5A), whose construction registers it and subscribes it to the SIM
// server's indication 0x09EF; it becomes the global server and the global
// UI provider is cleared. Null when it could not register.
class_serv_simatk* simatk_server_create(std::uint16_t object);
// The static object (tests); null before creation.
class_serv_simatk* simatk_server();

// Tests and fuzzing: `server` filled as construction fills it, neither
// registered nor subscribed, made the global server (the UI provider
// cleared); and its end (every request deleted, the provider's reference
// released, the globals cleared).
void simatk_server_setup(class_serv_simatk* server);
void simatk_server_teardown(class_serv_simatk* server);

// What the server sends itself: its queries to the SIM server and its
// indication. By default the communication manager's; tests set their own
// (null: the framework's again). Each takes the message.
struct SimatkServerPort {
    void (*to_resource)(void* server, std::uint8_t resource, std::uint8_t* msg);
    void (*indicate)(void* server, std::uint8_t* msg);
};
void simatk_server_port_set(const SimatkServerPort* port);
