// The handshake messages of a connection: the client's ClientHello,
// Certificate, ClientKeyExchange and Finished built into the connection's
// outgoing buffer; the server's ServerHello, Certificate,
// CertificateRequest, ServerKeyExchange, Finished, ChangeCipherSpec and
// alerts checked and taken apart into the connection's fields; the running
// MD5 and SHA-1 hashes of the handshake; the alerts the client sends for a
// close reason and the statuses of the alerts it gets; and the pending keys
// handed to the record layer from the WIM's key block.
//
// Every routine reports through the connection's last error (0 when it
// passed) and returns that error; the state machine decides what follows.
// Buffers taken from a message are stored only when the whole message
// passed its checks. A received message is the event the reassembly gives
// (SSL_HS_MSG_RECV_RESP: the message from its 4-byte header) or, for an
// alert, the record receiver's SSL_RP_ALERT_IND.
#pragma once

#include <cstdint>

#include "ssl_conn.h"

struct WapEvent;
struct WimTlsClientKeyExchGetResp;
struct WimTlsDataResp;
struct WimTlsKeysGetResp;

// Handshake message types.
constexpr std::uint8_t SSL_HS_HELLO_REQUEST = 0;
constexpr std::uint8_t SSL_HS_CLIENT_HELLO = 1;
constexpr std::uint8_t SSL_HS_SERVER_HELLO = 2;
constexpr std::uint8_t SSL_HS_CERTIFICATE = 11;
constexpr std::uint8_t SSL_HS_SERVER_KEY_EXCHANGE = 12;
constexpr std::uint8_t SSL_HS_CERTIFICATE_REQUEST = 13;
constexpr std::uint8_t SSL_HS_SERVER_HELLO_DONE = 14;
constexpr std::uint8_t SSL_HS_CLIENT_KEY_EXCHANGE = 16;
constexpr std::uint8_t SSL_HS_FINISHED = 20;

// Alert levels and the descriptions the client itself names.
constexpr std::uint8_t SSL_ALERT_WARNING = 1;
constexpr std::uint8_t SSL_ALERT_FATAL = 2;
constexpr std::uint8_t SSL_ALERT_CLOSE_NOTIFY = 0;
constexpr std::uint8_t SSL_ALERT_UNEXPECTED_MESSAGE = 10;
constexpr std::uint8_t SSL_ALERT_HANDSHAKE_FAILURE = 40;
constexpr std::uint8_t SSL_ALERT_NO_CERTIFICATE = 41;
constexpr std::uint8_t SSL_ALERT_INTERNAL_ERROR = 80;
constexpr std::uint8_t SSL_ALERT_USER_CANCELED = 90;

// Verify data lengths of a received Finished.
constexpr std::uint8_t SSL_FINISHED_TLS10 = 12;
constexpr std::uint8_t SSL_FINISHED_SSL30 = 36;

// ---- Messages the client sends (into conn->outgoing: header + body) ----
// The ClientHello: version 3.1, the client random, the id of the session
// found for resumption (conn->session, if any), the offered suites in the
// order of the capability list, the null compression; no extensions.
std::uint8_t SSLServer_conn_make_client_hello_msg(SslConnection* conn);
// The client's Certificate: an empty list.
std::uint8_t SSLServer_conn_make_certificate_msg(SslConnection* conn);
// The ClientKeyExchange with the body the WIM made.
std::uint8_t SSLServer_conn_make_client_key_exchange_msg(SslConnection* conn, const WimTlsClientKeyExchGetResp* resp);
// The client's Finished with the WIM's verify data.
std::uint8_t SSLServer_conn_make_finished_msg(SslConnection* conn, const WimTlsDataResp* resp);

// ---- Messages of the server ----
std::uint8_t SSLServer_conn_process_server_hello_msg(SslConnection* conn, const WapEvent* event);
std::uint8_t SSLServer_conn_process_certificate_msg(SslConnection* conn, const WapEvent* event);
std::uint8_t SSLServer_conn_process_cert_req_msg(SslConnection* conn, const WapEvent* event);
std::uint8_t SSLServer_conn_process_server_key_exch_msg(SslConnection* conn, const WapEvent* event);
// Stores the verify data of the server's Finished.
std::uint8_t SSLServer_conn_process_finished_msg(SslConnection* conn, const WapEvent* event);
// The stored verify data against the WIM's expected data (39 when they
// differ).
std::uint8_t SSLServer_conn_compare_finished(SslConnection* conn, const WimTlsDataResp* resp);
std::uint8_t SSLServer_conn_process_ccsp_msg(SslConnection* conn, const WapEvent* event);
// SSL_RP_ALERT_IND: sets the close reason 0x0300 + the description; every
// alert ends the connection. Returns the description counted.
std::uint8_t SSLServer_conn_process_alert_msg(SslConnection* conn, const WapEvent* event);

// ServerKeyExchange parameters: a temporary RSA key and the signature over
// both randoms and the parameter bytes.
struct SslSkeParams {
    std::uint8_t* modulus;
    std::uint8_t* exponent;
    const std::uint8_t* params;     // into the message: the body's first bytes
    const std::uint8_t* signature;  // into the message, after its 2-byte length
    std::uint16_t modulusLength;
    std::uint16_t exponentLength;
    std::uint16_t paramsLength;
    std::uint16_t signatureLength;
};
std::uint8_t SSLServer_conn_get_ske_params(SslConnection* conn, const std::uint8_t* message, std::uint32_t length,
                                           SslSkeParams* params);
std::uint8_t SSLServer_conn_verify_ske_signature(SslConnection* conn, const SslSkeParams* params);
std::uint8_t SSLServer_conn_generate_key_exchange_key_from_ske(SslConnection* conn, const SslSkeParams* params);
void SSLServer_conn_free_ske_params(SslSkeParams* params);

// ---- Checks ----
// A resumed handshake keeps the session's suite, version and compression.
std::uint8_t SSLServer_conn_check_abbrev_handshake_params(SslConnection* conn);
// At ServerHelloDone: a key-exchange key of a fitting size, stored in the
// session.
std::uint8_t SSLServer_conn_check_key_exch_key_length(SslConnection* conn);
// The first offered capability entry with that suite, or null.
SslCapEntry* SSLServer_conn_find_capab_by_cipher_suite(SslConnection* conn, std::uint16_t suite);

// ---- Handshake hashes ----
// Adds the received message of `event` (header included) to MD5 and then
// SHA-1; with no event the outgoing message.
std::uint8_t SSLServer_conn_update_incomplete_hash(SslConnection* conn, const WapEvent* event);

// ---- Alerts ----
// The alert for the connection's close reason into conn->outgoing (2 bytes:
// level, description; sent with content type 21). False when the reason
// sends none (or no memory: last error 2).
bool SSLServer_conn_make_alert_msg_from_close_reason(SslConnection* conn);
// False when the status has no alert.
bool SSLServer_conn_map_ssl_status_to_alert(std::uint8_t status, std::uint8_t* alert);
std::uint8_t SSLServer_conn_map_alert_to_ssl_status(std::uint8_t alert);

// ---- Keys ----
// The pending write keys to the record sender and the pending read keys to
// the record receiver, from the WIM's key block (both or neither).
std::uint8_t SSLServer_conn_set_pending_keys(SslConnection* conn, const WimTlsKeysGetResp* resp);
