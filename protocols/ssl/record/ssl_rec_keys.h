// The pending-keys records of the record layer from key material: the
// cipher context of the suite's bulk cipher through the crypto layer
// (RC4-128 as kind 0x10; AES-128 and AES-256 CBC as kind 0x80 with the
// IV) and a copy of the MAC secret, for SSL_RS_PENDING_KEYS (encrypting)
// and SSL_RP_PENDING_KEYS (decrypting).
#pragma once

#include <cstdint>

#include "ssl_events.h"

// A new record (a phone memory block). The null cipher has no context; a
// bulk cipher the record layer does not run gets none either (the record
// layer then refuses to protect records with it). Null when a context of a
// cipher it runs cannot be made (key or IV length unfit) or without memory.
SslPendingKeys* ssl_pending_keys_new(std::uint16_t suite, bool encrypt, const std::uint8_t* mac_secret,
                                     std::uint32_t mac_length, const std::uint8_t* key, std::uint16_t key_length,
                                     const std::uint8_t* iv, std::uint16_t iv_length);
// Frees the record with what it holds (null ignored).
void ssl_pending_keys_free(SslPendingKeys* keys);
// The client's two directions from a key block in TLS order (client MAC
// secret, server MAC secret, client key, server key, client IV, server IV;
// the suite's lengths): `write` for the record sender, `read` for the
// record receiver. False, with nothing made, when the block is shorter.
bool ssl_pending_keys_from_key_block(std::uint16_t suite, const std::uint8_t* block, std::uint32_t length,
                                     SslPendingKeys** write, SslPendingKeys** read);
