// The SSL server's security sub-blocks as the HTTP loader hands them to its
// clients (subsystem 41 keeps them once built; the server itself is a
// stand-in, SslServer.cpp): each is {16-bit id, 16-bit total length, data},
// both big-endian, taken whole.
#pragma once

#include <cstddef>
#include <cstdint>

struct cert_object;

// 0xFF06, the server certificate: a reference to the certificate object
// where the 32-bit phone kept it at bytes 8 to 11, here pointer-sized.
struct SSL_SubBlockCertificate {
    std::uint8_t id[2];
    std::uint8_t length[2];
    std::uint8_t reserved[4];
    cert_object* certificate;
};
static_assert(offsetof(SSL_SubBlockCertificate, certificate) == 8);

// 0xFE01, the connection: big-endian fields at these offsets.
constexpr std::size_t SSL_SUBBLOCK_KEY_BYTES = 8;       // 16-bit: the key size in bytes
constexpr std::size_t SSL_SUBBLOCK_MODULUS_BYTES = 12;  // 16-bit: the server key's modulus size in bytes
constexpr std::size_t SSL_SUBBLOCK_CIPHER_SUITE = 16;   // 16-bit, TLS numbering
constexpr std::size_t SSL_SUBBLOCK_LEVEL = 18;          // byte: 0 fully secure, 1 to 7 degraded
constexpr std::size_t SSL_SUBBLOCK_CONNECTION_SIZE = 19;
