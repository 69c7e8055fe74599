// The SSL server's security sub-blocks as the HTTP loader hands them to its
// clients (subsystem 41 keeps them once built; the server itself is a
// stand-in, SslServer.cpp): each is {16-bit id, 16-bit total length, data},
// both big-endian, taken whole.
#pragma once

#include <cstddef>
#include <cstdint>

struct CertObject;  // the certificate library's (cert.h)

// 0xFF06, the server certificate: a reference to the certificate object
// where the 32-bit phone kept it at bytes 8 to 11, here pointer-sized.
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

// 0xFE01, the connection: big-endian fields at these offsets.
constexpr std::size_t SSL_SUBBLOCK_KEY_BYTES = 8;       // 16-bit: the key size in bytes
constexpr std::size_t SSL_SUBBLOCK_MODULUS_BYTES = 12;  // 16-bit: the server key's modulus size in bytes
constexpr std::size_t SSL_SUBBLOCK_CIPHER_SUITE = 16;   // 16-bit, TLS numbering
constexpr std::size_t SSL_SUBBLOCK_LEVEL = 18;          // byte: 0 fully secure, 1 to 7 degraded
constexpr std::size_t SSL_SUBBLOCK_CONNECTION_SIZE = 19;

// ---- Messages of the SSL server (resource 0x6C) ----
// Byte 0 is the transaction id, byte 1 the message id; 16-bit fields are
// big-endian; a data reference is pointer-sized in host order.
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
    SSL_REVOKE_SESSION_REQ = 0x14,
    SSL_REVOKE_SESSION_RESP = 0x15,
};
constexpr std::uint8_t SSL_RESOURCE = 0x6C;
// The data is passed by reference: the block passes to the receiver.
constexpr std::uint8_t SSL_FLAG_REFERENCE = 0x20;

// SSL_INIT_REQ (8 bytes).
struct SSL_InitReq {
    std::uint8_t tid, id, socket, mode;
    std::uint8_t param[2];
    std::uint8_t reserved[2];
};
// SSL_INIT_RESP, SSL_TERMINATE_REQ (status: graceful), SSL_TERMINATE_RESP,
// SSL_TERMINATE_NTF (4 bytes).
struct SSL_SocketStatus {
    std::uint8_t tid, id, socket, status;
};
// SSL_HANDSHAKE_REQ: this header, then the address bytes and the access
// point identity.
struct SSL_HandshakeReq {
    std::uint8_t tid, id, socket, application, checkName, checkValidity, ipv6, addressLength, identityLength;
    std::uint8_t port[2];
};
constexpr std::size_t SSL_HANDSHAKE_REQ_HEADER = 11;
// SSL_HANDSHAKE_RESP: this header, then `count` sub-blocks {16-bit id,
// 16-bit total length, data}.
struct SSL_HandshakeResp {
    std::uint8_t tid, id, socket, status, reserved[3], count;
};
// SSL_SEND_REQ.
struct SSL_SendReq {
    std::uint8_t tid, id, socket, flags, reserved[2];
    std::uint8_t length[2];
    std::uint8_t* data;
};
static_assert(offsetof(SSL_SendReq, data) == 8);
// SSL_SEND_RESP.
struct SSL_SendResp {
    std::uint8_t tid, id, socket, status, reserved[4];
    std::uint8_t sent[2];
};
// SSL_RECV_REQ (8 bytes).
struct SSL_RecvReq {
    std::uint8_t tid, id, socket, flags, limit[2];
    std::uint8_t length[2];
};
// SSL_RECV_RESP.
struct SSL_RecvResp {
    std::uint8_t tid, id, socket, status, reserved[2];
    std::uint8_t length[2];
    std::uint8_t* data;
};
static_assert(offsetof(SSL_RecvResp, data) == 8);
// SSL_REVOKE_SESSION_REQ (3 bytes): the secure sessions of a client are
// dropped; answered with SSL_REVOKE_SESSION_RESP {tid, id, client, status}.
struct SSL_RevokeSessionReq {
    std::uint8_t tid, id, client;
};
struct SSL_RevokeSessionResp {
    std::uint8_t tid, id, client, status;
};
// Test view: the revocation requests answered so far.
int ssl_server_revokes_for_test();
