// Certificate decoding against certificates made at test time by openssl
// req/x509 (tests/make_wimi_certs.py), with openssl's and
// python3-cryptography's reading of each as the oracle; WTLS certificates
// from a small writer here.
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "wim_pemba.h"
#include "wimi_der.h"
#include "wimi_ds.h"
#include "wimi_x509.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes a pointer and a count because the decoded records hold their parts that way. The digits
// are lower case, which matters where the expected text is compared as it stands.
std::string Hex(const std::uint8_t* p, std::size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}
std::string Lower(std::string s) {
    // tolower is undefined for negative values, which a plain char may have, hence the cast to
    // unsigned char first.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
Bytes Sha1(const Bytes& b) {
    Bytes out(20);
    SHA1(b.data(), b.size(), out.data());
    return out;
}

// Making certificates means running an external script, so it is done once for the suite and the
// tests share the results. The folder and the expected values are static for that reason, and the
// tests only read them. Load and Expected depend on SetUpTestSuite having filled both.
class Certificates : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // An array and not a string literal, since mkdtemp writes the chosen name into it.
        char folder[] = "/tmp/wimi_ds_certs_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir_ = new std::string(folder);
        const std::string command = std::string("/usr/bin/python3 ") + WIMI_TEST_SCRIPT_DIR +
                                    "/make_wimi_certs.py " + *dir_ + " >" + *dir_ + "/log.txt 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << "see " << *dir_ << "/log.txt";
        // Each entry of expected.txt is three words: certificate, field and value. They are stored
        // under the first two joined by a space, such as "leaf serial". Reading stops at white
        // space, so a value cannot contain any.
        expected_ = new std::map<std::string, std::string>;
        std::ifstream in(*dir_ + "/expected.txt");
        std::string name, field, value;
        while (in >> name >> field >> value) (*expected_)[name + " " + field] = value;
    }
    static void TearDownTestSuite() {
        // The folder's name is needed for the removal, so the string is deleted only afterwards.
        std::system(("rm -rf " + *dir_).c_str());
        delete dir_;
        delete expected_;
    }
    // A file that cannot be opened gives an empty vector and no failure here; the decoding that
    // follows then fails.
    static Bytes Load(const std::string& name) {
        std::ifstream in(*dir_ + "/" + name + ".der", std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // An unknown entry gives an empty string. The authority key identifier check relies on this to
    // recognise a certificate that has none.
    static std::string Expected(const std::string& name, const std::string& field) {
        auto it = expected_->find(name + " " + field);
        return it == expected_->end() ? std::string() : it->second;
    }
    // The name text of the certificate's subject, through the field reader.
    static std::string SubjectText(const Bytes& der, std::uint16_t* length) {
        WimiX509Fields fields{};
        EXPECT_EQ(wimi_x509_fields_read(WimiBuf{der.data(), static_cast<std::uint16_t>(der.size())}, &fields), 0);
        // The pointer starts as a value that is not null, so a call that left it unset would not
        // pass for one that reported no text.
        std::uint8_t* text = reinterpret_cast<std::uint8_t*>(1);
        *length = wimi_ds_name_to_text(&fields.subject, &text);
        std::string s;
        if (text) {
            // The terminating zero lies behind the counted length, so `length` matches strlen of
            // the text.
            EXPECT_EQ(text[*length], 0) << "the text ends with a zero";
            s.assign(reinterpret_cast<char*>(text), *length);
        }
        // The text is a block from the service layer that belongs to the caller.
        wim_pemba_free(text);
        return s;
    }

    static std::string* dir_;
    static std::map<std::string, std::string>* expected_;
};
std::string* Certificates::dir_ = nullptr;
std::map<std::string, std::string>* Certificates::expected_ = nullptr;

// The text follows a fixed order of attributes, not the order in the certificate. Each attribute
// is used once, so a second common name is dropped, as "cn=First" shows. The last entry of
// all_slots is written with its dotted number in place of a short name. A name with no known
// attribute gives an empty text.
TEST_F(Certificates, NameTextTakesTheFirstOfEachKnownAttributeInItsOwnOrder) {
    struct Case {
        const char* certificate;
        const char* text;
    } const cases[] = {
        {"ca", "ou=Sales;o=Example;cn=Example CA"},
        {"two_cn", "cn=First"},
        {"org_surname", "o=Org;surname=Smith"},
        {"all_slots",
         "ou=Unit;o=Org;c=FI;cn=John Smith;st=Uusimaa;l=Espoo;title=Dr;dnQualifier=q1;email=js@example.com;"
         "name=JS;surname=Smith;givenname=John;initials=JQ;generationQualifier=III;2.5.4.5=42"},
        {"street_only", ""},
    };
    for (const Case& c : cases) {
        std::uint16_t length = 0;
        EXPECT_EQ(SubjectText(Load(c.certificate), &length), c.text) << c.certificate;
        EXPECT_EQ(length, std::strlen(c.text)) << c.certificate;
    }
}

TEST_F(Certificates, TheDecodedRecordIsWhatOpensslReads) {
    for (const char* name : {"ca", "leaf", "leaf_v1", "leaf_2060", "all_slots"}) {
        SCOPED_TRACE(name);
        const Bytes der = Load(name);
        WimiCertInfo* info = nullptr;
        WimiPublicKey key{};
        const std::uint8_t* tbs = nullptr;
        // 99 is none of the expected results, so a status that was not written is noticed.
        std::uint16_t tbsLength = 0, status = 99;
        std::uint8_t subjectDigest[20] = {}, issuerDigest[20] = {};
        const std::uint16_t length = wimi_ds_x509_cert_decode(der.data(), static_cast<std::uint16_t>(der.size()), &info,
                                                              &key, &tbs, &tbsLength, subjectDigest, issuerDigest,
                                                              &status);
        ASSERT_EQ(status, WIMI_DS_OK);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(length, der.size());
        EXPECT_EQ(std::to_string(tbsLength), Expected(name, "tbs_length"));
        // The to-be-signed part is returned as a pointer into the input, not as a copy, so it is
        // valid only as long as `der`. The offset 4 is the outer header: one tag byte, 0x82 and
        // two length bytes.
        EXPECT_EQ(tbs, der.data() + 4);
        EXPECT_EQ(info->format, WIMI_CERT_X509);
        // The same number marks an X.509 name among the WTLS identifier types in the
        // IdentifierKinds test.
        EXPECT_EQ(info->issuerIdentifierType, 255);
        EXPECT_EQ(info->issuerCharset, 3);
        EXPECT_EQ(info->subjectCharset, 3);
        EXPECT_EQ(Hex(info->certificateDigest, 20), Lower(Expected(name, "fingerprint")));
        EXPECT_EQ(Hex(subjectDigest, 20), Expected(name, "subject_hash"));
        EXPECT_EQ(Hex(issuerDigest, 20), Expected(name, "issuer_hash"));
        // Both sides are lowered, so the case in which the expected value was written does not
        // matter.
        EXPECT_EQ(Lower(Hex(info->serial, info->serialLength)), Lower(Expected(name, "serial")));
        EXPECT_EQ(std::to_string(info->notBefore), Expected(name, "not_before_s"));
        EXPECT_EQ(std::to_string(info->notAfter), Expected(name, "not_after_s"));
        // The identifier is optional: a certificate without one must leave a null pointer, not a
        // block of zeros.
        const std::string aki = Expected(name, "authority_key_id");
        if (aki.empty())
            EXPECT_EQ(info->authorityKeyId, nullptr);
        else
            EXPECT_EQ(Hex(info->authorityKeyId, 20), aki);
        EXPECT_EQ(info->keyKind, WIMI_KEY_RSA);
        EXPECT_EQ(info->keyBits, 1024);
        ASSERT_NE(info->publicKeyHash, nullptr);
        EXPECT_EQ(Hex(info->publicKeyHash, 20), Expected(name, "key_hash"));
        EXPECT_EQ(key.keyType, WIMI_KEY_RSA);
        EXPECT_EQ(Hex(key.modulus, key.modulusLength), Expected(name, "modulus"));
        EXPECT_EQ(Hex(key.exponent, key.exponentLength), Expected(name, "exponent"));
        EXPECT_EQ(Hex(key.signature, key.signatureLength), Expected(name, "signature"));
        // The key parts and the certificate record are separate allocations, each with its own
        // release call. Freeing one does not free the other.
        wim_pemba_free_typed_record(&key);
        wim_pemba_free_record(info);
    }
    // The leaf's names as text.
    const Bytes leaf = Load("leaf");
    // Only the record is asked for and all other outputs are null. The names are filled in all the
    // same, while the key kind stays 0 and the key hash null, because these come with the key
    // output.
    WimiCertInfo* info = nullptr;
    ASSERT_NE(wimi_ds_x509_cert_decode(leaf.data(), static_cast<std::uint16_t>(leaf.size()), &info, nullptr, nullptr,
                                       nullptr, nullptr, nullptr),
              0);
    // The stored names carry an explicit length and follow the fixed attribute order of the name
    // text test, so "o" comes before "c" and "cn".
    EXPECT_EQ(std::string(reinterpret_cast<char*>(info->subject), info->subjectLength), "o=Leaf Org;c=FI;cn=leaf.example");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(info->issuer), info->issuerLength), "ou=Sales;o=Example;cn=Example CA");
    EXPECT_EQ(info->keyKind, 0) << "no key asked for";
    EXPECT_EQ(info->publicKeyHash, nullptr);
    wim_pemba_free_record(info);
}

// The to-be-signed part's signature algorithm OID, the first one in the
// certificate, changed to another of the PKCS#1 arc.
Bytes WithSignatureAlgorithm(Bytes der, std::uint8_t last) {
    // The second byte announces 9 content bytes and only 8 follow here. The missing ninth is the
    // one that selects the algorithm.
    static const std::uint8_t arc[] = {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01};
    auto at = std::search(der.begin(), der.end(), std::begin(arc), std::end(arc));
    // The search runs from the front, so it stops at the copy inside the to-be-signed part and
    // leaves the one beside the signature alone. Indexing by the size of `arc` lands on the byte
    // right behind the match.
    if (at != der.end()) at[sizeof(arc)] = last;
    return der;
}

// The check runs only when a key output is passed and the certificate is signed by itself. The
// rows separate three refusals: a signature that does not match, an algorithm the decoder does not
// accept, and one that it accepts but the crypto layer does not offer.
TEST_F(Certificates, ASelfSignedCertificatesSignatureIsCheckedWithTheExactDigestInfo) {
    const Bytes ca = Load("ca");
    Bytes flipped = ca;
    // The signature is the last field of a certificate, so changing the final byte damages it and
    // nothing else. The record still decodes, which is why the same bytes pass without a key
    // output.
    flipped.back() ^= 0x01;
    struct Case {
        const char* what;
        Bytes der;
        bool withKey;
        std::uint16_t status;
    } const cases[] = {
        {"sha1WithRSAEncryption as signed", ca, true, WIMI_DS_OK},
        {"md5WithRSAEncryption as signed", Load("self_md5"), true, WIMI_DS_OK},
        {"one signature bit changed", flipped, true, WIMI_DS_SIGNATURE_BAD},
        {"the same without a key output", flipped, false, WIMI_DS_OK},
        // A well-padded block ending in the right digest, 15 other bytes in
        // place of the DigestInfo: passes an "ends with" check.
        {"bytes other than the DigestInfo before the digest", Load("ca_forged"), true, WIMI_DS_SIGNATURE_BAD},
        {"sha256WithRSAEncryption", Load("self_sha256"), true, WIMI_DS_MALFORMED},
        {"md2WithRSAEncryption, which the crypto layer does not offer", WithSignatureAlgorithm(ca, 2), true,
         WIMI_DS_BAD_ARGUMENT},
        {"md5 in the to-be-signed part, a sha1 signature", WithSignatureAlgorithm(ca, 4), true,
         WIMI_DS_SIGNATURE_BAD},
        {"a leaf is not checked", Load("leaf"), true, WIMI_DS_OK},
    };
    for (const Case& c : cases) {
        WimiCertInfo* info = nullptr;
        // Zeroed for each row, so the release at the end of the loop is well defined even when
        // decoding stopped before the key was filled.
        WimiPublicKey key{};
        std::uint16_t status = 99;
        const std::uint16_t length =
            wimi_ds_x509_cert_decode(c.der.data(), static_cast<std::uint16_t>(c.der.size()), &info,
                                     c.withKey ? &key : nullptr, nullptr, nullptr, nullptr, nullptr, &status);
        EXPECT_EQ(status, c.status) << c.what;
        // A refusal is visible in both results: the status names the reason and the length is 0.
        EXPECT_EQ(length, c.status == WIMI_DS_OK ? c.der.size() : 0u) << c.what;
        // This differs from the WTLS decoder, which gives a null record on refusal. Here the
        // caller has a record to free even after a failed check.
        EXPECT_NE(info, nullptr) << c.what << ": the record stays with the caller";
        wim_pemba_free_typed_record(&key);
        wim_pemba_free_record(info);
    }
}

// Two kinds of refusal are told apart. Bytes that cannot be read as a certificate give
// WIMI_DS_FAILED, while one that can be read but whose name yields no text gives
// WIMI_DS_MALFORMED.
TEST_F(Certificates, RefusedCertificates) {
    const Bytes ca = Load("ca");
    struct Case {
        const char* what;
        Bytes der;
        std::uint16_t status;
    } const cases[] = {
        {"a name of a streetAddress only", Load("street_only"), WIMI_DS_MALFORMED},
        {"cut one byte short", Bytes(ca.begin(), ca.end() - 1), WIMI_DS_FAILED},
        {"not a certificate", Bytes{0x04, 0x02, 0x01, 0x02}, WIMI_DS_FAILED},
    };
    for (const Case& c : cases) {
        WimiCertInfo* info = nullptr;
        std::uint16_t status = 99;
        EXPECT_EQ(wimi_ds_x509_cert_decode(c.der.data(), static_cast<std::uint16_t>(c.der.size()), &info, nullptr,
                                           nullptr, nullptr, nullptr, nullptr, &status),
                  0)
            << c.what;
        EXPECT_EQ(status, c.status) << c.what;
        wim_pemba_free_record(info);
    }
    // Trailing bytes after the certificate are not counted.
    Bytes longer = ca;
    // The returned length comes from the certificate's own header and not from the size passed in,
    // so a caller can find the end of a certificate in a larger buffer.
    longer.insert(longer.end(), {0, 0, 0});
    WimiCertInfo* info = nullptr;
    EXPECT_EQ(wimi_ds_x509_cert_decode(longer.data(), static_cast<std::uint16_t>(longer.size()), &info, nullptr,
                                       nullptr, nullptr, nullptr, nullptr),
              ca.size());
    wim_pemba_free_record(info);
}

TEST(WimiDsTime, X509TimesAsSecondsSince1970) {
    struct Case {
        // Century, year, month, day, hour, minute and second, one byte each: {20, 49, ...} is the
        // year 2049.
        std::uint8_t time[7];
        std::uint32_t seconds;
    } const cases[] = {
        {{20, 49, 12, 31, 23, 59, 59}, 2524607999u},
        {{19, 99, 12, 31, 23, 59, 59}, 946684799u},
        {{20, 0, 2, 29, 12, 0, 0}, 951825600u},
        {{19, 70, 1, 1, 0, 0, 0}, 0u},
        {{0, 0, 0, 0, 0, 0, 0}, 0u},  // a time the field reader could not read
    };
    // The row for 29 February 2000 covers a century year that is a leap year: 946684800 for 1
    // January, plus 59 days and 12 hours, is 951825600. The last two rows both give 0, so the
    // result alone does not tell 1970 from an unreadable time.
    for (const Case& c : cases) EXPECT_EQ(wimi_ds_time_to_seconds(c.time), c.seconds) << int(c.time[1]);
}

// ---- WTLS ----

// A WTLS certificate: version, signature algorithm, issuer identifier,
// validity, subject identifier, public key, signature.
struct Wtls {
    // The defaults form a certificate that the decoder accepts. A test changes one field and
    // encodes again, so the outcome can be put down to that field.
    std::uint8_t version = 1;
    std::uint8_t signatureAlgorithm = 2;
    // Type 1, a two-byte character set with the high byte first, the length 5 and then the text.
    // The binary form used for the subject has no character set, only type, length and bytes.
    Bytes issuer = {1, 0x00, 0x04, 5, 'I', 's', 's', 'u', 'r'};  // text, charset 4
    std::uint32_t notBefore = 1000000000u, notAfter = 2000000000u;
    Bytes subject = {2, 3, 'S', 'u', 'b'};                       // binary
    std::uint8_t keyType = 2;
    std::uint8_t parameterIndex = 0;
    Bytes exponent = {0x01, 0x00, 0x01};
    // 128 bytes are the 1024 bits expected as the key size. The content is a filler, as is the
    // signature's.
    Bytes modulus = Bytes(128, 0xA5);
    Bytes signature = Bytes(128, 0x5A);

    // Writes the fields in order without checking them, which lets tests produce certificates that
    // must be refused. A new length or type in a field goes out exactly as it was set.
    Bytes Encode() const {
        Bytes b = {version, signatureAlgorithm};
        b.insert(b.end(), issuer.begin(), issuer.end());
        // Times go out as four bytes, highest first: 1000000000 is 0x3B9ACA00 and becomes 3B 9A CA
        // 00.
        for (std::uint32_t v : {notBefore, notAfter})
            for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
        b.insert(b.end(), subject.begin(), subject.end());
        b.push_back(keyType);
        b.push_back(parameterIndex);
        // Each part has a two-byte length in front, high byte first: 128 is written as 00 80 and
        // 1501 as 05 DD.
        for (const Bytes* part : {&exponent, &modulus, &signature}) {
            b.push_back(static_cast<std::uint8_t>(part->size() >> 8));
            b.push_back(static_cast<std::uint8_t>(part->size()));
            b.insert(b.end(), part->begin(), part->end());
        }
        return b;
    }
};

TEST(WimiDsWtls, ACertificateDecodesWithItsIdentifiersKeyAndDigests) {
    const Wtls w;
    const Bytes der = w.Encode();
    WimiCertInfo* info = nullptr;
    WimiPublicKey key{};
    std::uint8_t subjectDigest[20] = {}, issuerDigest[20] = {};
    std::uint16_t status = 99;
    ASSERT_EQ(wimi_ds_wtls_cert_decode(der.data(), static_cast<std::uint16_t>(der.size()), &info, &key, subjectDigest,
                                       issuerDigest, &status),
              der.size());
    // The signature is a filler, so this status also shows that decoding a certificate with
    // different issuer and subject does not verify it.
    ASSERT_EQ(status, WIMI_DS_OK);
    EXPECT_EQ(info->format, WIMI_CERT_WTLS);
    EXPECT_EQ(info->issuerIdentifierType, 1);
    EXPECT_EQ(info->issuerCharset, 4);
    // A binary identifier carries no character set. The record then holds 3, the same value as for
    // X.509 names.
    EXPECT_EQ(info->subjectCharset, 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(info->issuer), info->issuerLength), "Issur");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(info->subject), info->subjectLength), "Sub");
    EXPECT_EQ(info->notBefore, w.notBefore);
    EXPECT_EQ(info->notAfter, w.notAfter);
    EXPECT_EQ(info->keyKind, WIMI_KEY_RSA);
    EXPECT_EQ(info->keyBits, 1024);
    // Digests: the text identifier over charset, length and name; the
    // binary one over length and name; the certificate over every byte.
    EXPECT_EQ(Bytes(issuerDigest, issuerDigest + 20), Sha1(Bytes(w.issuer.begin() + 1, w.issuer.end())));
    EXPECT_EQ(Bytes(subjectDigest, subjectDigest + 20), Sha1(Bytes(w.subject.begin() + 1, w.subject.end())));
    EXPECT_EQ(Bytes(info->certificateDigest, info->certificateDigest + 20), Sha1(der));
    // The hash covers the modulus alone, without the exponent or the length in front.
    EXPECT_EQ(Bytes(info->publicKeyHash, info->publicKeyHash + 20), Sha1(w.modulus));
    EXPECT_EQ(key.keyType, 2);
    EXPECT_EQ(key.hashAlgorithm, WIMI_HASH_SHA1);
    EXPECT_EQ(Bytes(key.modulus, key.modulus + key.modulusLength), w.modulus);
    EXPECT_EQ(Bytes(key.exponent, key.exponent + key.exponentLength), w.exponent);
    EXPECT_EQ(Bytes(key.signature, key.signature + key.signatureLength), w.signature);
    wim_pemba_free_typed_record(&key);
    wim_pemba_free_record(info);
}

TEST(WimiDsWtls, IdentifierKinds) {
    Bytes hash(20);
    for (int i = 0; i < 20; ++i) hash[i] = static_cast<std::uint8_t>(i * 7);
    // A key hash identifier is the type byte and 20 raw bytes, with no length between them.
    Bytes keyHashId = {254};
    keyHashId.insert(keyHashId.end(), hash.begin(), hash.end());
    // What the digest covers depends on the type: the binary form includes its length byte, the
    // X.509 name does not, and a key hash is taken over as it is, without hashing it again.
    struct Case {
        const char* what;
        Bytes identifier;
        std::uint16_t status;
        Bytes digestOver;  // empty: the digest is `hash` itself
    } const cases[] = {
        {"text", {1, 0, 106, 2, 'a', 'b'}, WIMI_DS_OK, {0, 106, 2, 'a', 'b'}},
        {"binary", {2, 2, 0xAB, 0xCD}, WIMI_DS_OK, {2, 0xAB, 0xCD}},
        {"key_hash_sha", keyHashId, WIMI_DS_OK, {}},
        {"x509_name", {255, 3, 0x30, 0x01, 0x00}, WIMI_DS_OK, {0x30, 0x01, 0x00}},
        {"type 0", {0, 1, 'x'}, WIMI_DS_MALFORMED, {}},
        {"type 3", {3, 1, 'x'}, WIMI_DS_MALFORMED, {}},
    };
    for (const Case& c : cases) {
        Wtls w;
        // Only the issuer is replaced. The subject keeps its valid default, so a refusal can come
        // only from the identifier under test.
        w.issuer = c.identifier;
        const Bytes der = w.Encode();
        WimiCertInfo* info = nullptr;
        std::uint8_t issuerDigest[20] = {};
        std::uint16_t status = 99;
        const std::uint16_t length = wimi_ds_wtls_cert_decode(der.data(), static_cast<std::uint16_t>(der.size()), &info,
                                                              nullptr, nullptr, issuerDigest, &status);
        EXPECT_EQ(status, c.status) << c.what;
        // A refused certificate has no record, so the checks that read `info` have to be skipped.
        if (c.status != WIMI_DS_OK) {
            EXPECT_EQ(length, 0) << c.what;
            EXPECT_EQ(info, nullptr) << c.what;
            continue;
        }
        EXPECT_EQ(length, der.size()) << c.what;
        EXPECT_EQ(info->issuerIdentifierType, c.identifier[0]) << c.what;
        // An empty digestOver selects the raw hash. The refused rows leave it empty too, but they
        // do not get this far.
        const Bytes digest = c.digestOver.empty() ? hash : Sha1(c.digestOver);
        EXPECT_EQ(Bytes(issuerDigest, issuerDigest + 20), digest) << c.what;
        wim_pemba_free_record(info);
    }
}

TEST(WimiDsWtls, RefusedCertificatesGiveLengthZeroAndReleaseTheirRecords) {
    // An unknown key type is refused with or without a key output. A signature algorithm other
    // than 2 matters only when the key is wanted, and the accepted cases further down cover the
    // other half of that rule.
    struct Case {
        const char* what;
        void (*change)(Wtls&);
        bool withKey;
    } const cases[] = {
        {"version 2", [](Wtls& w) { w.version = 2; }, true},
        {"key type 3", [](Wtls& w) { w.keyType = 3; }, true},
        {"key type 3 without a key output", [](Wtls& w) { w.keyType = 3; }, false},
        {"signature algorithm 1 with a key output", [](Wtls& w) { w.signatureAlgorithm = 1; }, true},
        {"parameter index 1", [](Wtls& w) { w.parameterIndex = 1; }, true},
        {"an empty exponent", [](Wtls& w) { w.exponent.clear(); }, true},
        {"a 1501-byte modulus", [](Wtls& w) { w.modulus.assign(1501, 0xA5); }, true},
        {"a 1501-byte exponent", [](Wtls& w) { w.exponent.assign(1501, 0x01); }, true},
    };
    for (const Case& c : cases) {
        Wtls w;
        c.change(w);
        const Bytes der = w.Encode();
        // The start value is deliberately not null, so the check below proves that a refusal
        // writes null to the output and does not merely leave it alone.
        WimiCertInfo* info = reinterpret_cast<WimiCertInfo*>(1);
        WimiPublicKey key{};
        std::uint16_t status = 99;
        EXPECT_EQ(wimi_ds_wtls_cert_decode(der.data(), static_cast<std::uint16_t>(der.size()), &info,
                                           c.withKey ? &key : nullptr, nullptr, nullptr, &status),
                  0)
            << c.what;
        EXPECT_EQ(status, WIMI_DS_MALFORMED) << c.what;
        EXPECT_EQ(info, nullptr) << c.what;
        // A refusal leaves no key parts with the caller either, so neither the record nor the key
        // needs to be released here.
        EXPECT_EQ(key.modulus, nullptr) << c.what;
        EXPECT_EQ(key.signature, nullptr) << c.what;
    }
    // At the limits: 1500-byte parts are taken, a signature algorithm other
    // than rsa_sha without a key output too.
    for (void (*change)(Wtls&) : {+[](Wtls& w) { w.modulus.assign(1500, 0xA5); },
                                  +[](Wtls& w) { w.exponent.assign(1500, 0x01); },
                                  +[](Wtls& w) { w.signatureAlgorithm = 1; }}) {
        Wtls w;
        change(w);
        // The case with signature algorithm 1 must go without a key output, as it is refused with
        // one. The cases at 1500 bytes keep algorithm 2 and do ask for the key.
        const bool withKey = w.signatureAlgorithm == 2;
        const Bytes der = w.Encode();
        WimiCertInfo* info = nullptr;
        WimiPublicKey key{};
        EXPECT_EQ(wimi_ds_wtls_cert_decode(der.data(), static_cast<std::uint16_t>(der.size()), &info,
                                           withKey ? &key : nullptr, nullptr, nullptr),
                  der.size());
        wim_pemba_free_typed_record(&key);
        wim_pemba_free_record(info);
    }
    // Cut at every length; a size 0 and missing arguments.
    const Bytes der = Wtls{}.Encode();
    // The full size is left out because it decodes. Any shorter cut loses at least the last
    // signature byte, and n = 0 covers the empty input.
    for (std::size_t n = 0; n < der.size(); ++n) {
        WimiCertInfo* info = nullptr;
        WimiPublicKey key{};
        ASSERT_EQ(wimi_ds_wtls_cert_decode(der.data(), static_cast<std::uint16_t>(n), &info, &key, nullptr, nullptr), 0)
            << n;
        // Cuts late in the data fall after the identifiers and the modulus, so these two checks
        // cover what was already read by the time the end was noticed.
        ASSERT_EQ(info, nullptr);
        ASSERT_EQ(key.modulus, nullptr);
    }
    std::uint16_t status = 0;
    // No input pointer counts as a wrong argument and not as a malformed certificate, and the
    // status is written even though the other outputs are null.
    EXPECT_EQ(wimi_ds_wtls_cert_decode(nullptr, 10, nullptr, nullptr, nullptr, nullptr, &status), 0);
    EXPECT_EQ(status, WIMI_DS_BAD_ARGUMENT);
}

}  // namespace
