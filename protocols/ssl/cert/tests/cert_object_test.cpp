// Certificate objects against certificates made at test time by openssl and
// python3-cryptography, and WTLS certificates from the fixture writer signed
// by openssl: fields, validity, fingerprints, sharing, signature and
// capability checks.
#include <gtest/gtest.h>

#include <string>

#include "cert.h"
#include "cert_test_support.h"
#include "cryptolib.h"
#include "os_mem.h"

namespace {

using namespace cert_test;

// Creates certificate objects from DER files and from WTLS fields, and compares what the library
// reports with values obtained apart from it: the facts recorded for a file, the parts of its key
// pair, or numbers worked out by hand. Names, hashes, serials and encodings come back in buffers
// that the caller frees; Serial and Fingerprint do so for their callers and return text that
// compares directly. The sharing test creates and releases its object by hand, because it follows
// the use count. This list feeds the field test, which expects SHA-1 signatures, so sha256 is not
// in it.
const char* const kMade[] = {"root", "ca", "leaf", "leaf2060", "dnsonly", "canousage", "oddities", "forged", "v2"};

// Gives the serial as hex text in the form of the recorded facts. A failed call or an unexpected
// type yields text that cannot equal a hex number, so the comparison in the test reports it.
std::string Serial(CertObject* cert) {
    std::uint8_t type = 0, length = 0;
    std::uint8_t* bytes = nullptr;
    if (cert_serial_get(cert, &type, &length, &bytes) != CERT_OK) return "none";
    std::string hex = Hex(bytes, length);
    cert_buf_free(&bytes);
    // Drops leading zeros but keeps one digit: "0123" becomes "123". For "0000" the search finds
    // nothing and returns npos, so the minimum picks size - 1 = 3 and "0" remains.
    hex.erase(0, std::min(hex.find_first_not_of('0'), hex.size() - 1));
    return (type == 4 ? "" : "type?") + hex;
}

// The digest length goes out through the pointer as well, so that the caller can check it against
// the 20 bytes of SHA-1 or the 16 of MD5.
std::string Fingerprint(CertObject* cert, std::uint8_t hash, std::uint8_t* length) {
    std::uint8_t* bytes = nullptr;
    if (cert_fingerprint(cert, hash, length, &bytes) != CERT_OK) return "none";
    std::string hex = Hex(bytes, *length);
    cert_buf_free(&bytes);
    return hex;
}

TEST(CertObject, FieldsOfTheMadeCertificatesAreThoseThePeersReport) {
    for (const char* name : kMade) {
        SCOPED_TRACE(name);
        Cert cert(CERT_TYPE_X509, Der(name));
        ASSERT_EQ(cert.status(), CERT_OK);
        CertObject* c = cert.get();
        EXPECT_EQ(cert_type_get(c), CERT_TYPE_X509);
        EXPECT_EQ(std::to_string(cert_version_get(c)), Fact(name, "version"));
        EXPECT_EQ(Serial(c), Fact(name, "serial"));
        std::int32_t from = 0, to = 0;
        ASSERT_EQ(cert_valid_from_get(c, &from), CERT_OK);
        ASSERT_EQ(cert_valid_to_get(c, &to), CERT_OK);
        // The library counts seconds from 2050-01-01, the recorded facts from 1970, hence the
        // conversion before comparing.
        EXPECT_EQ(from, From1970(std::stoll(Fact(name, "notbefore"))));
        EXPECT_EQ(to, From1970(std::stoll(Fact(name, "notafter"))));
        std::uint8_t length = 0;
        EXPECT_EQ(Fingerprint(c, CRYPTOLIB_SHA1, &length), Fact(name, "sha1"));
        EXPECT_EQ(length, 20);
        EXPECT_EQ(Fingerprint(c, CRYPTOLIB_MD5, &length), Fact(name, "md5"));
        EXPECT_EQ(length, 16);
        // The DER files hold nothing after the certificate, so the parsed length equals the file
        // size.
        EXPECT_EQ(cert_length_get(c), Der(name).size());
        std::uint8_t keyType = 0, hash = 0;
        // The pair describes the algorithm of the signature; the hash is that used for signing,
        // independent of the fingerprint hashes asked for above.
        ASSERT_EQ(cert_algorithms_get(c, &keyType, &hash), CERT_OK);
        EXPECT_EQ(keyType, CERT_KEY_RSA);
        EXPECT_EQ(hash, CERT_HASH_SHA1);
        EXPECT_EQ(c->keyType, CERT_KEY_RSA);
    }
}

TEST(CertObject, ValidityEdges) {
    // 2049 in UTCTime (49), 1950 (50), 2060 in GeneralizedTime (2050 and
    // later must be written so); unreadable times are the far ends.
    Cert ca(CERT_TYPE_X509, Der("ca")), v2(CERT_TYPE_X509, Der("v2")), late(CERT_TYPE_X509, Der("leaf2060")),
        bad(CERT_TYPE_X509, Der("badtime"));
    ASSERT_EQ(late.status(), CERT_OK);
    // A real time and no error mark: one second before the origin at 2050-01-01.
    EXPECT_EQ(ca.get()->notAfter, -1);                   // 2049-12-31 23:59:59
    // 1950-01-01 lies beyond what 32 bits of seconds reach from 2050.
    EXPECT_EQ(v2.get()->notBefore, CERT_TIME_LONG_PAST);
    // 3652 days to 2060-01-01 and 181 more to June 30 make 3833 days; times 86400 that is
    // 331171200, and 12 hours add 43200.
    EXPECT_EQ(late.get()->notAfter, 331214400);          // 2060-06-30 12:00:00
    ASSERT_EQ(bad.status(), CERT_OK);
    // The two ends are chosen so that an unreadable period is never valid: it has not begun yet
    // and is already over.
    EXPECT_EQ(bad.get()->notBefore, CERT_TIME_FAR_FUTURE);
    EXPECT_EQ(bad.get()->notAfter, CERT_TIME_LONG_PAST);

    // WTLS: seconds since 1970; before 1984 is long past.
    const struct {
        // The expected value is this one minus 2524608000, the seconds from 1970 to 2050:
        // 441763200 gives -2082844800. One second less would still fit 32 bits, so the limit at
        // 1984 is a rule of its own and not an overflow.
        std::uint32_t since1970;
        std::int32_t expected;
    } wtls[] = {
        {441763199, CERT_TIME_LONG_PAST},      // 1983-12-31 23:59:59
        {441763200, -2082844800},              // 1984-01-01
        {2524608000u, 0},                      // 2050-01-01
        {0xFFFFFFFFu, 1770359295},             // 2106-02-07 06:28:15
    };
    for (const auto& w : wtls) {
        Wtls fields = WtlsOf("Issuer; Org", "Subject; Org");
        fields.notBefore = w.since1970;
        // A signature given here is written as it is. Creation does not verify signatures, so
        // three arbitrary bytes are enough for a test of the dates.
        fields.signature = {1, 2, 3};
        Cert cert(CERT_TYPE_WTLS, Write(fields));
        ASSERT_EQ(cert.status(), CERT_OK);
        EXPECT_EQ(cert.get()->notBefore, w.expected) << w.since1970;
    }
}

TEST(CertObject, CreationRefusals) {
    const Bytes leaf = Der("leaf");
    // Starts as a non-null value that is never dereferenced, so that the null check below proves
    // that a refusal clears the pointer and does not merely leave it alone.
    CertObject* cert = reinterpret_cast<CertObject*>(1);
    EXPECT_EQ(cert_create(CERT_TYPE_X509, 0, leaf.data(), &cert), CERT_ERR_ARG);
    EXPECT_EQ(cert, nullptr);
    EXPECT_EQ(cert_create(CERT_TYPE_X509, 10, nullptr, &cert), CERT_ERR_ARG);
    EXPECT_EQ(cert_create(CERT_TYPE_X509, static_cast<std::uint16_t>(leaf.size()), leaf.data(), nullptr),
              CERT_ERR_ARG);
    // An unknown certificate type counts as a format error, whereas a missing pointer or a zero
    // length is an argument error.
    EXPECT_EQ(cert_create(3, static_cast<std::uint16_t>(leaf.size()), leaf.data(), &cert), CERT_ERR_FORMAT);
    // A first byte 0 is refused before any parsing.
    const Bytes zero = {0, 1, 2, 3};
    EXPECT_EQ(cert_create(CERT_TYPE_WTLS, 4, zero.data(), &cert), CERT_ERR_ARG);
    // Cut short anywhere: malformed, nothing left behind (the leak check of
    // the sanitizer build).
    for (std::size_t n : {std::size_t{1}, std::size_t{40}, leaf.size() / 2, leaf.size() - 1}) {
        // The lengths cover a lone tag byte, a cut in the early fields, one in the middle and one
        // that lacks just the last byte.
        EXPECT_EQ(cert_create(CERT_TYPE_X509, static_cast<std::uint16_t>(n), leaf.data(), &cert), CERT_ERR_FORMAT);
        EXPECT_EQ(cert, nullptr);
    }

    Wtls fields = WtlsOf("Issuer; Org", "Subject; Org");
    fields.signature = {9};
    // Shows that the unchanged fields are accepted. The cases below spoil one field at a time and
    // restore it before the next, so a refusal can be traced to that field.
    EXPECT_EQ(Cert(CERT_TYPE_WTLS, Write(fields)).status(), CERT_OK);
    fields.version = 2;
    EXPECT_EQ(Cert(CERT_TYPE_WTLS, Write(fields)).status(), CERT_ERR_FORMAT);
    // The modulus: 1500 bytes at most.
    fields.version = 1;
    fields.modulus.assign(1500, 0xC5);
    EXPECT_EQ(Cert(CERT_TYPE_WTLS, Write(fields)).status(), CERT_OK);
    fields.modulus.assign(1501, 0xC5);
    EXPECT_EQ(Cert(CERT_TYPE_WTLS, Write(fields)).status(), CERT_ERR_FORMAT);
    // Puts the proper modulus back; otherwise the 1501 bytes would go on causing the refusal and
    // hide the effect of the key type.
    fields.modulus = File("root.n");
    fields.keyType = 1;
    EXPECT_EQ(Cert(CERT_TYPE_WTLS, Write(fields)).status(), CERT_ERR_FORMAT);
    fields.keyType = 2;
    fields.parameter = 1;
    EXPECT_EQ(Cert(CERT_TYPE_WTLS, Write(fields)).status(), CERT_ERR_FORMAT);
    fields.parameter = 0;
    fields.subject = {7, 0, 0};  // an unknown Identifier type
    EXPECT_EQ(Cert(CERT_TYPE_WTLS, Write(fields)).status(), CERT_ERR_FORMAT);
    // An Identifier running past the input.
    Bytes shortName = {1, 2, CERT_NAME_TEXT, 0, 106, 200, 'a'};
    // The length byte announces 200 bytes of text where a single one follows.
    EXPECT_EQ(Cert(CERT_TYPE_WTLS, shortName).status(), CERT_ERR_FORMAT);
}

TEST(CertObject, TwentyHoldersAtMost) {
    const Bytes der = Der("leaf");
    CertObject* cert = nullptr;
    ASSERT_EQ(cert_create(CERT_TYPE_X509, static_cast<std::uint16_t>(der.size()), der.data(), &cert), CERT_OK);
    // The creator counts as the first holder, so the loop below can add CERT_MAX_USES - 1 more
    // before the limit is reached.
    CertObject* holders[CERT_MAX_USES] = {cert};
    for (int i = 1; i < CERT_MAX_USES; ++i) ASSERT_EQ(cert_add_ref(cert, &holders[i]), CERT_OK) << i;
    CertObject* refused = nullptr;
    EXPECT_EQ(cert_add_ref(cert, &refused), CERT_ERR_REFUSED);
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(cert_add_ref(nullptr, &refused), CERT_ERR_REFUSED);
    EXPECT_EQ(cert_add_ref(cert, nullptr), CERT_ERR_REFUSED);
    // The three refused calls must not have changed the count, or the releases below would not
    // come out even.
    EXPECT_EQ(cert->useCount, CERT_MAX_USES);
    for (int i = CERT_MAX_USES - 1; i > 0; --i) {
        cert_release(&holders[i]);
        EXPECT_EQ(holders[i], nullptr);
        // With holder i gone, holders 0 to i - 1 remain, which is a count of i. Reading through
        // cert is valid here because holder 0 is released after the loop.
        EXPECT_EQ(cert->useCount, i);
    }
    // The last holder frees it (the leak check of the sanitizer build).
    cert_release(&holders[0]);
    EXPECT_EQ(holders[0], nullptr);
    // Releasing a pointer that is already null, or passing no pointer at all, must do nothing, so
    // a holder may release twice through the same variable.
    cert_release(&holders[0]);
    cert_release(nullptr);
}

TEST(CertObject, CompareAndVerify) {
    Bytes changed = Der("leaf");
    // The signature is the last element of the DER, so one flipped bit there leaves the structure
    // and the signed part intact: the certificate still parses but no longer verifies.
    changed[changed.size() - 3] ^= 1;  // in the signature
    Cert leaf(CERT_TYPE_X509, Der("leaf")), again(CERT_TYPE_X509, Der("leaf")), other(CERT_TYPE_X509, changed),
        ca(CERT_TYPE_X509, Der("ca")), root(CERT_TYPE_X509, Der("root")), forged(CERT_TYPE_X509, Der("forged")),
        v2(CERT_TYPE_X509, Der("v2"));
    ASSERT_EQ(other.status(), CERT_OK);
    EXPECT_EQ(cert_compare(leaf.get(), again.get()), CERT_OK);
    EXPECT_EQ(cert_compare(leaf.get(), other.get()), CERT_ERR_REFUSED);
    EXPECT_EQ(cert_compare(leaf.get(), nullptr), CERT_ERR_ARG);

    EXPECT_EQ(cert_verify_signed_by(leaf.get(), ca.get()), CERT_OK);
    EXPECT_EQ(cert_verify_signed_by(ca.get(), root.get()), CERT_OK);
    EXPECT_EQ(cert_verify_signed_by(v2.get(), root.get()), CERT_OK);
    EXPECT_EQ(cert_verify_self_signed(root.get()), CERT_OK);
    // The root signed the ca certificate, which in turn signed the leaf. The check looks at one
    // signature with one key and does not follow the chain.
    EXPECT_EQ(cert_verify_signed_by(leaf.get(), root.get()), CERT_ERR_SIGNATURE);
    EXPECT_EQ(cert_verify_signed_by(other.get(), ca.get()), CERT_ERR_SIGNATURE);
    EXPECT_EQ(cert_verify_signed_by(forged.get(), ca.get()), CERT_ERR_SIGNATURE);
    EXPECT_EQ(cert_verify_self_signed(ca.get()), CERT_ERR_SIGNATURE);
    EXPECT_EQ(cert_verify_signed_by(nullptr, ca.get()), CERT_ERR_ARG);
    // Only SHA-1, MD5 and MD2 with RSA are known: an SHA-256 signature of
    // the right issuer never verifies.
    Cert sha256(CERT_TYPE_X509, Der("sha256"));
    ASSERT_EQ(sha256.status(), CERT_OK);
    // Both start at 0xAA so that the zeros expected below must have been written by the call.
    std::uint8_t signatureKey = 0xAA, signatureHash = 0xAA;
    ASSERT_EQ(cert_algorithms_get(sha256.get(), &signatureKey, &signatureHash), CERT_OK);
    EXPECT_EQ(signatureKey, 0);
    EXPECT_EQ(signatureHash, 0);
    EXPECT_EQ(cert_verify_signed_by(sha256.get(), ca.get()), CERT_ERR_SIGNATURE);

    // The key of a certificate is that of its key pair.
    CryptolibRsaKey* key = nullptr;
    // The key handed out belongs to the caller, who frees it after the checks that use it without
    // its certificate.
    ASSERT_EQ(cert_public_key_get(ca.get(), &key), CERT_OK);
    std::uint8_t* modulus = nullptr;
    std::uint8_t* exponent = nullptr;
    std::uint16_t modulusLength = 0, exponentLength = 0;
    ASSERT_EQ(cryptolib_rsa_key_export(key, &modulus, &modulusLength, &exponent, &exponentLength), CRYPTOLIB_OK);
    EXPECT_EQ(Bytes(modulus, modulus + modulusLength), File("ca.n"));
    EXPECT_EQ(Bytes(exponent, exponent + exponentLength), File("ca.e"));
    // The exported parts are separate malloc blocks and go back through std::free, not through the
    // key's own free call.
    std::free(modulus);
    std::free(exponent);
    EXPECT_EQ(cert_verify_with_key(leaf.get(), key), CERT_OK);
    EXPECT_EQ(cert_verify_with_key(root.get(), key), CERT_ERR_SIGNATURE);
    cryptolib_rsa_key_free(&key);

    // WTLS signed with the root's key (openssl dgst -sha1 -sign).
    const Bytes wtls = Write(WtlsOf("Test Root; Org", "Wtls Leaf; Org"));
    Cert w(CERT_TYPE_WTLS, wtls);
    ASSERT_EQ(w.status(), CERT_OK);
    EXPECT_EQ(cert_verify_signed_by(w.get(), root.get()), CERT_OK);
    // Self-signed is decided by the key and not by the names: issuer and subject differ here, but
    // the certificate carries the root's public key and is signed with its private key.
    EXPECT_EQ(cert_verify_self_signed(w.get()), CERT_OK);  // the same key pair
    EXPECT_EQ(cert_verify_signed_by(w.get(), ca.get()), CERT_ERR_SIGNATURE);
    Bytes wrong = wtls;
    // The issuer text begins at offset 6, after version, algorithm, name type, two character set
    // bytes and the length. Offset 10 is thus its fifth character: no length changes, but the
    // signed bytes do.
    wrong[10] ^= 0x20;  // in the issuer name
    Cert ww(CERT_TYPE_WTLS, wrong);
    EXPECT_EQ(cert_verify_signed_by(ww.get(), root.get()), CERT_ERR_SIGNATURE);
    // ECDSA-signed WTLS certificates are checked as RSA and fail.
    Wtls ecdsa = WtlsOf("Test Root; Org", "Wtls Leaf; Org");
    ecdsa.algorithm = 1;
    // The algorithm is set before writing, so the signature covers the changed byte and stays a
    // valid one.
    Cert e(CERT_TYPE_WTLS, Write(ecdsa));
    std::uint8_t keyType = 0, hash = 0;
    cert_algorithms_get(e.get(), &keyType, &hash);
    EXPECT_EQ(keyType, CERT_KEY_ECDSA);
    EXPECT_EQ(hash, CERT_HASH_SHA1);
    EXPECT_EQ(cert_verify_self_signed(e.get()), CERT_OK);  // the bytes are an RSA signature
}

TEST(CertObject, CaAndKeyUsageChecks) {
    const struct {
        const char* name;
        std::uint8_t ca, signing, keyCheck, codeSigning;
        // Key usage bits count from the top of the byte: digitalSignature is 0x80, keyEncipherment
        // 0x20, keyCertSign 0x04 and cRLSign 0x02. So 0xA0 is the first two together and 0x06 the
        // last two.
        int usage;  // -1: no key usage
    } cases[] = {
        // cA TRUE with keyCertSign (and cRLSign): a CA that may not sign data.
        {"ca", CERT_OK, CERT_ERR_REFUSED, CERT_ERR_REFUSED, CERT_ERR_REFUSED, 0x06},
        // digitalSignature and keyEncipherment, code signing in the extended usage.
        {"leaf", CERT_ERR_REFUSED, CERT_OK, CERT_OK, CERT_OK, 0xA0},
        // cA TRUE with a key usage without keyCertSign: no CA.
        {"dnsonly", CERT_ERR_REFUSED, CERT_OK, CERT_OK, CERT_ERR_REFUSED, 0x80},
        // cA TRUE without a key usage: a CA.
        {"canousage", CERT_OK, CERT_ERR_REFUSED, CERT_ERR_REFUSED, CERT_ERR_REFUSED, -1},
        // Version 1 and 2 have no extensions.
        {"root", CERT_ERR_REFUSED, CERT_ERR_REFUSED, CERT_ERR_REFUSED, CERT_ERR_REFUSED, -1},
        {"v2", CERT_ERR_REFUSED, CERT_ERR_REFUSED, CERT_ERR_REFUSED, CERT_ERR_REFUSED, -1},
        // Basic constraints critical and empty: the critical flag is no cA.
        {"oddities", CERT_ERR_REFUSED, CERT_ERR_REFUSED, CERT_ERR_REFUSED, CERT_ERR_REFUSED, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Cert cert(CERT_TYPE_X509, Der(c.name));
        ASSERT_EQ(cert.status(), CERT_OK);
        EXPECT_EQ(cert_ca_check(cert.get()), c.ca);
        EXPECT_EQ(cert_key_usage_signing_check(cert.get()), c.signing);
        EXPECT_EQ(cert_key_usage_key_check(cert.get()), c.keyCheck);
        EXPECT_EQ(cert_code_signing_check(cert.get()), c.codeSigning);
        std::uint8_t bits = 0;
        const std::uint8_t status = cert_key_usage_get(cert.get(), &bits);
        // An absent key usage must be told apart from one with no bits set, hence a status of its
        // own and no zero value.
        EXPECT_EQ(status, c.usage < 0 ? CERT_ERR_NOT_FOUND : CERT_OK);
        if (c.usage >= 0) EXPECT_EQ(bits, c.usage);
    }

    // WTLS: "T=CA" makes a CA without any signature check; otherwise a
    // self-signed certificate is one.
    Wtls marked = WtlsOf("Issuer; Org", "U; O; C; N; T=CA");
    // With these bytes the self-signed check cannot succeed, so the positive answer below comes
    // from the mark in the subject alone.
    marked.signature = {1, 2, 3};
    Cert ca(CERT_TYPE_WTLS, Write(marked));
    ASSERT_EQ(ca.status(), CERT_OK);
    EXPECT_EQ(ca.get()->caFlag, 1);
    EXPECT_EQ(cert_ca_check(ca.get()), CERT_OK);
    EXPECT_EQ(cert_key_usage_signing_check(ca.get()), CERT_ERR_REFUSED);
    // "T=XY" is no CA mark. Left without a given signature, the certificate is signed with the key
    // it carries and passes as self-signed; the same fields with arbitrary signature bytes are
    // then refused.
    Wtls plain = WtlsOf("Issuer; Org", "U; O; C; N; T=XY");
    Cert self(CERT_TYPE_WTLS, Write(plain));
    EXPECT_EQ(cert_ca_check(self.get()), CERT_OK);
    plain.signature = {1, 2, 3};
    Cert unsigned_(CERT_TYPE_WTLS, Write(plain));
    EXPECT_EQ(cert_ca_check(unsigned_.get()), CERT_ERR_REFUSED);
}

TEST(CertObject, NamesSerialsAndNameHashes) {
    Cert leaf(CERT_TYPE_X509, Der("leaf")), ca(CERT_TYPE_X509, Der("ca"));
    std::uint8_t type = 0;
    std::uint16_t length = 0;
    std::uint8_t* name = nullptr;
    ASSERT_EQ(cert_issuer_name_get(leaf.get(), &type, &length, &name), CERT_OK);
    EXPECT_EQ(type, 0xFF);
    // Copied because the buffer is freed on the next line while the name is still needed for the
    // comparison with the CA's subject.
    Bytes issuer(name, name + length);
    cert_buf_free(&name);
    EXPECT_EQ(name, nullptr);
    ASSERT_EQ(cert_subject_name_get(ca.get(), &type, &length, &name), CERT_OK);
    // The names must agree byte for byte, since the equality of the two hashes further down rests
    // on it.
    EXPECT_EQ(Bytes(name, name + length), issuer);
    EXPECT_EQ(issuer[0], 0x30);
    cert_buf_free(&name);

    // The issuer hash of a certificate is its issuer's subject hash.
    std::uint8_t hashLength = 0;
    std::uint8_t *a = nullptr, *b = nullptr, *c = nullptr;
    ASSERT_EQ(cert_issuer_hash_get(leaf.get(), &hashLength, &a), CERT_OK);
    EXPECT_EQ(hashLength, 20);
    ASSERT_EQ(cert_subject_hash_get(ca.get(), &hashLength, &b), CERT_OK);
    ASSERT_EQ(cert_subject_hash_get(leaf.get(), &hashLength, &c), CERT_OK);
    EXPECT_EQ(Hex(a, 20), Hex(b, 20));
    // Guards against a hash that is the same for all names, which would pass the check above too.
    EXPECT_NE(Hex(a, 20), Hex(c, 20));
    for (auto* p : {&a, &b, &c}) cert_buf_free(p);

    std::uint16_t encodingLength = 0;
    std::uint8_t* encoding = nullptr;
    ASSERT_EQ(cert_encoding_get(leaf.get(), &encodingLength, &encoding), CERT_OK);
    EXPECT_EQ(Bytes(encoding, encoding + encodingLength), Der("leaf"));
    cert_buf_free(&encoding);

    // WTLS: a text subject (0xF1) with its "SN=" serial, a key-hash issuer
    // whose stored 20 bytes are its hash.
    Bytes stored(20);
    // A recognisable pattern: had the library hashed the name instead of returning the stored
    // bytes, the result would differ.
    for (int i = 0; i < 20; ++i) stored[i] = static_cast<std::uint8_t>(0xA0 + i);
    Wtls fields = WtlsOf("x", "Unit; Org; FI; Name; SN=4711");
    fields.issuer = KeyHashIdentifier(stored);
    fields.signature = {5};
    Cert wtls(CERT_TYPE_WTLS, Write(fields));
    ASSERT_EQ(wtls.status(), CERT_OK);
    ASSERT_EQ(cert_issuer_hash_get(wtls.get(), &hashLength, &a), CERT_OK);
    EXPECT_EQ(Bytes(a, a + hashLength), stored);
    cert_buf_free(&a);
    ASSERT_EQ(cert_issuer_name_get(wtls.get(), &type, &length, &name), CERT_OK);
    EXPECT_EQ(type, 0xFE);
    // The name includes its type byte, which makes 1 + 20 bytes.
    EXPECT_EQ(length, 21);
    cert_buf_free(&name);
    ASSERT_EQ(cert_subject_name_get(wtls.get(), &type, &length, &name), CERT_OK);
    EXPECT_EQ(type, 0xF1);
    EXPECT_EQ(Bytes(name, name + length), TextIdentifier("Unit; Org; FI; Name; SN=4711"));
    cert_buf_free(&name);
    // The text subject's hash is over the name without its type byte.
    ASSERT_EQ(cert_subject_hash_get(wtls.get(), &hashLength, &a), CERT_OK);
    const Bytes text = TextIdentifier("Unit; Org; FI; Name; SN=4711");
    std::uint8_t digest[20];
    std::uint16_t digestLength = 0;
    cryptolib_hash(CRYPTOLIB_SHA1, text.data() + 1, static_cast<std::uint32_t>(text.size() - 1), digest,
                   &digestLength);
    EXPECT_EQ(Hex(a, 20), Hex(digest, 20));
    cert_buf_free(&a);
    std::uint8_t serialLength = 0;
    ASSERT_EQ(cert_serial_get(wtls.get(), &type, &serialLength, &name), CERT_OK);
    // The "SN=" label is not part of the value.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name), serialLength), "4711");
    EXPECT_EQ(type, 12);  // the string type of UTF-8
    cert_buf_free(&name);
    // No "SN=": no serial.
    Cert noSerial(CERT_TYPE_WTLS, Write([] {
                      Wtls w = WtlsOf("Issuer; Org", "Unit; Org");
                      w.signature = {5};
                      return w;
                  }()));
    EXPECT_EQ(cert_serial_get(noSerial.get(), &type, &serialLength, &name), CERT_ERR_NOT_FOUND);
    EXPECT_EQ(name, nullptr);
    // The previous call left 4 here, the length of "4711", so the zero shows that a failed call
    // resets the length.
    EXPECT_EQ(serialLength, 0);

    // An MD2 signature hash has no fingerprint.
    std::uint8_t fingerprintLength = 7;
    EXPECT_EQ(cert_fingerprint(leaf.get(), CERT_HASH_MD2, &fingerprintLength, &name), CERT_ERR_NO_MEMORY);
    EXPECT_EQ(fingerprintLength, 0);
    EXPECT_EQ(name, nullptr);
}

}  // namespace
