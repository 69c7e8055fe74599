// The SSL server's user-interaction messages (resource 0x6C): the server
// asks the user-interaction object about a server certificate that does not
// verify or for the WIM's PIN (SSL_USER_INTERACTION_NEEDED_NTF), the object
// answers (SSL_USER_INTERACTION_RESULT_REQ) and the server reports how the
// answer went (SSL_USER_INTERACTION_RESULT_RESP); and the sub-blocks they
// carry. The resource, the certificate sub-block and the security-info
// offsets are the server header's (ssl_srv_msgs.h).
//
// Byte 0 of every payload is the transaction id, byte 1 the message id;
// 16-bit fields are big-endian. A sub-block is {16-bit id, 16-bit length of
// the whole sub-block, fields}; byte 7 of a message counts its sub-blocks,
// the first of which starts at byte 8. A reference (a pointer to an object
// or buffer) is pointer-sized, in host order, on its natural boundary.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ssl_srv_msgs.h"

// ---- Message ids ----
constexpr std::uint8_t SSL_USER_INTERACTION_NEEDED_NTF = 0x11;
constexpr std::uint8_t SSL_USER_INTERACTION_RESULT_REQ = 0x12;
constexpr std::uint8_t SSL_USER_INTERACTION_RESULT_RESP = 0x13;

// The name-service key under which the certificate UI registers itself; the
// server's user-interaction mode 0 sends its questions there.
constexpr std::uint32_t SSL_USER_INTERACTION_NAME = 0xFF13E1;

// ---- Sub-block ids ----
constexpr std::uint16_t SSL_SB_SECURITY_INFO = 0xFE01;  // 20 bytes
constexpr std::uint16_t SSL_SB_SERVER_CERT = 0xFF06;    // SSL_SubBlockCertificate
constexpr std::uint16_t SSL_SB_PIN_INFO = 0xFF08;       // SSL_SubBlockPinInfo
constexpr std::uint16_t SSL_SB_PIN = 0xFF09;            // 12 bytes + the PIN

// ---- 0xFE01 security info, 20 bytes ----
// Beside ssl_srv_msgs.h's key length (8-9), key-exchange key size (12-13),
// cipher suite (16-17) and certificate status (18): the suite table's
// values at 4 to 7, the MAC length and the certificate flag.
constexpr std::size_t SSL_SECINFO_BULK_CIPHER = 4;
constexpr std::size_t SSL_SECINFO_MAC_ALGORITHM = 5;
constexpr std::size_t SSL_SECINFO_KX_KIND = 6;
constexpr std::size_t SSL_SECINFO_KX_CLASS = 7;
constexpr std::size_t SSL_SECINFO_MAC_LENGTH = 10;  // 16-bit
constexpr std::size_t SSL_SECINFO_CERT_FLAG = 15;   // 1 when the certificate status is not 0
constexpr std::size_t SSL_SECINFO_BYTES = 20;
static_assert(SSL_SUBBLOCK_LEVEL == 18 && SSL_SUBBLOCK_CONNECTION_SIZE < SSL_SECINFO_BYTES);

// Certificate status (byte 18): 0 valid; else why it does not verify.
enum : std::uint8_t {
    SSL_CERT_STATUS_VALID = 0,
    SSL_CERT_STATUS_MALFORMED = 1,
    SSL_CERT_STATUS_BAD_KIND = 2,
    SSL_CERT_STATUS_FORMAT = 3,
    SSL_CERT_STATUS_EXPIRED = 4,
    SSL_CERT_STATUS_OTHER = 5,
    SSL_CERT_STATUS_UNTRUSTED = 6,
    SSL_CERT_STATUS_NOT_YET_VALID = 7,
    SSL_CERT_STATUS_SIGNATURE = 8,
};

// ---- 0xFF08 PIN info ----
// The WIM context that needs the PIN and the WIM's PIN reference, which the
// notification hands over.
struct SSL_SubBlockPinInfo {
    std::uint8_t id[2];
    std::uint8_t length[2];
    std::uint8_t context;
    std::uint8_t reserved[3];
    void* pinReference;
};
static_assert(offsetof(SSL_SubBlockPinInfo, context) == 4 && offsetof(SSL_SubBlockPinInfo, pinReference) == 8);

// ---- SSL_USER_INTERACTION_NEEDED_NTF ----
// {0, 0x11, socket descriptor, kind, 3 bytes not set, sub-block count}, then
// by kind: certificate: 0xFE01 at 8 and 0xFF06 at 28 (whose certificate
// reference passes to the receiver); PIN: 0xFF08 at 8.
struct SSL_UserInteractionHeader {
    std::uint8_t tid, id, socket, kind;
    std::uint8_t reserved[3];
    std::uint8_t count;
};
static_assert(sizeof(SSL_UserInteractionHeader) == 8);
constexpr std::size_t SSL_UI_HEADER_BYTES = sizeof(SSL_UserInteractionHeader);

enum : std::uint8_t {
    SSL_UI_KIND_CERTIFICATE = 0,  // the server certificate does not verify
    SSL_UI_KIND_PIN = 2,          // the WIM needs its PIN
};
constexpr std::size_t SSL_UI_NTF_CERT_AT = SSL_UI_HEADER_BYTES + SSL_SECINFO_BYTES;
constexpr std::size_t SSL_UI_NTF_CERTIFICATE_BYTES = SSL_UI_NTF_CERT_AT + sizeof(SSL_SubBlockCertificate);
constexpr std::size_t SSL_UI_NTF_PIN_BYTES = SSL_UI_HEADER_BYTES + sizeof(SSL_SubBlockPinInfo);

// ---- SSL_USER_INTERACTION_RESULT_REQ ----
// {tid, 0x12, socket descriptor, answer, 0, 0, 0, sub-block count}; with a
// PIN one 0xFF09 sub-block at 8: {0xFF09, length 12 + n, 0, n, 0, 0, the
// PIN reference (4 bytes, 0: none), the n PIN characters as 8-bit digits}:
// 20 + n bytes in all.
enum : std::uint8_t {
    SSL_UI_ANSWER_CONTINUE = 0,  // accept the certificate, or the PIN is given
    SSL_UI_ANSWER_REJECT = 1,    // reject the certificate, or no PIN
};
constexpr std::size_t SSL_UI_ANSWER_BYTES = 8;
constexpr std::size_t SSL_UI_PIN_LENGTH_AT = 13;
constexpr std::size_t SSL_UI_PIN_REFERENCE_AT = 16;
constexpr std::size_t SSL_UI_PIN_AT = 20;
constexpr std::size_t SSL_UI_PIN_BLOCK_HEAD = SSL_UI_PIN_AT - SSL_UI_ANSWER_BYTES;  // 12
constexpr std::size_t ssl_ui_pin_answer_bytes(std::size_t digits) { return SSL_UI_PIN_AT + digits; }

// ---- SSL_USER_INTERACTION_RESULT_RESP, 4 bytes ----
// {the answer's tid, 0x13, socket descriptor, status}: the WIM status as the
// server maps it; 0 after an accepted certificate or PIN.
struct SSL_UserInteractionResult {
    std::uint8_t tid, id, socket, status;
};
constexpr std::uint8_t SSL_UI_STATUS_OK = 0;
constexpr std::uint8_t SSL_UI_STATUS_WRONG_PIN = 0x50;
constexpr std::uint8_t SSL_UI_STATUS_PIN_BLOCKED = 0x51;
