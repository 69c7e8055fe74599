// Records and state machines of the network interface layer (shared by
// http_nif.cpp and http_nif_esm.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "http_nif.h"
#include "wap_common.h"

struct HTTP_List;

// Request events of the layer itself; received messages use their key.
constexpr std::uint16_t HTTP_NIF_SOCKET_NEW_REQ_R = 0x6B80;
constexpr std::uint16_t HTTP_NIF_SOCKET_CLOSE_REQ_R = 0x6B81;
constexpr std::uint16_t HTTP_NIF_SOCKET_SECURE_REQ_R = 0x6B82;
constexpr std::uint16_t HTTP_NIF_SOCKET_SECURE_CLOSE_REQ_R = 0x6B83;
constexpr std::uint16_t HTTP_NIF_NWLINK_OPEN_REQ_R = 0x6BA0;
constexpr std::uint16_t HTTP_NIF_NWLINK_CLOSE_REQ_R = 0x6BA1;

struct NifEvent {
    WapNode node;  // first: a queued node is its event
    std::uint8_t* msg;  // the received message, freed with the event
    std::uint16_t id;
    std::uint8_t status;  // raw status of the message
    std::uint8_t object;  // socket descriptor or link id
    std::uint8_t app;     // application id of a link open answer
    std::uint8_t linkId;
    std::uint16_t localPort;
    std::uint16_t port;
    void* owner;
    HTTP_NIF_Address address;
    std::uint32_t graceful;
};
static_assert(offsetof(NifEvent, node) == 0);

// The events a machine is to take, or those it saved for a later state.
using NifQueue = WapList;

struct NifLink {
    NifQueue queue;
    NifQueue saved;
    HttpConnSettings* settings;
    void* owner;
    std::uint16_t status;
    std::uint8_t linkId;
    std::uint8_t appId;
    std::uint8_t requestTid;
    std::uint8_t state;
    std::uint8_t busy;
    std::uint8_t ended;
};

struct NifSocket {
    NifQueue queue;
    NifQueue saved;
    std::uint32_t status;
    void* owner;
    char* identity;
    std::uint8_t identityLength;
    std::uint8_t descriptor;
    std::uint16_t localPort;
    std::uint16_t securityParam;
    std::uint16_t appId;
    std::uint8_t securityMode;
    std::uint8_t linkId;
    std::uint8_t requestTid;
    std::uint8_t securityOptions;
    std::uint8_t state;
    std::uint8_t busy;
    std::uint8_t ended;
};

struct NifLookup {
    void* owner;
    std::uint8_t tid;
};

struct NifGlobals {
    HTTP_NIF_Callbacks cb;
    std::uint8_t tid;
    HTTP_List* sockets;
    HTTP_List* links;
    HTTP_List* lookups;
    void* socketServer;
    void* sslServer;
    void (*sendHook)(std::uint8_t resource, std::uint8_t* payload);
};

NifGlobals& nif_globals();
void nif_send(std::uint8_t resource, std::uint8_t* payload);
void nif_event_delete(NifEvent* e);
// Gives a record one event (taken over) and runs its machine.
void nif_link_event(NifLink* link, NifEvent* e);
void nif_socket_event(NifSocket* socket, NifEvent* e);
// Frees a record and its queued events (it is out of its list already).
void nif_link_free(NifLink* link);
void nif_socket_free(NifSocket* socket);

// Tests: every message the layer sends goes to `hook` instead (which takes it over).
void HTTP_NIF_SetSendHookForTest(void (*hook)(std::uint8_t resource, std::uint8_t* payload));
