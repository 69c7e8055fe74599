// Stand-in for the WIM server functions that the WIM interface calls, until
// the WIM server is built: digests and the RSA open through the crypto
// layer, and the signer certificate lookup, which answers as a test sets.
#pragma once

#include <cstdint>

struct WimiPublicKey;

// The digest (algorithm 16 MD5 or 32 SHA-1) of `length` bytes in a new
// 20-byte block (`*digest`, its length in `*digestLength`): 0, or 11 for
// missing data, another algorithm or no memory.
std::uint16_t wim_hash_new(std::uint8_t algorithm, const std::uint8_t* data, std::uint32_t length,
                           std::uint16_t* digestLength, std::uint8_t** digest);
// The public operation of the record's key on the signature with the
// PKCS#1 type 1 block removed: the payload in a new block of the modulus
// length. 0, or 16 when the key cannot be built or the block is not valid.
std::uint16_t wim_rsa_open(const WimiPublicKey* key, const std::uint8_t* signature, std::uint16_t signatureLength,
                           std::uint8_t** block, std::uint16_t* blockLength);

// The completion of a later signer certificate answer: (request id, error,
// certificate kind, length, certificate).
using WimSignerCertCompletion = void (*)(std::uint32_t requestId, std::uint16_t error, std::uint8_t kind,
                                         std::uint16_t length, std::uint8_t* certificate);
// The signer certificate for the 22-byte key reference (which passes to the
// server): 0 with the certificate (a new block), 1 when the completion is
// called later, 7 for a key reference of another type, 8 when the stored
// record cannot be read.
std::uint16_t wim_signer_cert_get(std::uint32_t requestId, std::uint8_t* keyReference,
                                  WimSignerCertCompletion completion, std::uint8_t* kind, std::uint8_t** certificate,
                                  std::uint16_t* length);

// ---- For tests ----
// What wim_signer_cert_get answers from now on: the status and, for 0, a
// copy of the certificate of that kind.
void wim_signer_cert_answer_set(std::uint16_t status, std::uint8_t kind, const std::uint8_t* certificate,
                                std::uint16_t length);
// Calls the completion of the last lookup answered with 1 (none: false).
bool wim_signer_cert_complete(std::uint16_t error, std::uint8_t kind, const std::uint8_t* certificate,
                              std::uint16_t length);
// The number of lookups so far.
std::uint32_t wim_signer_cert_lookups();
