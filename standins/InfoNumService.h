// Stand-in for the SIM server's information numbers service (the CPHS list
// of the operator's service numbers) until the contacts applications build
// it. The SIM server creates it with the other services, with its creation
// event 0x34B3 (storage, request queue, server), once its class is
// installed in the server's slot. It answers every request for an entry
// (message 0x37, service type 0x0C, routed as event 0x34B1 with the
// requester's proxy and the request) with the 9-byte reply {transaction,
// 0x38, 0x0C, 0x24, 0, 0, 0, 0, 0}: the list is not available. It takes the
// upper layer's read completion (0x34B7) and file report (0x34B8) and does
// nothing with them.
#pragma once

#include <cstdint>

#include "cm_connlayer.h"
#include "sim_server.h"

constexpr std::uint16_t INFO_NUM_SERVICE_REQUEST = 0x34B1;
constexpr std::uint16_t INFO_NUM_SERVICE_CREATE = 0x34B3;
constexpr std::uint16_t INFO_NUM_SERVICE_READ_DONE = 0x34B7;
constexpr std::uint16_t INFO_NUM_SERVICE_FILE_REPORT = 0x34B8;
// Byte 3 of the reply: the information numbers are not available.
constexpr std::uint8_t INFO_NUM_SERVICE_NOT_AVAILABLE = 0x24;
constexpr std::uint16_t INFO_NUM_SERVICE_REPLY_SIZE = 9;

struct InfoNumService {
    ConnLayer cl;
    ReqMsgQueue* queue;  // the value given at creation
    SIM_Server* server;
};

extern const OocClass InfoNumService_Class;

// Installs the class in the SIM server's InfoNumService slot: the server's
// next construction creates it.
void info_num_service_standin_install();
