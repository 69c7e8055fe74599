// Stand-in for the crypto layer's one-shot HMAC until the WIM server and
// crypto layer are built: RFC 2104 over libcrypto.
#pragma once

#include <cstdint>

constexpr int CRYPTOLIB_HMAC_MD5 = 16;
constexpr int CRYPTOLIB_HMAC_SHA1 = 32;

constexpr int CRYPTOLIB_OK = 1;
constexpr int CRYPTOLIB_NO_CONTEXT = -4;     // unsupported algorithm, or no context
constexpr int CRYPTOLIB_MISSING_ARGS = -7;

// The HMAC of `data` under `key` (keys longer than 64 bytes are hashed
// first) into `out`, whose size `outLength` gives on entry; on success it
// holds the bytes written, at most the digest's size (16 for MD5, 20 for
// SHA-1), cut to the buffer.
int cryptolib_hmac(int algorithm, const std::uint8_t* data, std::uint32_t dataLength, const std::uint8_t* key,
                   std::uint32_t keyLength, std::uint8_t* out, std::uint32_t* outLength);
