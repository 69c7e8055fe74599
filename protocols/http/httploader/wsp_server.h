// WSPServer: the connectionless WSP server (object 0x35, resource 0x29,
// APPL_PROT_TASK). One push client registers a port; the server opens the
// matching WDP ports, lets the connectionless layer decode the Push PDUs
// that arrive and delivers each push to the client.
#pragma once

#include <cstdint>
#include <cstring>

#include "cm_connlayer.h"
#include "kmf_msg.h"

struct WAP_Event;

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

// A push indication unpacked: the header block (the content type first,
// then the header fields) and the body, memory blocks owned by whoever
// holds the record.
struct WSPPushIndRecord {
    std::uint16_t headerLength;
    std::uint8_t* pHTTPHeader;
    std::uint32_t bodyLength;
    std::uint8_t* pBody;
};

// WSPPushInd, as the push client receives it.
struct WSPPushInd {
    std::uint8_t tid, id;
    std::uint16_t headersLen;
    std::uint8_t* headers;
    std::uint32_t bodyLength;
    std::uint8_t* body;

    // A new message (transaction id 0, message `id`) that takes the
    // record's header block and body over: the record's two pointers are
    // cleared.
    static std::uint8_t* PACK(std::uint8_t id, WSPPushIndRecord* record) {
        std::uint8_t* m = CM_KMFMes_Alloc(sizeof(WSPPushInd));
        auto* ind = reinterpret_cast<WSPPushInd*>(m);
        *ind = WSPPushInd{0, id, record->headerLength, record->pHTTPHeader, record->bodyLength, record->pBody};
        record->pHTTPHeader = nullptr;
        record->pBody = nullptr;
        return m;
    }
    // Moves the message's header block and body into `record`; the message
    // is then freed as a plain message. The position after the payload.
    static const std::uint8_t* UNPACK(const std::uint8_t* message, WSPPushIndRecord* record) {
        WSPPushInd ind;
        std::memcpy(&ind, message, sizeof ind);
        *record = WSPPushIndRecord{ind.headersLen, ind.headers, ind.bodyLength, ind.body};
        return message + sizeof(WSPPushInd);
    }
};

extern const OocClass WSPServer_Class;

void WSPServer_Initialize(std::uint16_t object);
// Delivers a push event (0x2944) to the registered client, or frees the
// push when none is registered; ignores other events; releases the event.
void WSPServer_SendMessage(void* server, WAP_Event* event);
// The answer to a common message (key 0x29F0) or any other message of the
// server's resource it does not handle.
void WSPServer_HandleCommonMessage(void* server, const std::uint8_t* payload, const std::uint8_t* header,
                                   std::uint16_t key, void* sender);
