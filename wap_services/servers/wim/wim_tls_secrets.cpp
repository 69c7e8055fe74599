// The WIM server's TLS secrets: the TLS 1.0 PRF and the SSL 3.0 expansion
// over the crypto layer, and the three operations built on them (client key
// exchange, key block, Finished). Secrets live in service-layer blocks and
// on the stack only while an operation runs and are wiped before they are
// given back; the master secret is kept by its session (wimi_tls).
#include <cstring>

#include "wim_pemba.h"
#include "cryptolib.h"
#include "wim_cb.h"
#include "wim_tls_ops.h"
#include "wimi_tls.h"

namespace {

// Only the pointer is kept, so the table must outlive its use here. The three operations test both
// the table and their own entry before they derive anything, so no secret is made that could not
// be delivered.
const WimCallbacks* g_callbacks = nullptr;

// The arrays include the literal's closing zero byte, so sizeof would give 14 here and 16 for the
// Finished labels. The length constants below leave that byte out, and a changed label needs its
// constant changed too.
constexpr std::uint8_t kMasterLabel[] = "master secret";
constexpr std::uint8_t kKeyLabel[] = "key expansion";
constexpr std::uint8_t kClientLabel[] = "client finished";
constexpr std::uint8_t kServerLabel[] = "server finished";
constexpr std::uint8_t kLabelLength = 13;  // "master secret", "key expansion"
constexpr std::uint8_t kFinishedLabelLength = 15;
// The SSL 3.0 pad bytes: 0x36 fills the pad of the inner hash, 0x5C that of the outer one. One
// 48-byte buffer serves both algorithms, and SHA-1 takes just its first 40 bytes.
constexpr std::uint8_t kPad1 = 0x36;
constexpr std::uint8_t kPad2 = 0x5C;
constexpr std::uint8_t kMd5PadLength = 48;
constexpr std::uint8_t kSha1PadLength = 40;

// Overwrites with zeros in a way the compiler keeps.
void Wipe(void* data, std::size_t length) {
    // Null is accepted because error paths hand over blocks that were never allocated.
    if (!data) return;
    auto* p = static_cast<volatile std::uint8_t*>(data);
    for (std::size_t i = 0; i < length; ++i) p[i] = 0;
}

// The length must be the one the block was allocated with, as nothing here can look it up. Callers
// also pass null after a failed allocation, so wim_pemba_free has to accept it.
void WipeFree(std::uint8_t* block, std::size_t length) {
    Wipe(block, length);
    wim_pemba_free(block);
}

// Zero marks an algorithm other than MD5 and SHA-1. The callers test for it before they size a
// buffer or create a hash.
std::uint16_t DigestLength(std::uint8_t algorithm) {
    if (algorithm == WIM_TLS_HASH_MD5) return CRYPTOLIB_MD5_LENGTH;
    if (algorithm == WIM_TLS_HASH_SHA1) return CRYPTOLIB_SHA1_LENGTH;
    return 0;
}

// Keeps the low byte of a table result, which relies on the tables' codes fitting in one byte.
std::uint8_t Status(std::uint16_t tables) { return static_cast<std::uint8_t>(tables); }

// What the derivations of one context read from its tables.
struct ContextState {
    // The negotiated protocol selects the derivation and the output format; the offered one only
    // goes into the version bytes of the pre-master secret.
    std::uint8_t negotiated = 0;
    std::uint8_t offered = 0;
    std::uint32_t session = 0;
    std::uint8_t clientLength = 0;
    // Both randoms are borrowed from the context: the operations read them and never free them.
    const std::uint8_t* clientRandom = nullptr;
    std::uint8_t serverLength = 0;
    const std::uint8_t* serverRandom = nullptr;
};

// Stops at the first failing read and leaves the later fields at their zero defaults, so the state
// may be used only after a status of 0.
std::uint8_t ReadContext(std::uint8_t context, ContextState& state) {
    std::uint8_t status = Status(wimi_tls_context_version_get(context, &state.negotiated, &state.offered));
    if (status != WIM_STATUS_OK) return status;
    status = Status(wimi_tls_context_session_get(context, &state.session));
    if (status != WIM_STATUS_OK) return status;
    return Status(wimi_tls_context_randoms_get(context, &state.clientLength, &state.clientRandom,
                                               &state.serverLength, &state.serverRandom));
}

// The suite's kind through the session's suite: 0 and the kind, or 7.
std::uint8_t SessionKind(std::uint32_t session, std::uint8_t& kind) {
    // Filled from the session, so the result depends on the suite set there; a failed read returns
    // the tables' status and leaves `kind` untouched.
    std::uint8_t suite[2] = {};
    const std::uint8_t status = Status(wimi_tls_cipher_suite_get(session, suite));
    if (status != WIM_STATUS_OK) return status;
    bool found = false;
    for (const WimTlsCapabilityRow& row : wim_tls_capability_table) {
        if (row.suite[0] == suite[0] && row.suite[1] == suite[1]) {
            kind = row.kind;
            found = true;
            break;
        }
        // The marker bit is tested after the comparison, so the last row itself is still matched.
        if (row.protocols & WIM_TLS_LAST_ROW) break;
    }
    return found ? WIM_STATUS_OK : WIM_STATUS_NOT_FOUND;
}

// A hash context's digest of the expected length into `out`.
bool Final(CryptolibHash* hash, std::uint8_t* out, std::uint16_t expected) {
    // Both the return value and the reported length must equal the expected digest length, so an
    // error code or a short digest counts as failure. `out` needs room for `expected` bytes.
    std::uint16_t length = 0;
    return cryptolib_hash_final(hash, out, &length) == expected && length == expected;
}

}  // namespace

// ---- Derivations ----

std::uint8_t wim_crypto_status_conv(std::int16_t result) {
    // Fits only calls that report success as exactly 1. The RSA encryption below signals success
    // with any positive result and is therefore checked by hand.
    if (result == CRYPTOLIB_OK) return WIM_STATUS_OK;
    if (result == CRYPTOLIB_ERR_ARG || result == CRYPTOLIB_ERR_ALG) return WIM_STATUS_BAD_ARGUMENT;
    return WIM_STATUS_NOT_SUPPORTED;
}

// Each pass makes two HMACs under the same secret: A(i) from A(i-1), then an output block from
// A(i) followed by the seed. On failure `out` may hold the blocks made so far; wim_tls_prf wipes
// them.
std::uint8_t wim_tls_p_hash(std::uint8_t algorithm, const std::uint8_t* secret, std::uint8_t secretLength,
                            const std::uint8_t* seed, std::uint8_t seedLength, std::uint16_t outLength,
                            std::uint8_t* out) {
    const std::uint16_t block = DigestLength(algorithm);
    if (block == 0 || !secret || !seed || !out) return WIM_STATUS_BAD_ARGUMENT;
    // A(i) followed by the seed: the input of each output block.
    std::uint8_t chain[CRYPTOLIB_SHA1_LENGTH + 255];
    std::uint8_t mac[CRYPTOLIB_SHA1_LENGTH];
    // The seed stays at offset `block` for the whole run and only the A(i) in front of it is
    // replaced. The largest case, 20 + 255 bytes, fills the buffer exactly.
    std::memcpy(chain + block, seed, seedLength);
    // The first HMAC reads the seed itself; from then on `previous` points at the front of
    // `chain`.
    const std::uint8_t* previous = seed;  // A(0)
    std::uint16_t previousLength = seedLength;
    std::uint8_t status = WIM_STATUS_OK;
    for (std::uint32_t produced = 0; produced < outLength;) {
        // The length is passed by address, so it is set again before each of the two calls.
        std::uint16_t length = block;
        status = wim_crypto_status_conv(
            cryptolib_hmac(algorithm, previous, previousLength, secret, secretLength, mac, &length));
        if (status != WIM_STATUS_OK) break;
        // A(i) must be saved now, because the second HMAC overwrites `mac` and the next pass still
        // needs A(i).
        std::memcpy(chain, mac, block);  // A(i)
        previous = chain;
        previousLength = block;
        length = block;
        status = wim_crypto_status_conv(cryptolib_hmac(algorithm, chain, static_cast<std::uint32_t>(block) + seedLength,
                                                       secret, secretLength, mac, &length));
        if (status != WIM_STATUS_OK) break;
        // The last block is cut to what is missing: 48 bytes take three full MD5 blocks, but 20 +
        // 20 + 8 bytes with SHA-1.
        const std::uint32_t n = outLength - produced < block ? outLength - produced : block;
        std::memcpy(out + produced, mac, n);
        produced += n;
    }
    // Reached after a break as well, so the intermediate values are cleared on failure too.
    Wipe(chain, sizeof chain);
    Wipe(mac, sizeof mac);
    return status;
}

// The MD5 stream goes straight into `out`, the SHA-1 stream into a temporary block that is then
// XORed in. `out` must not overlap the secret, which is read again after the first stream is
// written.
std::uint8_t wim_tls_prf(const std::uint8_t* secret, std::uint8_t secretLength, const std::uint8_t* label,
                         std::uint8_t labelLength, const std::uint8_t* seed1, std::uint8_t seed1Length,
                         const std::uint8_t* seed2, std::uint8_t seed2Length, std::uint16_t outLength,
                         std::uint8_t* out) {
    if (!secret || !label || !seed1 || !seed2 || !out) return WIM_STATUS_BAD_ARGUMENT;
    const unsigned seedLength = static_cast<unsigned>(labelLength) + seed1Length + seed2Length;
    // Checked before the copies because the buffer holds 255 bytes and wim_tls_p_hash takes the
    // seed length as a byte. A master secret with two 32-byte randoms needs 13 + 32 + 32 = 77.
    if (seedLength > 255) return WIM_STATUS_BAD_ARGUMENT;
    std::uint8_t seed[255];
    std::memcpy(seed, label, labelLength);
    std::memcpy(seed + labelLength, seed1, seed1Length);
    std::memcpy(seed + labelLength + seed1Length, seed2, seed2Length);
    // S1 and S2 share the middle byte of an odd-length secret.
    const auto half = static_cast<std::uint8_t>((secretLength + 1) / 2);
    // For 48 bytes both halves are 24 long and S2 starts at 24. For 5 bytes both are 3 long and S2
    // starts at 2, so byte 2 belongs to both.
    const std::uint8_t* s2 = secret + secretLength / 2;

    std::uint8_t status = wim_tls_p_hash(WIM_TLS_HASH_MD5, secret, half, seed, static_cast<std::uint8_t>(seedLength),
                                         outLength, out);
    // A request for zero bytes succeeds without allocating a block.
    if (status == WIM_STATUS_OK && outLength > 0) {
        auto* sha = static_cast<std::uint8_t*>(wim_pemba_malloc(outLength));
        if (!sha) {
            status = WIM_STATUS_NO_MEMORY;
        } else {
            status = wim_tls_p_hash(WIM_TLS_HASH_SHA1, s2, half, seed, static_cast<std::uint8_t>(seedLength),
                                    outLength, sha);
            if (status == WIM_STATUS_OK)
                for (std::uint32_t i = 0; i < outLength; ++i) out[i] ^= sha[i];
            WipeFree(sha, outLength);
        }
    }
    // A failure can leave the bare MD5 stream or part of it in `out`, so the caller gets zeros
    // instead.
    if (status != WIM_STATUS_OK) Wipe(out, outLength);
    Wipe(seed, sizeof seed);
    return status;
}

// The order of the randoms is the caller's choice and changes the result: the master secret takes
// the client's first, the key block the server's.
std::uint8_t wim_ssl3_derive(const std::uint8_t* secret, std::uint8_t secretLength, const std::uint8_t* random1,
                             std::uint8_t random1Length, const std::uint8_t* random2, std::uint8_t random2Length,
                             std::uint16_t outLength, std::uint8_t* out) {
    if (!secret || !random1 || !random2 || !out) return WIM_STATUS_BAD_ARGUMENT;
    // The limit also protects `letters`, which has ten bytes; round 10 fills it completely.
    if (outLength > WIM_SSL3_DERIVE_MAX) return WIM_STATUS_NOT_SUPPORTED;
    std::uint8_t letters[WIM_SSL3_DERIVE_MAX / CRYPTOLIB_MD5_LENGTH];
    std::uint8_t sha[CRYPTOLIB_SHA1_LENGTH];
    std::uint8_t md5[CRYPTOLIB_MD5_LENGTH];
    std::uint8_t status = WIM_STATUS_OK;
    std::uint32_t produced = 0;
    for (std::uint8_t round = 1; produced < outLength; ++round) {
        // Round 1 gives "A", round 2 "BB", round 3 "CCC". A 72-byte key block takes five rounds,
        // the last of which supplies 8 bytes.
        std::memset(letters, 'A' + round - 1, round);
        CryptolibHash* inner = cryptolib_hash_new(CRYPTOLIB_SHA1);
        CryptolibHash* outer = cryptolib_hash_new(CRYPTOLIB_MD5);
        // The chain stops at the first failure, so a context that could not be created is never
        // updated. Both are released below whatever the outcome.
        const bool ok = inner && outer && cryptolib_hash_update(inner, letters, round) == 1 &&
                        cryptolib_hash_update(inner, secret, secretLength) == 1 &&
                        cryptolib_hash_update(inner, random1, random1Length) == 1 &&
                        cryptolib_hash_update(inner, random2, random2Length) == 1 &&
                        Final(inner, sha, CRYPTOLIB_SHA1_LENGTH) &&
                        cryptolib_hash_update(outer, secret, secretLength) == 1 &&
                        cryptolib_hash_update(outer, sha, CRYPTOLIB_SHA1_LENGTH) == 1 &&
                        Final(outer, md5, CRYPTOLIB_MD5_LENGTH);
        cryptolib_hash_free(&inner);
        cryptolib_hash_free(&outer);
        if (!ok) {
            status = WIM_STATUS_NOT_SUPPORTED;
            break;
        }
        const std::uint32_t left = outLength - produced;
        const std::uint32_t n = left < CRYPTOLIB_MD5_LENGTH ? left : CRYPTOLIB_MD5_LENGTH;
        std::memcpy(out + produced, md5, n);
        produced += n;
    }
    Wipe(sha, sizeof sha);
    Wipe(md5, sizeof md5);
    if (status != WIM_STATUS_OK) Wipe(out, outLength);
    return status;
}

// A part with a pointer and length 0 is still passed to the hash; only a null pointer skips it.
// The returned block belongs to the caller.
std::uint8_t* wim_hash_parts(std::uint8_t algorithm, const std::uint8_t* part1, std::uint16_t length1,
                             const std::uint8_t* part2, std::uint16_t length2, const std::uint8_t* part3,
                             std::uint16_t length3, std::uint16_t* digestLength) {
    const std::uint16_t expected = DigestLength(algorithm);
    if (expected == 0) return nullptr;
    CryptolibHash* hash = cryptolib_hash_new(algorithm);
    auto* digest = static_cast<std::uint8_t*>(wim_pemba_malloc(expected));
    bool ok = hash && digest;
    const std::uint8_t* parts[] = {part1, part2, part3};
    const std::uint16_t lengths[] = {length1, length2, length3};
    for (int i = 0; ok && i < 3; ++i)
        if (parts[i]) ok = cryptolib_hash_update(hash, parts[i], lengths[i]) == 1;
    ok = ok && Final(hash, digest, expected);
    // The context is released before the result is judged, so success and failure share this one
    // call.
    cryptolib_hash_free(&hash);
    if (!ok) {
        WipeFree(digest, expected);
        return nullptr;
    }
    if (digestLength) *digestLength = expected;
    return digest;
}

// The 7 for an unknown suite shares the return value with the kinds; it stays distinct as long as
// no table row has kind 7. SessionKind reports status and kind separately.
std::uint8_t wim_tls_suite_kind_get(const std::uint8_t suite[2]) {
    if (!suite) return WIM_STATUS_NOT_FOUND;
    for (const WimTlsCapabilityRow& row : wim_tls_capability_table) {
        if (row.suite[0] == suite[0] && row.suite[1] == suite[1]) return row.kind;
        if (row.protocols & WIM_TLS_LAST_ROW) break;
    }
    return WIM_STATUS_NOT_FOUND;
}

// Setting null makes the three secret-producing operations refuse again.
void wim_tls_ops_callbacks_set(const WimCallbacks* callbacks) { g_callbacks = callbacks; }

// ---- Operations ----

std::uint8_t wim_tls_clientkeyexch_get(std::uint8_t handle, std::uint8_t context, void* parameters) {
    // Only RSA key exchange is carried out, and it takes no parameters.
    if (parameters) {
        // The block was taken over with the call, so it is freed even though the request is
        // refused.
        wim_pemba_free(parameters);
        return WIM_STATUS_NOT_FOUND;
    }
    if (!g_callbacks || !g_callbacks->clientkeyexch) return WIM_STATUS_NOT_SUPPORTED;
    ContextState state;
    CryptolibRsaKey* key = nullptr;
    // Each step runs only if the one before succeeded. The key stays the context's and is not
    // freed here.
    std::uint8_t status = ReadContext(context, state);
    if (status == WIM_STATUS_OK) status = Status(wimi_tls_context_key_get(context, &key));
    std::uint8_t kind = 0;
    if (status == WIM_STATUS_OK) status = SessionKind(state.session, kind);
    if (status != WIM_STATUS_OK) return status;

    // Kinds 1 and 2 go on and are treated alike, 3 to 12 answer 16, and the rest 11. The present
    // table yields only kind 1.
    if (kind >= 3 && kind <= 12) return WIM_STATUS_NOT_SUPPORTED;
    if (kind != 1 && kind != 2) return WIM_STATUS_BAD_ARGUMENT;
    std::uint16_t modulusLength = 0;
    std::uint16_t exponentLength = 0;
    // With null buffers the export is used for the lengths alone; the modulus length is also the
    // size of the RSA ciphertext.
    status = wim_crypto_status_conv(cryptolib_rsa_key_export(key, nullptr, &modulusLength, nullptr, &exponentLength));
    if (status != WIM_STATUS_OK) return status;
    if (modulusLength == 0) return WIM_STATUS_NOT_SUPPORTED;

    // TLS puts the version the client offered into the pre-master secret, not the negotiated one,
    // so that the server can notice a forced downgrade. SSL 3.0 is {3, 0}, TLS 1.0 {3, 1}.
    std::uint8_t version[2] = {3, 0};
    if (state.offered == WIM_TLS_PROTOCOL_TLS10)
        version[1] = 1;
    else if (state.offered != WIM_TLS_PROTOCOL_SSL3)
        return WIM_STATUS_BAD_ARGUMENT;
    if (state.negotiated != WIM_TLS_PROTOCOL_SSL3 && state.negotiated != WIM_TLS_PROTOCOL_TLS10)
        return WIM_STATUS_BAD_ARGUMENT;
    // For a 128-byte modulus the output is 130 bytes in TLS 1.0 and 128 in SSL 3.0.
    const std::uint16_t prefix = state.negotiated == WIM_TLS_PROTOCOL_TLS10 ? 2 : 0;

    auto* preMaster = static_cast<std::uint8_t*>(wim_pemba_malloc(WIM_TLS_SECRET_LENGTH));
    auto* master = static_cast<std::uint8_t*>(wim_pemba_malloc(WIM_TLS_SECRET_LENGTH));
    auto* output = static_cast<std::uint8_t*>(wim_pemba_malloc(static_cast<std::uint32_t>(prefix) + modulusLength));
    // All three blocks are obtained before any secret exists, so plain frees are enough here.
    if (!preMaster || !master || !output) {
        wim_pemba_free(preMaster);
        wim_pemba_free(master);
        wim_pemba_free(output);
        return WIM_STATUS_NO_MEMORY;
    }
    preMaster[0] = version[0];
    preMaster[1] = version[1];
    // The 46 random bytes follow the two version bytes.
    status = wim_crypto_status_conv(cryptolib_rand_get(preMaster + 2, WIM_TLS_SECRET_LENGTH - 2));
    if (status == WIM_STATUS_OK) {
        if (state.negotiated == WIM_TLS_PROTOCOL_SSL3)
            status = wim_ssl3_derive(preMaster, WIM_TLS_SECRET_LENGTH, state.clientRandom, state.clientLength,
                                     state.serverRandom, state.serverLength, WIM_TLS_SECRET_LENGTH, master);
        else
            status = wim_tls_prf(preMaster, WIM_TLS_SECRET_LENGTH, kMasterLabel, kLabelLength, state.clientRandom,
                                 state.clientLength, state.serverRandom, state.serverLength, WIM_TLS_SECRET_LENGTH,
                                 master);
    }
    std::uint16_t encrypted = 0;
    if (status == WIM_STATUS_OK) {
        const std::int16_t result =
            cryptolib_rsa_public_encrypt(key, preMaster, WIM_TLS_SECRET_LENGTH, output + prefix, &encrypted);
        if (result <= 0 || encrypted == 0) status = WIM_STATUS_NOT_SUPPORTED;
    }
    // Its last use was the encryption, so it is wiped before the outcome is looked at.
    WipeFree(preMaster, WIM_TLS_SECRET_LENGTH);
    if (status != WIM_STATUS_OK) {
        WipeFree(master, WIM_TLS_SECRET_LENGTH);
        wim_pemba_free(output);
        return status;
    }
    // The session takes the master secret. A session that is not new (one
    // being resumed) refuses it, keeps the one it has and is marked not
    // resumable; that refusal is the session store's, not this answer's.
    wimi_tls_master_secret_set(state.session, WIM_TLS_SECRET_LENGTH, master);
    // Written only now because the encryption reports the actual length; 128 becomes the bytes 00
    // 80.
    if (prefix) {
        output[0] = static_cast<std::uint8_t>(encrypted >> 8);
        output[1] = static_cast<std::uint8_t>(encrypted);
    }
    // The master secret is stored before this call, so a callback that requests the keys at once
    // finds it. The output block now belongs to the callback.
    g_callbacks->clientkeyexch(handle, context, WIM_STATUS_OK, static_cast<std::uint16_t>(prefix + encrypted), output,
                               nullptr);
    return WIM_STATUS_OK;
}

std::uint8_t wim_tls_keys_get(std::uint8_t handle, std::uint8_t context, std::uint16_t macLength,
                              std::uint16_t keyLength, std::uint16_t ivLength) {
    // The block's length must be representable: a sum past 16 bits would cut
    // the parts out of a shorter block.
    const std::uint32_t total = 2u * (static_cast<std::uint32_t>(macLength) + keyLength + ivLength);
    // MAC 20, key 16 and IV 16 give 2 * 52 = 104 bytes. The sum is formed in 32 bits, where three
    // 16-bit lengths doubled cannot overflow.
    if (total == 0 || total > 0xFFFF) return WIM_STATUS_BAD_ARGUMENT;
    if (!g_callbacks || !g_callbacks->keys) return WIM_STATUS_NOT_SUPPORTED;
    ContextState state;
    std::uint8_t status = ReadContext(context, state);
    std::uint8_t masterLength = 0;
    const std::uint8_t* master = nullptr;
    // The pointer is borrowed from the session, so it is neither wiped nor freed here.
    if (status == WIM_STATUS_OK) status = Status(wimi_tls_master_secret_get(state.session, &masterLength, &master));
    std::uint8_t kind = 0;
    if (status == WIM_STATUS_OK) status = SessionKind(state.session, kind);
    if (status != WIM_STATUS_OK) return status;
    if (state.negotiated != WIM_TLS_PROTOCOL_SSL3 && state.negotiated != WIM_TLS_PROTOCOL_TLS10)
        return WIM_STATUS_BAD_ARGUMENT;
    if (!master || masterLength == 0) return WIM_STATUS_BAD_ARGUMENT;

    auto* block = static_cast<std::uint8_t*>(wim_pemba_malloc(total));
    if (!block) return WIM_STATUS_NO_MEMORY;
    // The server's random comes first, the reverse of the master secret derivation. In SSL 3.0 a
    // total above 160 bytes is refused with 16.
    if (state.negotiated == WIM_TLS_PROTOCOL_SSL3)
        status = wim_ssl3_derive(master, masterLength, state.serverRandom, state.serverLength, state.clientRandom,
                                 state.clientLength, static_cast<std::uint16_t>(total), block);
    else
        status = wim_tls_prf(master, masterLength, kKeyLabel, kLabelLength, state.serverRandom, state.serverLength,
                             state.clientRandom, state.clientLength, static_cast<std::uint16_t>(total), block);
    if (status != WIM_STATUS_OK) {
        WipeFree(block, total);
        return status;
    }
    // Client MAC secret, server MAC secret, client key, server key, client
    // IV, server IV; a part of length 0 is an empty block.
    const std::uint16_t lengths[6] = {macLength, macLength, keyLength, keyLength, ivLength, ivLength};
    // The null entries let the cleanup loop run over all six parts even if an allocation failed
    // halfway.
    std::uint8_t* parts[6] = {};
    std::uint32_t offset = 0;
    bool ok = true;
    for (int i = 0; i < 6; ++i) {
        // A null result counts as out of memory even for a part of length 0, such as the IVs of
        // RC4.
        parts[i] = static_cast<std::uint8_t*>(wim_pemba_malloc(lengths[i]));
        if (!parts[i]) {
            ok = false;
            break;
        }
        // With lengths 20, 16 and 16 the parts start at 0, 20, 40, 56, 72 and 88.
        std::memcpy(parts[i], block + offset, lengths[i]);
        offset += lengths[i];
    }
    WipeFree(block, total);
    if (!ok) {
        for (int i = 0; i < 6; ++i) WipeFree(parts[i], lengths[i]);
        return WIM_STATUS_NO_MEMORY;
    }
    // The six blocks pass to the callback, and nothing here wipes them afterwards.
    g_callbacks->keys(handle, context, WIM_STATUS_OK, macLength, parts[0], parts[1], keyLength, parts[2], parts[3],
                      ivLength, parts[4], parts[5], nullptr);
    return WIM_STATUS_OK;
}

std::uint8_t wim_tls_finished_get(std::uint8_t handle, std::uint8_t context, std::uint8_t sender,
                                  CryptolibHash* md5, CryptolibHash* sha1) {
    // The members are references to the parameters, so the destructor frees the caller's contexts
    // at any return, after the callback has run.
    struct Consumed {  // both hash contexts go on every path
        CryptolibHash*& a;
        CryptolibHash*& b;
        ~Consumed() {
            cryptolib_hash_free(&a);
            cryptolib_hash_free(&b);
        }
    } consumed{md5, sha1};
    // If just one context is missing, the other is still freed on return.
    if (!md5 || !sha1) return WIM_STATUS_BAD_ARGUMENT;
    if (!g_callbacks || !g_callbacks->finished) return WIM_STATUS_NOT_SUPPORTED;
    std::uint8_t negotiated = 0;
    std::uint8_t offered = 0;
    std::uint32_t session = 0;
    // Read directly rather than through ReadContext, as the Finished data does not need the
    // randoms.
    std::uint8_t status = Status(wimi_tls_context_version_get(context, &negotiated, &offered));
    if (status == WIM_STATUS_OK) status = Status(wimi_tls_context_session_get(context, &session));
    std::uint8_t masterLength = 0;
    const std::uint8_t* master = nullptr;
    if (status == WIM_STATUS_OK) status = Status(wimi_tls_master_secret_get(session, &masterLength, &master));
    if (status != WIM_STATUS_OK) return status;
    if (negotiated != WIM_TLS_PROTOCOL_SSL3 && negotiated != WIM_TLS_PROTOCOL_TLS10) return WIM_STATUS_BAD_ARGUMENT;
    if (!master || masterLength == 0) return WIM_STATUS_BAD_ARGUMENT;

    std::uint8_t md5Digest[CRYPTOLIB_MD5_LENGTH];
    std::uint8_t shaDigest[CRYPTOLIB_SHA1_LENGTH];
    if (negotiated == WIM_TLS_PROTOCOL_TLS10) {
        // Finalising ends the handshake hashes, so the caller must pass contexts it no longer
        // needs.
        if (!Final(md5, md5Digest, CRYPTOLIB_MD5_LENGTH) || !Final(sha1, shaDigest, CRYPTOLIB_SHA1_LENGTH))
            return WIM_STATUS_NOT_SUPPORTED;
        auto* out = static_cast<std::uint8_t*>(wim_pemba_malloc(WIM_TLS_FINISHED_LENGTH));
        if (!out) return WIM_STATUS_NO_MEMORY;
        // The seed is 15 + 16 + 20 = 51 bytes. If the PRF fails it has already zeroed `out`, and
        // the callback receives that block with the failing status.
        status = wim_tls_prf(master, masterLength, sender ? kClientLabel : kServerLabel, kFinishedLabelLength,
                             md5Digest, CRYPTOLIB_MD5_LENGTH, shaDigest, CRYPTOLIB_SHA1_LENGTH,
                             WIM_TLS_FINISHED_LENGTH, out);
        // The answer carries the PRF's status once it has run; the request is
        // answered there, so the operation itself reports done.
        g_callbacks->finished(handle, context, status, WIM_TLS_FINISHED_LENGTH, out);
        return WIM_STATUS_OK;
    }

    // SSL 3.0: outer(master + pad2 + inner(handshake + sender + master +
    // pad1)) for MD5 (pads of 48) and SHA-1 (pads of 40).
    const std::uint8_t* senderBytes = reinterpret_cast<const std::uint8_t*>(sender ? "CLNT" : "SRVR");
    std::uint8_t pad[kMd5PadLength];
    std::memset(pad, kPad1, sizeof pad);
    // The handed-in contexts already hold the handshake messages, so the sender, master secret and
    // pad are appended to them. The sender is four bytes without the closing zero.
    const bool inner = cryptolib_hash_update(md5, senderBytes, 4) == 1 &&
                       cryptolib_hash_update(md5, master, masterLength) == 1 &&
                       cryptolib_hash_update(md5, pad, kMd5PadLength) == 1 &&
                       Final(md5, md5Digest, CRYPTOLIB_MD5_LENGTH) &&
                       cryptolib_hash_update(sha1, senderBytes, 4) == 1 &&
                       cryptolib_hash_update(sha1, master, masterLength) == 1 &&
                       cryptolib_hash_update(sha1, pad, kSha1PadLength) == 1 &&
                       Final(sha1, shaDigest, CRYPTOLIB_SHA1_LENGTH);
    if (!inner) return WIM_STATUS_NOT_SUPPORTED;
    // The inner hashes are complete by now, so the buffer can be refilled for the outer ones.
    std::memset(pad, kPad2, sizeof pad);
    std::uint8_t* outerMd5 = wim_hash_parts(WIM_TLS_HASH_MD5, master, masterLength, pad, kMd5PadLength, md5Digest,
                                            CRYPTOLIB_MD5_LENGTH);
    std::uint8_t* outerSha = wim_hash_parts(WIM_TLS_HASH_SHA1, master, masterLength, pad, kSha1PadLength, shaDigest,
                                            CRYPTOLIB_SHA1_LENGTH);
    auto* out = static_cast<std::uint8_t*>(wim_pemba_malloc(WIM_SSL3_FINISHED_LENGTH));
    // An outer digest the crypto layer cannot make fails the operation, and
    // nothing is answered through the callback.
    if (!outerMd5 || !outerSha || !out) {
        WipeFree(outerMd5, CRYPTOLIB_MD5_LENGTH);
        WipeFree(outerSha, CRYPTOLIB_SHA1_LENGTH);
        wim_pemba_free(out);
        // A missing digest takes precedence and gives 16; 12 means that both digests were made and
        // only the output block was not.
        return outerMd5 && outerSha ? WIM_STATUS_NO_MEMORY : WIM_STATUS_NOT_SUPPORTED;
    }
    // MD5 fills bytes 0 to 15 and SHA-1 bytes 16 to 35.
    std::memcpy(out, outerMd5, CRYPTOLIB_MD5_LENGTH);
    std::memcpy(out + CRYPTOLIB_MD5_LENGTH, outerSha, CRYPTOLIB_SHA1_LENGTH);
    WipeFree(outerMd5, CRYPTOLIB_MD5_LENGTH);
    WipeFree(outerSha, CRYPTOLIB_SHA1_LENGTH);
    g_callbacks->finished(handle, context, WIM_STATUS_OK, WIM_SSL3_FINISHED_LENGTH, out);
    return WIM_STATUS_OK;
}
