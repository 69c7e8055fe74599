// The HTTP loader server's messages: the handlers of the clients' requests,
// the core's nine upper callbacks that answer them, and the senders of the
// answers and notifications of resource 0x6B.
#pragma once

#include <cstdint>

#include "http_core.h"

struct HttpConnSettings;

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
void http_msg_getadvancedopt_req(void* sender, std::uint8_t* payload);
void http_msg_user_interaction_result_req(void* sender, std::uint8_t* payload);

// The nine upper callbacks of the server.
extern const HttpCoreCallbacks HTTP_Srv_CoreCallbacks;

// Packs and sends HTTP_USER_INTERACTION_NEEDED_NTF for the transaction to
// its context's interaction handler and frees the record; 1, or 0 when the
// context cannot be asked.
std::uint32_t http_msg_user_interaction_needed(std::uint32_t ctxId, HttpCoreTrans* t, std::uint8_t kind,
                                               void* record);

void http_msg_settings_release(HttpConnSettings* settings);

// Message ids the server sends besides the answers of http_messages.h.
constexpr std::uint8_t HTTP_USER_INTERACTION_NEEDED_NTF = 0x1B;
constexpr std::uint8_t HTTP_USER_INTERACTION_RESULT_RESP = 0x1D;
// The name-service key of the interaction handler (selector 1).
constexpr std::uint32_t HTTP_INTERACTION_NAME = 0xFF14E1;
