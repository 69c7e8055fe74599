// The certificate library: WTLS and X.509 certificates turned into shared,
// use-counted certificate objects, with their signature checks, fields,
// digests and capability checks, and their names and extensions broken into
// component lists. Shared by the WIM server, the SSL server, the browser's
// security information and the HTTP loader's host-identity check.
//
// Every object, copy, list and returned buffer is a phone memory block
// (os_block_alloc_no_wait), released with os_block_dealloc; callers free the
// buffers that getters return (cert_buf_free) and the lists (cert_list_free),
// and free the lists before the certificate: a list points into the
// certificate's own copy of its bytes.
#pragma once

#include <cstdint>

struct CryptolibRsaKey;

// The phone OS semaphore under which the use counts of shared certificates
// change (the kernel's semaphore table).
constexpr std::uint8_t CERT_COMMON_RES = 35;

// ---- Statuses of every operation ----
constexpr std::uint8_t CERT_OK = 0;
constexpr std::uint8_t CERT_ERR_ARG = 11;        // a required argument null, or the input empty
constexpr std::uint8_t CERT_ERR_NO_MEMORY = 12;  // no memory block, or no digest
constexpr std::uint8_t CERT_ERR_FORMAT = 15;     // malformed or unsupported encoding, type or field
constexpr std::uint8_t CERT_ERR_REFUSED = 16;    // use-count limit, different, or not allowed for the purpose
constexpr std::uint8_t CERT_ERR_SIGNATURE = 21;  // the signature does not verify
constexpr std::uint8_t CERT_ERR_NOT_FOUND = 50;  // the field, component or extension is not present

// ---- Certificate types ----
constexpr std::uint8_t CERT_TYPE_X509 = 1;
constexpr std::uint8_t CERT_TYPE_WTLS = 2;

// At most this many holders share one certificate.
constexpr std::uint8_t CERT_MAX_USES = 20;

// Key types and signature hashes (the crypto layer's ids).
constexpr std::uint8_t CERT_KEY_RSA = 0x10;
constexpr std::uint8_t CERT_KEY_ECDSA = 0x40;
constexpr std::uint8_t CERT_HASH_MD5 = 0x10;
constexpr std::uint8_t CERT_HASH_SHA1 = 0x20;
constexpr std::uint8_t CERT_HASH_MD2 = 0x40;

// Name types: WTLS Identifier types; X.509 names are CERT_NAME_DER.
constexpr std::uint8_t CERT_NAME_TEXT = 1;
constexpr std::uint8_t CERT_NAME_BINARY = 2;
constexpr std::uint8_t CERT_NAME_KEY_HASH = 254;
constexpr std::uint8_t CERT_NAME_DER = 255;

// Fields of cert_field_copy.
constexpr std::uint8_t CERT_FIELD_SUBJECT = 1;
constexpr std::uint8_t CERT_FIELD_ISSUER = 2;
constexpr std::uint8_t CERT_FIELD_SERIAL = 3;

// Validity times are signed seconds relative to 2050-01-01 00:00:00.
constexpr std::int32_t CERT_TIME_FAR_FUTURE = 0x7FFFFFFF;
constexpr std::int32_t CERT_TIME_LONG_PAST = static_cast<std::int32_t>(0x80000001u);

// A parsed certificate (one memory block, zero-filled at creation). Every
// pointer but `encoding` points into the object's own copy of the input.
struct CertObject {
    std::uint8_t useCount;   // 1 at creation, at most CERT_MAX_USES
    std::uint8_t type;       // CERT_TYPE_X509 or CERT_TYPE_WTLS
    std::uint8_t caFlag;     // 1: declares itself a certification authority
    std::uint8_t keyType;    // CERT_KEY_RSA when the subject key is RSA, else 0
    std::uint8_t* encoding;  // the copy of the input
    std::uint8_t* subject;   // WTLS: the Identifier from its type byte; X.509: the Name TLV
    std::uint8_t* issuer;
    std::uint8_t* extensions;  // X.509 version 3: the contents of [3]
    std::uint8_t* publicKey;   // X.509: a DER RSAPublicKey; WTLS: from the key type byte
    std::uint8_t* signedData;  // WTLS: the start; X.509: the tbsCertificate TLV
    std::uint8_t* signature;
    std::uint8_t* serial;      // X.509: the serialNumber INTEGER's contents
    std::int32_t notBefore;
    std::int32_t notAfter;
    std::uint16_t encodingLength;
    std::uint16_t subjectLength;
    std::uint16_t issuerLength;
    std::uint16_t extensionsLength;
    std::uint16_t publicKeyLength;
    std::uint16_t signedDataLength;
    std::uint16_t signatureLength;
    std::uint16_t parsedLength;  // from the start to the end of the signature
    std::uint8_t serialLength;
    std::uint8_t signatureKeyType;  // CERT_KEY_RSA, CERT_KEY_ECDSA or 0
    std::uint8_t signatureHash;     // CERT_HASH_SHA1, _MD5, _MD2 or 0
    std::uint8_t subjectType;
    std::uint8_t issuerType;
    std::uint8_t version;
};

// ---- Life cycle ----
// A new certificate of `type` (CERT_TYPE_X509 DER or CERT_TYPE_WTLS) from a
// copy of `length` bytes, with one holder. CERT_ERR_ARG for a null out, no
// data or a first byte 0; CERT_ERR_FORMAT for another type or a malformed or
// unsupported certificate (also one whose public key cannot be built);
// `*out` is null on any failure.
std::uint8_t cert_create(std::uint8_t type, std::uint16_t length, const std::uint8_t* data, CertObject** out);
// Another holder: CERT_OK with `*out` = cert, or CERT_ERR_REFUSED (also for
// null arguments) when CERT_MAX_USES hold it already.
std::uint8_t cert_add_ref(CertObject* cert, CertObject** out);
// Drops one holder and clears the caller's pointer; the last frees it.
void cert_release(CertObject** cert);
// Frees a buffer that a getter returned and clears the pointer.
void cert_buf_free(std::uint8_t** buffer);

// ---- Comparison and verification ----
// CERT_OK when both encodings are equal and not empty, else CERT_ERR_REFUSED.
std::uint8_t cert_compare(const CertObject* a, const CertObject* b);
// The signature checked with an RSA key: CERT_OK or CERT_ERR_SIGNATURE.
std::uint8_t cert_verify_with_key(const CertObject* cert, const CryptolibRsaKey* key);
// The signature checked with the signer's public key.
std::uint8_t cert_verify_signed_by(const CertObject* cert, const CertObject* signer);
std::uint8_t cert_verify_self_signed(const CertObject* cert);
// A new RSA key of the subject key (free it with cryptolib_rsa_key_free);
// CERT_ERR_FORMAT and a null key when it cannot be built.
std::uint8_t cert_public_key_get(const CertObject* cert, CryptolibRsaKey** key);
std::uint8_t cert_public_key_parse(const CertObject* cert, CryptolibRsaKey** key);

// ---- Fields ----
std::uint16_t cert_length_get(const CertObject* cert);  // the parsed length; 0 for null
std::uint8_t cert_type_get(const CertObject* cert);     // 0 for null
std::uint8_t cert_version_get(const CertObject* cert);  // 255 for null
std::uint8_t cert_valid_from_get(const CertObject* cert, std::int32_t* seconds);
std::uint8_t cert_valid_to_get(const CertObject* cert, std::int32_t* seconds);
// The signature's key type and hash.
std::uint8_t cert_algorithms_get(const CertObject* cert, std::uint8_t* keyType, std::uint8_t* hash);
// A copy of the subject, issuer or serial number (CERT_FIELD_*) with its
// type: names 0xF0 | the name type, an X.509 serial 4, a WTLS serial the
// value type of its "SN=" component.
std::uint8_t cert_field_copy(CertObject* cert, std::uint8_t* type, std::uint16_t* length, std::uint8_t** buffer,
                             std::uint8_t which);
std::uint8_t cert_issuer_name_get(CertObject* cert, std::uint8_t* type, std::uint16_t* length, std::uint8_t** buffer);
std::uint8_t cert_subject_name_get(CertObject* cert, std::uint8_t* type, std::uint16_t* length, std::uint8_t** buffer);
// CERT_ERR_FORMAT for a serial above 254 bytes.
std::uint8_t cert_serial_get(CertObject* cert, std::uint8_t* type, std::uint8_t* length, std::uint8_t** buffer);
std::uint8_t cert_encoding_get(const CertObject* cert, std::uint16_t* length, std::uint8_t** buffer);
// The digest of the certificate up to the end of its signature in a 20-byte
// buffer; length 16 for MD5, 20 for SHA-1.
std::uint8_t cert_fingerprint(const CertObject* cert, std::uint8_t hashAlgorithm, std::uint8_t* length,
                              std::uint8_t** buffer);
// The 20-byte SHA-1 hash of the subject's or the issuer's name (a key-hash
// Identifier gives its stored hash).
std::uint8_t cert_subject_hash_get(CertObject* cert, std::uint8_t* length, std::uint8_t** buffer);
std::uint8_t cert_issuer_hash_get(CertObject* cert, std::uint8_t* length, std::uint8_t** buffer);

// ---- Capability checks (CERT_OK: yes) ----
std::uint8_t cert_ca_check(CertObject* cert);
std::uint8_t cert_key_usage_signing_check(CertObject* cert);
std::uint8_t cert_key_usage_key_check(CertObject* cert);
std::uint8_t cert_code_signing_check(CertObject* cert);
// The first byte of the key usage bits.
std::uint8_t cert_key_usage_get(CertObject* cert, std::uint8_t* bits);

// ---- Names and extensions ----
// Attribute and extension kinds (cert_names.cpp has the whole table).
constexpr std::uint8_t CERT_KIND_OU = 1;
constexpr std::uint8_t CERT_KIND_ORGANIZATION = 2;
constexpr std::uint8_t CERT_KIND_COUNTRY = 3;
constexpr std::uint8_t CERT_KIND_COMMON_NAME = 4;
constexpr std::uint8_t CERT_KIND_EMAIL = 9;
constexpr std::uint8_t CERT_KIND_SUBJECT_ALT_NAME = 17;
constexpr std::uint8_t CERT_KIND_ISSUER_ALT_NAME = 18;
constexpr std::uint8_t CERT_KIND_BASIC_CONSTRAINTS = 19;
constexpr std::uint8_t CERT_KIND_AUTHORITY_KEY_ID = 22;
constexpr std::uint8_t CERT_KIND_SERIAL_NUMBER = 24;
constexpr std::uint8_t CERT_KIND_KEY_USAGE = 25;
constexpr std::uint8_t CERT_KIND_EXT_KEY_USAGE = 26;
constexpr std::uint8_t CERT_KIND_SUBJECT_KEY_ID = 28;
constexpr std::uint8_t CERT_KIND_ALT_EMAIL = 34;
constexpr std::uint8_t CERT_KIND_ALT_DNS = 35;
constexpr std::uint8_t CERT_KIND_ALT_IP = 36;
constexpr std::uint8_t CERT_KIND_ALT_URI = 37;
constexpr std::uint8_t CERT_KIND_AKI_KEY_ID = 38;
constexpr std::uint8_t CERT_KIND_AKI_SERIAL = 39;
constexpr std::uint8_t CERT_KIND_TEXT = 0xE0;     // a WTLS text component without a fixed kind
constexpr std::uint8_t CERT_KIND_ELEMENT = 0xE1;  // an element of an extension value

// Value types beside the DER tags.
constexpr std::uint8_t CERT_VALUE_KEY_HASH = 254;
constexpr std::uint8_t CERT_VALUE_LIST = 119;  // the value is a nested CertComponentList
constexpr std::uint16_t CERT_LIST_VALUE_LENGTH = 12;

struct CertComponent;

// The head of a component list (one memory block).
struct CertComponentList {
    CertComponent* first;
    const std::uint8_t* nameData;  // the bytes the list was made from
    std::uint16_t nameLength;
    std::uint8_t source;  // 0xFF for a list made from DER, else 0
};

// One name attribute, extension or element of an extension value (one
// memory block, zero-filled at creation).
struct CertComponent {
    std::uint8_t kind;
    std::uint8_t encoding;  // a WTLS string type, 0xFF DER not yet read, the value's tag, 0x80 context-specific
    std::uint16_t spanLength;
    const std::uint8_t* span;  // the bytes this component covers
    CertComponent* next;
    const void* value;  // the value bytes, or a CertComponentList (value type CERT_VALUE_LIST)
    std::uint16_t valueLength;
    std::uint8_t valueType;
};

// A list from a name of `identifierType` (ORed with 0xF0: 0xF1 WTLS text,
// 0xF2 binary, 0xFE key hash, 0xFF DER).
std::uint8_t cert_name_parse(CertObject* cert, std::uint8_t identifierType, std::uint16_t length,
                             const std::uint8_t* data, CertComponentList** list);
std::uint8_t cert_subject_components_parse(CertObject* cert, CertComponentList** list);
std::uint8_t cert_issuer_components_parse(CertObject* cert, CertComponentList** list);
// The subject's (fromSubject non-zero) or the issuer's components of `kind`.
std::uint8_t cert_name_text_get(CertObject* cert, std::uint8_t kind, std::uint8_t fromSubject,
                                CertComponentList** list);
// Frees every component of another kind; CERT_ERR_NOT_FOUND when none is left.
std::uint8_t cert_components_filter(std::uint8_t kind, CertComponentList** list);
std::uint8_t cert_extensions_parse(CertObject* cert, CertComponentList** list);
std::uint8_t cert_extension_find(CertObject* cert, std::uint8_t kind, CertComponentList** list);
// The host identity of a server certificate: the subject alternative name's
// list when it holds an IP address (kind 36) or a DNS name (kind 35), else
// the subject's common names (kind 4).
std::uint8_t cert_extension_key_get(CertObject* cert, CertComponentList** list);
void cert_list_free(CertComponentList** list);
void cert_component_free(CertComponent** component);
CertComponent* cert_component_new(std::uint8_t kind, std::uint8_t encoding, std::uint16_t spanLength,
                                  const std::uint8_t* span);
// The first place of `pattern` in `data`; null when absent.
const std::uint8_t* cert_bytes_find(const std::uint8_t* data, std::uint16_t length, const std::uint8_t* pattern,
                                    std::uint16_t patternLength);
