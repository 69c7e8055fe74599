// Stand-in for the HTTP loader's server-message layer: the handlers of the
// HTTP_* requests, the core callbacks that answer the clients, the release of
// a context's connection settings, and the network interface layer's intake
// of the socket and SSL servers' messages.
#pragma once

#include <cstdint>
#include <vector>

#include "http_core.h"
#include "http_nif.h"

struct HttpCoreCtxSettings;

// The connection settings of a context, as the network interface layer will
// read them (nothing here yet).

void http_msg_newcontext_req(void* sender, std::uint8_t* payload);
void http_msg_destroycontext_req(void* sender, std::uint8_t* payload);
void http_msg_send_req(void* sender, std::uint8_t* payload);
void http_msg_sendhead_req(void* sender, std::uint8_t* payload);
void http_msg_sendbody_req(void* sender, std::uint8_t* payload);
void http_msg_recvbody_req(void* sender, std::uint8_t* payload);
void http_msg_takeownership_req(void* sender, std::uint8_t* payload);
void http_msg_returnownership_req(void* sender, std::uint8_t* payload);
void http_msg_cancelall_req(void* sender, std::uint8_t* payload);
void http_msg_clearcache_req(void* sender, std::uint8_t* payload);
void http_msg_clearcookie_req(void* sender, std::uint8_t* payload);
void http_msg_setadvancedopt_req(void* sender, std::uint8_t* payload);
void http_msg_user_interaction_result_req(void* sender, std::uint8_t* payload);
void http_msg_getadvancedopt_req(void* sender, std::uint8_t* payload);

// The nine core callbacks of the server-message layer.
extern const HTTP_Core_Callbacks HTTP_Srv_CoreCallbacks;

void http_msg_settings_release(HttpConnSettings* settings);


// What the stand-ins saw (tests): the keys handled, the load ids of the
// HTTP_SEND_REQs, the bytes of the last HTTP_NEWCONTEXT_REQ, the network
// interface's keys with the first payload byte after the message id, and
// whether each payload was still live when it arrived.
struct HttpServerStandinSeen {
    std::vector<std::uint16_t> keys;
    std::vector<std::uint32_t> sendLoads;
    std::vector<std::uint8_t> newContext;
    std::vector<const void*> handledPayloads;
};
HttpServerStandinSeen& http_server_standin_seen();
// Status of the next HTTP_NEWCONTEXT_RESP (1 by default).
void http_server_standin_newcontext_status(std::uint8_t status);
