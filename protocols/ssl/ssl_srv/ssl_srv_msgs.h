// The messages of the SSL server (resource 0x6C) and the security
// sub-blocks it hands to its clients. Byte 0 of every payload is the
// transaction id and byte 1 the message id; 16-bit fields are big-endian. A
// data reference (a pointer to a phone memory block or an object) is
// pointer-sized in host order; the block passes to the receiver. A
// sub-block is {16-bit id, 16-bit length of the whole sub-block, fields}.
#pragma once

#include <cstddef>
#include <cstdint>

struct CertObject;  // the certificate library's (cert.h)

// 0xFF06, the server certificate: a reference to the certificate object
// (one use count, which passes to the receiver) at byte 8.
struct SSL_SubBlockCertificate {
    std::uint8_t id[2];
    std::uint8_t length[2];
    std::uint8_t reserved[4];
    CertObject* certificate;
};
static_assert(offsetof(SSL_SubBlockCertificate, certificate) == 8);
// The certificate of a 0xFF06 sub-block whose length holds the reference,
// or null.
inline CertObject* SSL_SubBlockCertificate_Get(const std::uint8_t* block) {
    if (!block || static_cast<std::size_t>(block[2] << 8 | block[3]) < sizeof(SSL_SubBlockCertificate)) return nullptr;
    CertObject* cert = nullptr;
    __builtin_memcpy(&cert, block + offsetof(SSL_SubBlockCertificate, certificate), sizeof cert);
    return cert;
}

// 0xFE01, the security info of a connection: big-endian fields at these
// offsets (the rest: ssl_srv_ui_msgs.h).
constexpr std::size_t SSL_SUBBLOCK_KEY_BYTES = 8;       // 16-bit: the bulk key length in bytes
constexpr std::size_t SSL_SUBBLOCK_MODULUS_BYTES = 12;  // 16-bit: the key-exchange key size in bytes
constexpr std::size_t SSL_SUBBLOCK_CIPHER_SUITE = 16;   // 16-bit, TLS numbering
constexpr std::size_t SSL_SUBBLOCK_LEVEL = 18;          // byte: the certificate status, 0 fully secure
constexpr std::size_t SSL_SUBBLOCK_CONNECTION_SIZE = 19;

// ---- Message ids ----
enum SslMsgId : std::uint8_t {
    SSL_INIT_REQ = 0x00,
    SSL_INIT_RESP = 0x01,
    SSL_HANDSHAKE_REQ = 0x02,
    SSL_HANDSHAKE_RESP = 0x03,
    SSL_TERMINATE_REQ = 0x04,
    SSL_TERMINATE_RESP = 0x05,
    SSL_TERMINATE_NTF = 0x06,
    SSL_SEND_REQ = 0x07,
    SSL_SEND_RESP = 0x08,
    SSL_RECV_REQ = 0x09,
    SSL_RECV_RESP = 0x10,
    // 0x11 to 0x13: the user-interaction messages (ssl_srv_ui_msgs.h).
    SSL_REVOKE_SESSION_REQ = 0x14,
    SSL_REVOKE_SESSION_RESP = 0x15,
    SSL_COMMON_MSG = 0xF0,  // sub-id in byte 2
};
constexpr std::uint8_t SSL_RESOURCE = 0x6C;
// SSL_SEND_REQ/RESP and SSL_RECV_REQ/RESP flags.
constexpr std::uint8_t SSL_FLAG_REFERENCE = 0x20;      // the data is passed by reference
constexpr std::uint8_t SSL_FLAG_RETURN_UNSENT = 0x40;  // unsent data comes back in SSL_SEND_RESP

// Statuses of the server itself (the others are the connection's).
constexpr std::uint8_t SSL_STATUS_OK = 0;
constexpr std::uint8_t SSL_STATUS_CONNECTION_EXISTS = 4;
constexpr std::uint8_t SSL_STATUS_NO_CONNECTION = 5;

// SSL_INIT_REQ mode (byte 3).
constexpr std::uint8_t SSL_UI_MODE_REGISTERED = 0;  // the certificate UI of the name service
constexpr std::uint8_t SSL_UI_MODE_NONE = 2;        // no user interaction
// Any other mode: the object at the link address in bytes 4-5.

// SSL_INIT_REQ (8 bytes).
struct SSL_InitReq {
    std::uint8_t tid, id, socket, mode;
    std::uint8_t param[2];  // link address (device << 8 | object) of the user-interaction object
    std::uint8_t reserved[2];
};
static_assert(sizeof(SSL_InitReq) == 8);
// SSL_INIT_RESP, SSL_TERMINATE_REQ (status: the close mode, 0 orderly),
// SSL_TERMINATE_RESP, SSL_TERMINATE_NTF (4 bytes).
struct SSL_SocketStatus {
    std::uint8_t tid, id, socket, status;
};
// SSL_HANDSHAKE_REQ: this header, then the A address bytes and the H host
// name bytes (no terminator): 11 + A + H bytes.
struct SSL_HandshakeReq {
    std::uint8_t tid, id, socket;
    std::uint8_t client;         // client identity, named again by SSL_REVOKE_SESSION_REQ
    std::uint8_t wimSelector;    // 0: WIM context kind 3, else 1
    std::uint8_t unused;
    std::uint8_t ipv6;           // 1 for a 16-byte address
    std::uint8_t addressLength;  // A + 2
    std::uint8_t hostLength;     // H
    std::uint8_t port[2];
};
constexpr std::size_t SSL_HANDSHAKE_REQ_HEADER = 11;
static_assert(sizeof(SSL_HandshakeReq) == SSL_HANDSHAKE_REQ_HEADER);
// SSL_HANDSHAKE_RESP: this header, then `count` sub-blocks: 8 bytes on
// failure; on success three: 0xFE01 (20 bytes) at 8, 0xFF06 at 28 and
// 0xFF08 after it, both with a pointer-sized reference at their byte 8
// (52 bytes where references were 4 bytes long, 60 here).
struct SSL_HandshakeResp {
    std::uint8_t tid, id, socket, status, reserved[3], count;
};
constexpr std::size_t SSL_HANDSHAKE_RESP_FAIL_BYTES = 8;
constexpr std::size_t SSL_HANDSHAKE_RESP_SECINFO_AT = 8;
constexpr std::size_t SSL_HANDSHAKE_RESP_CERT_AT = 28;
constexpr std::size_t SSL_HANDSHAKE_RESP_PIN_AT = SSL_HANDSHAKE_RESP_CERT_AT + 8 + sizeof(void*);
constexpr std::size_t SSL_HANDSHAKE_RESP_OK_BYTES = SSL_HANDSHAKE_RESP_PIN_AT + 8 + sizeof(void*);
// SSL_SEND_REQ: 8 + n bytes inline, or the reference at 8.
struct SSL_SendReq {
    std::uint8_t tid, id, socket, flags, reserved[2];
    std::uint8_t length[2];
    std::uint8_t* data;
};
static_assert(offsetof(SSL_SendReq, data) == 8);
// SSL_SEND_RESP: 8-9 bytes accepted, 10-11 the number of unsent bytes
// returned, 12.. the unsent bytes inline or (flag 0x20) their reference,
// pointer-sized and unaligned (copy it); 0 when nothing is returned.
struct SSL_SendResp {
    std::uint8_t tid, id, socket, status, flags, reserved[3];
    std::uint8_t sent[2];
    std::uint8_t unsent[2];
};
static_assert(sizeof(SSL_SendResp) == 12);
constexpr std::size_t SSL_SEND_RESP_DATA_AT = 12;
constexpr std::size_t SSL_SEND_RESP_BYTES = SSL_SEND_RESP_DATA_AT + sizeof(void*);
// SSL_RECV_REQ (8 bytes): bytes 4-7 pass on to the socket server before
// the handshake.
struct SSL_RecvReq {
    std::uint8_t tid, id, socket, flags, limit[2];
    std::uint8_t length[2];
};
// SSL_RECV_RESP: 8 + n bytes inline, or the reference at 8.
struct SSL_RecvResp {
    std::uint8_t tid, id, socket, status, flags, reserved;
    std::uint8_t length[2];
    std::uint8_t* data;
};
static_assert(offsetof(SSL_RecvResp, data) == 8);
// SSL_REVOKE_SESSION_REQ (4 bytes): the sessions of a client identity are
// made non-resumable; answered with SSL_REVOKE_SESSION_RESP {tid, id,
// status 0, not set}.
struct SSL_RevokeSessionReq {
    std::uint8_t tid, id, client, unused;
};
struct SSL_RevokeSessionResp {
    std::uint8_t tid, id, status, unused;
};
static_assert(sizeof(SSL_RevokeSessionReq) == 4 && sizeof(SSL_RevokeSessionResp) == 4);

// ---- Common messages (id 0xF0, sub-id in byte 2) ----
constexpr std::uint8_t SSL_COMM_SERVICE_NOT_IDENTIFIED_RESP = 0x01;
constexpr std::uint8_t SSL_COMM_SERVER_VERSION_GET_REQ = 0x02;
constexpr std::uint8_t SSL_COMM_SERVER_VERSION_GET_RESP = 0x03;
constexpr std::uint8_t SSL_COMM_KMF_VERSION_GET_REQ = 0x12;
constexpr std::uint8_t SSL_COMM_KMF_VERSION_GET_RESP = 0x13;
constexpr std::size_t SSL_COMM_SERVER_VERSION_GET_RESP_BYTES = 136;
constexpr std::size_t SSL_COMM_KMF_VERSION_GET_RESP_BYTES = 8;
constexpr std::size_t SSL_COMM_SERVICE_NOT_IDENTIFIED_RESP_BYTES = 8;

// The user-interaction messages 0x11 to 0x13 and their sub-blocks (last:
// that header builds on the definitions above).
#include "ssl_srv_ui_msgs.h"
