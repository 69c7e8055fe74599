/*
 * Builds the key records that the record sender and receiver take over at a cipher change. Either
 * a caller supplies one direction's secrets, or a key block is cut into client and server parts
 * and each half goes through the same builder. A record owns its cipher context and its MAC secret
 * copy, so the source buffers may be discarded afterwards.
 */
#include "ssl_rec_keys.h"

#include <cstring>

#include "cryptolib.h"
#include "os_mem.h"
#include "ssl_cipher.h"

SslPendingKeys* ssl_pending_keys_new(std::uint16_t suite, bool encrypt, const std::uint8_t* mac_secret,
                                     std::uint32_t mac_length, const std::uint8_t* key, std::uint16_t key_length,
                                     const std::uint8_t* iv, std::uint16_t iv_length) {
    auto* keys = static_cast<SslPendingKeys*>(ssl_record_alloc(sizeof(SslPendingKeys)));
    if (!keys) return nullptr;
    keys->suite = suite;
    const std::uint8_t direction = encrypt ? CRYPTOLIB_ENCRYPT : CRYPTOLIB_DECRYPT;
    switch (ssl_suite_bulk_cipher(suite)) {
        case SSL_BULK_NULL: break;
        // RC4 is a stream cipher and takes no IV, so iv and iv_length are ignored for these
        // suites.
        case SSL_BULK_RC4_128:
            keys->cipher = cryptolib_cipher_ctx_new(CRYPTOLIB_RC4, direction, key, key_length, nullptr, 0, 0);
            if (!keys->cipher) {
                ssl_pending_keys_free(keys);
                return nullptr;
            }
            break;
        case SSL_BULK_AES_128_CBC:
        case SSL_BULK_AES_256_CBC:
            // Both AES sizes use the same context kind, so the key length is held against the
            // suite first: a 16-byte key for an AES-256 suite is refused.
            if (key_length != ssl_suite_key_len(suite)) {
                ssl_pending_keys_free(keys);
                return nullptr;
            }
            keys->cipher = cryptolib_cipher_ctx_new(CRYPTOLIB_AES_CBC, direction, key, key_length, iv, iv_length, 0);
            if (!keys->cipher) {
                ssl_pending_keys_free(keys);
                return nullptr;
            }
            break;
        default: break;  // refused by the record layer when used
    }
    // A suite without a MAC passes 0 and gets no secret. A nonzero length with a null mac_secret
    // fails the whole record.
    if (mac_length) {
        keys->mac_secret = static_cast<std::uint8_t*>(os_block_alloc_no_wait(mac_length));
        if (!keys->mac_secret || !mac_secret) {
            ssl_pending_keys_free(keys);
            return nullptr;
        }
        std::memcpy(keys->mac_secret, mac_secret, mac_length);
        // Set only after the copy, so the length never claims secret bytes that were not written.
        keys->secret_length = mac_length;
    }
    return keys;
}

void ssl_pending_keys_free(SslPendingKeys* keys) {
    if (!keys) return;
    // Releases what the record holds; the record's own block is freed separately after it.
    ssl_event_data_release(SSL_RP_PENDING_KEYS, keys);
    os_block_dealloc(keys);
}

bool ssl_pending_keys_from_key_block(std::uint16_t suite, const std::uint8_t* block, std::uint32_t length,
                                     SslPendingKeys** write, SslPendingKeys** read) {
    *write = nullptr;
    *read = nullptr;
    const std::uint32_t mac = ssl_suite_mac_len(suite);
    const std::uint32_t key = ssl_suite_key_len(suite);
    const std::uint32_t iv = ssl_suite_iv_len(suite);
    // Checked before any slicing. With MAC, key and IV lengths of 20, 16 and 16 the block needs
    // 104 bytes, and the parts start at 0, 20, 40, 56, 72 and 88.
    if (!block || length < 2 * (mac + key + iv)) return false;
    const std::uint8_t* client_mac = block;
    const std::uint8_t* server_mac = client_mac + mac;
    const std::uint8_t* client_key = server_mac + mac;
    const std::uint8_t* server_key = client_key + key;
    const std::uint8_t* client_iv = server_key + key;
    const std::uint8_t* server_iv = client_iv + iv;
    *write = ssl_pending_keys_new(suite, true, client_mac, mac, client_key, static_cast<std::uint16_t>(key), client_iv,
                                  static_cast<std::uint16_t>(iv));
    *read = ssl_pending_keys_new(suite, false, server_mac, mac, server_key, static_cast<std::uint16_t>(key), server_iv,
                                 static_cast<std::uint16_t>(iv));
    // Both directions or neither: if one fails, the other is freed too, and the null one is
    // ignored by the free function.
    if (*write && *read) return true;
    ssl_pending_keys_free(*write);
    ssl_pending_keys_free(*read);
    *write = nullptr;
    *read = nullptr;
    return false;
}
