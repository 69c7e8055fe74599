// The WIM interface's digital-signature module: the pending-request lists
// that tie a WIM answer to its request, the completion of a WMLScript
// signText request into its SignedContent bytes, the decoding of X.509 and
// WTLS certificates into one record, and an X.509 Name as one line of text.
//
// Everything runs in the WIM server's task. Memory comes from the WIM
// service layer (blocks above 50000 bytes are refused).
#pragma once

#include <cstddef>
#include <cstdint>

struct WimiDerCursor;  // the DER reader's cursor (wimi_der.h)

// ---- Statuses ----
constexpr std::uint16_t WIMI_DS_OK = 0;
constexpr std::uint16_t WIMI_DS_PENDING = 1;          // the answer is still to come
constexpr std::uint16_t WIMI_DS_MISSING = 8;          // key hash or certificate required but missing
constexpr std::uint16_t WIMI_DS_BAD_ARGUMENT = 11;    // missing argument, digest algorithm not offered
constexpr std::uint16_t WIMI_DS_NO_MEMORY = 12;
constexpr std::uint16_t WIMI_DS_MALFORMED = 15;       // bad certificate, identifier, algorithm, empty name
constexpr std::uint16_t WIMI_DS_FAILED = 16;          // generic failure
constexpr std::uint16_t WIMI_DS_SIGNATURE_BAD = 22;   // a self-signed certificate's signature mismatch

// ---- Pending-request lists ----
// Called with the request id, a status and up to two result values (a length
// and a block, whose ownership the callback's owner defines).
using WimiReqCallback = void (*)(std::uint32_t requestId, std::uint16_t status, std::uint32_t value, void* result);

struct WimiReqNode {
    std::uint32_t requestId;  // only the low byte is compared
    WimiReqCallback callback;
    WimiReqNode* previous;    // toward the head
    WimiReqNode* next;        // away from the head
    void* data;               // owned; freed with the node
};

void wimi_req_list_init(WimiReqNode** head);
// A new node inserted at the head, or null when out of memory (the data
// stays the caller's then).
WimiReqNode* wimi_req_add(WimiReqNode** head, std::uint32_t requestId, void* data, WimiReqCallback callback);
// The first node from the head whose id has the same low byte, or null.
WimiReqNode* wimi_req_find(WimiReqNode* const* head, std::uint32_t requestId);
// Unlinks the node and frees its data and the node.
void wimi_req_remove(WimiReqNode** head, WimiReqNode* node);
// Frees every node with its data.
void wimi_req_list_clear(WimiReqNode** head);

// ---- signText ----
// The content and key reference of a sign request, released by the WIM
// server (wim_pemba_free_sub_record).
constexpr std::size_t WIMI_KEY_REFERENCE_SIZE = 22;
struct WimiSignContent {
    std::uint16_t contentLength;
    std::uint8_t* keyReference;  // 22 bytes, owned
    std::uint8_t* pin;           // owned, may be null
    std::uint8_t* content;       // owned
};

struct WimiSignRequest {
    std::uint8_t contentType;      // 1 or 2
    std::uint8_t charset;          // low byte of the content encoding
    std::uint8_t digestLength;     // 20 once the content digest exists
    std::uint8_t attributeLength;  // 13 signing time, 8 signer nonce
    std::uint8_t keyHashLength;
    std::uint8_t options;          // bit 0 content, bit 1 key hash, bit 2 certificate
    std::uint16_t signatureLength;
    std::uint8_t* contentDigest;   // owned
    std::uint8_t* attribute;       // owned: 13 time characters or 8 nonce bytes
    std::uint8_t* keyHash;         // owned
    std::uint8_t* signature;       // owned
    WimiSignContent* content;      // owned
};

constexpr std::uint8_t WIMI_SIGN_OPTION_CONTENT = 0x01;
constexpr std::uint8_t WIMI_SIGN_OPTION_KEY_HASH = 0x02;
constexpr std::uint8_t WIMI_SIGN_OPTION_CERTIFICATE = 0x04;

// Signer certificate kinds as the WIM server's lookup gives them.
constexpr std::uint8_t WIMI_SIGNER_X509 = 1;
constexpr std::uint8_t WIMI_SIGNER_WTLS = 2;
constexpr std::uint8_t WIMI_SIGNER_X968 = 3;
constexpr std::uint8_t WIMI_SIGNER_URL = 4;

// The pending signText requests.
WimiReqNode** wimi_ds_signtext_list();
// Frees the request's owned fields and the request (null is accepted).
void wimi_sign_request_free(WimiSignRequest* request);
// Frees every pending signText request and its node without calling its
// callback (when the WIM interface stops).
void wimi_ds_signtext_list_clear();

// The completion of the signature of a signText request. The signature,
// when given, passes to this module.
void wimi_ds_signature_cb(std::uint32_t requestId, std::uint16_t status, std::uint16_t signatureLength,
                          std::uint8_t* signature);
// Builds the SignedContent with the signer certificate (kind 1 to 4) and
// hands it to the requester; `signerInfo` passes to this module. Also the
// completion of the WIM server's signer certificate lookup.
void wimi_ds_signed_content_build(std::uint32_t requestId, std::uint16_t error, std::uint8_t signerInfoType,
                                  std::uint16_t signerInfoLength, std::uint8_t* signerInfo);

// ---- Decoded certificates ----
struct WimiCertInfo {
    std::uint8_t keyKind;              // 2 once an RSA key was taken
    std::uint8_t format;               // 1 X.509, 2 WTLS
    std::uint8_t subjectLength;
    std::uint8_t issuerLength;
    std::uint8_t issuerIdentifierType; // 255 for X.509
    std::uint8_t serialLength;
    std::uint8_t certificateDigest[20];
    std::uint8_t reserved[6];
    std::uint16_t certificateTag;      // the keeper's
    std::uint16_t keyBits;
    std::uint16_t issuerCharset;
    std::uint16_t subjectCharset;
    std::uint32_t notBefore;           // seconds since 1970
    std::uint32_t notAfter;
    std::uint8_t* subject;             // owned
    std::uint8_t* issuer;              // owned
    std::uint8_t* serial;              // owned
    std::uint8_t* authorityKeyId;      // owned, or null
    std::uint8_t* publicKeyHash;       // owned, or null
    void* further[5];                  // owned, the WIM server's users'
};

constexpr std::uint8_t WIMI_CERT_X509 = 1;
constexpr std::uint8_t WIMI_CERT_WTLS = 2;
constexpr std::uint8_t WIMI_KEY_RSA = 2;
constexpr std::uint8_t WIMI_IDENTIFIER_X509_NAME = 255;
constexpr std::uint16_t WIMI_CHARSET_DEFAULT = 3;
constexpr std::uint8_t WIMI_HASH_SHA1 = 32;

// A public key record; its owned parts are released by the WIM server's
// typed-record release (modulus and exponent only for key type 2).
struct WimiPublicKey {
    std::uint8_t keyType;          // 2 RSA
    std::uint8_t hashAlgorithm;    // 32 SHA-1 (WTLS rsa_sha)
    std::uint16_t signatureLength;
    std::uint8_t* signature;       // owned
    std::uint16_t modulusLength;
    std::uint16_t exponentLength;
    std::uint8_t* modulus;         // owned
    std::uint8_t* exponent;        // owned
};

// Seconds since 1970-01-01 of an X.509 time given as {century, year, month,
// day, hour, minute, second}; a time that could not be read (month or day
// 0) gives 0.
std::uint32_t wimi_ds_time_to_seconds(const std::uint8_t time[7]);

// An X.509 Name (the cursor over its element) as "ou=..;o=..;cn=.." text in
// a new zero-terminated block (`*text`, null when the length is 0). Returns
// the text's length.
std::uint16_t wimi_ds_name_to_text(const WimiDerCursor* name, std::uint8_t** text);

// Decodes a DER X.509 certificate into a new record (`*record`, which stays
// the caller's even on failure). The optional outputs: the public key (its
// parts owned by the caller), the to-be-signed part's position and length,
// the SHA-1 of the subject's and of the issuer's encoded Name (20 bytes).
// Returns the certificate's encoded length, 0 on failure (`*status` holds
// the reason when given).
std::uint16_t wimi_ds_x509_cert_decode(const std::uint8_t* certificate, std::uint16_t size, WimiCertInfo** record,
                                       WimiPublicKey* key, const std::uint8_t** toBeSigned,
                                       std::uint16_t* toBeSignedLength, std::uint8_t* subjectDigest,
                                       std::uint8_t* issuerDigest, std::uint16_t* status = nullptr);

// Decodes a WTLS certificate into a new record. On failure the record and
// the key's parts are released and 0 is returned.
std::uint16_t wimi_ds_wtls_cert_decode(const std::uint8_t* certificate, std::uint16_t size, WimiCertInfo** record,
                                       WimiPublicKey* key, std::uint8_t* subjectDigest, std::uint8_t* issuerDigest,
                                       std::uint16_t* status = nullptr);
