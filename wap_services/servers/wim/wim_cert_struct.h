// Downloaded certificates: the parse of the five download formats (X.509,
// WTLS, the hashed and the signed trusted-CA structure, the certificate
// response) into a parsed-certificate record, the RSA signature check, the
// key hash and the digests the store and the parser use.
//
// Composite structures are big-endian. Everything runs in the WIM server's
// task; memory comes from the WIM service layer.
#pragma once

#include <cstdint>

#include "wimi_ds.h"

// Parse formats.
constexpr std::uint8_t WIM_CERT_FORMAT_X509 = 1;
constexpr std::uint8_t WIM_CERT_FORMAT_WTLS = 2;
constexpr std::uint8_t WIM_CERT_FORMAT_HASHED = 32;
constexpr std::uint8_t WIM_CERT_FORMAT_SIGNED = 64;
constexpr std::uint8_t WIM_CERT_FORMAT_RESPONSE = 128;

// Certificate types of the parsed record and of the store.
constexpr std::uint8_t WIM_CERT_TYPE_X509 = 1;
constexpr std::uint8_t WIM_CERT_TYPE_WTLS = 2;
constexpr std::uint8_t WIM_CERT_TYPE_DATA = 4;  // kept as received (a URL)

// Statuses of the parse besides the WIM statuses.
constexpr std::uint8_t WIM_CERT_NOT_TRUSTED = 8;
constexpr std::uint8_t WIM_CERT_SIGNATURE_INVALID = 21;
constexpr std::uint8_t WIM_CERT_SELF_SIGNATURE_BAD = 22;
constexpr std::uint8_t WIM_CERT_SIGNER_UNUSABLE = 23;
constexpr std::uint8_t WIM_CERT_BAD_CHARSET = 24;
constexpr std::uint8_t WIM_CERT_EMPTY_NAME = 25;
constexpr std::uint8_t WIM_CERT_EMPTY_TEXT = 26;
constexpr std::uint8_t WIM_CERT_BAD_KIND = 30;

// IANA character sets of display names.
constexpr std::uint16_t WIM_CHARSET_ASCII = 3;
constexpr std::uint16_t WIM_CHARSET_LATIN1 = 4;
constexpr std::uint16_t WIM_CHARSET_UTF8 = 106;
constexpr std::uint16_t WIM_CHARSET_UCS2 = 1000;

// What a parse adds to the decoded certificate, in the record's `further`
// slots (each a block of its own, freed with the record).
constexpr int WIM_CERT_SLOT_DISPLAY = 0;    // WimCertText: the display name
constexpr int WIM_CERT_SLOT_EXTRA = 1;      // WimCertText: a trusted-CA structure's extra text
constexpr int WIM_CERT_SLOT_DIGEST = 2;     // 20 bytes: SHA-1 of a hashed structure as received
constexpr int WIM_CERT_SLOT_DATA = 3;       // WimCertBytes: the certificate (or the URL) bytes
constexpr int WIM_CERT_SLOT_KEY_REF = 4;    // 22 bytes: the card key reference of a response

struct WimCertText {
    std::uint16_t charset;
    std::uint8_t length;
    std::uint8_t text[255];
};

struct WimCertBytes {
    std::uint16_t length;
    std::uint8_t bytes[1];  // `length` bytes follow
};

// The record's type (1, 2 or 4) and flags as the caller gave them travel in
// the record's reserved bytes: reserved[0] the type, reserved[1..2] the flags
// (big-endian).
std::uint8_t wim_cert_record_type(const WimiCertInfo* record);
std::uint16_t wim_cert_record_flags(const WimiCertInfo* record);
void wim_cert_record_type_set(WimiCertInfo* record, std::uint8_t type, std::uint16_t flags);
// The certificate bytes the record holds (null, 0 when none).
const std::uint8_t* wim_cert_record_data(const WimiCertInfo* record, std::uint16_t* length);
// Copies `length` bytes into the record's data slot: 0, or 12.
std::uint8_t wim_cert_record_data_set(WimiCertInfo* record, const std::uint8_t* data, std::uint16_t length);

// (request handle, status, length, data, record): the data is the caller's
// as given; the record passes to the callback.
using WimCertParseCallback = void (*)(std::uint8_t handle, std::uint8_t status, std::uint16_t length,
                                      std::uint8_t* data, WimiCertInfo* record);

// 0 with the callback called, 1 pending (the callback follows), else the
// failure (no callback). The data stays the caller's.
std::uint8_t wim_cert_parse(std::uint8_t handle, std::uint16_t flags, std::uint8_t format, std::uint16_t length,
                            std::uint8_t* data, WimCertParseCallback callback);

// 0 when `signature` is a PKCS#1 v1.5 SHA-1 signature of the data under the
// RSA key; 16 otherwise (also for a key that is not RSA).
std::uint8_t wim_cert_signature_verify(const WimiPublicKey* key, const std::uint8_t* data, std::uint16_t length,
                                       const std::uint8_t* signature, std::uint16_t signatureLength);
// The digest (16 MD5, 32 SHA-1) of the key's modulus in a new block
// (`*hash`, its length `*hashLength`): 0, 16 for a key that is not RSA, 11
// or 12 otherwise.
std::uint8_t wim_cert_key_hash(std::uint8_t algorithm, const WimiPublicKey* key, std::uint8_t** hash,
                               std::uint16_t* hashLength);
// The digest of the data in a new block: 0, 11 for missing data or an
// algorithm not offered, 12 without memory.
std::uint8_t wim_cert_digest(std::uint8_t algorithm, const std::uint8_t* data, std::uint32_t length,
                             std::uint8_t** digest, std::uint16_t* digestLength);
// The RSA public operation on the signature with the type-1 block removed,
// in a new block of the modulus size: 0, or 16.
std::uint8_t wim_cert_signature_recover(const WimiPublicKey* key, const std::uint8_t* signature,
                                        std::uint16_t signatureLength, std::uint8_t** block,
                                        std::uint16_t* blockLength);
