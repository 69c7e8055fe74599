// WSPServer: the connectionless WSP server (object 0x35, resource 0x29,
// APPL_PROT_TASK). One push client registers a port; the server opens the
// matching WDP ports, lets the connectionless layer decode the Push PDUs
// that arrive and delivers each push to the client.
#pragma once

#include <cstdint>

#include "cm_connlayer.h"

struct WSP_Event;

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

// WSPPushInd, as the push client receives it.
struct WSPPushInd {
    std::uint8_t tid, id;
    std::uint16_t headersLen;
    std::uint8_t* headers;
    std::uint32_t bodyLength;
    std::uint8_t* body;
};

extern const OocClass WSPServer_Class;

void WSPServer_Initialize(std::uint16_t object);
void WSPServer_SendMessage(void* server, WSP_Event* event);
