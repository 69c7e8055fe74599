// The WIM interface's X.509 field reader: a certificate split into views of
// its fields with the DER reader (wimi_der.h), one relative distinguished
// name or one extension at a time, the authority key identifier and the
// parts of an RSA public key. Everything points into the certificate's
// bytes, except the authority key identifier, which is copied into a WIM
// service-layer block.
#pragma once

#include <cstdint>

#include "wimi_der.h"

// A certificate's fields (wimi_x509_fields_read clears it first).
struct WimiX509Fields {
    std::uint8_t versionMarker;      // first content byte of [0] version (0x02), 0 without it
    WimiBuf serialNumber;            // serialNumber INTEGER content
    WimiBuf signatureAlgorithm;      // OID content of the to-be-signed part's AlgorithmIdentifier
    WimiDerCursor issuer;            // the issuer Name element
    WimiDerCursor subject;           // the subject Name element
    std::uint8_t notBefore[7];       // century, year, month, day, hour, minute, second (UTCTime
    std::uint8_t notAfter[7];        // or GeneralizedTime; all 0 when the time does not read)
    WimiBuf publicKeyAlgorithm;      // OID content of the subjectPublicKeyInfo AlgorithmIdentifier
    WimiBuf publicKey;               // subjectPublicKey without its unused-bits byte
    WimiBuf toBeSigned;              // the whole tbsCertificate element, tag and length included
    WimiBuf signature;               // signatureValue without its unused-bits byte
    WimiDerCursor extensions;        // the [3] extensions element; all zero without it
};

// The first AttributeTypeAndValue of a RelativeDistinguishedName.
struct WimiX509Attribute {
    WimiBuf type;  // OID content
    WimiBuf value;
    std::uint8_t valueTag;
};

// One extension.
struct WimiX509Extension {
    WimiBuf id;  // extnID OID content
    std::uint8_t critical;  // 0 when absent
    WimiBuf value;  // extnValue content
};

// The certificate's fields: 0, or the reader status of the first missing or
// mistagged element (the fields read before it stay).
int wimi_x509_fields_read(WimiBuf certificate, WimiX509Fields* out);
// The next RelativeDistinguishedName of a Name cursor, its first attribute;
// repeated calls walk the Name.
int wimi_x509_rdn_read(WimiDerCursor* name, WimiX509Attribute* out);
// The next extension of a cursor over the extensions SEQUENCE.
int wimi_x509_extension_read(WimiDerCursor* extensions, WimiX509Extension* out);
// The authority key identifier of the extensions element, copied into a new
// block (free it with wim_pemba_free): 0, or -1 without one.
int wimi_x509_authority_key_id_get(const WimiDerCursor* extensions, std::uint8_t** out, std::uint16_t* length);
// The modulus and exponent of an RSAPublicKey; a modulus of odd length with
// a leading zero byte loses that byte.
int wimi_x509_rsa_key_read(WimiBuf publicKey, WimiBuf* modulus, WimiBuf* exponent);
// A UTCTime YYMMDDHHMMSSZ as century (19 for years 50 and up, else 20),
// year, month, day, hour, minute, second: 0, 1 when the last character is
// not Z, 2 when the length is not 13 (the 7 bytes are 0 then).
int wimi_x509_utctime_read(WimiBuf text, std::uint8_t out[7]);
