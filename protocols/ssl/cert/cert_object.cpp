// Certificate objects: creation and parsing of WTLS and X.509 certificates,
// shared use, signature checks, fields, digests and capability checks.
#include <cstring>

#include "cert.h"
#include "der_reader.h"
#include "cryptolib.h"
#include "os.h"
#include "os_mem.h"

namespace {

constexpr std::uint8_t kTagInteger = 0x02;
constexpr std::uint8_t kTagBitString = 0x03;
constexpr std::uint8_t kTagOid = 0x06;
constexpr std::uint8_t kTagUtcTime = 0x17;
constexpr std::uint8_t kTagGeneralizedTime = 0x18;
constexpr std::uint8_t kTagSequence = 0x30;
constexpr std::uint8_t kTagVersion = 0xA0;
constexpr std::uint8_t kTagExtensions = 0xA3;

// IsPkcs1 compares these eight bytes first; the ninth byte of the OID then selects one of the
// algorithms on the next line.
constexpr std::uint8_t kOidPkcs1[8] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01};
constexpr std::uint8_t kPkcs1Rsa = 0x01, kPkcs1Md2 = 0x02, kPkcs1Md5 = 0x04, kPkcs1Sha1 = 0x05;

constexpr std::uint16_t kWtlsMaxKeyPart = 1500;

// ---- Time ----

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    // January and February count as months 10 and 11 of the year before, so a leap day comes last
    // in the counted year and no table of month lengths is needed.
    year -= month <= 2;
    // Division truncates toward zero, so negative years are shifted first to make the 400-year
    // block round down.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yoe = year - era * 400;
    // With March as month 0, (153 * m + 2) / 5 is the number of days before month m: April is m =
    // 1 and gives 155 / 5 = 31.
    const std::int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A 400-year block has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
    // 2050-01-01 the block is 5, the year in it 49 and the day 18203, so the result is 730485 +
    // 18203 - 719468 = 29220.
    return era * 146097 + doe - 719468;
}

// The year of a day counted from 1970-01-01.
std::int64_t YearOfDays(std::int64_t days) {
    // Reverses DaysFromCivil: the count moves to start at 0000-03-01 and is then split into
    // 400-year blocks.
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t doe = days - era * 146097;
    // The leap days passed so far are taken out before dividing by 365; otherwise days late in a
    // block would be counted into the following year.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t month = mp + (mp < 10 ? 3 : -9);
    // January and February belong to the previous counted year, so one is added back. Day 0 gives
    // block 4, year 369 and month 1, hence 369 + 1600 + 1 = 1970.
    return yoe + era * 400 + (month <= 2);
}

// 29220 days * 86400 = 2524608000, which does not fit a signed 32-bit integer; differences must be
// taken in 64 bits before Clamp narrows them.
const std::int64_t kBase2050 = DaysFromCivil(2050, 1, 1) * 86400;

// The comparisons run in 64 bits, before the cast can wrap. A UTCTime in 1950 lies 3155760000
// seconds before 2050, too far for 32 bits, and becomes CERT_TIME_LONG_PAST.
std::int32_t Clamp(std::int64_t seconds) {
    if (seconds > CERT_TIME_FAR_FUTURE) return CERT_TIME_FAR_FUTURE;
    if (seconds < CERT_TIME_LONG_PAST) return CERT_TIME_LONG_PAST;
    return static_cast<std::int32_t>(seconds);
}

// WTLS: seconds since 1970 to seconds relative to 2050; years more than 66
// away from 2050 are the far ends.
std::int32_t WtlsTime(std::uint32_t since1970) {
    // The year decides before the subtraction does: an input of 0 is 1970, earlier than 1984, and
    // gives CERT_TIME_LONG_PAST, while 2524608000 gives 0.
    const std::int64_t year = YearOfDays(since1970 / 86400);
    if (year > 2050 + 66) return CERT_TIME_FAR_FUTURE;
    if (year < 2050 - 66) return CERT_TIME_LONG_PAST;
    return Clamp(static_cast<std::int64_t>(since1970) - kBase2050);
}

bool Digits(const std::uint8_t* p, unsigned* value) {
    // Reads two bytes without a length check, so the caller must have made sure they exist. On
    // failure the value is left untouched.
    if (p[0] < '0' || p[0] > '9' || p[1] < '0' || p[1] > '9') return false;
    *value = (p[0] - '0') * 10u + (p[1] - '0');
    return true;
}

// UTCTime YYMMDDHHMMSSZ (YY below 50 is 20YY) or GeneralizedTime
// YYYYMMDDHHMMSSZ, to seconds relative to 2050 (clamped to 32 bits); false
// for anything else.
bool X509Time(const DerCursor& element, std::int32_t* out) {
    const std::uint8_t* p = element.current;
    const unsigned digits = element.tag == kTagUtcTime ? 12 : 14;
    // The length test has to come first, since it makes the read of p[digits] and the digit pairs
    // below stay inside the element. The content must be 13 or 15 bytes, so forms without seconds
    // or with a time zone offset fail here.
    if (element.remaining != digits + 1 || p[digits] != 'Z') return false;
    unsigned year = 0, century = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (element.tag == kTagGeneralizedTime) {
        if (!Digits(p, &century)) return false;
        // Once the century is consumed, both forms have the same layout and share the reads below.
        p += 2;
    }
    if (!Digits(p, &year) || !Digits(p + 2, &month) || !Digits(p + 4, &day) || !Digits(p + 6, &hour) ||
        !Digits(p + 8, &minute) || !Digits(p + 10, &second))
        return false;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) return false;
    if (element.tag == kTagGeneralizedTime) {
        year += century * 100;
    } else {
        year += year < 50 ? 2000 : 1900;
    }
    // For 491231235959Z the year is 2049 and the sum comes to one second before the base, so the
    // result is -1.
    const std::int64_t seconds =
        (DaysFromCivil(year, month, 1) + day - 1) * 86400 + hour * 3600 + minute * 60 + second - kBase2050;
    *out = Clamp(seconds);
    return true;
}

// ---- Parsing ----

std::uint16_t Offset(const CertObject* cert, const std::uint8_t* p) {
    // The encoding's length is itself a 16-bit value, so an offset inside it fits. The pointer
    // must point into this certificate's encoding.
    return static_cast<std::uint16_t>(p - cert->encoding);
}

// Turns a cursor's read-only position into a writable pointer into the same buffer. Nothing is
// copied, so the resulting fields live exactly as long as the encoding.
std::uint8_t* Mutable(const CertObject* cert, const std::uint8_t* p) {
    return cert->encoding + Offset(cert, p);
}

bool IsPkcs1(const DerCursor& oid, std::uint8_t last) {
    // The length is tested first, which keeps the eight-byte compare and the ninth byte inside the
    // OID.
    return oid.remaining == 9 && std::memcmp(oid.current, kOidPkcs1, 8) == 0 && oid.current[8] == last;
}

// Walks the nested elements with one cursor per level; each read continues where the last one on
// that cursor ended, so the order of the steps is the order of the fields in the certificate. An
// error return may leave the object partly filled, and cert_create then frees it.
std::uint8_t ParseX509(CertObject* cert) {
    DerCursor top, certificate, tbs, element, inner;
    der_open(&top, cert->encoding, cert->encodingLength);
    if (der_next(&top, &certificate, kTagSequence) != DER_OK) return CERT_ERR_FORMAT;
    if (der_next(&certificate, &tbs, kTagSequence) != DER_OK) return CERT_ERR_FORMAT;
    // The signature is computed over the complete element, so start and total are used here, which
    // include the tag and length bytes, and not the bare content.
    cert->signedData = Mutable(cert, tbs.start);
    cert->signedDataLength = tbs.total;

    // Version: an optional [0] holding an INTEGER.
    cert->version = 1;
    // The version may be absent. The code then depends on der_next leaving the cursor in place on
    // DER_UNEXPECTED_TAG, because the same element is read again as the serial number.
    const int version = der_next(&tbs, &element, kTagVersion);
    if (version == DER_OK) {
        std::uint8_t value = 0;
        if (der_get_byte(&element, &value, kTagInteger) != DER_OK) return CERT_ERR_FORMAT;
        // The encoding counts from zero: a stored 2 means version 3, the value that the extensions
        // step below and cert_ca_check compare with.
        cert->version = static_cast<std::uint8_t>(value + 1);
    } else if (version != DER_UNEXPECTED_TAG) {
        return CERT_ERR_FORMAT;
    }

    if (der_next(&tbs, &element, kTagInteger) != DER_OK) return CERT_ERR_FORMAT;
    cert->serial = Mutable(cert, element.current);
    cert->serialLength = static_cast<std::uint8_t>(element.remaining);

    // The signature algorithm.
    if (der_next(&tbs, &element, kTagSequence) != DER_OK || der_next(&element, &inner, kTagOid) != DER_OK)
        return CERT_ERR_FORMAT;
    cert->signatureKeyType = CERT_KEY_RSA;
    cert->signatureHash = 0;
    if (inner.remaining == 9) {
        if (IsPkcs1(inner, kPkcs1Sha1)) {
            cert->signatureHash = CERT_HASH_SHA1;
        } else if (IsPkcs1(inner, kPkcs1Md5)) {
            cert->signatureHash = CERT_HASH_MD5;
        } else if (IsPkcs1(inner, kPkcs1Md2)) {
            cert->signatureHash = CERT_HASH_MD2;
        } else {
            // An unrecognized nine-byte OID does not stop parsing; key type and hash are both 0
            // then, and cert_algorithms_get reports them that way.
            cert->signatureKeyType = 0;
        }
    }

    if (der_next(&tbs, &element, kTagSequence) != DER_OK) return CERT_ERR_FORMAT;
    // The name is kept with its SEQUENCE header, so a copy of it is a complete DER element and the
    // name hash covers the header too.
    cert->issuer = Mutable(cert, element.start);
    cert->issuerLength = element.total;
    cert->issuerType = CERT_NAME_DER;

    // Validity: UTCTime or (from 2050 on) GeneralizedTime.
    if (der_next(&tbs, &element, kTagSequence) != DER_OK) return CERT_ERR_FORMAT;
    cert->notBefore = CERT_TIME_FAR_FUTURE;
    cert->notAfter = CERT_TIME_LONG_PAST;
    for (std::int32_t* time : {&cert->notBefore, &cert->notAfter}) {
        if (der_next(&element, &inner, 0) != DER_OK) return CERT_ERR_FORMAT;
        if (inner.tag != kTagUtcTime && inner.tag != kTagGeneralizedTime) return CERT_ERR_FORMAT;
        // A time that X509Time cannot read does not reject the certificate. It becomes the extreme
        // that keeps the certificate out of its validity period: a start in the far future or an
        // end in the long past.
        if (!X509Time(inner, time)) *time = time == &cert->notBefore ? CERT_TIME_FAR_FUTURE : CERT_TIME_LONG_PAST;
    }

    if (der_next(&tbs, &element, kTagSequence) != DER_OK) return CERT_ERR_FORMAT;
    cert->subject = Mutable(cert, element.start);
    cert->subjectLength = element.total;
    cert->subjectType = CERT_NAME_DER;

    // subjectPublicKeyInfo.
    DerCursor algorithm, oid;
    if (der_next(&tbs, &element, kTagSequence) != DER_OK || der_next(&element, &algorithm, kTagSequence) != DER_OK)
        return CERT_ERR_FORMAT;
    // With another algorithm keyType stays 0, as cert_create cleared it, and parsing goes on.
    if (der_next(&algorithm, &oid, kTagOid) == DER_OK && IsPkcs1(oid, kPkcs1Rsa)) cert->keyType = CERT_KEY_RSA;
    if (der_next(&element, &inner, kTagBitString) != DER_OK || inner.remaining < 1) return CERT_ERR_FORMAT;
    // The first content byte of a BIT STRING counts its unused bits and is not part of the key;
    // the signature below skips it in the same way.
    cert->publicKey = Mutable(cert, inner.current + 1);
    cert->publicKeyLength = static_cast<std::uint16_t>(inner.remaining - 1);

    // Extensions: an optional [3], read for version 3; unique identifiers
    // before it are not read.
    while (der_next(&tbs, &element, 0) == DER_OK) {
        if (element.tag != kTagExtensions) continue;
        // In versions 1 and 2 the extensions stay null with length 0, even if the element is
        // present.
        if (cert->version == 3) {
            cert->extensions = Mutable(cert, element.current);
            cert->extensionsLength = element.remaining;
        }
        break;
    }

    if (der_next(&certificate, &element, kTagSequence) != DER_OK) return CERT_ERR_FORMAT;
    if (der_next(&certificate, &element, kTagBitString) != DER_OK || element.remaining < 2) return CERT_ERR_FORMAT;
    cert->signature = Mutable(cert, element.current + 1);
    cert->signatureLength = static_cast<std::uint16_t>(element.remaining - 1);
    // Ends right after the signature, so it is smaller than encodingLength when other bytes follow
    // the certificate in the input.
    cert->parsedLength = Offset(cert, element.current + element.remaining);
    return CERT_OK;
}

std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
std::uint32_t Be32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// The length of the WTLS Identifier at `at`, 0 when it is malformed or runs
// past the input.
std::uint32_t IdentifierLength(const CertObject* cert, std::uint32_t at) {
    // The result includes the type byte and any length fields, so a well-formed Identifier never
    // yields 0 and the callers can use 0 as the error value.
    const std::uint32_t end = cert->encodingLength;
    if (at >= end) return 0;
    const std::uint8_t* p = cert->encoding + at;
    std::uint32_t length = 0;
    switch (p[0]) {
        case CERT_NAME_TEXT:
            if (at + 4 > end) return 0;
            // Type byte, 16-bit character set, length byte, then the text: a length byte of 10
            // gives 14 in total.
            length = p[3] + 4u;
            break;
        case CERT_NAME_BINARY:
        case CERT_NAME_DER:
            if (at + 2 > end) return 0;
            length = p[1] + 2u;
            break;
        // One type byte and a 20-byte SHA-1 hash, with no length field.
        case CERT_NAME_KEY_HASH: length = 21; break;
        default: return 0;
    }
    return at + length <= end ? length : 0;
}

// A 16-bit length of 1 to `max` bytes and the bytes at `*at`, inside the
// input; moves past them.
bool WtlsPart(const CertObject* cert, std::uint32_t* at, std::uint16_t max) {
    // The sums are made in 32 bits, so a large 16-bit length cannot wrap past the bounds checks.
    // The position moves only on success.
    if (*at + 2 > cert->encodingLength) return false;
    const std::uint16_t length = Be16(cert->encoding + *at);
    if (length < 1 || length > max || *at + 2 + length > cert->encodingLength) return false;
    *at += 2 + length;
    return true;
}

std::uint8_t ParseWtls(CertObject* cert) {
    const std::uint8_t* p = cert->encoding;
    // The first byte is the certificate version and must be 1; the length test covers the
    // signature algorithm byte read below as well.
    if (cert->encodingLength < 2 || p[0] != 1) return CERT_ERR_FORMAT;
    cert->version = 1;
    cert->signedData = cert->encoding;
    // Other algorithm values leave the signature's key type and hash at 0, and parsing continues.
    if (p[1] == 1 || p[1] == 2) {
        cert->signatureKeyType = p[1] == 1 ? CERT_KEY_ECDSA : CERT_KEY_RSA;
        cert->signatureHash = CERT_HASH_SHA1;
    }
    std::uint32_t at = 2;
    std::uint32_t length = IdentifierLength(cert, at);
    if (!length) return CERT_ERR_FORMAT;
    cert->issuer = cert->encoding + at;
    cert->issuerLength = static_cast<std::uint16_t>(length);
    cert->issuerType = p[at];
    at += length;
    // The two times are four bytes each, most significant byte first.
    if (at + 8 > cert->encodingLength) return CERT_ERR_FORMAT;
    cert->notBefore = WtlsTime(Be32(p + at));
    cert->notAfter = WtlsTime(Be32(p + at + 4));
    at += 8;
    length = IdentifierLength(cert, at);
    if (!length) return CERT_ERR_FORMAT;
    cert->subject = cert->encoding + at;
    cert->subjectLength = static_cast<std::uint16_t>(length);
    cert->subjectType = p[at];
    at += length;

    // The public key: RSA, parameter index 0, exponent and modulus.
    if (at + 2 > cert->encodingLength || p[at] != 2 || p[at + 1] != 0) return CERT_ERR_FORMAT;
    // Remembers where the key type byte stands, because the stored WTLS key includes its two
    // header bytes; cert_public_key_parse expects them there.
    const std::uint32_t key = at;
    cert->keyType = CERT_KEY_RSA;
    at += 2;
    if (!WtlsPart(cert, &at, kWtlsMaxKeyPart) || !WtlsPart(cert, &at, kWtlsMaxKeyPart)) return CERT_ERR_FORMAT;
    cert->publicKey = cert->encoding + key;
    cert->publicKeyLength = static_cast<std::uint16_t>(at - key);

    // The signature covers everything before its length.
    cert->signedDataLength = static_cast<std::uint16_t>(at);
    const std::uint32_t signature = at;
    if (!WtlsPart(cert, &at, 0xFFFF)) return CERT_ERR_FORMAT;
    // Steps over the 16-bit length, so signature and signatureLength describe the bare signature
    // bytes, as they do for X.509.
    cert->signature = cert->encoding + signature + 2;
    cert->signatureLength = static_cast<std::uint16_t>(at - signature - 2);
    cert->parsedLength = static_cast<std::uint16_t>(at);
    return CERT_OK;
}

// Also serves an object whose encoding could not be allocated. The parsed fields point into the
// encoding and must not be freed on their own. The use count is not looked at, so the caller must
// hold the last reference.
void Free(CertObject* cert) {
    if (cert->encoding) os_block_dealloc(cert->encoding);
    os_block_dealloc(cert);
}

std::uint8_t* Copy(const std::uint8_t* data, std::uint16_t length) {
    // An empty input still gets a one-byte block, so a null result means that memory ran out and
    // nothing else.
    auto* copy = static_cast<std::uint8_t*>(os_block_alloc_no_wait(length ? length : 1));
    if (copy && length) std::memcpy(copy, data, length);
    return copy;
}

// The name hash: SHA-1 of the name (WTLS: without its type byte), or the
// stored hash of a key-hash Identifier.
std::uint8_t NameHash(CertObject* cert, std::uint8_t which, std::uint8_t* length, std::uint8_t** buffer) {
    if (!cert || !length || !buffer) return CERT_ERR_ARG;
    *length = 0;
    *buffer = nullptr;
    std::uint8_t type = 0;
    std::uint16_t fieldLength = 0;
    std::uint8_t* field = nullptr;
    std::uint8_t status = cert_field_copy(cert, &type, &fieldLength, &field, which);
    if (status != CERT_OK) return status;
    // The hash input depends on the certificate type: a WTLS text name of 14 bytes is hashed over
    // 13, without the type byte, while an X.509 name is hashed whole.
    const bool wtls = cert->type == CERT_TYPE_WTLS;
    std::uint8_t* out = static_cast<std::uint8_t*>(os_block_alloc_no_wait(CRYPTOLIB_SHA1_LENGTH));
    if (!out) {
        status = CERT_ERR_NO_MEMORY;
    } else if (type == 0xFE) {
        // A key-hash Identifier already holds the SHA-1 value after its type byte, so it is copied
        // and not hashed again.
        if (fieldLength == 21) {
            std::memcpy(out, field + 1, 20);
            *length = 20;
        } else {
            status = CERT_ERR_FORMAT;
        }
    } else if (type == 0xF1 || type == 0xF2 || type == 0xFF) {
        const std::uint8_t* data = wtls ? field + 1 : field;
        const std::uint16_t dataLength = static_cast<std::uint16_t>(wtls ? fieldLength - 1 : fieldLength);
        std::uint16_t digest = 0;
        cryptolib_hash(CRYPTOLIB_SHA1, data, dataLength, out, &digest);
        if (digest < 20) {
            status = CERT_ERR_NO_MEMORY;
        } else {
            *length = 20;
        }
    } else {
        status = CERT_ERR_FORMAT;
    }
    // The name copy is no longer needed on any path from here; the hash block goes to the caller
    // on success and is freed on failure.
    cert_buf_free(&field);
    if (status != CERT_OK) {
        if (out) os_block_dealloc(out);
        *length = 0;
        return status;
    }
    *buffer = out;
    return CERT_OK;
}

// The key usage checks pass CERT_ERR_NO_MEMORY on and refuse on any other
// failure.
std::uint8_t Refused(std::uint8_t status) { return status == CERT_ERR_NO_MEMORY ? status : CERT_ERR_REFUSED; }

}  // namespace

// ---- Life cycle ----

std::uint8_t cert_create(std::uint8_t type, std::uint16_t length, const std::uint8_t* data, CertObject** out) {
    // On success the caller owns one reference, to be given back with cert_release. On any failure
    // after the first check the output is null.
    if (!out) return CERT_ERR_ARG;
    *out = nullptr;
    if (!length || !data || data[0] == 0) return CERT_ERR_ARG;
    if (type != CERT_TYPE_X509 && type != CERT_TYPE_WTLS) return CERT_ERR_FORMAT;
    auto* cert = static_cast<CertObject*>(os_block_alloc_no_wait(sizeof(CertObject)));
    if (!cert) return CERT_ERR_NO_MEMORY;
    // Zero stands for an absent field throughout the parsers, and Free relies on a null encoding
    // when the copy below fails.
    std::memset(cert, 0, sizeof *cert);
    cert->useCount = 1;
    cert->type = type;
    // The certificate works on its own copy, so the caller may reuse or free its data after the
    // call.
    cert->encoding = Copy(data, length);
    if (!cert->encoding) {
        Free(cert);
        return CERT_ERR_NO_MEMORY;
    }
    cert->encodingLength = length;
    std::uint8_t status = type == CERT_TYPE_X509 ? ParseX509(cert) : ParseWtls(cert);
    if (status == CERT_OK) {
        // The basic constraints (or "T=CA") set the CA flag while they are read.
        CertComponentList* list = nullptr;
        // The status is not used, because a certificate without this extension is still created;
        // the list itself is not needed either.
        cert_extension_find(cert, CERT_KIND_BASIC_CONSTRAINTS, &list);
        cert_list_free(&list);
        // The key is built once and dropped at once: a certificate whose public key cannot be
        // turned into an RSA key is refused here rather than at its first use.
        CryptolibRsaKey* key = nullptr;
        status = cert_public_key_get(cert, &key);
        cryptolib_rsa_key_free(&key);
    }
    if (status != CERT_OK) {
        Free(cert);
        return status;
    }
    *out = cert;
    return CERT_OK;
}

std::uint8_t cert_add_ref(CertObject* cert, CertObject** out) {
    if (!cert || !out) return CERT_ERR_REFUSED;
    // The semaphore guards the use count against a cert_add_ref or cert_release running at the
    // same time. The caller must already hold a reference, or the object could be gone before the
    // count is read.
    os_sem_reserve(CERT_COMMON_RES);
    std::uint8_t status = CERT_ERR_REFUSED;
    // At the limit the count stays as it is and the output is not written, so the caller gains no
    // reference to release.
    if (cert->useCount < CERT_MAX_USES) {
        ++cert->useCount;
        *out = cert;
        status = CERT_OK;
    }
    os_sem_release(CERT_COMMON_RES);
    return status;
}

void cert_release(CertObject** cert) {
    if (!cert || !*cert) return;
    os_sem_reserve(CERT_COMMON_RES);
    CertObject* object = *cert;
    // The last reference frees the object while the semaphore is still held. In both branches the
    // caller's pointer is cleared, so a second call through the same variable does nothing.
    if (object->useCount == 1) {
        object->useCount = 0;
        Free(object);
        *cert = nullptr;
    } else if (object->useCount > 1) {
        --object->useCount;
        *cert = nullptr;
    }
    os_sem_release(CERT_COMMON_RES);
}

void cert_buf_free(std::uint8_t** buffer) {
    if (!buffer || !*buffer) return;
    os_block_dealloc(*buffer);
    *buffer = nullptr;
}

// ---- Comparison and verification ----

std::uint8_t cert_compare(const CertObject* a, const CertObject* b) {
    if (!a || !b) return CERT_ERR_ARG;
    // Compares the whole input as it was given, including bytes after the signature; two empty
    // encodings do not count as equal.
    if (a->encodingLength && a->encodingLength == b->encodingLength &&
        std::memcmp(a->encoding, b->encoding, a->encodingLength) == 0)
        return CERT_OK;
    return CERT_ERR_REFUSED;
}

// Checks the signature and nothing else: names, dates and the right to act as a CA are not looked
// at. Any library result other than 1 counts as a bad signature.
std::uint8_t cert_verify_with_key(const CertObject* cert, const CryptolibRsaKey* key) {
    if (!cert || !key) return CERT_ERR_ARG;
    if (!cert->signedData) return CERT_ERR_FORMAT;
    return cryptolib_rsa_verify(key, cert->signatureHash, cert->signature, cert->signatureLength, cert->signedData,
                                cert->signedDataLength) == 1
               ? CERT_OK
               : CERT_ERR_SIGNATURE;
}

std::uint8_t cert_verify_signed_by(const CertObject* cert, const CertObject* signer) {
    if (!cert || !signer) return CERT_ERR_ARG;
    CryptolibRsaKey* key = nullptr;
    std::uint8_t status = cert_public_key_get(signer, &key);
    if (status == CERT_OK) status = cert_verify_with_key(cert, key);
    // The key belongs to this call and is released whether or not the verification succeeded.
    cryptolib_rsa_key_free(&key);
    return status;
}

std::uint8_t cert_verify_self_signed(const CertObject* cert) { return cert_verify_signed_by(cert, cert); }

// The key bytes have a different form for each type: X.509 stores the DER key without the BIT
// STRING's count byte, WTLS stores its own structure starting at the key type byte.
std::uint8_t cert_public_key_parse(const CertObject* cert, CryptolibRsaKey** key) {
    if (!cert) return CERT_ERR_ARG;
    if (!key || !cert->publicKey) return CERT_ERR_FORMAT;
    const std::uint32_t at = Offset(cert, cert->publicKey);
    if (at + cert->publicKeyLength > cert->encodingLength) return CERT_ERR_FORMAT;
    if (cert->type == CERT_TYPE_X509) {
        return cryptolib_rsa_key_from_der(key, cert->publicKey, cert->publicKeyLength) == CRYPTOLIB_OK
                   ? CERT_OK
                   : CERT_ERR_FORMAT;
    }
    // WTLS: type 2, parameter index, then the exponent and the modulus with
    // their 16-bit lengths (checked while the certificate was parsed).
    const std::uint8_t* p = cert->publicKey;
    // Six bytes are the two header bytes and the two 16-bit lengths, the least that the reads
    // below need.
    if (cert->publicKeyLength < 6 || p[0] != 2) return CERT_ERR_FORMAT;
    const std::uint16_t exponentLength = Be16(p + 2);
    // Checked in steps, because the modulus length can be read only once the exponent is known to
    // fit. With a 3-byte exponent and a 128-byte modulus the tests are 9 and then 137 against a
    // key length of 137.
    if (4u + exponentLength + 2u > cert->publicKeyLength) return CERT_ERR_FORMAT;
    const std::uint8_t* exponent = p + 4;
    const std::uint16_t modulusLength = Be16(exponent + exponentLength);
    if (6u + exponentLength + modulusLength > cert->publicKeyLength) return CERT_ERR_FORMAT;
    const std::uint8_t* modulus = exponent + exponentLength + 2;
    return cryptolib_rsa_key_from_modulus(key, modulus, modulusLength, exponent, exponentLength) == CRYPTOLIB_OK
               ? CERT_OK
               : CERT_ERR_FORMAT;
}

std::uint8_t cert_public_key_get(const CertObject* cert, CryptolibRsaKey** key) {
    // Cleared before any check, so the caller can pass the key to the free function after a
    // failure too.
    if (key) *key = nullptr;
    if (!cert) return CERT_ERR_ARG;
    if (!key) return CERT_ERR_FORMAT;
    const std::uint8_t status = cert_public_key_parse(cert, key);
    if (status != CERT_OK) {
        // Drops whatever the parse may have left in the output; parse failures are reported as
        // CERT_ERR_FORMAT.
        cryptolib_rsa_key_free(key);
        return CERT_ERR_FORMAT;
    }
    return CERT_OK;
}

// ---- Fields ----

std::uint16_t cert_length_get(const CertObject* cert) { return cert ? cert->parsedLength : 0; }
std::uint8_t cert_type_get(const CertObject* cert) { return cert ? cert->type : 0; }
std::uint8_t cert_version_get(const CertObject* cert) { return cert ? cert->version : 255; }

// Counted from the start of 2050, so earlier dates are negative: midnight on 2049-12-31 is -86400.
std::uint8_t cert_valid_from_get(const CertObject* cert, std::int32_t* seconds) {
    if (!cert || !seconds) return CERT_ERR_ARG;
    *seconds = cert->notBefore;
    return CERT_OK;
}

std::uint8_t cert_valid_to_get(const CertObject* cert, std::int32_t* seconds) {
    if (!cert || !seconds) return CERT_ERR_ARG;
    *seconds = cert->notAfter;
    return CERT_OK;
}

// Describes how this certificate was signed, which depends on the issuer's key; the type of the
// certificate's own key is in keyType.
std::uint8_t cert_algorithms_get(const CertObject* cert, std::uint8_t* keyType, std::uint8_t* hash) {
    if (!cert || !keyType || !hash) return CERT_ERR_ARG;
    *keyType = cert->signatureKeyType;
    *hash = cert->signatureHash;
    return CERT_OK;
}

std::uint8_t cert_field_copy(CertObject* cert, std::uint8_t* type, std::uint16_t* length, std::uint8_t** buffer,
                             std::uint8_t which) {
    if (!cert || !type || !length || !buffer) return CERT_ERR_ARG;
    *length = 0;
    *buffer = nullptr;
    // The cases only select a pointer and a length; the checks and the copy are shared below. An
    // unknown selector leaves the pointer null and ends as CERT_ERR_NOT_FOUND.
    const std::uint8_t* field = nullptr;
    std::uint16_t fieldLength = 0;
    CertComponentList* list = nullptr;
    switch (which) {
        case CERT_FIELD_SUBJECT:
            // The high bits set in the type are part of the values NameHash tests for, so the two
            // places must change together.
            field = cert->subject;
            fieldLength = cert->subjectLength;
            *type = cert->subjectType | 0xF0;
            break;
        case CERT_FIELD_ISSUER:
            field = cert->issuer;
            fieldLength = cert->issuerLength;
            *type = cert->issuerType | 0xF0;
            break;
        case CERT_FIELD_SERIAL:
            if (cert->type == CERT_TYPE_X509) {
                field = cert->serial;
                fieldLength = cert->serialLength;
                *type = 4;
            } else if (cert_extension_find(cert, CERT_KIND_SERIAL_NUMBER, &list) == CERT_OK && list->first) {
                // The list is freed before the copy is made, so this value must point into the
                // encoding and not into memory owned by the list.
                field = static_cast<const std::uint8_t*>(list->first->value);
                fieldLength = list->first->valueLength;
                *type = list->first->valueType;
            }
            break;
        default: break;
    }
    cert_list_free(&list);
    // The end must lie strictly before the end of the certificate, since the public key and the
    // signature follow a name or a serial number.
    if (!field || !fieldLength || Offset(cert, field) + fieldLength >= cert->parsedLength) return CERT_ERR_NOT_FOUND;
    *buffer = Copy(field, fieldLength);
    if (!*buffer) return CERT_ERR_NO_MEMORY;
    *length = fieldLength;
    return CERT_OK;
}

std::uint8_t cert_issuer_name_get(CertObject* cert, std::uint8_t* type, std::uint16_t* length, std::uint8_t** buffer) {
    return cert_field_copy(cert, type, length, buffer, CERT_FIELD_ISSUER);
}

std::uint8_t cert_subject_name_get(CertObject* cert, std::uint8_t* type, std::uint16_t* length,
                                   std::uint8_t** buffer) {
    return cert_field_copy(cert, type, length, buffer, CERT_FIELD_SUBJECT);
}

std::uint8_t cert_serial_get(CertObject* cert, std::uint8_t* type, std::uint8_t* length, std::uint8_t** buffer) {
    if (!length) return CERT_ERR_ARG;
    *length = 0;
    std::uint16_t fieldLength = 0;
    const std::uint8_t status = cert_field_copy(cert, type, &fieldLength, buffer, CERT_FIELD_SERIAL);
    if (status != CERT_OK) return status;
    // The length is returned in 8 bits; a longer serial number is freed and refused rather than
    // cut short.
    if (fieldLength > 254) {
        cert_buf_free(buffer);
        return CERT_ERR_FORMAT;
    }
    *length = static_cast<std::uint8_t>(fieldLength);
    return CERT_OK;
}

std::uint8_t cert_encoding_get(const CertObject* cert, std::uint16_t* length, std::uint8_t** buffer) {
    if (!cert || !length || !buffer) return CERT_ERR_ARG;
    *length = 0;
    *buffer = Copy(cert->encoding, cert->encodingLength);
    // Copy has already stored null in the output when memory runs out, so there is nothing to
    // clean up.
    if (!*buffer) return CERT_ERR_NO_MEMORY;
    *length = cert->encodingLength;
    return CERT_OK;
}

// Hashes the certificate up to the end of its signature, leaving out bytes that follow it. The
// block is sized for SHA-1, so the algorithm passed in must not produce a longer digest.
std::uint8_t cert_fingerprint(const CertObject* cert, std::uint8_t hashAlgorithm, std::uint8_t* length,
                              std::uint8_t** buffer) {
    if (!cert || !length || !buffer) return CERT_ERR_ARG;
    *length = 0;
    *buffer = nullptr;
    auto* out = static_cast<std::uint8_t*>(os_block_alloc_no_wait(CRYPTOLIB_SHA1_LENGTH));
    if (!out) return CERT_ERR_NO_MEMORY;
    std::uint16_t digest = 0;
    if (!cryptolib_hash(hashAlgorithm, cert->encoding, cert->parsedLength, out, &digest) || digest > 20) {
        os_block_dealloc(out);
        return CERT_ERR_NO_MEMORY;
    }
    *length = static_cast<std::uint8_t>(digest);
    *buffer = out;
    return CERT_OK;
}

std::uint8_t cert_subject_hash_get(CertObject* cert, std::uint8_t* length, std::uint8_t** buffer) {
    return NameHash(cert, CERT_FIELD_SUBJECT, length, buffer);
}

std::uint8_t cert_issuer_hash_get(CertObject* cert, std::uint8_t* length, std::uint8_t** buffer) {
    return NameHash(cert, CERT_FIELD_ISSUER, length, buffer);
}

// ---- Capability checks ----

std::uint8_t cert_ca_check(CertObject* cert) {
    if (!cert) return CERT_ERR_ARG;
    if (cert->type == CERT_TYPE_WTLS) {
        // A WTLS certificate without the CA flag still passes if its own key verifies its
        // signature.
        if (cert->caFlag) return CERT_OK;
        const std::uint8_t status = cert_verify_self_signed(cert);
        return status == CERT_OK || status == CERT_ERR_NO_MEMORY ? status : CERT_ERR_REFUSED;
    }
    if (cert->type == CERT_TYPE_X509 && cert->version == 3 && cert->caFlag) {
        std::uint8_t bits = 0;
        const std::uint8_t status = cert_key_usage_get(cert, &bits);
        // A missing key usage extension sets no limit, so the CA flag alone is enough; if the
        // extension is present, the certificate signing bit 0x04 must be set.
        if (status == CERT_ERR_NOT_FOUND) return CERT_OK;
        if (status == CERT_OK && (bits & 0x04)) return CERT_OK;
        // The status can be CERT_OK here, when the bit is missing; Refused turns that into
        // CERT_ERR_REFUSED as well.
        return Refused(status);
    }
    return CERT_ERR_REFUSED;
}

std::uint8_t cert_key_usage_signing_check(CertObject* cert) {
    if (!cert) return CERT_ERR_ARG;
    if (cert->type != CERT_TYPE_X509) return CERT_ERR_REFUSED;
    std::uint8_t bits = 0;
    const std::uint8_t status = cert_key_usage_get(cert, &bits);
    // Unlike in cert_ca_check, a missing key usage extension is a refusal here.
    if (status != CERT_OK) return Refused(status);
    // Either digitalSignature (0x80) or nonRepudiation (0x40) is enough.
    return bits & 0xC0 ? CERT_OK : CERT_ERR_REFUSED;
}

std::uint8_t cert_key_usage_key_check(CertObject* cert) {
    if (!cert) return CERT_ERR_ARG;
    if (cert->type != CERT_TYPE_X509) return CERT_ERR_REFUSED;
    std::uint8_t bits = 0;
    const std::uint8_t status = cert_key_usage_get(cert, &bits);
    if (status != CERT_OK) return Refused(status);
    // The whole byte is compared, not single bits: 0x80 and 0xA0 pass, while 0x20 alone or 0xE0 is
    // refused.
    if (cert->keyType == CERT_KEY_RSA) return bits == 0x80 || bits == 0xA0 ? CERT_OK : CERT_ERR_REFUSED;
    if (cert->keyType == CERT_KEY_ECDSA) return bits & 0x08 ? CERT_OK : CERT_ERR_REFUSED;
    return CERT_ERR_REFUSED;
}

std::uint8_t cert_code_signing_check(CertObject* cert) {
    if (!cert) return CERT_ERR_ARG;
    if (cert->type != CERT_TYPE_X509) return CERT_ERR_REFUSED;
    static const std::uint8_t kCodeSigning[10] = {0x06, 0x08, 0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x03, 0x03};
    CertComponentList* list = nullptr;
    std::uint8_t status = cert_extension_find(cert, CERT_KIND_EXT_KEY_USAGE, &list);
    if (status == CERT_OK) {
        const CertComponent* c = list->first;
        // Searches the raw bytes of the first component for the encoded identifier instead of
        // parsing the list of purposes. An empty list is a refusal.
        status = c && cert_bytes_find(c->span, c->spanLength, kCodeSigning, sizeof kCodeSigning) ? CERT_OK
                                                                                                 : CERT_ERR_REFUSED;
    }
    cert_list_free(&list);
    return status == CERT_OK ? CERT_OK : Refused(status);
}

// Returns the first byte of the key usage bits, with digitalSignature as the highest bit. The
// output is written only on success.
std::uint8_t cert_key_usage_get(CertObject* cert, std::uint8_t* bits) {
    if (!cert || !bits) return CERT_ERR_ARG;
    CertComponentList* list = nullptr;
    std::uint8_t status = cert_extension_find(cert, CERT_KIND_KEY_USAGE, &list);
    if (status != CERT_OK) {
        cert_list_free(&list);
        return status;
    }
    // The BIT STRING: the component's value, or in a critical extension's
    // nested list the opened OCTET STRING.
    const CertComponent* c = list->first;
    if (c && c->valueType == CERT_VALUE_LIST) {
        const auto* nested = static_cast<const CertComponentList*>(c->value);
        // Ends with a null component when the nested list holds no BIT STRING (type 3), and the
        // test below then keeps the refusal.
        for (c = nested->first; c && c->valueType != 3; c = c->next) {
        }
    }
    status = CERT_ERR_REFUSED;
    // Two bytes are the least that can hold a usage: the count of unused bits and one byte of
    // bits.
    if (c && c->valueType == 3 && c->valueLength >= 2) {
        const auto* value = static_cast<const std::uint8_t*>(c->value);
        // For the bytes 06 E0 the mask is 0xFF << 6, cut to 0xC0, and the result is 0xC0. In a
        // longer value the count belongs to the last byte, so the first one is taken unmasked.
        std::uint8_t first = value[1];
        // A single byte of bits loses its unused bits.
        if (c->valueLength == 2) first = value[0] >= 8 ? 0 : static_cast<std::uint8_t>(first & (0xFF << value[0]));
        *bits = first;
        status = CERT_OK;
    }
    // The component and its value are reached through the list, so it is freed only after the bits
    // have been read.
    cert_list_free(&list);
    return status;
}
