// What a connection asks of the WIM server (resource 0x71) and how it reads
// the answers; the security sub-blocks it hands to its client and to the
// user-interaction object; the user-interaction messages; the socket
// receive request of the non-secure phase. The WIM messages are laid out as
// the WIM server's header (wim_msg.h) gives them: references are
// pointer-sized on pointer boundaries, the sub-blocks of the certificate
// check packed with unaligned references.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ssl_conn.h"
#include "wap_common.h"

// ---- Transaction ids of the WIM requests ----
// One counter for the whole server: the next id, after 255 1 (0 is never
// used).
std::uint8_t ssl_wim_transaction_next();
void ssl_wim_transaction_set(std::uint8_t last);  // the id last used

// Release modes of WIM_TLS_CONTEXT_RELEASE_REQ.
constexpr std::uint8_t SSL_WIM_RELEASE_DONE = 0;
constexpr std::uint8_t SSL_WIM_RELEASE_ABANDONED = 16;
// The lifetime of a new WIM session, seconds.
constexpr std::uint32_t SSL_WIM_SESSION_LIFETIME = 86400;

// ---- Requests of a connection: each takes the next transaction id, stores
// it as the connection's outstanding one and sends at once. False when
// nothing was sent (no memory, no WIM server, or a hash copy failed: last
// error set) ----
// `result` is the SSL_USER_INTERACTION_RESULT_REQ with the PIN; its digits
// are wiped once copied.
bool SSLServer_conn_wim_verify_pin_req(SslConnection* conn, std::uint8_t* result);
bool SSLServer_conn_wim_cert_verify_req(SslConnection* conn);  // hands the certificate list over
bool SSLServer_conn_wim_random_req(SslConnection* conn);
bool SSLServer_conn_wim_tls_capability_req(SslConnection* conn);
// With the WIM handle of the session found for resumption (the connection's
// session, when it has one), else 0.
bool SSLServer_conn_wim_tls_context_req(SslConnection* conn);
bool SSLServer_conn_wim_tls_context_release_req(SslConnection* conn, std::uint8_t mode);
bool SSLServer_conn_wim_tls_sess_set_req(SslConnection* conn);
bool SSLServer_conn_wim_tls_keyexchkey_set_req(SslConnection* conn);  // hands the key over
bool SSLServer_conn_wim_tls_clientkeyexch_get_req(SslConnection* conn);
bool SSLServer_conn_tls_finished_get_req(SslConnection* conn, std::uint8_t client);
bool SSLServer_conn_wim_tls_keys_get_req(SslConnection* conn);
bool SSLServer_conn_wim_tls_sessnonresumable_req(SslConnection* conn);
// The same two without a connection (transaction id given).
void ssl_wim_sessnonresumable_send(std::uint8_t transaction, std::uint32_t wim_session);
void ssl_wim_context_release_send(std::uint8_t transaction, std::uint8_t context, std::uint8_t mode);

// SCKT_RECV_REQ for the client's SSL_RECV_REQ (its bytes 3 to 7).
bool SSLServer_conn_sckt_recv_req(SslConnection* conn, const std::uint8_t* recv_req);

// ---- Answers ----
// The status byte s of a WIM answer (0 where the answer has none; 16 for an
// event that is no WIM answer).
std::uint8_t SSLServer_conn_check_wim_status(const WapEvent* event);
// The least length of a WIM answer of that id the server takes; 0 for an id
// it does not take.
std::size_t ssl_wim_resp_min_length(std::uint8_t id);
// Whether the answer's own lengths (entries, sub-blocks, tails) stay inside
// its n bytes.
bool ssl_wim_resp_check(const std::uint8_t* message, std::uint32_t n);
// Frees what WIM_CERT_VERIFY_RESP still holds (the root reference, the key
// objects and certificates of its sub-blocks), clearing each.
void ssl_wim_cert_verify_resp_release(std::uint8_t* message);
// The capability list of WIM_TLS_CAPABILITY_RESP; false without memory.
bool SSLServer_conn_save_wim_tls_capability(SslConnection* conn, const std::uint8_t* message);
// The certificate check's result: the mapped status and the sub-blocks (the
// key and the first certificate are taken over); false with the last error
// set (37 no key, 1 an unknown sub-block or a failed copy, 2 no memory).
bool SSLServer_conn_save_cert_verify_result(SslConnection* conn, std::uint8_t* message);
// Field readers.
std::uint8_t ssl_wim_context_resp_context(const std::uint8_t* message);  // 0x38
std::uint32_t ssl_wim_sess_set_resp_session(const std::uint8_t* message);  // 0x3A
const std::uint8_t* ssl_wim_random_resp_random(const std::uint8_t* message);  // 0x34, 32 bytes
// 0x3E and 0x42: the tail and its length.
const std::uint8_t* ssl_wim_clientkeyexch_resp_data(const std::uint8_t* message, std::uint16_t* length);
const std::uint8_t* ssl_wim_finished_resp_data(const std::uint8_t* message, std::uint16_t* length);
void* ssl_wim_clientkeyexch_resp_pin_reference(const std::uint8_t* message);

// ---- Mappings ----
std::uint8_t SSLServer_conn_map_wim_cert_status_to_ssl(std::uint8_t wim_cert_status);
std::uint8_t SSLServer_conn_map_wim_status_to_ssl(std::uint8_t wim_status);

// ---- Sub-blocks the server sends ----
constexpr std::size_t SSL_SB_SECURITY_INFO_BYTES = 20;
// 0xFE01 of the connection (its suite, key sizes and certificate status).
void ssl_conn_security_info_fill(const SslConnection* conn, std::uint8_t* out);
// 0xFF06 of the session with a new reference to its certificate; false
// when the session has none or no reference can be made (last error 1).
bool ssl_conn_server_cert_fill(SslConnection* conn, std::uint8_t* out);
// SSL_HANDSHAKE_RESP's success form (three sub-blocks), null with the last
// error set.
std::uint8_t* ssl_conn_handshake_resp_ok_build(SslConnection* conn, std::uint8_t status);

// ---- User interaction ----
// Kind 0 (certificate) or 2 (PIN; `wim_resp` the WIM_TLS_CLIENTKEYEXCH_GET_RESP
// whose PIN reference the notification takes over). False with error 1.
bool SSLServer_conn_ssl_user_interaction_needed_ntf(SslConnection* conn, std::uint8_t kind, std::uint8_t* wim_resp);
void SSLServer_conn_ssl_user_interaction_result_resp(SslConnection* conn);
// SSL_USER_INTERACTION_RESULT_REQ: its lengths fit; the answer byte; the
// PIN (null without a 0xFF09 sub-block) and the wipe of what it holds.
bool ssl_ui_result_req_check(const std::uint8_t* message, std::uint32_t n);
std::uint8_t ssl_ui_result_req_answer(const std::uint8_t* message);
const std::uint8_t* ssl_ui_result_req_pin(const std::uint8_t* message, std::uint8_t* count);
void ssl_ui_result_req_release(std::uint8_t* message);

// Where the user-interaction messages go: to an address (the notification)
// and to the object the communication manager gives for it (the result,
// released after). Tests replace them.
struct SslUiPort {
    int (*send_to_address)(std::uint16_t address, void* sender, std::uint8_t resource, std::uint8_t* message);
    void* (*object_by_address)(std::uint16_t address);
};
extern SslUiPort ssl_ui_port;
