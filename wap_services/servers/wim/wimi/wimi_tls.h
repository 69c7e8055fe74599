// The WIM's TLS tables: the sessions it remembers per peer so that they can
// be resumed (suite, version, master secret, lifetime) and the handshake
// contexts in progress (the session used, the randoms, the key-exchange
// key). In memory only; the WIM server's TLS functions fill and read them.
//
// Times are the WIM clock's (wim_pemba_time_now: seconds since 1970).
#pragma once

#include <cstdint>

struct CryptolibRsaKey;  // the crypto layer's RSA key object (cryptolib.h)

// ---- Statuses ----
constexpr std::uint16_t WIMI_TLS_OK = 0;
constexpr std::uint16_t WIMI_TLS_NOT_FOUND = 7;
constexpr std::uint16_t WIMI_TLS_NOT_NEW = 9;        // the session is not a new one
constexpr std::uint16_t WIMI_TLS_BAD_ARGUMENT = 11;
constexpr std::uint16_t WIMI_TLS_NO_MEMORY = 12;
constexpr std::uint16_t WIMI_TLS_NO_SESSION = 16;    // no suitable session

// Session states.
constexpr std::uint8_t WIMI_TLS_IDLE = 0;
constexpr std::uint8_t WIMI_TLS_RESERVED = 1;
constexpr std::uint8_t WIMI_TLS_TAKEN = 2;
constexpr std::uint8_t WIMI_TLS_SET = 3;

// A session lives this long from its creation until its parameters give it
// a lifetime of their own.
constexpr std::uint32_t WIMI_TLS_FIRST_LIFETIME = 120;
// Sessions per peer with an identity, and for the peer without one.
constexpr std::uint8_t WIMI_TLS_PEER_CAPACITY = 8;
constexpr std::uint8_t WIMI_TLS_ANONYMOUS_CAPACITY = 5;

// A peer identity block: length, type, up to 20 bytes. The tables keep a
// copy of its 22 bytes.
struct WimiTlsIdentity {
    std::uint8_t length;
    std::uint8_t type;
    std::uint8_t data[20];
};
static_assert(sizeof(WimiTlsIdentity) == 22);

// A node of the resumable-session list (wimi_tls_resumable_list).
struct WimiTlsResumable {
    WimiTlsResumable* next;
    std::uint8_t cipherSuite[2];
    std::uint8_t version;
    std::uint32_t handle;
};

// ---- Sessions ----
// Purges expired sessions and creates a reserved session for the peer
// (identity null: the peer without one). 0, 11 without `handle`, 12 out of
// memory, 16 when the peer's sessions are full and none is idle.
std::uint16_t wimi_tls_session_reserve(const WimiTlsIdentity* identity, std::uint32_t* handle);
// The peer's first reserved session becomes taken: 0, 7 no such peer, 11
// without `handle`, 16 no reserved session.
std::uint16_t wimi_tls_session_take(const WimiTlsIdentity* identity, std::uint32_t* handle);
// A reserved or taken session is deleted (0); another is left and its state
// returned.
std::uint16_t wimi_tls_session_release(std::uint32_t handle);
// A non-resumable session is deleted, another becomes idle. 0.
std::uint16_t wimi_tls_session_end(std::uint32_t handle);
// The session's parameters: state set, lifetime and new-session flag
// stored; version and suite stored for a new session, and for a resumed
// one they must equal the stored ones. 0 or 7.
std::uint16_t wimi_tls_session_params_set(std::uint32_t handle, std::uint8_t version, const std::uint8_t suite[2],
                                          std::uint8_t newSession, std::uint32_t lifetime);
// The session takes the block (a wim_pemba block): 0, 7, 9 the session is
// not a new one, 11 no block or length 0. On 9 and 11 the session becomes
// non-resumable; on every failure the block is freed.
std::uint16_t wimi_tls_master_secret_set(std::uint32_t handle, std::uint8_t length, std::uint8_t* block);
// The stored block itself: 0, 7, or 11 for a missing output.
std::uint16_t wimi_tls_master_secret_get(std::uint32_t handle, std::uint8_t* length, const std::uint8_t** block);
std::uint16_t wimi_tls_cipher_suite_get(std::uint32_t handle, std::uint8_t suite[2]);
std::uint16_t wimi_tls_session_non_resumable_set(std::uint32_t handle);
// A new list of the sessions that are not marked non-resumable, `*count`
// nodes (free each with wim_pemba_free); null and count 0 when a node could
// not be had.
WimiTlsResumable* wimi_tls_resumable_list(std::uint16_t* count);
// The session's state (for the WIM server's checks): 0xFF when there is no
// such session.
std::uint8_t wimi_tls_session_state(std::uint32_t handle);

// ---- Handshake contexts ----
// Purges expired contexts and creates a context with the next id, the
// reserved session and an expiry 120 s ahead: 0, 11 without `id`, 12.
std::uint16_t wimi_tls_context_new(std::uint32_t sessionReserved, std::uint8_t* id);
// Stores the parameters (the version and parameter A from `a`); the context
// never expires from then on. 0 or 7.
std::uint16_t wimi_tls_context_params_set(std::uint8_t id, std::uint8_t a, std::uint8_t b, std::uint32_t sessionInUse,
                                          std::uint32_t c);
// The session in use: 0, or 7 for an unknown context or a missing output.
std::uint16_t wimi_tls_context_session_get(std::uint8_t id, std::uint32_t* sessionInUse);
// Takes both blocks (the caller's pointers cleared; freed when they cannot
// be stored) and stores the version: 0, 7, or 11 for a length 0 or a
// missing block.
std::uint16_t wimi_tls_context_randoms_set(std::uint8_t id, std::uint8_t version, std::uint8_t clientLength,
                                           std::uint8_t** clientRandom, std::uint8_t serverLength,
                                           std::uint8_t** serverRandom);
std::uint16_t wimi_tls_context_randoms_get(std::uint8_t id, std::uint8_t* clientLength,
                                           const std::uint8_t** clientRandom, std::uint8_t* serverLength,
                                           const std::uint8_t** serverRandom);
// Takes the key object (freed when it is not taken): 0, 7, 11 no key, 16 no
// context record.
std::uint16_t wimi_tls_context_key_set(std::uint8_t id, CryptolibRsaKey* key);
// The key object itself (null before one is set): 0, 7, 11 without `key`.
std::uint16_t wimi_tls_context_key_get(std::uint8_t id, CryptolibRsaKey** key);
std::uint16_t wimi_tls_context_version_get(std::uint8_t id, std::uint8_t* version, std::uint8_t* a);
// Deletes the context: its session in use ended, its reserved session
// released, its key and randoms freed. 0.
std::uint16_t wimi_tls_context_delete(std::uint8_t id);

// Empties both tables and starts the counters again (the WIM server's
// stop).
void wimi_tls_tables_clear();
