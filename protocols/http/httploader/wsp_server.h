// WSPServer: the connectionless WSP server (object 0x35, resource 0x29,
// APPL_PROT_TASK). One push client registers a port; the server opens the
// matching WDP ports, lets the connectionless layer decode the Push PDUs
// that arrive and delivers each push to the client.
#pragma once

#include <cstdint>
#include <cstring>

#include "cm_connlayer.h"
#include "kmf_msg.h"

struct WapEvent;

constexpr std::uint8_t WSP_RESOURCE = 0x29;
constexpr std::uint16_t WSP_SERVER_OBJECT = 0x35;
constexpr std::uint8_t WSP_INIT_PUSH_RECEIVE_REQ = 0x40;
constexpr std::uint8_t WSP_INIT_PUSH_RECEIVE_RESP = 0x41;
constexpr std::uint8_t WSP_PUSH_IND = 0x14;
constexpr std::uint16_t WSP_PUSH_EVENT = 0x2944;

struct WspRef {
    void* object;
    std::uint8_t flags;  // bit 2: held
};

struct WSPServer {
    ConnLayer cl;
    WspRef client;
    WspRef wdp;
};

// ---- The push messages of resource 0x29 ----
// They never leave the phone: 16- and 32-bit fields are in host byte order
// and the push indication carries its header block and body by pointer.
// Each PACK allocates the message for its payload (transaction id 0, the
// message id in byte 1); each UNPACK returns the position after the
// payload. At push trace level 4 or more (WSPPush_TraceLevelSet) every
// pack and unpack writes a line with its name, a pack also its payload.

constexpr std::uint16_t WSP_INIT_PUSH_RECEIVE_REQ_KEY = 0x2940;
constexpr std::uint16_t WSP_INIT_PUSH_RECEIVE_RESP_KEY = 0x2941;
constexpr std::uint16_t WSP_PUSH_IND_KEY = 0x2914;

// The trace level of the push messages (0 by default).
void WSPPush_TraceLevelSet(unsigned level);
unsigned WSPPush_TraceLevel();

// A push client's registration of one WDP port: {tid, 0x40, port}.
struct WSPInitPushReceiveReq {
    std::uint8_t tid, id;
    std::uint16_t port;

    static std::uint8_t* PACK(std::uint8_t id, std::uint16_t port);
    static const std::uint8_t* UNPACK(const std::uint8_t* message, std::uint16_t* port);
};
static_assert(sizeof(WSPInitPushReceiveReq) == 4);

// The WSP server's answer to a registration: {tid, 0x41, status}.
struct WSPInitPushReceiveResp {
    std::uint8_t tid, id;
    std::uint8_t status;

    static std::uint8_t* PACK(std::uint8_t id, std::uint8_t status);
    static const std::uint8_t* UNPACK(const std::uint8_t* message, std::uint8_t* status);
};
static_assert(sizeof(WSPInitPushReceiveResp) == 3);

// A push indication unpacked: the header block (the content type first,
// then the header fields) and the body, memory blocks owned by whoever
// holds the record.
struct WSPPushIndRecord {
    std::uint16_t headerLength;
    std::uint8_t* pHTTPHeader;
    std::uint32_t bodyLength;
    std::uint8_t* pBody;
};

// WSPPushInd, as the push client receives it (pointer fields pointer-sized).
struct WSPPushInd {
    std::uint8_t tid, id;
    std::uint16_t headersLen;
    std::uint8_t* headers;
    std::uint32_t bodyLength;
    std::uint8_t* body;

    // A new message (transaction id 0, message `id`) that takes the
    // record's header block and body over: the record's two pointers are
    // cleared.
    static std::uint8_t* PACK(std::uint8_t id, WSPPushIndRecord* record);
    // Moves the message's header block and body into `record`; the message
    // keeps stale copies and is then freed as a plain message. A message too
    // short for the payload unpacks to an empty record.
    static const std::uint8_t* UNPACK(const std::uint8_t* message, WSPPushIndRecord* record);
};

// Frees a push record's header block and body, each when present, and
// clears them (not the record itself).
void WSPPushInd_FreeContent(WSPPushIndRecord* record);

extern const OocClass WSPServer_Class;

void WSPServer_Initialize(std::uint16_t object);
// Delivers a push event (0x2944) to the registered client, or frees the
// push when none is registered; ignores other events; releases the event.
void WSPServer_SendMessage(void* server, WapEvent* event);
// The answer to a common message (key 0x29F0) or any other message of the
// server's resource it does not handle.
void WSPServer_HandleCommonMessage(void* server, const std::uint8_t* payload, const std::uint8_t* header,
                                   std::uint16_t key, void* sender);
