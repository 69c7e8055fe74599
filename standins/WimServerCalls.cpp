/*
 * Hashes data and opens RSA signatures through the crypto layer, while the signer certificate
 * lookup plays back an answer that a test stored. A stored status of 1 makes the lookup keep the
 * completion and the request id instead, and wim_signer_cert_complete later calls that completion
 * with the values it is given. Blocks handed out come from the wim_pemba allocator and belong to
 * the receiver.
 */
#include "WimServerCalls.h"

#include <cstring>
#include <vector>

#include "cryptolib.h"
#include "wim_pemba.h"
#include "wimi_ds.h"

namespace {

struct SignerAnswer {
    // Until a test sets an answer, lookups report an unreadable record.
    std::uint16_t status = 8;
    std::uint8_t kind = 0;
    std::vector<std::uint8_t> certificate;
};
SignerAnswer g_answer;
WimSignerCertCompletion g_pending = nullptr;
std::uint32_t g_pending_request = 0;
std::uint32_t g_lookups = 0;

}  // namespace

std::uint16_t wim_hash_new(std::uint8_t algorithm, const std::uint8_t* data, std::uint32_t length,
                           std::uint16_t* digestLength, std::uint8_t** digest) {
    if (digestLength) *digestLength = 0;
    if (digest) *digest = nullptr;
    if (!data || !length || !digestLength || !digest) return 11;
    if (algorithm != CRYPTOLIB_MD5 && algorithm != CRYPTOLIB_SHA1) return 11;
    // Room for the longer of the two digests: SHA-1 fills all 20 bytes, MD5 the first 16, and
    // digestLength tells which.
    auto* block = static_cast<std::uint8_t*>(wim_pemba_calloc(20));
    if (!block) return 11;
    std::uint16_t produced = 0;
    if (cryptolib_hash(algorithm, data, length, block, &produced) == 0) {
        wim_pemba_free(block);
        return 11;
    }
    *digest = block;
    *digestLength = produced;
    return 0;
}

std::uint16_t wim_rsa_open(const WimiPublicKey* key, const std::uint8_t* signature, std::uint16_t signatureLength,
                           std::uint8_t** block, std::uint16_t* blockLength) {
    if (block) *block = nullptr;
    if (blockLength) *blockLength = 0;
    if (!key || !signature || !block || !blockLength || key->keyType != WIMI_KEY_RSA) return 16;
    CryptolibRsaKey* rsa = nullptr;
    if (cryptolib_rsa_key_from_modulus(&rsa, key->modulus, key->modulusLength, key->exponent,
                                       key->exponentLength) != CRYPTOLIB_OK)
        return 16;
    const std::uint16_t size = cryptolib_rsa_key_size(rsa);
    // A size of 0 or a failed allocation leaves out null, which skips the decrypt and keeps result
    // at 0, so both end in the failure branch below.
    auto* out = size ? static_cast<std::uint8_t*>(wim_pemba_calloc(size)) : nullptr;
    std::uint16_t length = 0;
    const std::int16_t result =
        out ? cryptolib_rsa_public_decrypt(rsa, signature, signatureLength, out, &length) : std::int16_t{0};
    // Freed before the result is looked at, so success and failure both release the key.
    cryptolib_rsa_key_free(&rsa);
    if (result < 1 || length == 0) {
        wim_pemba_free(out);
        return 16;
    }
    *block = out;
    *blockLength = length;
    return 0;
}

std::uint16_t wim_signer_cert_get(std::uint32_t requestId, std::uint8_t* keyReference,
                                  WimSignerCertCompletion completion, std::uint8_t* kind, std::uint8_t** certificate,
                                  std::uint16_t* length) {
    ++g_lookups;
    // The reference is consumed whatever the answer, so the caller must not use or free it after
    // the call.
    wim_pemba_free(keyReference);
    if (certificate) *certificate = nullptr;
    if (length) *length = 0;
    if (g_answer.status == 1) {
        g_pending = completion;
        g_pending_request = requestId;
        return 1;
    }
    if (g_answer.status != 0) return g_answer.status;
    if (!kind || !certificate || !length) return 8;
    *certificate = static_cast<std::uint8_t*>(
        wim_pemba_memdup(g_answer.certificate.data(), static_cast<std::uint32_t>(g_answer.certificate.size())));
    // wim_pemba_memdup gives null for empty data too, so a stored status of 0 without certificate
    // bytes is answered with 8.
    if (!*certificate) return 8;
    *kind = g_answer.kind;
    *length = static_cast<std::uint16_t>(g_answer.certificate.size());
    return 0;
}

void wim_signer_cert_answer_set(std::uint16_t status, std::uint8_t kind, const std::uint8_t* certificate,
                                std::uint16_t length) {
    g_answer.status = status;
    g_answer.kind = kind;
    g_answer.certificate.assign(certificate, certificate + (certificate ? length : 0));
}

bool wim_signer_cert_complete(std::uint16_t error, std::uint8_t kind, const std::uint8_t* certificate,
                              std::uint16_t length) {
    if (!g_pending) return false;
    const WimSignerCertCompletion completion = g_pending;
    // Emptied before the call, so a lookup that the completion starts can wait in turn.
    g_pending = nullptr;
    auto* copy = certificate ? static_cast<std::uint8_t*>(wim_pemba_memdup(certificate, length)) : nullptr;
    // The copy passes to the completion; without one it gets null and length 0, with the error
    // unchanged.
    completion(g_pending_request, error, kind, copy ? length : 0, copy);
    return true;
}

std::uint32_t wim_signer_cert_lookups() { return g_lookups; }
