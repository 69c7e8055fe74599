// The WIM server's request framework as the handlers, the core's callbacks
// and the card delegate reach it: one request object per incoming message
// of resource 0x71, queued in arrival order while it is served; a request
// is found by the 8-bit handle it took before its last call into the core.
#pragma once

#include <cstddef>
#include <cstdint>

struct WIMRequest;  // the request framework's classes (wim_request.cpp)

// The queued request with that handle (the first from the front), else a
// multi-part save waiting with it for the store's answer; null when none.
WIMRequest* wim_request_find(std::uint8_t handle);

// A new reply of `length` payload bytes, zeroed, with the message id in
// byte 1 (byte 0 gets the transaction id when it is sent); null when no
// memory is left.
std::uint8_t* wim_reply_new(std::uint8_t messageId, std::size_t length);
// Frees a reply that is not sent.
void wim_reply_free(std::uint8_t* reply);

// Stamps the request's transaction id into the reply, sends the reply to
// the requester (its proxy, resource 0x71) and destroys the request; a null
// reply (none could be made) only destroys it.
void wim_request_send_reply(WIMRequest* request, std::uint8_t* reply);

// Runs the request's completion hook (the certificate save, read and
// verification classes have one; other classes ignore the call).
void wim_request_hook_status(WIMRequest* request, std::uint8_t status, std::uint8_t value);
void wim_request_hook_data(WIMRequest* request, std::uint8_t status, std::uint8_t type, std::uint16_t length,
                           std::uint8_t* data);

// Fields of a request.
std::uint8_t wim_request_message_id(const WIMRequest* request);
std::uint8_t wim_request_handle(const WIMRequest* request);
void wim_request_handle_set(WIMRequest* request, std::uint8_t handle);
std::uint8_t wim_request_operation_id(const WIMRequest* request);
void wim_request_operation_id_set(WIMRequest* request, std::uint8_t id);
// The request message's payload (null once freed) and its length.
std::uint8_t* wim_request_payload(const WIMRequest* request);
std::size_t wim_request_payload_length(const WIMRequest* request);
// Frees the request message early and clears the pointer (a request left
// pending for a callback).
void wim_request_payload_free(WIMRequest* request);
// True when the requester lies on this device (its proxy's answer to
// 0xC00E); pointers in a request are taken only from such requesters.
bool wim_request_is_local(WIMRequest* request);

// The server object (null before it is created) and its card delegate
// (null when there is none).
void* wim_server_object();
void* wim_server_card_deleg();
