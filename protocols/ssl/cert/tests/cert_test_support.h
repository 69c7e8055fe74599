// Test certificates of the certificate library: made once per test program
// by make_certs.py (openssl and Debian's python3 with cryptography) in a
// temporary folder, with the facts the peers report about them, and a small
// writer of WTLS certificates signed by openssl.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cert.h"

namespace cert_test {

using Bytes = std::vector<std::uint8_t>;

// The folder of the made certificates and keys.
const std::string& Folder();
// A made file's bytes (NAME.der, KEY.n, ...).
Bytes File(const std::string& name);
// The DER of certificate NAME.
Bytes Der(const std::string& name);
// A fact of the peers (make_certs.py): version, serial, notbefore, notafter,
// sha1, md5.
std::string Fact(const std::string& name, const std::string& field);
// Seconds since 1970 to the library's seconds relative to 2050.
std::int32_t From1970(long long seconds);
// Lower-case hexadecimal.
std::string Hex(const std::uint8_t* data, std::size_t length);
// The PKCS#1 v1.5 SHA-1 signature of `data` with the made key KEY (openssl
// dgst -sha1 -sign).
Bytes Sign(const std::string& key, const Bytes& data);

// A WTLS certificate: fields as written, then signed (unless `signature` is
// set) with `key`.
struct Wtls {
    std::uint8_t version = 1;
    std::uint8_t algorithm = 2;  // rsa_sha
    Bytes issuer;                // a whole Identifier
    std::uint32_t notBefore = 0;
    std::uint32_t notAfter = 0;
    Bytes subject;
    std::uint8_t keyType = 2;
    std::uint8_t parameter = 0;
    Bytes exponent;
    Bytes modulus;
    std::string key = "root";
    Bytes signature;  // empty: made with `key`
};
Bytes Write(const Wtls& fields);
// A text Identifier (character set 106, UTF-8) and a key-hash Identifier.
Bytes TextIdentifier(const std::string& text, std::uint16_t charset = 106);
Bytes KeyHashIdentifier(const Bytes& hash20);
// WTLS fields with the root key's modulus and exponent and a text issuer
// and subject.
Wtls WtlsOf(const std::string& issuer, const std::string& subject);

// A certificate made from bytes, released at the end of the scope.
class Cert {
public:
    Cert(std::uint8_t type, const Bytes& bytes);
    ~Cert();
    Cert(const Cert&) = delete;
    Cert& operator=(const Cert&) = delete;
    CertObject* get() const { return cert_; }
    std::uint8_t status() const { return status_; }

private:
    CertObject* cert_ = nullptr;
    std::uint8_t status_ = 0;
};

// A list's components (the top level) as (kind, value text).
struct Component {
    std::uint8_t kind;
    std::string value;
    std::uint8_t valueType;
    bool operator==(const Component&) const = default;
};
std::vector<Component> Components(const CertComponentList* list);

}  // namespace cert_test
