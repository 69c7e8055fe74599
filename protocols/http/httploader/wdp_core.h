// The WDP core behind the WDP server: datagram transport over short messages.
// Clients bind handles to ports, send datagrams (segmented, retried) and get
// the datagrams that arrive for their ports (reassembled); WCMP errors and
// echoes travel in the delivery reports to the network.
#pragma once

#include <cstdint>

#include "coding.h"

// An event of the WDP server to the core: kind, the held client reference
// (or none), the request record or data block, the remote flag (the client
// is not on this device). The core owns the record and the held client.
struct WDP_CoreEvent {
    std::uint8_t kind;
    void* client;
    void* record;
    std::uint8_t remote;
};

constexpr std::uint8_t WDP_EVENT_BIND = 1;
constexpr std::uint8_t WDP_EVENT_UNBIND = 2;
constexpr std::uint8_t WDP_EVENT_SEND = 3;
constexpr std::uint8_t WDP_EVENT_MARK = 5;
constexpr std::uint8_t WDP_EVENT_UNMARK = 6;
constexpr std::uint8_t WDP_EVENT_ADDRESS = 9;
constexpr std::uint8_t WDP_EVENT_SMS_SENT = 52;
constexpr std::uint8_t WDP_EVENT_SMS_FAILED = 53;
constexpr std::uint8_t WDP_EVENT_RETRY = 78;

// Handle lookup by the handle byte of a request.
bool WDP_Core_HandleExists(std::uint8_t handle);
void WDP_Core_Event(WDP_CoreEvent* event);
// The three modules (handles, sending, receiving) with the server's retry timer.
void WDP_Core_ModulesInit(std::uint32_t timer);
void WDP_Core_ModulesDone();
// The SMS server's messages 0x0203 and 0x0208; takes the payload over.
void WDP_Core_SmsMessage(std::uint16_t key, void* sender, std::uint8_t* payload);

// ---- The modules' operations ----
void wdp_handle_init();
void wdp_handle_done();
void wdp_send_init(std::uint32_t timer);
void wdp_send_done();
void wdp_recv_init();
void wdp_recv_done();
void wdp_client_event(WDP_CoreEvent* event);
void wdp_send_event(WDP_CoreEvent* event);
void wdp_sms_received(const std::uint8_t* payload, std::uint32_t length);
void wdp_sms_send_result(const std::uint8_t* payload, std::uint32_t length);

// ---- Shared between the modules ----

// Datagram coding.
constexpr std::uint8_t WDP_CODING_8BIT = 0;
constexpr std::uint8_t WDP_CODING_7BIT = 1;
constexpr std::uint8_t WDP_CODING_UCS2 = 2;

constexpr std::uint32_t WDP_DATA_MAX = 2810;       // a datagram to send
constexpr std::uint32_t WDP_RECEIVED_MAX = 2846;   // a datagram delivered
constexpr std::uint8_t WDP_SEGMENTS_MAX = 23;

// Receive states a client sets.
constexpr std::uint8_t WDP_RECV_ACCEPTING = 0;
constexpr std::uint8_t WDP_RECV_REFUSING = 1;
constexpr std::uint8_t WDP_RECV_FULL = 2;
constexpr std::uint8_t WDP_RECV_FULL_REFUSED = 3;

// Option bits of a handle.
constexpr std::uint8_t WDP_OPT_ORIGIN = 0x02;        // received data carries its origin
constexpr std::uint8_t WDP_OPT_REMOTE_ONLY = 0x08;   // accept only the remote number and port
constexpr std::uint8_t WDP_OPT_NO_VALIDITY = 0x10;   // send without a validity period

struct WdpHandle {
    code_dlist_node node;  // first: the handle list's links
    std::uint16_t localPort;
    std::uint16_t remotePort;
    std::uint8_t remote[12];  // {digit count, type of number, semi-octets}
    std::uint8_t centre[12];  // the service centre
    std::uint8_t centreLength;
    std::uint8_t extra[3];    // option bytes carried with the handle
    void* client;             // held
    std::uint8_t id;
    std::uint8_t inlineIndication;  // the client gets WDP_UNITDATA_INLINE_IND
    std::uint8_t bearer;
    std::uint8_t options;
    std::uint8_t receiveState;
};

WdpHandle* wdp_handle_find(std::uint8_t id);
// The handle bound to a port for short messages.
WdpHandle* wdp_handle_for_port(std::uint16_t port);
// Sends `message` to the client as an answer of the WDP server.
void wdp_to_client(void* client, std::uint8_t* message);
// Sends `message` to the SMS server as a request; false when there is none.
bool wdp_to_sms_server(std::uint8_t* message);
