// HTTPServer: the KMF server of the HTTP loader (object 0x37, resource 0x6B)
// in APPL_PROT_TASK. It hands its clients' requests to the server-message
// layer, the socket and SSL servers' answers to the network interface layer,
// runs the core's supervision tick and keeps the bookkeeping of the clients'
// contexts and loads.
#pragma once

#include <cstdint>

#include "cm_connlayer.h"
#include "http_list.h"
#include "http_messages.h"

struct HTTP_Buffer;
struct HttpCoreTrans;
struct HttpConnSettings;


struct HTTPServer {
    ConnLayer cl;
    HTTP_List* contexts;  // of HTTP_SrvContext
    std::uint32_t timer;  // supervision timer
};

struct HTTP_SrvContext {
    std::uint32_t coreContextId;
    void* client;  // a held reference to the client's proxy
    HTTP_List* transactions;  // of HTTP_SrvTrans
    std::uint16_t linkAddress;
    std::uint8_t linkMode;
    std::uint8_t clientTid;
    HttpConnSettings* settings;  // the connection settings
    char* profile;
    std::uint8_t bearerSuspended;
};

struct HTTP_SrvTrans {
    HTTP_Buffer* body;  // gathered so far (its block may hold more: bodyCapacity)
    HttpCoreTrans* coreTrans;
    std::uint32_t clientLoadId;
    std::uint8_t clientTid;
    std::uint8_t streaming;
    std::uint8_t cancelKind;  // 0 none, 1 by HTTP_RECVBODY_REQ, 2 by HTTP_CANCELALL_REQ, 3 after out of memory
    std::uint32_t bodyCapacity;
};

constexpr std::uint16_t HTTP_SERVER_OBJECT = 0x37;
constexpr std::uint16_t HTTP_SUPERVISION_TICKS = 12000;

extern const OocClass HTTPServer_Class;

void http_create(std::uint16_t objectNumber);
// The server instance (the server-message layer sends its answers from it).
HTTPServer* http_server_get();
// Test seam: sees every message the server takes, before its handler; a
// hook that returns true has dealt with it (the server frees it).
using HTTP_MessageHook = bool (*)(void* sender, std::uint16_t key, std::uint8_t* payload);
void http_server_set_message_hook(HTTP_MessageHook hook);

HTTP_SrvContext* http_srv_ctx_new();
void http_srv_ctx_delete(HTTP_SrvContext* ctx);
HTTP_SrvContext* http_srv_ctx_find(std::uint32_t coreContextId, HTTP_ListNode** node);
HTTP_SrvTrans* http_srv_trans_new();
void http_srv_trans_delete(HTTP_SrvTrans* trans);
HTTP_SrvTrans* http_srv_trans_find_by_id(HTTP_List* list, std::uint32_t clientLoadId, HTTP_ListNode** node);
HTTP_SrvTrans* http_srv_trans_find(HTTP_List* list, const HttpCoreTrans* coreTrans, HTTP_ListNode** node);
std::uint8_t http_srv_status_to_msg(std::uint32_t status);

// Messages that carry credentials: HTTP_NEWCONTEXT_REQ (the authentication
// sub-block's user name and password) and HTTP_USER_INTERACTION_RESULT_REQ
// (the credentials a user gave).
bool http_msg_trace_secret(const std::uint8_t* header);
// Blanks those credentials in a copy of such a message made for a trace
// (header first). Other messages are left as they are.
void http_msg_trace_blank(std::uint8_t* header, std::uint32_t bytes);
