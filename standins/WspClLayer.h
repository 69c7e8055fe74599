// Stand-in for the connectionless WSP layer: a unit-data record under 2
// bytes is dropped, a Push PDU (type 6) is split into headers and body and
// handed to the WSP server as event 0x2944, other types are dropped.
#pragma once

#include <cstdint>

struct WDP_UnitdataRecord;

// The push record of event 0x2944.
struct WSP_PushRecord {
    std::uintptr_t handle;
    std::uint8_t* headers;
    std::uint8_t* data;
    std::uint32_t headersLen;
    std::uint32_t dataLen;
};

struct WSP_Event {
    std::uint16_t id;
    void* data;
    void (*release)(WSP_Event* event);
};

void WSP_CL_Init();
void WSP_CL_Done();
// Takes the unit-data record (and its data) of event 0x260E over.
void WSP_CL_HandleEvent(void* server, WDP_UnitdataRecord* record);
