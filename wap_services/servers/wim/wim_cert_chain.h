// Certificate chains checked against the phone's time and a trusted root:
// the state a chain verification keeps while it reads the chain and tries
// the candidate roots, the validity and issued-by tests, the rules by which
// the statuses of the chain and of the roots are kept, and the store's
// certificate read that gives a candidate's bytes. The request handlers
// (wim_handlers_cert.cpp) drive it; everything runs in the WIM server's
// task.
//
// Times are signed seconds relative to 2050-01-01 00:00:00, as the
// certificate library gives them.
#pragma once

#include <cstdint>

struct CertObject;
struct CryptolibRsaKey;
struct WimListNode;

// Statuses of the check beside the WIM's own (wim_pemba.h).
constexpr std::uint8_t WIM_CHAIN_NO_ROOT = 8;
constexpr std::uint8_t WIM_CHAIN_MALFORMED = 15;
constexpr std::uint8_t WIM_CHAIN_BROKEN = 21;
constexpr std::uint8_t WIM_CHAIN_EXPIRED = 28;
constexpr std::uint8_t WIM_CHAIN_NOT_YET_VALID = 29;

// At most this many certificates are read from one chain; the next one
// ends the chain with WIM_CHAIN_MALFORMED at this index.
constexpr std::uint8_t WIM_CHAIN_MAX_CERTS = 16;

struct WimChainState {
    // What the request asked for.
    std::uint8_t format;
    std::uint8_t flags;  // WIM_CHAIN_FLAG_* (wim_msg.h)
    // The chain data still to read (owned by the caller), and where it is.
    const std::uint8_t* data;
    std::uint16_t length;
    std::uint16_t offset;
    std::uint16_t remaining;
    bool stopped;  // the chain was cut (remaining 0)

    CryptolibRsaKey* key;       // of the first certificate (flag bit 3)
    WimListNode* candidates;    // trusted certificates still to try, owned
    CertObject* current;        // the top of the chain so far, one use
    CertObject** objects;       // the certificates (flag bit 1), one use each
    CertObject* root;           // the best root so far, one use
    std::uint8_t* rootReference;       // 22 bytes, owned
    std::uint8_t* candidateReference;  // 22 bytes, owned
    std::int32_t notBefore;  // the latest of all checked
    std::int32_t notAfter;   // the earliest of all checked
    std::uint16_t count;     // two per certificate read
    std::uint8_t* positions;  // start and end (BE u16 each) per certificate (flag bit 0)
    std::uint8_t capacity;    // of the two arrays, in certificates
    std::uint8_t chainStatus;
    std::uint8_t rootStatus;
    std::uint8_t index;  // of the certificate the chain status was set for
};

// A fresh state over the chain data (not copied): null when memory is short.
WimChainState* wim_chain_state_new(std::uint8_t format, std::uint8_t flags, const std::uint8_t* data,
                                   std::uint16_t length);
// Frees the key, every certificate held, the buffers, both references and
// the candidates, then the state; null does nothing.
void wim_chain_state_free(WimChainState* state);

// Reads the first certificate and then the rest of the chain, each one
// tested as the issuer of the one before; the data is not used afterwards.
// 0, or 12 when memory ran short (the check ends).
std::uint8_t wim_chain_read(WimChainState* state);

// A status s for the certificate at `index`, kept by its rank.
void wim_chain_report(WimChainState* state, std::uint8_t status, std::uint8_t index);
// The result of one candidate root, kept by the root rule.
bool wim_chain_root_replaces(std::uint8_t current, std::uint8_t status);
// Checks a candidate root (the bytes are freed): not acceptable 15, not the
// issuer of the top certificate 21, else its validity; kept by the root
// rule, which makes it the root (with `state->candidateReference`).
void wim_chain_candidate_check(WimChainState* state, std::uint8_t type, std::uint16_t length, std::uint8_t* data);
// The result status and index of the answer.
void wim_chain_result(const WimChainState* state, std::uint8_t* status, std::uint8_t* index);

// ---- Tests the chain is made of ----
// The library's signature check of a certificate: 0, or 15 when its
// signature algorithm is not one the library knows.
std::uint8_t wim_chain_signature_check(const CertObject* cert);
// True when `issuer` is a certification authority whose key verifies the
// signature of `cert` and whose subject name is the issuer name of `cert`.
bool wim_chain_issued_by(CertObject* issuer, CertObject* cert);
// 0, 15 (unreadable or inverted times), 28 (expired) or 29 (not yet valid)
// against the phone's time; the state's time bounds take the certificate's.
std::uint8_t wim_chain_validity(WimChainState* state, const CertObject* cert);
// The phone's time as seconds relative to 2050-01-01; false when the clock
// cannot be read.
bool wim_chain_time_now(std::int32_t* seconds);

// ---- The store's certificate read ----
// A later answer (a certificate on the card): the callback table's entry.
using WimDsDataCallback = void (*)(std::uint8_t handle, std::uint8_t status, std::uint8_t type, std::uint16_t length,
                                   std::uint8_t* data);
// The type and a copy of the bytes of a stored certificate; the reference
// is taken over. Kind 1 (the phone store): 0 with the bytes, or the store's
// status; kind 6 (the card): the core's availability byte while it is not
// ready, else the interface reads the value and 1 (the answer comes through
// the callback) or the interface's status; any other kind 7, no reference
// 11.
std::uint8_t wim_ds_cert_read(std::uint8_t handle, std::uint8_t* reference, WimDsDataCallback callback,
                              std::uint8_t* type, std::uint8_t** data, std::uint16_t* length);
