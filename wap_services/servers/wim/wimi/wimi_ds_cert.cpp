// Certificate decoding of the WIM interface: DER X.509 and WTLS
// certificates into one decoded-certificate record, with the public key,
// the digests of names, key and certificate, and the check of a
// self-signed X.509 certificate's signature; an X.509 Name as text.
#include <cstring>

#include "WimServerCalls.h"
#include "cryptolib.h"
#include "wim_pemba.h"
#include "wimi_der.h"
#include "wimi_ds.h"
#include "wimi_x509.h"

namespace {

// ---- Name text ----

struct NameSlot {
    // Carries its own "=", so NameText adds only the value and the separators.
    const char* prefix;
    // How many bytes of oid are in use; a row with a longer OID than nine bytes needs a larger
    // array.
    std::uint8_t oidLength;
    std::uint8_t oid[9];
};

// In the order of the text.
constexpr NameSlot kSlots[] = {
    {"ou=", 3, {0x55, 0x04, 0x0B}},
    {"o=", 3, {0x55, 0x04, 0x0A}},
    {"c=", 3, {0x55, 0x04, 0x06}},
    {"cn=", 3, {0x55, 0x04, 0x03}},
    {"st=", 3, {0x55, 0x04, 0x08}},
    {"l=", 3, {0x55, 0x04, 0x07}},
    {"title=", 3, {0x55, 0x04, 0x0C}},
    {"dnQualifier=", 3, {0x55, 0x04, 0x2E}},
    {"email=", 9, {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x01}},
    {"name=", 3, {0x55, 0x04, 0x29}},
    {"surname=", 3, {0x55, 0x04, 0x04}},
    {"givenname=", 3, {0x55, 0x04, 0x2A}},
    {"initials=", 3, {0x55, 0x04, 0x2B}},
    {"generationQualifier=", 3, {0x55, 0x04, 0x2C}},
    {"2.5.4.5=", 3, {0x55, 0x04, 0x05}},
};
// Sizes the values and filled arrays of NameText, which share the table's index, so a new row in
// kSlots needs no other change.
constexpr std::size_t kSlotCount = sizeof(kSlots) / sizeof(kSlots[0]);

// The text and its length; 12 when the text block cannot be had.
std::uint16_t NameText(const WimiDerCursor* name, std::uint8_t** text, std::uint16_t* length) {
    *text = nullptr;
    *length = 0;
    // Neither a missing name nor one without a known attribute is an error here. Both give
    // WIMI_DS_OK with null text and length 0, which X509Decode then turns into WIMI_DS_MALFORMED.
    if (!name) return WIMI_DS_OK;
    WimiBuf values[kSlotCount] = {};
    bool filled[kSlotCount] = {};
    WimiDerCursor walk = *name;
    WimiX509Attribute attribute{};
    // An RDN that cannot be read ends the walk without an error, and the text is built from the
    // attributes found before it. The walk uses a copy, so the caller's cursor does not move.
    while (walk.remaining > 0 && wimi_x509_rdn_read(&walk, &attribute) == WIMI_DER_OK) {
        for (std::size_t i = 0; i < kSlotCount; ++i) {
            // The length is compared first so that memcmp stays inside both OIDs. An attribute
            // that matches no row leaves no trace in the text.
            if (attribute.type.length != kSlots[i].oidLength ||
                std::memcmp(attribute.type.data, kSlots[i].oid, kSlots[i].oidLength) != 0)
                continue;
            // The first value of a kind wins: of two ou attributes the second is dropped. Only the
            // descriptor is kept; the bytes are copied in the second pass.
            if (!filled[i]) {
                filled[i] = true;
                values[i] = attribute.value;
            }
            break;
        }
    }
    std::uint32_t total = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < kSlotCount; ++i)
        if (filled[i]) {
            // Must count exactly what the write loop below emits, since that loop has no bounds
            // check. For o = Ab and c = FI the sum is 4 + (4 + 1) = 9, the length of "o=Ab;c=FI".
            total += static_cast<std::uint32_t>(std::strlen(kSlots[i].prefix)) + values[i].length + (count ? 1 : 0);
            ++count;
        }
    if (!count) return WIMI_DS_OK;
    // The extra byte is the terminating zero, which the returned length leaves out. The block
    // limit also keeps total within the 16-bit length stored at the end.
    if (total + 1 > WIM_PEMBA_MAX_BLOCK) return WIMI_DS_NO_MEMORY;
    auto* out = static_cast<std::uint8_t*>(wim_pemba_malloc(total + 1));
    if (!out) return WIMI_DS_NO_MEMORY;
    std::uint8_t* p = out;
    bool first = true;
    // The parts come out in table order, not in the order of the certificate, so a Name holding c
    // before o still gives "o=..;c=..".
    for (std::size_t i = 0; i < kSlotCount; ++i) {
        if (!filled[i]) continue;
        if (!first) *p++ = ';';
        first = false;
        const std::size_t prefix = std::strlen(kSlots[i].prefix);
        std::memcpy(p, kSlots[i].prefix, prefix);
        p += prefix;
        // An empty value still leaves its prefix in the text; the test keeps memcpy away from a
        // descriptor whose data may be null.
        if (values[i].length) std::memcpy(p, values[i].data, values[i].length);
        p += values[i].length;
    }
    *p = 0;
    *text = out;
    *length = static_cast<std::uint16_t>(total);
    return WIMI_DS_OK;
}

// False for null or empty input as well as for a failed hash, so callers that pass an empty name
// get an error, not the digest of nothing. Success is judged by the returned digest size of 20;
// produced is only there for the call.
bool Sha1(const std::uint8_t* data, std::uint32_t length, std::uint8_t out[20]) {
    std::uint16_t produced = 0;
    return data && length && cryptolib_hash(CRYPTOLIB_SHA1, data, length, out, &produced) == 20;
}

// A new 20-byte block with the SHA-1 of the bytes, or null.
std::uint8_t* Sha1Block(const std::uint8_t* data, std::uint32_t length) {
    auto* block = static_cast<std::uint8_t*>(wim_pemba_malloc(20));
    // Relies on the release resetting block to null; with a plain free the function would return a
    // released block. Callers see a failed digest and a failed allocation alike and report both as
    // WIMI_DS_NO_MEMORY.
    if (block && !Sha1(data, length, block)) wim_pemba_free_clear(&block);
    return block;
}

// The DER DigestInfo in front of a digest in a PKCS#1 signature block.
constexpr std::uint8_t kSha1DigestInfo[] = {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2B, 0x0E,
                                            0x03, 0x02, 0x1A, 0x05, 0x00, 0x04, 0x14};
constexpr std::uint8_t kMd5DigestInfo[] = {0x30, 0x20, 0x30, 0x0C, 0x06, 0x08, 0x2A, 0x86, 0x48,
                                           0x86, 0xF7, 0x0D, 0x02, 0x05, 0x05, 0x00, 0x04, 0x10};
// 1.2.840.113549.1.1.n: md2WithRSAEncryption 2, md5WithRSAEncryption 4,
// sha1WithRSAEncryption 5.
constexpr std::uint8_t kPkcs1Arc[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01};

// The self-signed certificate's signature under its own key.
std::uint16_t CheckSelfSignature(const WimiX509Fields& fields, const WimiPublicKey& key) {
    const WimiBuf& oid = fields.signatureAlgorithm;
    // Exactly one byte may follow the common arc. This makes the index in the switch below valid,
    // and that last byte picks the digest and its prefix.
    if (oid.length != sizeof(kPkcs1Arc) + 1 || std::memcmp(oid.data, kPkcs1Arc, sizeof(kPkcs1Arc)) != 0)
        return WIMI_DS_MALFORMED;
    std::uint8_t algorithm = 0;
    const std::uint8_t* prefix = nullptr;
    std::size_t prefixLength = 0;
    switch (oid.data[sizeof(kPkcs1Arc)]) {
    case 5: algorithm = CRYPTOLIB_SHA1; prefix = kSha1DigestInfo; prefixLength = sizeof(kSha1DigestInfo); break;
    case 4: algorithm = CRYPTOLIB_MD5; prefix = kMd5DigestInfo; prefixLength = sizeof(kMd5DigestInfo); break;
    case 2: return WIMI_DS_BAD_ARGUMENT;  // MD2: not offered by the crypto layer
    // Any other last arc ends here, for example 11 (sha256WithRSAEncryption), so decoding such a
    // self-signed certificate with its key fails.
    default: return WIMI_DS_MALFORMED;
    }
    std::uint16_t digestLength = 0;
    std::uint8_t* digest = nullptr;
    if (wim_hash_new(algorithm, fields.toBeSigned.data, fields.toBeSigned.length, &digestLength, &digest) != 0)
        return WIMI_DS_BAD_ARGUMENT;
    std::uint8_t* opened = nullptr;
    std::uint16_t openedLength = 0;
    // The status starts as a mismatch, so a signature that cannot be opened, a wrong length and a
    // differing byte all end the same way. The length test stands before the comparisons so that
    // they stay inside the opened block: 15 + 20 = 35 bytes for SHA-1, 18 + 16 = 34 for MD5.
    std::uint16_t status = WIMI_DS_SIGNATURE_BAD;
    // The block must be exactly the DigestInfo and the digest: bytes in
    // front of the digest that are not the DigestInfo make a forgery.
    if (wim_rsa_open(&key, key.signature, key.signatureLength, &opened, &openedLength) == 0 &&
        openedLength == prefixLength + digestLength && std::memcmp(opened, prefix, prefixLength) == 0 &&
        std::memcmp(opened + prefixLength, digest, digestLength) == 0)
        status = WIMI_DS_OK;
    wim_pemba_free(opened);
    wim_pemba_free(digest);
    return status;
}

// Fills the record in steps and returns at the first failure. The record is handed over before its
// parts are filled, so after a failure the caller may hold a partly filled one, and parts of the
// key, and has to release them. *lengthOut stays 0 until every step has succeeded.
std::uint16_t X509Decode(const std::uint8_t* certificate, std::uint16_t size, WimiCertInfo** recordOut,
                         WimiPublicKey* key, const std::uint8_t** toBeSigned, std::uint16_t* toBeSignedLength,
                         std::uint8_t* subjectDigest, std::uint8_t* issuerDigest, std::uint16_t* lengthOut) {
    *lengthOut = 0;
    if (!certificate || !size || !recordOut) return WIMI_DS_BAD_ARGUMENT;
    WimiX509Fields fields{};
    // Runs before the allocation, so a certificate whose structure cannot be read leaves the
    // caller without a record to release.
    if (wimi_x509_fields_read(WimiBuf{certificate, size}, &fields) != WIMI_DER_OK) return WIMI_DS_FAILED;
    auto* record = static_cast<WimiCertInfo*>(wim_pemba_calloc(sizeof(WimiCertInfo)));
    if (!record) return WIMI_DS_NO_MEMORY;
    *recordOut = record;
    record->format = WIMI_CERT_X509;
    // These point into the caller's certificate and must not be freed. They are set before the
    // later checks, so they can be filled even when the decode fails.
    if (toBeSigned) *toBeSigned = fields.toBeSigned.data;
    if (toBeSignedLength) *toBeSignedLength = fields.toBeSigned.length;

    // Binds the issuer's and the subject's fields by reference, so one loop writes straight into
    // the record for both. The digest is an optional output and may be null.
    struct Side {
        const WimiDerCursor& name;
        std::uint8_t*& text;
        std::uint8_t& length;
        std::uint16_t& charset;
        std::uint8_t* digest;
    } sides[] = {
        {fields.issuer, record->issuer, record->issuerLength, record->issuerCharset, issuerDigest},
        {fields.subject, record->subject, record->subjectLength, record->subjectCharset, subjectDigest},
    };
    // In the order of sides: 0 issuer, 1 subject. The self-signed comparison below uses these
    // 16-bit lengths, as the record's own length fields have only 8 bits.
    std::uint16_t textLengths[2] = {};
    for (int i = 0; i < 2; ++i) {
        Side& side = sides[i];
        const std::uint16_t status = NameText(&side.name, &side.text, &textLengths[i]);
        if (status != WIMI_DS_OK) return status;
        // An empty Name, or one with none of the attributes in kSlots, fails the whole
        // certificate, for the subject as well as for the issuer.
        if (textLengths[i] == 0) return WIMI_DS_MALFORMED;
        side.length = static_cast<std::uint8_t>(textLengths[i]);
        side.charset = WIMI_CHARSET_DEFAULT;
        // Hashes the encoded Name from its tag byte, not the text, so attributes that the text
        // drops still count.
        if (side.digest && !Sha1(side.name.start, side.name.total, side.digest)) return WIMI_DS_BAD_ARGUMENT;
    }
    record->issuerIdentifierType = WIMI_IDENTIFIER_X509_NAME;
    // A time with an impossible month or day is stored as 0 and does not fail the decode.
    record->notBefore = wimi_ds_time_to_seconds(fields.notBefore);
    record->notAfter = wimi_ds_time_to_seconds(fields.notAfter);

    std::uint8_t* authority = nullptr;
    std::uint16_t authorityLength = 0;
    // The extension is optional: without it the pointer stays null and decoding goes on. When
    // found, the block passes to the record, which keeps no length for it.
    if (wimi_x509_authority_key_id_get(&fields.extensions, &authority, &authorityLength) == 0)
        record->authorityKeyId = authority;

    // The certificate is taken to end where its signature ends, so trailing bytes in the buffer
    // enter neither the digest nor the returned length: a 600-byte certificate in an 800-byte
    // buffer gives 600. Without a signature the whole size counts.
    const std::uint8_t* end =
        fields.signature.data ? fields.signature.data + fields.signature.length : certificate + size;
    const auto length = static_cast<std::uint16_t>(end - certificate);
    if (!Sha1(certificate, length, record->certificateDigest)) return WIMI_DS_BAD_ARGUMENT;

    // An empty serial number is accepted and leaves a null pointer with length 0.
    if (fields.serialNumber.length) {
        record->serial = static_cast<std::uint8_t*>(wim_pemba_memdup(fields.serialNumber.data, fields.serialNumber.length));
        if (!record->serial) return WIMI_DS_NO_MEMORY;
    }
    record->serialLength = static_cast<std::uint8_t>(fields.serialNumber.length);

    // Without a key argument the public key is not read at all: keyKind, keyBits and publicKeyHash
    // stay unset, and a self-signed certificate's signature is not checked.
    if (key) {
        WimiBuf modulus{}, exponent{};
        if (wimi_x509_rsa_key_read(fields.publicKey, &modulus, &exponent) != WIMI_DER_OK || !modulus.length ||
            !exponent.length)
            return WIMI_DS_FAILED;
        key->keyType = WIMI_KEY_RSA;
        key->modulus = static_cast<std::uint8_t*>(wim_pemba_memdup(modulus.data, modulus.length));
        key->exponent = static_cast<std::uint8_t*>(wim_pemba_memdup(exponent.data, exponent.length));
        // Both copies are requested before the test, so one may exist without the other; it stays
        // in the key for the caller to release.
        if (!key->modulus || !key->exponent) return WIMI_DS_NO_MEMORY;
        key->modulusLength = modulus.length;
        key->exponentLength = exponent.length;
        record->keyKind = WIMI_KEY_RSA;
        // Counts whole bytes, leading zero bits included: 128 bytes give 1024.
        record->keyBits = static_cast<std::uint16_t>(modulus.length * 8u);
        // The hash covers the modulus bytes alone, not the exponent or the encoded key.
        record->publicKeyHash = Sha1Block(modulus.data, modulus.length);
        if (!record->publicKeyHash) return WIMI_DS_NO_MEMORY;
        if (fields.signature.length) {
            key->signature = static_cast<std::uint8_t*>(wim_pemba_memdup(fields.signature.data, fields.signature.length));
            if (!key->signature) return WIMI_DS_NO_MEMORY;
            key->signatureLength = fields.signature.length;
        }
        // Self-signed is decided by equal name texts, not by equal encodings. With differing names
        // the signature is only copied into the key, and verifying it is left to whoever holds the
        // issuer's key.
        if (textLengths[0] == textLengths[1] && std::memcmp(record->subject, record->issuer, textLengths[0]) == 0) {
            const std::uint16_t status = CheckSelfSignature(fields, *key);
            if (status != WIMI_DS_OK) return status;
        }
    }
    *lengthOut = length;
    return WIMI_DS_OK;
}

// ---- WTLS ----

struct Reader {
    const std::uint8_t* data;
    std::uint32_t size;
    // Offset of the next byte. The decoders also use it to mark the range to hash and, at the end,
    // as the certificate's length.
    std::uint32_t at;
    // Sticky: once a read would pass the end this turns false, and every later read gives 0 or
    // null without moving. Several reads can thus share one test, but no value may be trusted
    // before that test.
    bool ok;

    // The sum cannot wrap: at stays within size, which comes from a 16-bit argument, and the
    // counts passed in come from 8-bit or 16-bit fields.
    bool Has(std::uint32_t n) const { return ok && at + n <= size; }
    std::uint8_t Byte() {
        if (!Has(1)) {
            ok = false;
            return 0;
        }
        return data[at++];
    }
    std::uint16_t U16() {
        // Reading the high byte in its own statement fixes the order of the two reads, which the
        // operands of one expression would not. 01 2C gives 300.
        const std::uint16_t high = Byte();
        return static_cast<std::uint16_t>(high << 8 | Byte());
    }
    std::uint32_t U32() {
        // Held in 32 bits so that the shift by 16 loses nothing.
        const std::uint32_t high = U16();
        return high << 16 | U16();
    }
    const std::uint8_t* Bytes(std::uint32_t n) {
        if (!Has(n)) {
            ok = false;
            return nullptr;
        }
        // A view into the certificate, not a copy. A count of 0 gives a non-null pointer and
        // leaves the position as it is.
        const std::uint8_t* p = data + at;
        at += n;
        return p;
    }
};

// Describes one identifier without owning it: name points into the certificate until KeepName
// copies it. The default charset stands for the types whose encoding has no charset field, 2, 254
// and 255.
struct Identifier {
    std::uint8_t type = 0;
    std::uint16_t charset = WIMI_CHARSET_DEFAULT;
    std::uint8_t length = 0;
    const std::uint8_t* name = nullptr;
};

// The type byte selects the layout, and on success the reader stands on the first byte after the
// identifier, where the next field begins. What the optional digest covers depends on the type.
std::uint16_t IdentifierDecode(Reader& in, Identifier* out, std::uint8_t* digest) {
    out->type = in.Byte();
    // Lies after the type byte, so the digest for types 1 and 2 takes in the charset and length
    // fields but not the type. A type 1 name of 5 bytes hashes 2 + 1 + 5 = 8 bytes.
    const std::uint32_t from = in.at;
    switch (out->type) {
    case 1:
        out->charset = in.U16();
        out->length = in.Byte();
        out->name = in.Bytes(out->length);
        if (!in.ok) return WIMI_DS_MALFORMED;
        if (digest && !Sha1(in.data + from, in.at - from, digest)) return WIMI_DS_BAD_ARGUMENT;
        return WIMI_DS_OK;
    case 2:
        out->length = in.Byte();
        out->name = in.Bytes(out->length);
        if (!in.ok) return WIMI_DS_MALFORMED;
        if (digest && !Sha1(in.data + from, in.at - from, digest)) return WIMI_DS_BAD_ARGUMENT;
        return WIMI_DS_OK;
    case 254:
        out->length = 20;
        out->name = in.Bytes(20);
        if (!in.ok) return WIMI_DS_MALFORMED;
        // The identifier of this type already is a 20-byte value, so it is copied and not hashed
        // again.
        if (digest) std::memcpy(digest, out->name, 20);
        return WIMI_DS_OK;
    case 255:
        out->length = in.Byte();
        out->name = in.Bytes(out->length);
        if (!in.ok) return WIMI_DS_MALFORMED;
        // Hashes the name bytes alone, without the length byte, which gives the same digest as
        // X509Decode makes from the same encoded Name. An empty name fails when a digest is asked
        // for.
        if (digest && !Sha1(out->name, out->length, digest)) return WIMI_DS_BAD_ARGUMENT;
        return WIMI_DS_OK;
    default: return WIMI_DS_MALFORMED;
    }
}

std::uint16_t KeepName(const Identifier& id, std::uint8_t** name) {
    // An empty name is accepted; the record's pointer then stays null beside its length of 0.
    if (!id.length) return WIMI_DS_OK;
    *name = static_cast<std::uint8_t*>(wim_pemba_memdup(id.name, id.length));
    return *name ? WIMI_DS_OK : WIMI_DS_NO_MEMORY;
}

// The format has no tags, so the fields must be read in exactly this order. A failure returns at
// once and leaves the copies made so far in record and key, which wimi_ds_wtls_cert_decode
// releases.
std::uint16_t WtlsDecode(const std::uint8_t* certificate, std::uint16_t size, WimiCertInfo* record,
                         WimiPublicKey* key, std::uint8_t* subjectDigest, std::uint8_t* issuerDigest,
                         std::uint16_t* lengthOut) {
    Reader in{certificate, size, 0, true};
    if (in.Byte() != 1 || !in.ok) return WIMI_DS_MALFORMED;  // version
    const std::uint8_t signatureAlgorithm = in.Byte();
    if (!in.ok) return WIMI_DS_MALFORMED;
    // The algorithm matters only to a caller who wants the key; without one any value is passed
    // over.
    if (key) {
        if (signatureAlgorithm != 2) return WIMI_DS_MALFORMED;  // rsa_sha
        key->hashAlgorithm = WIMI_HASH_SHA1;
    }
    Identifier issuer;
    std::uint16_t status = IdentifierDecode(in, &issuer, issuerDigest);
    if (status != WIMI_DS_OK) return status;
    record->issuerIdentifierType = issuer.type;
    record->issuerCharset = issuer.charset;
    record->issuerLength = issuer.length;
    if ((status = KeepName(issuer, &record->issuer)) != WIMI_DS_OK) return status;
    // Both times are stored as read, with no calendar conversion; the one test after them covers
    // both reads.
    record->notBefore = in.U32();
    record->notAfter = in.U32();
    if (!in.ok) return WIMI_DS_MALFORMED;
    Identifier subject;
    if ((status = IdentifierDecode(in, &subject, subjectDigest)) != WIMI_DS_OK) return status;
    record->subjectCharset = subject.charset;
    record->subjectLength = subject.length;
    if ((status = KeepName(subject, &record->subject)) != WIMI_DS_OK) return status;

    // The public key: RSA only, parameter index 0, exponent and modulus of 1
    // to 1500 bytes.
    const std::uint8_t keyType = in.Byte();
    // Set before any part of the key is allocated, because the typed-record release frees modulus
    // and exponent only for key type 2.
    if (key) key->keyType = keyType;
    if (!in.ok || keyType != WIMI_KEY_RSA) return WIMI_DS_MALFORMED;
    record->keyKind = WIMI_KEY_RSA;
    if (in.Byte() != 0 || !in.ok) return WIMI_DS_MALFORMED;
    const std::uint16_t exponentLength = in.U16();
    if (!in.ok || exponentLength < 1 || exponentLength > 1500) return WIMI_DS_MALFORMED;
    // Needs no test of its own: if the exponent runs past the end, ok stays false and the test of
    // the modulus length catches it.
    const std::uint8_t* exponent = in.Bytes(exponentLength);
    const std::uint16_t modulusLength = in.U16();
    if (!in.ok || modulusLength < 1 || modulusLength > 1500) return WIMI_DS_MALFORMED;
    const std::uint8_t* modulus = in.Bytes(modulusLength);
    if (!in.ok) return WIMI_DS_MALFORMED;
    record->keyBits = static_cast<std::uint16_t>(modulusLength * 8u);
    // Read even when no key is wanted, because the position after the signature is what gives the
    // certificate's length and the range of its digest.
    const std::uint16_t signatureLength = in.U16();
    const std::uint8_t* signature = in.Bytes(signatureLength);
    if (!in.ok) return WIMI_DS_MALFORMED;
    // Copying starts only after the whole certificate has been read. As with X.509, publicKeyHash
    // is made only with a key, but keyBits above is set in either case. The signature is handed
    // over, not verified.
    if (key) {
        key->exponent = static_cast<std::uint8_t*>(wim_pemba_memdup(exponent, exponentLength));
        key->modulus = static_cast<std::uint8_t*>(wim_pemba_memdup(modulus, modulusLength));
        if (!key->exponent || !key->modulus) return WIMI_DS_NO_MEMORY;
        key->exponentLength = exponentLength;
        key->modulusLength = modulusLength;
        if (signatureLength) {
            key->signature = static_cast<std::uint8_t*>(wim_pemba_memdup(signature, signatureLength));
            if (!key->signature) return WIMI_DS_NO_MEMORY;
            key->signatureLength = signatureLength;
        }
        record->publicKeyHash = Sha1Block(modulus, modulusLength);
        if (!record->publicKeyHash) return WIMI_DS_NO_MEMORY;
    }
    // Covers the bytes read so far, from the version to the end of the signature, and no trailing
    // bytes of the buffer.
    if (!Sha1(certificate, in.at, record->certificateDigest)) return WIMI_DS_BAD_ARGUMENT;
    *lengthOut = static_cast<std::uint16_t>(in.at);
    return WIMI_DS_OK;
}

}  // namespace

std::uint32_t wimi_ds_time_to_seconds(const std::uint8_t time[7]) {
    if (!time || time[2] < 1 || time[2] > 12 || time[3] < 1 || time[3] > 31) return 0;
    // The century and the year within it arrive apart: 20 and 24 give 2024.
    const auto year = static_cast<std::uint16_t>(time[0] * 100u + time[1]);
    // The record keeps unsigned seconds: every date from 1970 to 2106 fits.
    return static_cast<std::uint32_t>(wim_pemba_time_to_secs(year, time[2], time[3], time[4], time[5], time[6]));
}

std::uint16_t wimi_ds_name_to_text(const WimiDerCursor* name, std::uint8_t** text) {
    std::uint8_t* out = nullptr;
    std::uint16_t length = 0;
    // The status is dropped, so a failed allocation looks the same as a name without known
    // attributes: null text and length 0.
    NameText(name, &out, &length);
    // A caller may pass no text pointer to learn only the length; the block then has no owner and
    // is released here.
    if (text)
        *text = out;
    else
        wim_pemba_free(out);
    return length;
}

std::uint16_t wimi_ds_x509_cert_decode(const std::uint8_t* certificate, std::uint16_t size, WimiCertInfo** record,
                                       WimiPublicKey* key, const std::uint8_t** toBeSigned,
                                       std::uint16_t* toBeSignedLength, std::uint8_t* subjectDigest,
                                       std::uint8_t* issuerDigest, std::uint16_t* status) {
    // Cleared first so that a failure before the allocation leaves null, which tells the caller
    // that there is no record to release.
    if (record) *record = nullptr;
    std::uint16_t length = 0;
    const std::uint16_t result = X509Decode(certificate, size, record, key, toBeSigned, toBeSignedLength,
                                            subjectDigest, issuerDigest, &length);
    if (status) *status = result;
    return result == WIMI_DS_OK ? length : 0;
}

std::uint16_t wimi_ds_wtls_cert_decode(const std::uint8_t* certificate, std::uint16_t size, WimiCertInfo** record,
                                       WimiPublicKey* key, std::uint8_t* subjectDigest, std::uint8_t* issuerDigest,
                                       std::uint16_t* status) {
    // Preset for the two early returns that follow, a missing record pointer and a missing or
    // empty certificate.
    if (status) *status = WIMI_DS_BAD_ARGUMENT;
    if (!record) return 0;
    *record = nullptr;
    if (!certificate || !size) return 0;
    auto* info = static_cast<WimiCertInfo*>(wim_pemba_calloc(sizeof(WimiCertInfo)));
    if (!info) {
        if (status) *status = WIMI_DS_NO_MEMORY;
        return 0;
    }
    info->format = WIMI_CERT_WTLS;
    std::uint16_t length = 0;
    const std::uint16_t result = WtlsDecode(certificate, size, info, key, subjectDigest, issuerDigest, &length);
    if (status) *status = result;
    if (result != WIMI_DS_OK || length > size) {
        wim_pemba_free_record(info);
        // Runs after any failed decode, even one that stopped before touching the key, so the
        // caller must pass a key whose pointers are null or valid blocks.
        if (key) wim_pemba_free_typed_record(key);
        return 0;
    }
    *record = info;
    return length;
}
