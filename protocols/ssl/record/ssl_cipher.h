// The cipher suites the SSL engine knows, as one constant table with small
// look-ups over it, and the record MAC of SSL 3.0 and TLS 1.0.
#pragma once

#include <cstdint>

// Authentication (the kx class).
constexpr std::uint8_t SSL_AUTH_RSA = 1;
constexpr std::uint8_t SSL_AUTH_DSS = 2;
constexpr std::uint8_t SSL_AUTH_ANON = 3;
// Key exchange (the kx kind).
constexpr std::uint8_t SSL_KX_RSA = 1;
constexpr std::uint8_t SSL_KX_RSA_EXPORT = 2;
constexpr std::uint8_t SSL_KX_DH = 3;
constexpr std::uint8_t SSL_KX_DH_EXPORT = 4;
constexpr std::uint8_t SSL_KX_DHE = 5;
constexpr std::uint8_t SSL_KX_DHE_EXPORT = 6;
// Bulk ciphers.
constexpr std::uint8_t SSL_BULK_NULL = 0;
constexpr std::uint8_t SSL_BULK_IDEA_CBC = 1;
constexpr std::uint8_t SSL_BULK_RC2_CBC_40 = 2;
constexpr std::uint8_t SSL_BULK_RC4_40 = 3;
constexpr std::uint8_t SSL_BULK_RC4_128 = 4;
constexpr std::uint8_t SSL_BULK_DES40_CBC = 5;
constexpr std::uint8_t SSL_BULK_DES_CBC = 6;
constexpr std::uint8_t SSL_BULK_3DES_EDE_CBC = 7;
constexpr std::uint8_t SSL_BULK_AES_128_CBC = 8;
constexpr std::uint8_t SSL_BULK_AES_256_CBC = 9;
// MAC algorithms (0: none, the end row only).
constexpr std::uint8_t SSL_MAC_NONE = 0;
constexpr std::uint8_t SSL_MAC_SHA1 = 1;
constexpr std::uint8_t SSL_MAC_MD5 = 2;

// A row of the table: the low byte of the suite value (the high byte is 0),
// then the five property columns. Code 0xFF with zeros ends the table.
struct SslSuiteRow {
    std::uint8_t code;
    std::uint8_t auth;
    std::uint8_t kx;
    std::uint8_t bulk;
    std::uint8_t mac;
    std::uint8_t export_;
};
static_assert(sizeof(SslSuiteRow) == 6);

constexpr std::uint8_t SSL_SUITE_END = 0xFF;

// The first row of that suite; the end row for a suite not in the table
// (and for every value above 0xFF).
const SslSuiteRow* ssl_suite_lookup(std::uint16_t suite);
std::uint8_t ssl_suite_kx_class(std::uint16_t suite);
std::uint8_t ssl_suite_kx_kind(std::uint16_t suite);
std::uint8_t ssl_suite_bulk_cipher(std::uint16_t suite);
std::uint8_t ssl_suite_mac_alg(std::uint16_t suite);
// 20 for SHA-1, 16 for MD5, else 0 (both the same).
std::uint8_t ssl_suite_mac_len(std::uint16_t suite);
std::uint8_t ssl_suite_hash_len(std::uint16_t suite);
std::uint8_t ssl_suite_key_len(std::uint16_t suite);
std::uint8_t ssl_suite_iv_len(std::uint16_t suite);
// 1 for the ciphers the record layer pads (the AES ones).
std::uint8_t ssl_suite_is_block_cipher(std::uint16_t suite);
// The padding for `length` bytes of content and MAC: 17 to 32 bytes for a
// padded cipher (always more than a block), 0 for the others.
std::uint8_t ssl_suite_pad_len(std::uint16_t suite, std::uint32_t length);
// 1 for the suites the connection may offer when the WIM lists them.
std::uint8_t ssl_suite_flag_get(std::uint16_t suite);

// ---- Record MAC ----

constexpr std::uint16_t SSL_PROTOCOL_SSL30 = 0x0300;
constexpr std::uint16_t SSL_PROTOCOL_TLS10 = 0x0301;
constexpr std::uint8_t SSL_MAC_STATUS_OK = 0;
constexpr std::uint8_t SSL_MAC_STATUS_INTERNAL = 52;

// The MAC of one record: SHA-1 only, as HMAC (TLS 1.0) or with the SSL 3.0
// pads. `sequence` is the direction's 8-byte big-endian record counter
// (seqnum64.h). `out_length` holds the capacity of `out` on entry and the
// MAC length (20) on success. 0 on success, 52 on any failure.
std::uint8_t ssl_record_mac_compute(std::uint8_t mac_alg, std::uint16_t protocol, std::uint8_t content_type,
                                    std::uint16_t version, const std::uint8_t* sequence, const std::uint8_t* data,
                                    std::uint16_t data_length, const std::uint8_t* secret,
                                    std::uint16_t secret_length, std::uint8_t* out, std::uint32_t* out_length);
