/*
 * Computes the SHA-1 MAC of one record in the form its protocol version asks for.
 * ssl_record_mac_compute checks the arguments and then picks TlsMac, an HMAC, for TLS 1.0 or
 * Ssl3Mac, two nested plain hashes built with Ssl3Hash, for SSL 3.0. Nothing is kept between
 * calls, so the caller supplies the sequence number and counts it up itself. Failures share one
 * status, and the output counts only when the status is OK.
 */
#include <cstring>

#include "cryptolib.h"
#include "os_mem.h"
#include "ssl_cipher.h"

namespace {

constexpr std::uint8_t kFail = SSL_MAC_STATUS_INTERNAL;
constexpr std::uint32_t kSsl3PadLength = 40;  // for SHA-1

std::uint8_t TlsMac(std::uint8_t content_type, std::uint16_t version, const std::uint8_t* sequence,
                    const std::uint8_t* data, std::uint16_t data_length, const std::uint8_t* secret,
                    std::uint16_t secret_length, std::uint8_t* out, std::uint32_t* out_length) {
    CryptolibHmac* hmac = cryptolib_hmac_new(CRYPTOLIB_SHA1, secret, secret_length);
    if (!hmac) return kFail;
    // The HMAC runs over the 8-byte sequence number, this header and the content. For type 22,
    // version 0x0301 and 300 bytes the header is 16 03 01 01 2C in hex.
    const std::uint8_t header[5] = {content_type, static_cast<std::uint8_t>(version >> 8),
                                    static_cast<std::uint8_t>(version), static_cast<std::uint8_t>(data_length >> 8),
                                    static_cast<std::uint8_t>(data_length)};
    std::uint8_t status = kFail;
    // Empty content is skipped, as data may then be null; the MAC still covers sequence number and
    // header.
    if (cryptolib_hmac_update(hmac, sequence, 8) && cryptolib_hmac_update(hmac, header, sizeof header) &&
        (data_length == 0 || cryptolib_hmac_update(hmac, data, data_length))) {
        *out_length = cryptolib_hmac_final(hmac, out, out_length);
        // A final length of 0 counts as failure, so status is raised to OK only here.
        if (*out_length != 0) status = SSL_MAC_STATUS_OK;
    }
    cryptolib_hmac_free(&hmac);
    return status;
}

// One of the two SSL 3.0 hashes: hash(secret + pad + parts...) into out; the
// digest must fill exactly the caller's length.
bool Ssl3Hash(const std::uint8_t* secret, std::uint16_t secret_length, const std::uint8_t* pad,
              const std::uint8_t* a, std::uint32_t a_length, const std::uint8_t* b, std::uint32_t b_length,
              const std::uint8_t* c, std::uint32_t c_length, std::uint8_t* out, std::uint32_t out_length) {
    CryptolibHash* hash = cryptolib_hash_new(CRYPTOLIB_SHA1);
    if (!hash) return false;
    // The order of the updates is part of the MAC's definition. Parts of length 0 are left out,
    // which lets the outer hash pass null for the two it does not need.
    bool ok = (secret_length == 0 || cryptolib_hash_update(hash, secret, secret_length)) &&
              cryptolib_hash_update(hash, pad, kSsl3PadLength) && cryptolib_hash_update(hash, a, a_length) &&
              (b_length == 0 || cryptolib_hash_update(hash, b, b_length)) &&
              (c_length == 0 || cryptolib_hash_update(hash, c, c_length));
    std::uint16_t digest_length = 0;
    // Both the returned length and the one stored must match, so a short digest is not taken for a
    // MAC.
    if (ok) ok = cryptolib_hash_final(hash, out, &digest_length) == out_length && digest_length == out_length;
    cryptolib_hash_free(&hash);
    return ok;
}

// Inner hash: secret, 40 bytes of 0x36, sequence number, type, length, content. Outer hash:
// secret, 40 bytes of 0x5C, inner digest. Unlike the TLS form, the version is not covered, so it
// is no parameter here.
std::uint8_t Ssl3Mac(std::uint8_t content_type, const std::uint8_t* sequence, const std::uint8_t* data,
                     std::uint16_t data_length, const std::uint8_t* secret, std::uint16_t secret_length,
                     std::uint8_t* out, const std::uint32_t* out_length) {
    // The digest goes to the caller's buffer: it must take a whole one.
    if (*out_length != 20) return kFail;
    auto* pad = static_cast<std::uint8_t*>(os_block_alloc(kSsl3PadLength));
    if (!pad) return kFail;
    const std::uint8_t header[3] = {content_type, static_cast<std::uint8_t>(data_length >> 8),
                                    static_cast<std::uint8_t>(data_length)};
    std::memset(pad, 0x36, kSsl3PadLength);
    bool ok = Ssl3Hash(secret, secret_length, pad, sequence, 8, header, sizeof header, data, data_length, out,
                       *out_length);
    if (ok) {
        // One pad block serves both hashes, as the inner one is finished by now.
        std::memset(pad, 0x5C, kSsl3PadLength);
        std::uint8_t inner[20];
        // The outer hash writes to out as well, so its input is copied away first.
        std::memcpy(inner, out, sizeof inner);
        ok = Ssl3Hash(secret, secret_length, pad, inner, sizeof inner, nullptr, 0, nullptr, 0, out, *out_length);
    }
    os_block_dealloc(pad);
    return ok ? SSL_MAC_STATUS_OK : kFail;
}

}  // namespace

// On entry *out_length is the room in out. TLS 1.0 overwrites it with the length written, while
// SSL 3.0 demands exactly 20 and leaves it alone.
std::uint8_t ssl_record_mac_compute(std::uint8_t mac_alg, std::uint16_t protocol, std::uint8_t content_type,
                                    std::uint16_t version, const std::uint8_t* sequence, const std::uint8_t* data,
                                    std::uint16_t data_length, const std::uint8_t* secret,
                                    std::uint16_t secret_length, std::uint8_t* out, std::uint32_t* out_length) {
    if (mac_alg != SSL_MAC_SHA1) return kFail;
    // A null data or secret pointer is accepted when its length is 0.
    if (!sequence || !out || !out_length || (data_length && !data) || (secret_length && !secret)) return kFail;
    switch (protocol) {
        case SSL_PROTOCOL_TLS10:
            return TlsMac(content_type, version, sequence, data, data_length, secret, secret_length, out,
                          out_length);
        case SSL_PROTOCOL_SSL30:
            return Ssl3Mac(content_type, sequence, data, data_length, secret, secret_length, out, out_length);
        default: return kFail;
    }
}
