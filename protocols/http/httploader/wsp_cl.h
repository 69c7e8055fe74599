// The connectionless WSP layer of the WSP server: it takes the datagrams the
// WDP server delivers (event 0x260E), unpacks the WSP Push PDUs among them
// and hands each push to the WSP server (event 0x2944).
#pragma once

#include <cstdint>

#include "wap_common.h"

constexpr std::uint16_t WSP_CL_UNITDATA_EVENT = 0x260E;
constexpr std::uint8_t WSP_PDU_PUSH = 0x06;
constexpr std::uint32_t WSP_PDU_INVALID = 0xE0;

// The data of a push event: the WDP handle word, headers and body (phone
// memory blocks that pass to the receiver) and their lengths.
struct WSP_PushRecord {
    std::uintptr_t handle;
    std::uint8_t* headers;
    std::uint8_t* data;
    std::uint32_t headersLen;
    std::uint32_t dataLen;
};

// A connectionless Push PDU: TID, PDU type, uintvar headers length, the
// headers (content type first) and the body, unpacked into copies.
struct WSPPduPush {
    std::uint8_t TID;
    std::uint8_t pduType;
    std::uint32_t headersLen;
    std::uint8_t* headers;  // null when headersLen is 0
    std::uint32_t dataLen;
    std::uint8_t* data;     // null when dataLen is 0

    // 0 on success, 0xE0 on any failure (then nothing stays allocated).
    static std::uint32_t UNPACK(const std::uint8_t* pdu, WSPPduPush* out, std::uint32_t length);
};

// Reads a uintvar of [start, end): the bytes read (1 to 5), or 0 when no
// terminating byte lies within five bytes before `end`.
std::uint32_t WSP_DecodeUintvar(const std::uint8_t* start, std::uint32_t* value, const std::uint8_t* end);

void WSP_CL_Init();
void WSP_CL_Done();
// Handles an event of the WSP server; always releases it.
void WSP_CL_HandleEvent(void* server, WapEvent* event);
