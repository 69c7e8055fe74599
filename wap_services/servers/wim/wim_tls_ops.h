// The WIM server's TLS operations: the capability table, the bookkeeping of
// TLS contexts and sessions over the WIM interface's tables (wimi_tls.h),
// and the secrets derived from them (the TLS 1.0 PRF, the SSL 3.0
// expansion, master secret, key block and Finished data) over the crypto
// layer (cryptolib.h). The master secret never leaves the session it is
// stored in.
//
// Every function returns a WIM status byte: 0 success, 7 not found (an
// unknown context or session, a suite not in the table, parameters the
// operation does not take, nothing to offer), 9 refused by the session
// store, 11 bad argument, 12 out of memory, 16 failure. The request handlers
// reach the ten operations through the access layer, which calls them
// through `wim_tls_ops` in slot order. The three operations that produce
// secrets deliver their result, before they return 0, through the callback
// table set by `wim_tls_ops_callbacks_set`; on an early failure they return
// the status without calling it.
//
// Blocks handed in (randoms, key objects, parameters, hash contexts) are
// taken over: stored or freed before the function returns. Blocks handed to
// a callback belong to it.
#pragma once

#include <cstdint>

#include "wim_pemba.h"  // the WIM statuses

struct CryptolibHash;
struct CryptolibRsaKey;
struct WimCallbacks;

// Protocol bytes of a context and a session; as a mask bit 0 is SSL 3.0 and
// bit 1 TLS 1.0.
constexpr std::uint8_t WIM_TLS_PROTOCOL_SSL3 = 1;
constexpr std::uint8_t WIM_TLS_PROTOCOL_TLS10 = 2;

// Hash algorithms (the crypto layer's numbers).
constexpr std::uint8_t WIM_TLS_HASH_MD5 = 16;
constexpr std::uint8_t WIM_TLS_HASH_SHA1 = 32;

// The pre-master and master secrets are 48 bytes; the Finished data 12
// bytes for TLS 1.0 and 36 for SSL 3.0.
constexpr std::uint8_t WIM_TLS_SECRET_LENGTH = 48;
constexpr std::uint16_t WIM_TLS_FINISHED_LENGTH = 12;
constexpr std::uint16_t WIM_SSL3_FINISHED_LENGTH = 36;
// The SSL 3.0 expansion makes at most ten 16-byte rounds.
constexpr std::uint16_t WIM_SSL3_DERIVE_MAX = 160;

// ---- Capability table ----
// A row: protocol mask (bit 7 marks the last row), key-exchange kind (1 RSA),
// bulk cipher bit and MAC bit (the crypto layer's capability bits), suite
// (big-endian, as on the TLS wire).
struct WimTlsCapabilityRow {
    std::uint8_t protocols;
    std::uint8_t kind;
    std::uint8_t cipher;
    std::uint8_t mac;
    std::uint8_t suite[2];
};
static_assert(sizeof(WimTlsCapabilityRow) == 6);

constexpr std::uint8_t WIM_TLS_LAST_ROW = 0x80;
constexpr std::uint8_t WIM_TLS_KIND_RSA = 1;

// 0x0005 (RSA, RC4-128, SHA-1) for SSL 3.0 and TLS 1.0; 0x002F (RSA,
// AES-128-CBC, SHA-1) for TLS 1.0, the last row.
extern const WimTlsCapabilityRow wim_tls_capability_table[2];

// An element of the capability list: a session offered for resumption (its
// suite, protocol byte and handle) or a table row (its suite, the row's mask
// AND the requested mask, handle 0). The list owns its elements.
struct WimTlsCapEntry {
    WimTlsCapEntry* next;
    std::uint8_t suite[2];
    std::uint8_t protocol;
    std::uint32_t session;
};

// Frees every element of `*list` and clears it; null is accepted.
void wim_tls_capability_list_free(WimTlsCapEntry** list);

// ---- Derivations ----
// The crypto layer's result as a WIM status: 1 gives 0, -7 and -4 give 11,
// anything else 16.
std::uint8_t wim_crypto_status_conv(std::int16_t result);

// P_hash of RFC 2246 over HMAC-MD5 (16) or HMAC-SHA-1 (32): `outLength`
// bytes into `out`. 11 for another algorithm, a missing secret, seed or
// output, or an empty secret.
std::uint8_t wim_tls_p_hash(std::uint8_t algorithm, const std::uint8_t* secret, std::uint8_t secretLength,
                            const std::uint8_t* seed, std::uint8_t seedLength, std::uint16_t outLength,
                            std::uint8_t* out);

// The TLS 1.0 PRF: P_MD5(S1, seed) XOR P_SHA-1(S2, seed) with seed = label +
// first seed + second seed (at most 255 bytes together, else 11) and S1, S2
// the halves of the secret (sharing the middle byte when its length is odd).
std::uint8_t wim_tls_prf(const std::uint8_t* secret, std::uint8_t secretLength, const std::uint8_t* label,
                         std::uint8_t labelLength, const std::uint8_t* seed1, std::uint8_t seed1Length,
                         const std::uint8_t* seed2, std::uint8_t seed2Length, std::uint16_t outLength,
                         std::uint8_t* out);

// The SSL 3.0 expansion: rounds of MD5(secret + SHA-1("A" | "BB" | ... +
// secret + first random + second random)); at most WIM_SSL3_DERIVE_MAX
// bytes (more: 16).
std::uint8_t wim_ssl3_derive(const std::uint8_t* secret, std::uint8_t secretLength, const std::uint8_t* random1,
                             std::uint8_t random1Length, const std::uint8_t* random2, std::uint8_t random2Length,
                             std::uint16_t outLength, std::uint8_t* out);

// The digest of up to three parts (a part with a null pointer is left out)
// in a new service-layer block of 16 (MD5) or 20 (SHA-1) bytes, its length in
// `*digestLength` when given; null on any failure.
std::uint8_t* wim_hash_parts(std::uint8_t algorithm, const std::uint8_t* part1, std::uint16_t length1,
                             const std::uint8_t* part2, std::uint16_t length2, const std::uint8_t* part3,
                             std::uint16_t length3, std::uint16_t* digestLength = nullptr);

// The key-exchange kind of the suite's table row; 7 when the suite is not in
// the table.
std::uint8_t wim_tls_suite_kind_get(const std::uint8_t suite[2]);

// ---- The result callbacks ----
// The table the secret-producing operations answer through (entries
// clientkeyexch, keys and finished); the access layer sets it at the core's
// start. Null (the default): those operations fail with 16 before producing
// anything.
void wim_tls_ops_callbacks_set(const WimCallbacks* callbacks);

// ---- Operations, in slot order ----
// 0: `length` random bytes into `buffer` (the first byte is not used). 11
// for length 0 or no buffer.
std::uint8_t wim_tls_random_get(std::uint8_t ignored, std::uint16_t length, std::uint8_t* buffer);
// 1: the resumable sessions first, then the table rows the requested mask and
// the crypto layer's capabilities select; reserves a session for the
// context request. 7 with nothing to offer.
std::uint8_t wim_tls_capability_get(std::uint8_t mask, std::uint8_t ignored, std::uint8_t* count,
                                    WimTlsCapEntry** list);
// 2: a context on the reserved session, or on `resume` (nonzero) with the
// reserved session given back; its id in `*contextId`. 7 no session group,
// 16 no reserved session.
std::uint8_t wim_tls_context_create(std::uint8_t offered, std::uint8_t extra, std::uint32_t resume,
                                    std::uint32_t value, std::uint8_t* contextId);
// 3: the context's session established with the negotiated protocol and
// suite (`value` its lifetime in seconds); the context takes both randoms.
// The session handle in `*session`.
std::uint8_t wim_tls_session_set(std::uint8_t context, std::uint8_t protocol, const std::uint8_t suite[2],
                                 std::uint8_t newSession, std::uint32_t value, std::uint8_t clientLength,
                                 std::uint8_t* clientRandom, std::uint8_t serverLength, std::uint8_t* serverRandom,
                                 std::uint32_t* session);
// 4: the context takes the server's key object.
std::uint8_t wim_tls_keyexch_key_set(std::uint8_t context, CryptolibRsaKey* key);
// 5: the pre-master secret made, the master secret derived and stored in
// the session, the pre-master encrypted with the server's key (TLS 1.0:
// behind its big-endian length) to entry clientkeyexch. `parameters` (a
// service-layer block, RSA needs none) are freed and answer 7.
std::uint8_t wim_tls_clientkeyexch_get(std::uint8_t handle, std::uint8_t context, void* parameters);
// 6: the key block cut into MAC secrets, write keys and IVs, to entry keys.
std::uint8_t wim_tls_keys_get(std::uint8_t handle, std::uint8_t context, std::uint16_t macLength,
                              std::uint16_t keyLength, std::uint16_t ivLength);
// 7: the client's (`sender` nonzero) or the server's Finished data over the
// handshake hashes, to entry finished. Both hash contexts are freed.
std::uint8_t wim_tls_finished_get(std::uint8_t handle, std::uint8_t context, std::uint8_t sender,
                                  CryptolibHash* md5, CryptolibHash* sha1);
// 8: the context deleted, its session made not resumable first when asked;
// a session never set is given back, an established one kept for
// resumption unless it is not resumable.
void wim_tls_context_release(std::uint8_t context, std::uint8_t makeNotResumable);
// 9: the session marked not resumable; 7 for an unknown handle.
std::uint8_t wim_tls_session_nonresumable_set(std::uint32_t session);

// The operations in slot order, as the access layer calls them.
struct WimTlsOps {
    std::uint8_t (*random_get)(std::uint8_t, std::uint16_t, std::uint8_t*);
    std::uint8_t (*capability_get)(std::uint8_t, std::uint8_t, std::uint8_t*, WimTlsCapEntry**);
    std::uint8_t (*context_create)(std::uint8_t, std::uint8_t, std::uint32_t, std::uint32_t, std::uint8_t*);
    std::uint8_t (*session_set)(std::uint8_t, std::uint8_t, const std::uint8_t*, std::uint8_t, std::uint32_t,
                                std::uint8_t, std::uint8_t*, std::uint8_t, std::uint8_t*, std::uint32_t*);
    std::uint8_t (*keyexch_key_set)(std::uint8_t, CryptolibRsaKey*);
    std::uint8_t (*clientkeyexch_get)(std::uint8_t, std::uint8_t, void*);
    std::uint8_t (*keys_get)(std::uint8_t, std::uint8_t, std::uint16_t, std::uint16_t, std::uint16_t);
    std::uint8_t (*finished_get)(std::uint8_t, std::uint8_t, std::uint8_t, CryptolibHash*, CryptolibHash*);
    void (*context_release)(std::uint8_t, std::uint8_t);
    std::uint8_t (*session_nonresumable_set)(std::uint32_t);
};

extern const WimTlsOps wim_tls_ops;
