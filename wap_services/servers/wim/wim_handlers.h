// The WIM server's request handlers: one function per request id that the
// server serves, called by the process operation of the request's class
// (wim_handlers_dispatch). Each handler checks the requester where it must,
// calls the access layer, and by the status answers at once (the request is
// destroyed), leaves the request pending for a callback (its message freed)
// or, when a callback has answered already, returns.
//
// Payloads are outside input: a handler reads a field only when the
// payload holds it (wim_req_has), and a payload too short for the fields
// it needs is logged and dropped without an answer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wim_msg.h"
#include "wim_request.h"

// ---- Dispatch ----
// The process operation of the generic and the context request classes:
// by message id to the handler below; every other id gets the
// service-not-identified answer.
void wim_handlers_dispatch(WIMRequest* request);

// ---- Helpers the handlers share ----
// True when the request's payload still holds at least `bytes` bytes.
bool wim_req_has(WIMRequest* request, std::size_t bytes);
// Answers with a new message of `length` bytes: [2] status and, when the
// answer has room, [3] value.
void wim_req_answer_status(WIMRequest* request, std::uint8_t answerId, std::size_t length, std::uint8_t status,
                           std::uint8_t value);
// Answers COMM_SERVICE_NOT_IDENTIFIED_RESP for the request's message.
void wim_req_not_identified(WIMRequest* request);
// Drops a request that is too short for its fields: logged, no answer.
void wim_req_drop_short(WIMRequest* request);
// Logs a message the server drops (folded: a flood of bad input writes a
// count, not a line each).
void wim_server_log_drop(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- PINs, WIMs, certificates, signing (wim_handlers_wim.cpp) ----
void wim_req_pin_list(WIMRequest* request);        // 0x00
void wim_req_pin_status(WIMRequest* request);      // 0x02
void wim_req_verify_pin(WIMRequest* request);      // 0x04
void wim_req_pin_change(WIMRequest* request);      // 0x06
void wim_req_pin_unblock(WIMRequest* request);     // 0x08
void wim_req_pin_enable(WIMRequest* request);      // 0x0A
void wim_req_pin_disable(WIMRequest* request);     // 0x0C
void wim_req_wim_list(WIMRequest* request);        // 0x0E
void wim_req_wim_details(WIMRequest* request);     // 0x10
void wim_req_wim_close(WIMRequest* request);       // 0x12
void wim_req_cert_list(WIMRequest* request);       // 0x14
void wim_req_cert_delete(WIMRequest* request);     // 0x16
void wim_req_cert_save(WIMRequest* request);       // 0x18 (WIMCertSaveRequest)
// The completion hook of 0x18: answers 0x19 with the status and the value.
void wim_req_cert_save_hook(WIMRequest* request, std::uint8_t status, std::uint8_t value);
// ---- Certificate read, chain verification (wim_cert_chain.cpp) and the
// multi-part transfers (wim_cert_parts.cpp) ----
void wim_req_cert_read(WIMRequest* request);       // 0x1E (WIMCertReadRequest)
void wim_req_cert_verify(WIMRequest* request);     // 0x20 (WIMCertVerifyRequest)
// The completion hook of 0x1E and 0x20: a certificate read through the
// callback table (the data passes to it).
void wim_req_cert_data_hook(WIMRequest* request, std::uint8_t status, std::uint8_t type, std::uint16_t length,
                            std::uint8_t* data);
void wim_req_part_save(WIMRequest* request);       // 0x1A (WIMCertChunkSaveRequest)
void wim_req_part_read(WIMRequest* request);       // 0x1C (WIMCertChunkReadRequest)
// The completion hook of 0x1A: the final 0x1B with the status and value.
void wim_req_part_save_hook(WIMRequest* request, std::uint8_t status, std::uint8_t value);
// Frees what these classes add to a request (its state).
void wim_req_state_free(WIMRequest* request);
void wim_req_cert_parse(WIMRequest* request);      // 0x22
void wim_req_cert_details(WIMRequest* request);    // 0x24
void wim_req_store_clear(WIMRequest* request);     // 0x26
void wim_req_signed_content(WIMRequest* request);  // 0x28
void wim_req_data_sign(WIMRequest* request);       // 0x2A
void wim_req_unsupported(WIMRequest* request);     // 0x2D, 0x2F

// ---- TLS and the common messages (wim_handlers_tls.cpp) ----
void wim_req_tls_unsupported(WIMRequest* request);       // 0x31
void wim_req_random(WIMRequest* request);                // 0x33
void wim_req_tls_capability(WIMRequest* request);        // 0x35
void wim_req_tls_context(WIMRequest* request);           // 0x37
void wim_req_tls_sess_set(WIMRequest* request);          // 0x39
void wim_req_tls_keyexchkey_set(WIMRequest* request);    // 0x3B
void wim_req_tls_clientkeyexch_get(WIMRequest* request); // 0x3D
void wim_req_tls_hash_sign(WIMRequest* request);         // 0x3F
void wim_req_tls_finished_get(WIMRequest* request);      // 0x41
void wim_req_tls_keys_get(WIMRequest* request);          // 0x43
// 0x45 (WIMContextReleaseRequest): waits in the queue while a request on
// its context does.
void wim_req_tls_context_release(WIMRequest* request);
void wim_req_tls_sessnonresumable(WIMRequest* request);  // 0x47
void wim_req_common(WIMRequest* request);                // 0xF0
