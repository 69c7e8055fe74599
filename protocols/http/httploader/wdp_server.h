// WDPServer: the datagram server of the WAP stack (object 0x34, resource
// 0x26, APPL_PROT_TASK): it unpacks each client request, checks the handle
// it names and hands it to the WDP core as an event; it also hands the SMS
// server's messages to the core's bearer adapter.
#pragma once

#include <cstdint>

#include "cm_connlayer.h"

struct WDPServer {
    ConnLayer cl;
};

constexpr std::uint16_t WDP_SERVER_OBJECT = 0x34;
constexpr std::uint8_t WDP_TIMER_USER = 2;

extern const OocClass WDPServer_Class;

void WDPServer_Create(std::uint16_t object);
// The server as the sender of the core's answers, the client whose message
// is being handled, and the retry timer.
WDPServer* WDPServer_Get();
void* WDPServer_CurrentSender();
std::uint32_t WDPServer_Timer();
// The answer to a common message of resource 0x26.
void WDPServer_HandleCommonMessage(void* server, void* sender, const std::uint8_t* payload);
// A copy of a message: a new KMF message with the same payload.
std::uint8_t* KmfMsg_Copy(const std::uint8_t* payload);
