// The parse of downloaded certificates and trusted-CA structures, and the
// signature checks behind it.
#include "wim_cert_struct.h"

#include <cstring>

#include "cryptolib.h"
#include "wim_cert_store.h"
#include "wim_pemba.h"

namespace {

constexpr std::uint8_t kKeyHashTag = 254;
constexpr std::uint8_t kStructVersion = 1;
constexpr std::uint8_t kEmbeddedWtls = 1;
constexpr std::uint8_t kEmbeddedX509 = 2;
constexpr std::uint8_t kSignatureRsaSha1 = 2;
constexpr std::uint16_t kHashLength = 20;

// A bounded big-endian reader: every read past the end fails the reader.
struct Reader {
    const std::uint8_t* data;
    std::uint32_t size;
    std::uint32_t at = 0;
    bool ok = true;

    bool Has(std::uint32_t n) const { return ok && n <= size - at; }
    std::uint8_t Byte() {
        if (!Has(1)) {
            ok = false;
            return 0;
        }
        return data[at++];
    }
    std::uint16_t U16() {
        const std::uint16_t high = Byte();
        return static_cast<std::uint16_t>(high << 8 | Byte());
    }
    const std::uint8_t* Bytes(std::uint32_t n) {
        if (!Has(n)) {
            ok = false;
            return nullptr;
        }
        const std::uint8_t* p = data + at;
        at += n;
        return p;
    }
    std::uint32_t Left() const { return ok ? size - at : 0; }
};

bool CharsetKnown(std::uint16_t charset) {
    return charset == WIM_CHARSET_ASCII || charset == WIM_CHARSET_LATIN1 || charset == WIM_CHARSET_UTF8 ||
           charset == WIM_CHARSET_UCS2;
}

// The display name of a structure's head.
struct Head {
    std::uint8_t kind = 0;
    std::uint16_t charset = 0;
    std::uint8_t nameLength = 0;
    const std::uint8_t* name = nullptr;
};

std::uint8_t HeadRead(Reader& in, bool withKind, Head* head) {
    const std::uint8_t version = in.Byte();
    if (!in.ok || version != kStructVersion) return WIM_STATUS_MALFORMED;
    if (withKind) {
        head->kind = in.Byte();
        if (!in.ok) return WIM_STATUS_MALFORMED;
        if (head->kind > 1) return WIM_CERT_BAD_KIND;
    }
    head->charset = in.U16();
    if (!in.ok) return WIM_STATUS_MALFORMED;
    if (!CharsetKnown(head->charset)) return WIM_CERT_BAD_CHARSET;
    head->nameLength = in.Byte();
    if (!in.ok) return WIM_STATUS_MALFORMED;
    if (head->nameLength == 0) return WIM_CERT_EMPTY_NAME;
    head->name = in.Bytes(head->nameLength);
    return in.ok ? WIM_STATUS_OK : WIM_STATUS_MALFORMED;
}

std::uint8_t TextSlot(WimiCertInfo* record, int slot, std::uint16_t charset, const std::uint8_t* text,
                      std::uint8_t length) {
    auto* block = static_cast<WimCertText*>(wim_pemba_calloc(sizeof(WimCertText)));
    if (!block) return WIM_STATUS_NO_MEMORY;
    block->charset = charset;
    block->length = length;
    wim_pemba_memcpy(block->text, text, length);
    wim_pemba_free(record->further[slot]);
    record->further[slot] = block;
    return WIM_STATUS_OK;
}

// A certificate embedded in a structure: the decoded record, its key and
// its subject name's hash.
struct Embedded {
    WimiCertInfo* record = nullptr;
    WimiPublicKey key{};
    std::uint8_t subjectHash[kHashLength] = {};
    std::uint8_t issuerHash[kHashLength] = {};
    const std::uint8_t* bytes = nullptr;
    std::uint16_t length = 0;

    ~Embedded() {
        wim_pemba_free_record(record);
        wim_pemba_free_typed_record(&key);
    }
    WimiCertInfo* Release() {
        WimiCertInfo* out = record;
        record = nullptr;
        return out;
    }
};

// Decodes one certificate of the given type from `bytes`; a WTLS
// certificate ends where its decoding ends. 0, or the decoder's status.
std::uint16_t Decode(std::uint8_t type, const std::uint8_t* bytes, std::uint32_t size, Embedded* out) {
    if (!bytes || !size || size > 0xFFFF) return WIM_STATUS_MALFORMED;
    std::uint16_t status = WIM_STATUS_MALFORMED;
    std::uint16_t length = 0;
    if (type == WIM_CERT_TYPE_X509) {
        length = wimi_ds_x509_cert_decode(bytes, static_cast<std::uint16_t>(size), &out->record, &out->key,
                                          nullptr, nullptr, out->subjectHash, out->issuerHash, &status);
    } else if (type == WIM_CERT_TYPE_WTLS) {
        length = wimi_ds_wtls_cert_decode(bytes, static_cast<std::uint16_t>(size), &out->record, &out->key,
                                          out->subjectHash, out->issuerHash, &status);
    }
    if (length == 0) return status == WIM_STATUS_OK ? WIM_STATUS_MALFORMED : status;
    out->bytes = bytes;
    out->length = length;
    return WIM_STATUS_OK;
}

// An embedded certificate: format byte, for X.509 a 2-byte length, the
// certificate. `unknownFormat` is the status of a format byte that is
// neither.
std::uint8_t EmbeddedRead(Reader& in, std::uint8_t unknownFormat, std::uint8_t decodeFailure, Embedded* out) {
    const std::uint8_t format = in.Byte();
    if (!in.ok) return WIM_STATUS_MALFORMED;
    std::uint16_t status;
    if (format == kEmbeddedWtls) {
        status = Decode(WIM_CERT_TYPE_WTLS, in.data + in.at, in.Left(), out);
        if (status == WIM_STATUS_OK) in.Bytes(out->length);
    } else if (format == kEmbeddedX509) {
        const std::uint16_t length = in.U16();
        const std::uint8_t* bytes = in.Bytes(length);
        if (!in.ok) return WIM_STATUS_MALFORMED;
        status = Decode(WIM_CERT_TYPE_X509, bytes, length, out);
        // The certificate must fill its length exactly.
        if (status == WIM_STATUS_OK && out->length != length) status = WIM_STATUS_MALFORMED;
    } else {
        return unknownFormat;
    }
    if (status == WIM_STATUS_NO_MEMORY) return WIM_STATUS_NO_MEMORY;
    if (status == WIM_CERT_SELF_SIGNATURE_BAD) return decodeFailure == WIM_STATUS_MALFORMED ? status : decodeFailure;
    if (status != WIM_STATUS_OK) return decodeFailure;
    return in.ok ? WIM_STATUS_OK : WIM_STATUS_MALFORMED;
}

// A self-signed WTLS certificate must carry a valid signature of its own
// key over every byte before its signature's length.
std::uint8_t WtlsSelfCheck(const Embedded& cert) {
    const WimiCertInfo* record = cert.record;
    if (record->format != WIMI_CERT_WTLS) return WIM_STATUS_OK;
    if (record->issuerLength != record->subjectLength ||
        (record->issuerLength && std::memcmp(record->issuer, record->subject, record->issuerLength) != 0))
        return WIM_STATUS_OK;
    const std::uint32_t tail = 2u + cert.key.signatureLength;
    if (cert.length < tail) return WIM_CERT_SELF_SIGNATURE_BAD;
    return wim_cert_signature_verify(&cert.key, cert.bytes, static_cast<std::uint16_t>(cert.length - tail),
                                     cert.key.signature, cert.key.signatureLength) == WIM_STATUS_OK
               ? WIM_STATUS_OK
               : WIM_CERT_SELF_SIGNATURE_BAD;
}

// Head, certificate and extra text of a trusted-CA structure; the record
// gets the certificate, its type and the two texts.
std::uint8_t TrustedRead(Reader& in, std::uint16_t flags, Embedded* cert) {
    Head head;
    std::uint8_t status = HeadRead(in, false, &head);
    if (status != WIM_STATUS_OK) return status;
    if ((status = EmbeddedRead(in, WIM_STATUS_MALFORMED, WIM_STATUS_MALFORMED, cert)) != WIM_STATUS_OK)
        return status;
    const std::uint8_t extraLength = in.Byte();
    if (!in.ok) return WIM_STATUS_MALFORMED;
    if (extraLength == 0) return WIM_CERT_EMPTY_TEXT;
    const std::uint8_t* extra = in.Bytes(extraLength);
    if (!in.ok) return WIM_STATUS_MALFORMED;
    WimiCertInfo* record = cert->record;
    wim_cert_record_type_set(record, record->format, flags);
    if ((status = TextSlot(record, WIM_CERT_SLOT_DISPLAY, head.charset, head.name, head.nameLength)) != 0 ||
        (status = TextSlot(record, WIM_CERT_SLOT_EXTRA, WIM_CHARSET_UTF8, extra, extraLength)) != 0 ||
        (status = wim_cert_record_data_set(record, cert->bytes, cert->length)) != 0)
        return status;
    return WIM_STATUS_OK;
}

std::uint8_t ParseHashed(const std::uint8_t* data, std::uint16_t length, std::uint16_t flags,
                         WimiCertInfo** out) {
    Reader in{data, length};
    Embedded cert;
    std::uint8_t status = TrustedRead(in, flags, &cert);
    if (status != WIM_STATUS_OK) return status;
    const std::uint8_t terminator = in.Byte();
    if (!in.ok || terminator != 0) return WIM_STATUS_MALFORMED;
    if ((status = WtlsSelfCheck(cert)) != WIM_STATUS_OK) return status;
    auto* digest = static_cast<std::uint8_t*>(wim_pemba_malloc(kHashLength));
    if (!digest) return WIM_STATUS_NO_MEMORY;
    std::uint16_t produced = 0;
    if (cryptolib_hash(CRYPTOLIB_SHA1, data, length, digest, &produced) != kHashLength) {
        wim_pemba_free(digest);
        return WIM_STATUS_NOT_SUPPORTED;
    }
    cert.record->further[WIM_CERT_SLOT_DIGEST] = digest;
    *out = cert.Release();
    return WIM_STATUS_OK;
}

// The trusted certificate the store holds for the signer must confirm the
// signature with its own key.
std::uint8_t TrustedConfirms(const Embedded& signer, const std::uint8_t* signed_, std::uint16_t signedLength,
                             const std::uint8_t* signature, std::uint16_t signatureLength) {
    std::uint8_t type = 0;
    std::uint8_t* bytes = nullptr;
    std::uint16_t length = 0;
    if (wim_ds_signer_find(signer.subjectHash, &type, &bytes, &length) != WIM_STATUS_OK)
        return WIM_CERT_NOT_TRUSTED;
    Embedded trusted;
    std::uint16_t decoded = Decode(type, bytes, length, &trusted);
    std::uint8_t status = WIM_STATUS_OK;
    if (decoded != WIM_STATUS_OK) {
        status = decoded == WIM_STATUS_NO_MEMORY ? WIM_STATUS_NO_MEMORY : WIM_CERT_SIGNER_UNUSABLE;
    } else if (trusted.key.keyType != signer.key.keyType || trusted.key.keyType != WIMI_KEY_RSA) {
        status = WIM_CERT_SIGNER_UNUSABLE;
    } else if (wim_cert_signature_verify(&trusted.key, signed_, signedLength, signature, signatureLength) !=
               WIM_STATUS_OK) {
        status = WIM_CERT_SIGNER_UNUSABLE;
    }
    wim_pemba_free(bytes);
    return status;
}

std::uint8_t ParseSigned(const std::uint8_t* data, std::uint16_t length, std::uint16_t flags,
                         WimiCertInfo** out) {
    Reader in{data, length};
    Embedded cert;
    std::uint8_t status = TrustedRead(in, flags, &cert);
    if (status != WIM_STATUS_OK) return status;
    Embedded signer;
    if ((status = EmbeddedRead(in, WIM_CERT_SIGNER_UNUSABLE, WIM_CERT_SIGNER_UNUSABLE, &signer)) != WIM_STATUS_OK)
        return status;
    const std::uint8_t algorithm = in.Byte();
    if (!in.ok || algorithm != kSignatureRsaSha1) return WIM_STATUS_MALFORMED;
    const auto signedLength = static_cast<std::uint16_t>(in.at);
    const std::uint16_t signatureLength = in.U16();
    const std::uint8_t* signature = in.Bytes(signatureLength);
    if (!in.ok) return WIM_STATUS_MALFORMED;
    if (wim_cert_signature_verify(&signer.key, data, signedLength, signature, signatureLength) != WIM_STATUS_OK)
        return WIM_CERT_SIGNATURE_INVALID;
    if ((status = TrustedConfirms(signer, data, signedLength, signature, signatureLength)) != WIM_STATUS_OK)
        return status;
    *out = cert.Release();
    return WIM_STATUS_OK;
}

std::uint8_t KeyHashRead(Reader& in, bool absentAllowed, const std::uint8_t** hash) {
    *hash = nullptr;
    const std::uint8_t tag = in.Byte();
    if (!in.ok) return WIM_STATUS_MALFORMED;
    if (tag == 0 && absentAllowed) return WIM_STATUS_OK;
    if (tag != kKeyHashTag) return WIM_STATUS_MALFORMED;
    *hash = in.Bytes(kHashLength);
    return in.ok ? WIM_STATUS_OK : WIM_STATUS_MALFORMED;
}

std::uint8_t ParseResponse(const std::uint8_t* data, std::uint16_t length, std::uint16_t flags,
                           WimiCertInfo** out) {
    Reader in{data, length};
    Head head;
    std::uint8_t status = HeadRead(in, true, &head);
    if (status != WIM_STATUS_OK) return status;
    // The first key hash (the issuer's) is read and kept out of the checks.
    const std::uint8_t* firstHash = nullptr;
    const std::uint8_t* keyHash = nullptr;
    if ((status = KeyHashRead(in, head.kind == 1, &firstHash)) != WIM_STATUS_OK) return status;
    if ((status = KeyHashRead(in, false, &keyHash)) != WIM_STATUS_OK) return status;
    if (head.kind == 0) {
        const std::uint8_t urlLength = in.Byte();
        const std::uint8_t* url = in.Bytes(urlLength);
        if (!in.ok) return WIM_STATUS_MALFORMED;
        auto* record = static_cast<WimiCertInfo*>(wim_pemba_calloc(sizeof(WimiCertInfo)));
        if (!record) return WIM_STATUS_NO_MEMORY;
        wim_cert_record_type_set(record, WIM_CERT_TYPE_DATA, flags);
        record->subjectCharset = WIM_CHARSET_ASCII;
        record->subjectLength = urlLength;
        record->subject = static_cast<std::uint8_t*>(wim_pemba_memdup(url, urlLength));
        record->publicKeyHash = static_cast<std::uint8_t*>(wim_pemba_memdup(keyHash, kHashLength));
        if ((urlLength && !record->subject) || !record->publicKeyHash ||
            wim_cert_record_data_set(record, url, urlLength) != WIM_STATUS_OK ||
            TextSlot(record, WIM_CERT_SLOT_DISPLAY, head.charset, head.name, head.nameLength) != WIM_STATUS_OK) {
            wim_pemba_free_record(record);
            return WIM_STATUS_NO_MEMORY;
        }
        *out = record;
        return WIM_STATUS_OK;
    }
    const std::uint16_t certLength = in.U16();
    const std::uint8_t* bytes = in.Bytes(certLength);
    if (!in.ok) return WIM_STATUS_MALFORMED;
    Embedded cert;
    status = static_cast<std::uint8_t>(Decode(WIM_CERT_TYPE_X509, bytes, certLength, &cert));
    if (status == WIM_STATUS_NO_MEMORY) return status;
    if (status != WIM_STATUS_OK || cert.length != certLength) return WIM_STATUS_MALFORMED;
    // The response names the certificate's own key.
    if (!cert.record->publicKeyHash || std::memcmp(cert.record->publicKeyHash, keyHash, kHashLength) != 0)
        return WIM_STATUS_MALFORMED;
    wim_cert_record_type_set(cert.record, WIM_CERT_TYPE_X509, flags);
    if ((status = wim_cert_record_data_set(cert.record, bytes, certLength)) != WIM_STATUS_OK ||
        (status = TextSlot(cert.record, WIM_CERT_SLOT_DISPLAY, head.charset, head.name, head.nameLength)) !=
            WIM_STATUS_OK)
        return status;
    *out = cert.Release();
    return WIM_STATUS_OK;
}

std::uint8_t ParsePlain(std::uint8_t type, const std::uint8_t* data, std::uint16_t length, std::uint16_t flags,
                        WimiCertInfo** out) {
    Embedded cert;
    const std::uint16_t status = Decode(type, data, length, &cert);
    if (status == WIM_STATUS_NO_MEMORY) return WIM_STATUS_NO_MEMORY;
    if (status != WIM_STATUS_OK) return WIM_STATUS_MALFORMED;
    wim_cert_record_type_set(cert.record, type, flags);
    if (wim_cert_record_data_set(cert.record, data, cert.length) != WIM_STATUS_OK) return WIM_STATUS_NO_MEMORY;
    *out = cert.Release();
    return WIM_STATUS_OK;
}

}  // namespace

std::uint8_t wim_cert_record_type(const WimiCertInfo* record) { return record ? record->format : 0; }

std::uint16_t wim_cert_record_flags(const WimiCertInfo* record) {
    return record ? static_cast<std::uint16_t>(record->reserved[1] << 8 | record->reserved[2]) : 0;
}

void wim_cert_record_type_set(WimiCertInfo* record, std::uint8_t type, std::uint16_t flags) {
    if (!record) return;
    record->format = type;
    record->reserved[0] = type;
    record->reserved[1] = static_cast<std::uint8_t>(flags >> 8);
    record->reserved[2] = static_cast<std::uint8_t>(flags);
}

const std::uint8_t* wim_cert_record_data(const WimiCertInfo* record, std::uint16_t* length) {
    const auto* block = record ? static_cast<const WimCertBytes*>(record->further[WIM_CERT_SLOT_DATA]) : nullptr;
    if (length) *length = block ? block->length : 0;
    return block ? block->bytes : nullptr;
}

std::uint8_t wim_cert_record_data_set(WimiCertInfo* record, const std::uint8_t* data, std::uint16_t length) {
    if (!record) return WIM_STATUS_BAD_ARGUMENT;
    auto* block = static_cast<WimCertBytes*>(wim_pemba_calloc(sizeof(WimCertBytes) + length));
    if (!block) return WIM_STATUS_NO_MEMORY;
    block->length = length;
    wim_pemba_memcpy(block->bytes, data, length);
    wim_pemba_free(record->further[WIM_CERT_SLOT_DATA]);
    record->further[WIM_CERT_SLOT_DATA] = block;
    return WIM_STATUS_OK;
}

std::uint8_t wim_cert_parse(std::uint8_t handle, std::uint16_t flags, std::uint8_t format, std::uint16_t length,
                            std::uint8_t* data, WimCertParseCallback callback) {
    if (!data || !length || !callback) return WIM_STATUS_BAD_ARGUMENT;
    WimiCertInfo* record = nullptr;
    std::uint8_t status;
    switch (format) {
    case WIM_CERT_FORMAT_X509: status = ParsePlain(WIM_CERT_TYPE_X509, data, length, flags, &record); break;
    case WIM_CERT_FORMAT_WTLS: status = ParsePlain(WIM_CERT_TYPE_WTLS, data, length, flags, &record); break;
    case WIM_CERT_FORMAT_HASHED: status = ParseHashed(data, length, flags, &record); break;
    case WIM_CERT_FORMAT_SIGNED: status = ParseSigned(data, length, flags, &record); break;
    case WIM_CERT_FORMAT_RESPONSE: status = ParseResponse(data, length, flags, &record); break;
    default: status = WIM_STATUS_MALFORMED; break;
    }
    if (status != WIM_STATUS_OK) {
        wim_pemba_free_record(record);
        return status;
    }
    callback(handle, WIM_STATUS_OK, length, data, record);
    return WIM_STATUS_OK;
}

std::uint8_t wim_cert_signature_verify(const WimiPublicKey* key, const std::uint8_t* data, std::uint16_t length,
                                       const std::uint8_t* signature, std::uint16_t signatureLength) {
    if (!key || key->keyType != WIMI_KEY_RSA || !data || !signature || !signatureLength) return WIM_STATUS_NOT_SUPPORTED;
    CryptolibRsaKey* rsa = nullptr;
    if (cryptolib_rsa_key_from_modulus(&rsa, key->modulus, key->modulusLength, key->exponent, key->exponentLength) !=
        CRYPTOLIB_OK)
        return WIM_STATUS_NOT_SUPPORTED;
    const int valid = cryptolib_rsa_verify(rsa, CRYPTOLIB_SHA1, signature, signatureLength, data, length);
    cryptolib_rsa_key_free(&rsa);
    return valid == 1 ? WIM_STATUS_OK : WIM_STATUS_NOT_SUPPORTED;
}

std::uint8_t wim_cert_digest(std::uint8_t algorithm, const std::uint8_t* data, std::uint32_t length,
                             std::uint8_t** digest, std::uint16_t* digestLength) {
    if (digest) *digest = nullptr;
    if (digestLength) *digestLength = 0;
    if (!data || !length || !digest || !digestLength) return WIM_STATUS_BAD_ARGUMENT;
    if (algorithm != CRYPTOLIB_MD5 && algorithm != CRYPTOLIB_SHA1) return WIM_STATUS_BAD_ARGUMENT;
    auto* block = static_cast<std::uint8_t*>(wim_pemba_calloc(kHashLength));
    if (!block) return WIM_STATUS_NO_MEMORY;
    std::uint16_t produced = 0;
    if (cryptolib_hash(algorithm, data, length, block, &produced) == 0) {
        wim_pemba_free(block);
        return WIM_STATUS_BAD_ARGUMENT;
    }
    *digest = block;
    *digestLength = produced;
    return WIM_STATUS_OK;
}

std::uint8_t wim_cert_key_hash(std::uint8_t algorithm, const WimiPublicKey* key, std::uint8_t** hash,
                               std::uint16_t* hashLength) {
    if (hash) *hash = nullptr;
    if (hashLength) *hashLength = 0;
    if (!key || key->keyType != WIMI_KEY_RSA) return WIM_STATUS_NOT_SUPPORTED;
    return wim_cert_digest(algorithm, key->modulus, key->modulusLength, hash, hashLength);
}

std::uint8_t wim_cert_signature_recover(const WimiPublicKey* key, const std::uint8_t* signature,
                                        std::uint16_t signatureLength, std::uint8_t** block,
                                        std::uint16_t* blockLength) {
    if (block) *block = nullptr;
    if (blockLength) *blockLength = 0;
    if (!key || !signature || !block || !blockLength || key->keyType != WIMI_KEY_RSA) return WIM_STATUS_NOT_SUPPORTED;
    CryptolibRsaKey* rsa = nullptr;
    if (cryptolib_rsa_key_from_modulus(&rsa, key->modulus, key->modulusLength, key->exponent, key->exponentLength) !=
        CRYPTOLIB_OK)
        return WIM_STATUS_NOT_SUPPORTED;
    const std::uint16_t size = cryptolib_rsa_key_size(rsa);
    auto* out = size ? static_cast<std::uint8_t*>(wim_pemba_calloc(size)) : nullptr;
    std::uint16_t length = 0;
    const std::int16_t result =
        out ? cryptolib_rsa_public_decrypt(rsa, signature, signatureLength, out, &length) : std::int16_t{0};
    cryptolib_rsa_key_free(&rsa);
    if (result < 1 || length == 0) {
        wim_pemba_free(out);
        return WIM_STATUS_NOT_SUPPORTED;
    }
    *block = out;
    *blockLength = length;
    return WIM_STATUS_OK;
}
