// The security information of a secure page: the secure test, equality,
// key strengths, the fingerprint and the whole text for a server certificate
// made at test time (make_secinfo_certs.py, python3-cryptography), in the
// English texts of the language pack.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "SimConfig.h"
#include "ssl_srv_msgs.h"
#include "browser_test_support.h"
#include "cert.h"
#include "http_mem.h"
#include "language_pack.h"
#include "rzx_secinfo_ujx.h"
#include "rzx_string.h"
#include "text.h"
#include "text_ids.h"

namespace {

using bt::S;

// The defaults describe a connection that passes the secure test when a certificate comes with it:
// level 0 and a full-length block. They read as 16 * 8 = 128 bits of cipher key and 128 * 8 = 1024
// bits of server key.
struct Connection {
    std::uint16_t keyBytes = 16;
    std::uint16_t modulusBytes = 128;
    std::uint16_t suite = 5;
    std::uint8_t level = 0;
    // Only the length the block declares for itself. Parts allocates the full size whatever stands
    // here, so a smaller value tests the length check without a short buffer.
    std::uint16_t size = SSL_SUBBLOCK_CONNECTION_SIZE;
};

// High byte first, whatever the host's byte order: 0xFE01 is stored as FE, 01.
void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}

// Security parts as the loader hands them over (HTTP memory, owned by the
// record from then on); a null certificate leaves its part out.
HTTP_Delegate_Security* Parts(const Connection* connection, CertObject* cert) {
    // The records are static and used in turn, so a result holds only until the eighth call after
    // it. The counter runs on across tests. The blocks behind the pointers are allocated anew each
    // time.
    static HTTP_Delegate_Security parts[8];
    static int next = 0;
    HTTP_Delegate_Security* s = &parts[next++ % 8];
    *s = {1, nullptr, nullptr, nullptr};
    if (connection) {
        s->subBlockFE01 = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(SSL_SUBBLOCK_CONNECTION_SIZE));
        // Bytes that no line below sets must read as zero, not as leftover memory.
        std::memset(s->subBlockFE01, 0, SSL_SUBBLOCK_CONNECTION_SIZE);
        Put16(s->subBlockFE01, 0xFE01);
        Put16(s->subBlockFE01 + 2, connection->size);
        Put16(s->subBlockFE01 + SSL_SUBBLOCK_KEY_BYTES, connection->keyBytes);
        Put16(s->subBlockFE01 + SSL_SUBBLOCK_MODULUS_BYTES, connection->modulusBytes);
        Put16(s->subBlockFE01 + SSL_SUBBLOCK_CIPHER_SUITE, connection->suite);
        s->subBlockFE01[SSL_SUBBLOCK_LEVEL] = connection->level;
    }
    if (cert) {
        auto* block = static_cast<SSL_SubBlockCertificate*>(HTTP_Mem_Alloc(sizeof(SSL_SubBlockCertificate)));
        std::memset(block, 0, sizeof *block);
        Put16(block->id, 0xFF06);
        Put16(block->length, sizeof *block);
        // The pointer goes in as it is, with no further reference taken here. The tests therefore
        // delete the record first and release the certificate after it.
        block->certificate = cert;
        s->subBlockFF06 = reinterpret_cast<std::uint8_t*>(block);
    }
    return s;
}

// The made certificates' folder (made once per program, removed at its end).
struct MadeCertificates {
    std::string folder;
    MadeCertificates() {
        // A writable array, since mkdtemp puts the folder's real name over the X characters.
        char folderTemplate[] = "/tmp/secinfo_tests.XXXXXX";
        if (!mkdtemp(folderTemplate)) std::abort();
        folder = folderTemplate;
        const std::string command = std::string("/usr/bin/python3 '") + SECINFO_CERT_SCRIPT + "' '" + folder + "'";
        // A non-fatal failure: construction goes on, and only the test that first asked for a
        // certificate is marked. Later tests then find files missing.
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << "make_secinfo_certs.py failed";
    }
    ~MadeCertificates() { std::system(("rm -rf '" + folder + "'").c_str()); }
    // A file that can't be opened gives an empty string and no error of its own.
    std::string Read(const std::string& name) const {
        std::ifstream in(folder + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

// The static inside the function delays the script until the first certificate is wanted, and has
// the folder removed at program exit.
const MadeCertificates& Made() {
    static const MadeCertificates made;
    return made;
}

// A certificate object of a made certificate (phone memory).
CertObject* Certificate(const std::string& name) {
    const std::string der = Made().Read(name + ".der");
    CertObject* cert = nullptr;
    // The length is passed in 16 bits, so a made certificate must stay below 65,536 bytes. A
    // failed creation is reported but doesn't stop the test.
    EXPECT_EQ(cert_create(CERT_TYPE_X509, static_cast<std::uint16_t>(der.size()),
                          reinterpret_cast<const std::uint8_t*>(der.data()), &cert),
              CERT_OK);
    return cert;
}

// Gives each test the text settings and one certificate, "shop". Whatever a test makes beyond that
// it must free itself before TearDown.
class SecurityInformation : public bt::BrowserLeakTest {
protected:
    void SetUp() override {
        bt::BrowserLeakTest::SetUp();
        text_current_language = 35;
        text_records_use_for_test(nullptr, 0);
        const char* home = std::getenv("R740_HOME");
        SimConfigSetProperty("rundir", home ? (std::string(home) + "/").c_str() : "");
        SimConfigSetProperty("language_pack", "mos_data.ppm");
        ppm_unload_for_test();
        text_cache_reset_for_test();
        // The phone's memory is new for each case: the buffers a case before
        // made went with the old one.
        text_buffers_forget_for_test();
        // The text library keeps its two buffers once made.
        text_format(text_get(TEXT_ID(TXT_SECINFO_LABELS), text_current_language), 1);
        // Taken after the text library has made its lasting buffers, so they don't count as leaks,
        // and before the certificate, which TearDown has to give back.
        TakeBaseline();
        cert_ = Certificate("shop");
    }
    void TearDown() override {
        // Must come before the base class's TearDown, because the certificate was made after the
        // baseline.
        cert_release(&cert_);
        bt::BrowserLeakTest::TearDown();
    }
    // The record's text, freed.
    static std::string Text(const RZ_SecInfo* info) {
        // The caller owns the returned text, so it is copied into a std::string before it is
        // deleted.
        RZ_Ucs2* text = RZ_SecInfo_GetText(info);
        const std::string s = S(text);
        RZ_Str_Delete(text);
        return s;
    }
    CertObject* cert_ = nullptr;
};

TEST_F(SecurityInformation, TheWholeTextOfATestCertificate) {
    const Connection connection;
    RZ_SecInfo* info = RZ_SecInfo_New(Parts(&connection, cert_));
    ASSERT_NE(info, nullptr);
    // The text opens with a line for the level, which is empty at level 0; hence the leading
    // newline. The expected fingerprint comes from the script's own file.
    EXPECT_EQ(Text(info),
              "\nSecurity information\n"
              "Holder: Shop Org\n"
              "Issuer: Example Test CA Org\n"
              "Valid from: Feb 1, 2024\n"
              "Valid until: Dec 31, 2026\n"
              "Fingerprint: " + Made().Read("shop.sha1") + "\n"
              "Server key: 1024 bits (medium)\n"
              "Encryption: RC4, 128-bit key\n"
              "End of security information.");
    RZ_SecInfo_Delete(info);

    // A holder without an organisation is left out.
    CertObject* plain = Certificate("plain");
    info = RZ_SecInfo_New(Parts(&connection, plain));
    const std::string text = Text(info);
    EXPECT_EQ(text.find("Holder:"), std::string::npos) << text;
    // Matching across the line breaks also shows that nothing stands between issuer and dates.
    EXPECT_NE(text.find("\nIssuer: Example Test CA Org\nValid from: Feb 1, 2024\n"), std::string::npos) << text;
    RZ_SecInfo_Delete(info);
    cert_release(&plain);

    RZ_SecInfo* none = RZ_SecInfo_New(nullptr);
    EXPECT_EQ(Text(none), "No security information is available for this page.");
    RZ_SecInfo_Delete(none);
}

TEST_F(SecurityInformation, StrengthsCiphersLevelsAndTheFingerprint) {
    struct Case {
        Connection connection;
        const char* key;
        const char* encryption;
        const char* level;  // the first line
    };
    // The server key is given in bytes: 96 * 8 = 768 is weak, 128 * 8 = 1024 medium, 256 * 8 =
    // 2048 strong. Suite 10 has no cipher text, yet its "Encryption: " label stays.
    const Case cases[] = {
        {{16, 96, 5, 0}, "768 bits (weak)", "RC4, 128-bit key", ""},
        {{16, 128, 47, 1}, "1024 bits (medium)", "AES, 128-bit key", "Certificate expired."},
        {{32, 256, 53, 5}, "2048 bits (strong)", "AES, 256-bit key", "Certificate not trusted."},
        {{16, 256, 10, 9}, "2048 bits (strong)", "", "Not fully secure."},
    };
    for (const Case& c : cases) {
        RZ_SecInfo* info = RZ_SecInfo_New(Parts(&c.connection, cert_));
        const std::string text = Text(info);
        // At level 0 the first newline is at position 0, so the piece cut out is empty.
        EXPECT_EQ(text.substr(0, text.find('\n')), c.level);
        // The newlines at both ends make this match a whole line, not part of one.
        EXPECT_NE(text.find(std::string("\nServer key: ") + c.key + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find(std::string("\nEncryption: ") + c.encryption + "\n"), std::string::npos) << text;
        RZ_SecInfo_Delete(info);
    }
    // 20 bytes as 59 characters.
    RZ_SecInfo* info = RZ_SecInfo_New(Parts(&cases[0].connection, cert_));
    const std::string text = Text(info);
    // 13 is the length of the label with its space. Two characters for each of 20 bytes and 19
    // separators make 59.
    const auto at = text.find("Fingerprint: ") + 13;
    EXPECT_EQ(text.find('\n', at) - at, 59u);
    RZ_SecInfo_Delete(info);
}

TEST_F(SecurityInformation, SecureTestsAndEquality) {
    const Connection full, degraded{16, 128, 5, 1}, shortBlock{16, 128, 5, 0, 18};
    struct Case {
        const char* what;
        const Connection* connection;
        bool withCertificate;
        bool secure;
    };
    // Each row after the first spoils one condition only, so a wrong result points to the check
    // concerned.
    const Case cases[] = {{"level 0 with a certificate", &full, true, true},
                          {"degraded", &degraded, true, false},
                          {"no certificate", &full, false, false},
                          {"no connection part", nullptr, true, false},
                          {"a connection part too short", &shortBlock, true, false}};
    for (const Case& c : cases) {
        RZ_SecInfo* info = RZ_SecInfo_New(Parts(c.connection, c.withCertificate ? cert_ : nullptr));
        EXPECT_EQ(RZ_SecInfo_IsSecure(info), c.secure) << c.what;
        RZ_SecInfo_Delete(info);
    }
    EXPECT_FALSE(RZ_SecInfo_IsSecure(nullptr));

    // The flag.
    RZ_SecInfo* a = RZ_SecInfo_New(Parts(&full, cert_));
    // The flag is stored apart from the secure test: it starts at 0 even for parts which that test
    // accepts.
    EXPECT_EQ(RZ_SecInfo_GetSecure(a), 0);
    RZ_SecInfo_SetSecure(a, 1);
    EXPECT_EQ(RZ_SecInfo_GetSecure(a), 1);
    EXPECT_EQ(RZ_SecInfo_GetSecure(nullptr), 0);

    // Equal texts from other parts are equal; another holder is not; no
    // parts equal only no parts.
    CertObject* other = Certificate("other");
    RZ_SecInfo* b = RZ_SecInfo_New(Parts(&full, cert_));
    RZ_SecInfo* c = RZ_SecInfo_New(Parts(&full, other));
    RZ_SecInfo* none1 = RZ_SecInfo_New(nullptr);
    RZ_SecInfo* none2 = RZ_SecInfo_New(nullptr);
    // The flag of a is 1 by now and that of b still 0, so this also shows that equality ignores
    // it.
    EXPECT_TRUE(RZ_SecInfo_Equal(a, b));
    EXPECT_FALSE(RZ_SecInfo_Equal(a, c));
    // Tried in both orders, since either side may be the one without parts.
    EXPECT_FALSE(RZ_SecInfo_Equal(a, none1));
    EXPECT_FALSE(RZ_SecInfo_Equal(none1, a));
    EXPECT_TRUE(RZ_SecInfo_Equal(none1, none2));
    // Goes before the release of the second certificate, which c still refers to.
    for (RZ_SecInfo* each : {a, b, c, none1, none2}) RZ_SecInfo_Delete(each);
    cert_release(&other);
}

}  // namespace
