// The X.509 field reader on certificates made at test time by openssl and
// python3-cryptography (make_x509_certs.py), with what cryptography reads
// from them as the oracle.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "wim_pemba.h"
#include "wimi_test_certs.h"
#include "wimi_x509.h"

namespace wimi_x509_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string& CertFolder() { return wimi_test_cert_folder(); }
Bytes ReadFile(const std::string& name) { return wimi_test_cert_file(name); }

// A null view gives an empty vector, so an absent field and an empty one compare equal.
Bytes Of(WimiBuf view) { return view.data ? Bytes(view.data, view.data + view.length) : Bytes(); }
Bytes Of(const WimiDerCursor& element) { return Of(WimiBuf{element.start, element.total}); }
// A view, not a copy: `bytes` must outlive whatever is read from it, and its size must fit 16
// bits.
WimiBuf Buf(const Bytes& bytes) { return {bytes.data(), static_cast<std::uint16_t>(bytes.size())}; }
std::string Text(WimiBuf view) { return std::string(reinterpret_cast<const char*>(view.data), view.length); }
// Seven bytes: century, year in the century, month, day, hour, minute, second. {20, 49, 12, 31,
// 23, 59, 59} is the last second of 2049.
Bytes Time(std::initializer_list<int> v) { return Bytes(v.begin(), v.end()); }
Bytes Time(const std::uint8_t* t) { return Bytes(t, t + 7); }

class X509FieldReader : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(CertFolder().empty()) << "the test certificates were not made"; }

    // The certificate NAME.der read into `der` and its fields into `fields`.
    void Read(const std::string& name, int expected = 0) {
        // Replacing `der` ends the life of the buffer that the previous fields point into, so a
        // test that still needs them must move `der` away first.
        der = ReadFile(name + ".der");
        ASSERT_FALSE(der.empty()) << name;
        // A fatal failure here leaves Read only; the calling test goes on with whatever `fields`
        // then holds.
        ASSERT_EQ(wimi_x509_fields_read(Buf(der), &fields), expected) << name;
    }

    // Kept beside `fields` because the views in `fields` point into this buffer.
    Bytes der;
    WimiX509Fields fields;
};

// Every field of each certificate equals what cryptography reads from it.
TEST_F(X509FieldReader, FieldsEqualThePeersReading) {
    // Only the contents of the object identifiers, without tag and length, which is how the reader
    // hands them out. The two differ in the last byte.
    const Bytes sha1WithRsa = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x05};
    const Bytes rsaEncryption = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01};
    struct Row {
        const char* name;
        // 0 when the certificate has no version element, as in version 1; version 3 is encoded as
        // the number 2.
        std::uint8_t versionMarker;
        bool extensions;
    };
    for (const Row& row : {Row{"root_v1", 0, false}, Row{"ca_v3", 0x02, true}, Row{"leaf", 0x02, true},
                           Row{"leaf1023", 0x02, true}, Row{"dates", 0x02, false}, Row{"gentime", 0x02, false},
                           Row{"turn2050", 0x02, false}}) {
        SCOPED_TRACE(row.name);
        // The name is also the stem of the files holding the expected parts, such as
        // root_v1.serial and root_v1.tbs.
        const std::string n = row.name;
        Read(n);
        EXPECT_EQ(fields.versionMarker, row.versionMarker);
        EXPECT_EQ(Of(fields.serialNumber), ReadFile(n + ".serial"));
        EXPECT_EQ(Of(fields.signatureAlgorithm), sha1WithRsa);
        EXPECT_EQ(Of(fields.issuer), ReadFile(n + ".issuer"));
        EXPECT_EQ(Of(fields.subject), ReadFile(n + ".subject"));
        EXPECT_EQ(Of(fields.publicKeyAlgorithm), rsaEncryption);
        EXPECT_EQ(Of(fields.toBeSigned), ReadFile(n + ".tbs"));
        EXPECT_EQ(Of(fields.signature), ReadFile(n + ".sig"));
        EXPECT_EQ(fields.extensions.remaining > 0, row.extensions);

        WimiBuf modulus;
        WimiBuf exponent;
        // Fatal on failure, since the two views are not initialised and may only be read after
        // success.
        ASSERT_EQ(wimi_x509_rsa_key_read(fields.publicKey, &modulus, &exponent), 0);
        EXPECT_EQ(Of(modulus), ReadFile(n + ".n"));
        EXPECT_EQ(Of(exponent), ReadFile(n + ".e"));

        std::uint8_t* keyId = nullptr;
        std::uint16_t keyIdLength = 0;
        const Bytes aki = ReadFile(n + ".aki");
        // An empty .aki file content marks a certificate without an authority key identifier; the
        // getter must then return -1 and leave the pointer null.
        if (aki.empty()) {
            EXPECT_EQ(wimi_x509_authority_key_id_get(&fields.extensions, &keyId, &keyIdLength), -1);
            EXPECT_EQ(keyId, nullptr);
        } else {
            ASSERT_EQ(wimi_x509_authority_key_id_get(&fields.extensions, &keyId, &keyIdLength), 0);
            EXPECT_EQ(Bytes(keyId, keyId + keyIdLength), aki);
            // A copy, not a view into the certificate.
            EXPECT_TRUE(keyId < der.data() || keyId >= der.data() + der.size());
            // The identifier is a block the caller owns, so it is released here, inside the branch
            // where one was returned.
            wim_pemba_free_clear(&keyId);
        }
    }
}

// A 1024-bit modulus comes with a leading zero (129 bytes) and reads as 128
// bytes; a 1023-bit one is 128 bytes without it and stays as it is.
TEST_F(X509FieldReader, LeadingZeroOfTheModulusIsDropped) {
    for (const char* name : {"leaf", "leaf1023"}) {
        SCOPED_TRACE(name);
        Read(name);
        // Walks the key by hand to get the modulus as encoded: open the key, enter its SEQUENCE,
        // take the first INTEGER. This is compared with what the reader returns.
        WimiDerCursor key;
        WimiDerCursor sequence;
        WimiBuf encoded;
        ASSERT_EQ(wimi_der_open(&key, fields.publicKey), 0);
        ASSERT_EQ(wimi_der_element(&key, &sequence, 0x30), 0);
        ASSERT_EQ(wimi_der_get(&sequence, &encoded, 0x02), 0);
        WimiBuf modulus;
        WimiBuf exponent;
        ASSERT_EQ(wimi_x509_rsa_key_read(fields.publicKey, &modulus, &exponent), 0);
        // A DER INTEGER is signed. A 1024-bit modulus has its top bit set and needs a zero byte in
        // front to stay positive; a 1023-bit one has that bit clear and needs none.
        if (std::string(name) == "leaf") {
            EXPECT_EQ(encoded.length, 129);
            EXPECT_EQ(encoded.data[0], 0);
            EXPECT_EQ(modulus.length, 128);
            // Comparing addresses shows that the reader moves the view one byte on, 129 to 128
            // bytes, and copies nothing.
            EXPECT_EQ(modulus.data, encoded.data + 1);
        } else {
            EXPECT_EQ(encoded.length, 128);
            EXPECT_NE(encoded.data[0], 0);
            EXPECT_EQ(modulus.data, encoded.data);
            EXPECT_EQ(modulus.length, 128);
        }
        EXPECT_EQ(Of(exponent), (Bytes{0x01, 0x00, 0x01}));
    }
}

// UTCTime years 50 and up are of the 1900s, below 50 of the 2000s.
TEST_F(X509FieldReader, ValidityCenturyTurnsBetween49And50) {
    Read("dates");
    // The two dates sit on both sides of the turn: year digits 50 give century 19, year digits 49
    // give century 20.
    EXPECT_EQ(Time(fields.notBefore), Time({19, 50, 1, 1, 0, 0, 0}));
    EXPECT_EQ(Time(fields.notAfter), Time({20, 49, 12, 31, 23, 59, 59}));
}

// A notBefore without seconds is no UTCTime the reader takes: its 7 bytes
// stay 0, the rest of the certificate reads.
TEST_F(X509FieldReader, TimeWithoutSecondsLeavesZeroAndTheCertificateReads) {
    Read("leaf");
    // Copies the views, not the bytes they point to.
    const WimiX509Fields leaf = fields;
    // Moving a vector hands over its heap buffer, so the addresses in `leaf` stay valid while Read
    // fills `der` anew. A copy would have other addresses and leave them dangling.
    const Bytes leafDer = std::move(der);  // the buffer leaf's views point into
    Read("noseconds");
    EXPECT_EQ(Time(fields.notBefore), Time({0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Time(fields.notAfter), Time(leaf.notAfter));
    // Makes sure the comparison before it did not pass merely because both dates were zero.
    EXPECT_NE(leaf.notAfter[0], 0);
    EXPECT_EQ(Of(fields.subject), Of(leaf.subject));
    EXPECT_EQ(Of(fields.signature), Of(leaf.signature));
    // The two missing digits of the seconds are the whole difference in size, so the two
    // certificates must agree in the length of everything else.
    EXPECT_EQ(fields.toBeSigned.length, leaf.toBeSigned.length - 2);
}

// Dates from 2050 on are GeneralizedTime (RFC 5280); read with the century
// of their own, they no longer fail the certificate. Failing without the
// mend: 4 at the notAfter.
TEST_F(X509FieldReader, GeneralizedTimeReadsWithItsCentury) {
    Read("gentime");
    EXPECT_EQ(Time(fields.notBefore), Time({20, 20, 1, 1, 0, 0, 0}));
    // Year digits 60 under the UTCTime rule would give 1960; century 20 shows that it is taken
    // from the four digits of the date itself.
    EXPECT_EQ(Time(fields.notAfter), Time({20, 60, 6, 30, 12, 0, 0}));
    EXPECT_EQ(Of(fields.subject), ReadFile("gentime.subject"));
    // 2049 is the last UTCTime year, 2050 the first GeneralizedTime one.
    Read("turn2050");
    // The two dates are one second apart but in different encodings, so both readers are run on
    // one certificate.
    EXPECT_EQ(Time(fields.notBefore), Time({20, 49, 12, 31, 23, 59, 59}));
    EXPECT_EQ(Time(fields.notAfter), Time({20, 50, 1, 1, 0, 0, 0}));
    // Without seconds it is no GeneralizedTime the reader takes.
    Read("gentime_noseconds");
    EXPECT_EQ(Time(fields.notBefore), Time({20, 20, 1, 1, 0, 0, 0}));
    // Read expects status 0 here too: a date that is not taken leaves zeros without failing the
    // certificate, and the notBefore is not affected.
    EXPECT_EQ(Time(fields.notAfter), Time({0, 0, 0, 0, 0, 0, 0}));
}

// The names walk one RDN at a time, the first attribute of each.
TEST_F(X509FieldReader, NameWalksOneRdnAtATime) {
    Read("root_v1");
    struct Attribute {
        // The last byte of the attribute's object identifier; the check puts the common 0x55, 0x04
        // in front.
        std::uint8_t type;
        std::uint8_t tag;
        const char* value;
    };
    // /C=FI/O=Example/OU=Sales/CN=Example Root: C is a PrintableString.
    const Attribute expected[] = {{6, 0x13, "FI"}, {10, 0x0C, "Example"}, {11, 0x0C, "Sales"},
                                  {3, 0x0C, "Example Root"}};
    // A copy of the cursor, since each rdn_read moves it past one RDN; `fields.subject` keeps its
    // place.
    WimiDerCursor name = fields.subject;
    for (const Attribute& a : expected) {
        WimiX509Attribute attribute;
        ASSERT_EQ(wimi_x509_rdn_read(&name, &attribute), 0);
        EXPECT_EQ(Of(attribute.type), (Bytes{0x55, 0x04, a.type}));
        EXPECT_EQ(attribute.valueTag, a.tag);
        EXPECT_EQ(Text(attribute.value), a.value);
    }
    WimiX509Attribute attribute;
    // Four RDNs have been read, so a fifth call must report the end and not an error in the
    // encoding.
    EXPECT_EQ(wimi_x509_rdn_read(&name, &attribute), WIMI_DER_NO_MORE);
}

// The CA's extensions in order, with the critical flag only where given.
TEST_F(X509FieldReader, ExtensionsReadInOrderWithTheCriticalFlag) {
    Read("ca_v3");
    // The extensions cursor holds one SEQUENCE, which has to be entered before single extensions
    // can be read from `list`.
    WimiDerCursor outer = fields.extensions;
    WimiDerCursor list;
    ASSERT_EQ(wimi_der_element(&outer, &list, 0x30), 0);
    struct Row {
        std::uint8_t arc;
        // DER writes TRUE as 0xFF. 0 means the flag is absent, as its default is FALSE.
        std::uint8_t critical;
        Bytes value;
    };
    // An empty value means that only the identifier and the flag are compared. The order of the
    // rows is the order in the certificate, so adding an extension there means adding a row at the
    // same place.
    const Row rows[] = {{14, 0, {}}, {35, 0, {}}, {19, 0xFF, {0x30, 0x03, 0x01, 0x01, 0xFF}},
                        {15, 0, {0x03, 0x02, 0x01, 0x06}}};
    for (const Row& row : rows) {
        WimiX509Extension extension;
        ASSERT_EQ(wimi_x509_extension_read(&list, &extension), 0);
        EXPECT_EQ(Of(extension.id), (Bytes{0x55, 0x1D, row.arc}));
        EXPECT_EQ(extension.critical, row.critical);
        if (!row.value.empty()) EXPECT_EQ(Of(extension.value), row.value);
    }
    WimiX509Extension extension;
    EXPECT_EQ(wimi_x509_extension_read(&list, &extension), WIMI_DER_NO_MORE);
}

// In these rows 13 characters with a wrong last one give status 1, and any other length gives 2:
// "491231235959" has 12 characters, "20491231235959Z" has 15.
TEST(X509UtcTime, TextsAndTheirStatuses) {
    struct Row {
        const char* text;
        int status;
        Bytes out;
    };
    const Row rows[] = {
        {"491231235959Z", 0, {20, 49, 12, 31, 23, 59, 59}},
        {"500101000000Z", 0, {19, 50, 1, 1, 0, 0, 0}},
        {"000229120030Z", 0, {20, 0, 2, 29, 12, 0, 30}},
        {"491231235959X", 1, {0, 0, 0, 0, 0, 0, 0}},
        {"4912312359Z", 2, {0, 0, 0, 0, 0, 0, 0}},     // seconds omitted
        {"491231235959", 2, {0, 0, 0, 0, 0, 0, 0}},    // no Z
        {"20491231235959Z", 2, {0, 0, 0, 0, 0, 0, 0}}, // four-digit year
        {"", 2, {0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        std::uint8_t out[7];
        // Filled with a value no row expects, so that a refused text passes only if the reader
        // itself wrote the seven zeros.
        std::memset(out, 0xAA, sizeof out);
        const WimiBuf text{reinterpret_cast<const std::uint8_t*>(row.text),
                           static_cast<std::uint16_t>(std::strlen(row.text))};
        EXPECT_EQ(wimi_x509_utctime_read(text, out), row.status);
        EXPECT_EQ(Time(out), row.out);
    }
}

// Hand-built certificates: what the reader refuses, and the authority key
// identifier's search over malformed extensions.
TEST(X509Malformed, ReaderStatusesOfBrokenCertificates) {
    struct Row {
        const char* what;
        Bytes der;
        int status;
    };
    // The lengths decide the statuses. In "tbs longer than the certificate" the outer 3 bytes hold
    // 0x30, 0x05, 0x02: the inner element claims 5 bytes and has 1, so the reader reports no more
    // data. "version only" is well formed as far as it goes, and the read ends where the serial
    // number should start.
    const Row rows[] = {
        {"empty", {}, WIMI_DER_NO_DATA},
        {"not a SEQUENCE", {0x31, 0x00}, WIMI_DER_WRONG_TAG},
        {"no tbsCertificate", {0x30, 0x00}, WIMI_DER_NO_MORE},
        {"tbs longer than the certificate", {0x30, 0x03, 0x30, 0x05, 0x02}, WIMI_DER_NO_MORE},
        {"serial not an INTEGER", {0x30, 0x04, 0x30, 0x02, 0x04, 0x00}, WIMI_DER_WRONG_TAG},
        {"version only", {0x30, 0x07, 0x30, 0x05, 0xA0, 0x03, 0x02, 0x01, 0x02}, WIMI_DER_NO_MORE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        WimiX509Fields fields;
        EXPECT_EQ(wimi_x509_fields_read(Buf(row.der), &fields), row.status);
    }
}

TEST(X509Malformed, AuthorityKeyIdOfBrokenExtensionsIsNone) {
    // [3] { SEQUENCE { extension... } } around the given extensions.
    auto wrap = [](const Bytes& inner) {
        // One length byte is enough below 128. The longest row joins extensions of 16 and 15
        // bytes, so the lengths written are 31 and 33.
        Bytes seq = {0x30, static_cast<std::uint8_t>(inner.size())};
        seq.insert(seq.end(), inner.begin(), inner.end());
        Bytes outer = {0xA3, static_cast<std::uint8_t>(seq.size())};
        outer.insert(outer.end(), seq.begin(), seq.end());
        return outer;
    };
    // The identifier element 0x80 is there but has length 0, which counts as not found.
    const Bytes aki = {0x30, 0x0B, 0x06, 0x03, 0x55, 0x1D, 0x23, 0x04, 0x04, 0x30, 0x02, 0x80, 0x00};
    // Same sizes as `aki`, but 0x80 claims 5 bytes while its SEQUENCE ends right after the length
    // byte; reading on would leave the extension.
    const Bytes akiShort = {0x30, 0x0B, 0x06, 0x03, 0x55, 0x1D, 0x23, 0x04, 0x04, 0x30, 0x02, 0x80, 0x05};
    const Bytes akiGood = {0x30, 0x0D, 0x06, 0x03, 0x55, 0x1D, 0x23, 0x04, 0x06, 0x30, 0x04, 0x80, 0x02, 0xAB, 0xCD};
    // Its object identifier begins with the same three bytes as the sought one and has a fourth.
    // As it carries the same AB CD, it is the row with this extension alone that shows the length
    // is compared too.
    const Bytes otherOid = {0x30, 0x0E, 0x06, 0x04, 0x55, 0x1D, 0x23, 0x00, 0x04, 0x06,
                            0x30, 0x04, 0x80, 0x02, 0xAB, 0xCD};
    // The outer length is right but no value follows the object identifier. A good extension comes
    // after it in the row, so the expected -1 shows that the search ends at the broken one and
    // does not skip it.
    const Bytes broken = {0x30, 0x03, 0x06, 0x01, 0x55};
    struct Row {
        const char* what;
        Bytes extensions;
        int status;
        Bytes keyId;
    };
    const Row rows[] = {
        {"found", wrap(akiGood), 0, {0xAB, 0xCD}},
        {"after a longer OID", wrap([&] { Bytes b = otherOid; b.insert(b.end(), akiGood.begin(), akiGood.end()); return b; }()), 0, {0xAB, 0xCD}},
        {"longer OID only", wrap(otherOid), -1, {}},
        {"empty key identifier", wrap(aki), -1, {}},
        {"key identifier past its SEQUENCE", wrap(akiShort), -1, {}},
        {"broken extension before it", wrap([&] { Bytes b = broken; b.insert(b.end(), akiGood.begin(), akiGood.end()); return b; }()), -1, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        WimiDerCursor file;
        WimiDerCursor extensions;
        ASSERT_EQ(wimi_der_open(&file, Buf(row.extensions)), 0);
        // Enters the [3] element, so the getter receives a cursor standing before the SEQUENCE, as
        // it does from a real certificate.
        ASSERT_EQ(wimi_der_element(&file, &extensions, 0xA3), 0);
        std::uint8_t* keyId = nullptr;
        std::uint16_t length = 7;
        EXPECT_EQ(wimi_x509_authority_key_id_get(&extensions, &keyId, &length), row.status);
        // The length is looked at only when a pointer came back, so its starting value of 7 has no
        // part in the rows without an identifier.
        EXPECT_EQ(keyId ? Bytes(keyId, keyId + length) : Bytes(), row.keyId);
        wim_pemba_free_clear(&keyId);
    }
    // No extensions element at all.
    const WimiDerCursor none{};
    std::uint8_t* keyId = nullptr;
    std::uint16_t length = 0;
    EXPECT_EQ(wimi_x509_authority_key_id_get(&none, &keyId, &length), -1);
}

}  // namespace

}  // namespace wimi_x509_test
