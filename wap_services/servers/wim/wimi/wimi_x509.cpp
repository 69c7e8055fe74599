// The WIM interface's X.509 field reader.
#include "wimi_x509.h"

#include <cstring>

#include "wim_pemba.h"

namespace {

// The content of a BIT STRING without its unused-bits byte.
int bits_view(WimiDerCursor* cursor, WimiBuf* out) {
    WimiDerCursor element;
    int status = wimi_der_element(cursor, &element, WIMI_TAG_BIT_STRING);
    // The unused-bits count is read only to step over it: after wimi_der_byte the element's
    // position stands on the first byte of the bits. The view is written only on success, so a
    // caller's cleared view stays cleared when a read fails.
    std::uint8_t unused = 0;
    if (status == WIMI_DER_OK) status = wimi_der_byte(&element, &unused);
    if (status != WIMI_DER_OK) return status;
    out->data = element.position;
    out->length = element.remaining;
    return WIMI_DER_OK;
}

// An AlgorithmIdentifier SEQUENCE's OID content.
int algorithm_oid(WimiDerCursor* cursor, WimiBuf* oid) {
    WimiDerCursor algorithm;
    const int status = wimi_der_element(cursor, &algorithm, WIMI_TAG_SEQUENCE);
    if (status != WIMI_DER_OK) return status;
    // Parameters after the OID are not looked at. The caller's cursor has already moved past the
    // whole SEQUENCE, so it stands on the next field with or without them.
    return wimi_der_get(&algorithm, oid, WIMI_TAG_OID);
}

constexpr std::uint8_t kGeneralizedTime = 0x18;

// A GeneralizedTime YYYYMMDDHHMMSSZ into the same 7 bytes, the century
// from its first two digits; anything else leaves them 0.
void generalized_time_read(WimiBuf text, std::uint8_t out[7]) {
    std::memset(out, 0, 7);
    // Only the 15-byte form counts, 14 digits and a Z; fractions of a second or a zone offset
    // leave the zeros. 20500131120000Z gives 20, 50, 1, 31, 12, 0, 0.
    if (text.length != 15 || text.data[14] != 'Z') return;
    for (int i = 0; i < 7; ++i)
        out[i] = static_cast<std::uint8_t>((text.data[2 * i] - '0') * 10 + (text.data[2 * i + 1] - '0'));
}

// notBefore or notAfter. RFC 5280 has dates from 2050 on as GeneralizedTime:
// refusing it refused every certificate valid past 2049.
int validity_time(WimiDerCursor* cursor, std::uint8_t out[7]) {
    WimiBuf text;
    // The two time forms differ by tag, so the next tag is looked at before a read is chosen. Any
    // other tag goes to the UTCTime read and is refused there. A time whose text does not parse
    // still returns success, and the certificate is read on with zeros in its place.
    if (cursor->remaining > 0 && *cursor->position == kGeneralizedTime) {
        const int status = wimi_der_get(cursor, &text, kGeneralizedTime);
        if (status == WIMI_DER_OK) generalized_time_read(text, out);
        return status;
    }
    const int status = wimi_der_get(cursor, &text, WIMI_TAG_UTC_TIME);
    if (status != WIMI_DER_OK) return status;
    (void)wimi_x509_utctime_read(text, out);  // a bad time leaves the 7 bytes 0
    return WIMI_DER_OK;
}

// The OID's content bytes without tag and length, the same form as WimiX509Extension::id, so the
// two compare directly.
constexpr std::uint8_t kAuthorityKeyIdOid[] = {0x55, 0x1D, 0x23};

}  // namespace

// The reads follow the order of the fields in the encoding. Each one moves its cursor past the
// element it took, so a moved or dropped read makes the next one meet the wrong element.
int wimi_x509_fields_read(WimiBuf certificate, WimiX509Fields* out) {
    *out = {};
    WimiDerCursor file;
    int status = wimi_der_open(&file, certificate);
    if (status != WIMI_DER_OK) return status;
    WimiDerCursor cert;
    WimiDerCursor tbs;
    if ((status = wimi_der_element(&file, &cert, WIMI_TAG_SEQUENCE)) != WIMI_DER_OK) return status;
    if ((status = wimi_der_element(&cert, &tbs, WIMI_TAG_SEQUENCE)) != WIMI_DER_OK) return status;
    out->toBeSigned = {tbs.start, tbs.total};

    // A version 1 certificate leaves the version out, so the element is taken only when its tag
    // comes next. For the content 02 01 02 the marker gets the first 02, the tag of the inner
    // INTEGER: it shows that a version is present, not which one.
    if (tbs.remaining > 0 && *tbs.position == WIMI_TAG_CONTEXT_C0) {
        if ((status = wimi_der_get_byte(&tbs, &out->versionMarker, WIMI_TAG_CONTEXT_C0)) != WIMI_DER_OK)
            return status;
    }
    if ((status = wimi_der_get(&tbs, &out->serialNumber, WIMI_TAG_INTEGER)) != WIMI_DER_OK) return status;
    if ((status = algorithm_oid(&tbs, &out->signatureAlgorithm)) != WIMI_DER_OK) return status;
    if ((status = wimi_der_element(&tbs, &out->issuer, WIMI_TAG_SEQUENCE)) != WIMI_DER_OK) return status;

    WimiDerCursor validity;
    if ((status = wimi_der_element(&tbs, &validity, WIMI_TAG_SEQUENCE)) != WIMI_DER_OK) return status;
    if ((status = validity_time(&validity, out->notBefore)) != WIMI_DER_OK) return status;
    if ((status = validity_time(&validity, out->notAfter)) != WIMI_DER_OK) return status;

    if ((status = wimi_der_element(&tbs, &out->subject, WIMI_TAG_SEQUENCE)) != WIMI_DER_OK) return status;

    WimiDerCursor keyInfo;
    if ((status = wimi_der_element(&tbs, &keyInfo, WIMI_TAG_SEQUENCE)) != WIMI_DER_OK) return status;
    if ((status = algorithm_oid(&keyInfo, &out->publicKeyAlgorithm)) != WIMI_DER_OK) return status;
    if ((status = bits_view(&keyInfo, &out->publicKey)) != WIMI_DER_OK) return status;

    // Without this element the cursor keeps its null position, which
    // wimi_x509_authority_key_id_get takes as having no extensions.
    if (tbs.remaining > 0 && *tbs.position == 0xA3) {
        if ((status = wimi_der_element(&tbs, &out->extensions, 0xA3)) != WIMI_DER_OK) return status;
    }

    // The outer AlgorithmIdentifier is passed over only to reach the signature; signatureAlgorithm
    // holds the one inside the signed part.
    if ((status = wimi_der_skip(&cert, WIMI_TAG_SEQUENCE)) != WIMI_DER_OK) return status;
    return bits_view(&cert, &out->signature);
}

int wimi_x509_rdn_read(WimiDerCursor* name, WimiX509Attribute* out) {
    *out = {};
    WimiDerCursor rdn;
    WimiDerCursor attribute;
    WimiDerCursor value;
    int status = wimi_der_element(name, &rdn, WIMI_TAG_SET);
    if (status == WIMI_DER_OK) status = wimi_der_element(&rdn, &attribute, WIMI_TAG_SEQUENCE);
    if (status == WIMI_DER_OK) status = wimi_der_get(&attribute, &out->type, WIMI_TAG_OID);
    // Tag 0 accepts any tag, since a name's value can be one of several string types; valueTag
    // tells the caller which one came.
    if (status == WIMI_DER_OK) status = wimi_der_element(&attribute, &value, 0);
    if (status != WIMI_DER_OK) return status;
    out->value = {value.position, value.remaining};
    out->valueTag = value.tag;
    return WIMI_DER_OK;
}

int wimi_x509_extension_read(WimiDerCursor* extensions, WimiX509Extension* out) {
    *out = {};
    WimiDerCursor extension;
    int status = wimi_der_element(extensions, &extension, WIMI_TAG_SEQUENCE);
    if (status == WIMI_DER_OK) status = wimi_der_get(&extension, &out->id, WIMI_TAG_OID);
    if (status != WIMI_DER_OK) return status;
    // DER leaves a false value out, so the BOOLEAN is optional and the octet string may follow the
    // OID directly.
    if (extension.remaining > 0 && *extension.position == WIMI_TAG_BOOLEAN) {
        if ((status = wimi_der_get_byte(&extension, &out->critical, WIMI_TAG_BOOLEAN)) != WIMI_DER_OK) return status;
    }
    return wimi_der_get(&extension, &out->value, WIMI_TAG_OCTET_STRING);
}

int wimi_x509_authority_key_id_get(const WimiDerCursor* extensions, std::uint8_t** out, std::uint16_t* length) {
    *out = nullptr;
    *length = 0;
    if (!extensions || !extensions->position || extensions->remaining == 0) return -1;
    // A copy is walked, so the caller's cursor stays where it is and can be used again.
    WimiDerCursor outer = *extensions;
    WimiDerCursor list;
    if (wimi_der_element(&outer, &list, WIMI_TAG_SEQUENCE) != WIMI_DER_OK) return -1;
    while (list.remaining > 0) {
        WimiX509Extension extension;
        if (wimi_x509_extension_read(&list, &extension) != WIMI_DER_OK) return -1;
        // The length is compared first, so memcmp never reads past the end of a shorter OID.
        if (extension.id.length != sizeof kAuthorityKeyIdOid ||
            std::memcmp(extension.id.data, kAuthorityKeyIdOid, sizeof kAuthorityKeyIdOid) != 0)
            continue;
        // AuthorityKeyIdentifier SEQUENCE, its first element the key
        // identifier (its [0] tag is not checked).
        WimiDerCursor value;
        WimiDerCursor sequence;
        WimiDerCursor keyId;
        // The extension's content is DER of its own and is opened as a new buffer.
        if (wimi_der_open(&value, extension.value) != WIMI_DER_OK ||
            wimi_der_element(&value, &sequence, 0) != WIMI_DER_OK ||
            wimi_der_element(&sequence, &keyId, 0) != WIMI_DER_OK)
            return -1;
        std::uint8_t* copy = static_cast<std::uint8_t*>(wim_pemba_memdup(keyId.position, keyId.remaining));
        if (!copy) return -1;
        *out = copy;
        *length = keyId.remaining;
        return 0;
    }
    return -1;
}

int wimi_x509_rsa_key_read(WimiBuf publicKey, WimiBuf* modulus, WimiBuf* exponent) {
    *modulus = {};
    *exponent = {};
    WimiDerCursor key;
    WimiDerCursor sequence;
    int status = wimi_der_open(&key, publicKey);
    if (status == WIMI_DER_OK) status = wimi_der_element(&key, &sequence, WIMI_TAG_SEQUENCE);
    if (status == WIMI_DER_OK) status = wimi_der_get(&sequence, modulus, WIMI_TAG_INTEGER);
    if (status == WIMI_DER_OK) status = wimi_der_get(&sequence, exponent, WIMI_TAG_INTEGER);
    if (status != WIMI_DER_OK) return status;
    // An INTEGER is signed, so DER puts a zero byte before a modulus whose top bit is set: 129
    // bytes with a leading zero become 128. An empty modulus has an even length, so its first byte
    // is not touched.
    if ((modulus->length & 1) && modulus->data[0] == 0) {
        ++modulus->data;
        --modulus->length;
    }
    return WIMI_DER_OK;
}

int wimi_x509_utctime_read(WimiBuf text, std::uint8_t out[7]) {
    std::memset(out, 0, 7);
    if (!text.data || text.length != 13) return 2;
    if (text.data[12] != 'Z') return 1;
    std::uint8_t pairs[6];
    for (int i = 0; i < 6; ++i)
        pairs[i] = static_cast<std::uint8_t>((text.data[2 * i] - '0') * 10 + (text.data[2 * i + 1] - '0'));
    // 491231235959Z gives 20, 49, 12, 31, 23, 59, 59; a year pair of 50 gives 19, 50.
    out[0] = pairs[0] >= 50 ? 19 : 20;
    std::memcpy(out + 1, pairs, 6);
    return 0;
}
