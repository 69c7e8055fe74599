// The handshake routines over hand-built connection records: the client's
// messages byte for byte, the server's messages as a server sends them
// (certificates made by openssl at test time and parsed by the certificate
// library), the hashes, signatures and pending keys against libcrypto.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rc4.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <unistd.h>

#include "wap_trace_capture.h"
#include "cert.h"
#include "cryptolib.h"
#include "hs_support.h"
#include "os_mem.h"
#include "ssl_hs_msgs.h"
#include "wim_msg.h"

namespace hs_msgs_test {
namespace {

using hs::Be;
using hs::Bytes;
using hs::Cat;
using hs::Ev;
using hs::HsEvent;
using hs::HsMessage;
using hs::TestConn;

// ---- Certificates made by openssl ----

struct Made {
    // Stays empty when no folder could be made, which tells the destructor that there is nothing
    // to remove.
    std::string folder;
    bool ok = false;
    // Runs the openssl calls as one shell command joined by &&, so the first failure ends it and
    // ok stays false. The result is a 1024-bit CA, a leaf signed by it, and a self-signed 512-bit
    // certificate for the case of a signer's key that is too short. Tests that read the files
    // assert ok first.
    Made() {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char folderTemplate[] = "/tmp/ssl_hs_msgs_tests.XXXXXX";
        const char* made = mkdtemp(folderTemplate);
        if (!made) return;
        folder = made;
        const std::string d = folder + "/";
        const std::string q = " >/dev/null 2>&1";
        // The CA certificate is written as DER, which is why the signing step has to say -CAform
        // DER. The private keys stay PEM, the form PrivateKey reads.
        const std::string script =
            "openssl req -x509 -newkey rsa:1024 -nodes -keyout " + d + "ca.pem -outform DER -out " + d +
            "ca.der -subj '/O=HS Test/CN=HS Test CA' -days 2 -sha1" + q + " && openssl req -newkey rsa:1024 -nodes -keyout " +
            d + "leaf.pem -out " + d + "leaf.csr -subj /CN=localhost" + q + " && openssl x509 -req -in " + d +
            "leaf.csr -CA " + d + "ca.der -CAform DER -CAkey " + d + "ca.pem -set_serial 5 -days 2 -sha1 -outform DER -out " +
            d + "leaf.der" + q + " && openssl req -x509 -newkey rsa:512 -nodes -keyout " + d + "small.pem -outform DER -out " +
            d + "small.der -subj /CN=small -days 2 -sha1" + q;
        ok = std::system(script.c_str()) == 0;
    }
    // Runs at the end of the process, as Certs keeps the object in a static. The check for an
    // empty name keeps rm from being called without a folder.
    ~Made() {
        if (!folder.empty()) std::system(("rm -rf '" + folder + "'").c_str());
    }
    // A file that is missing reads as an empty vector and raises no error, so a caller has to
    // check for that or rely on ok.
    Bytes File(const std::string& name) const {
        std::ifstream in(folder + "/" + name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

const Made& Certs() {
    // Built on the first call and shared from then on, so the slow key generation runs once for
    // the whole program.
    static Made made;
    return made;
}

// The certificate's public key as the WIM hands it over (parsed by the
// certificate library).
CryptolibRsaKey* KeyOf(const Bytes& der) {
    CertObject* cert = nullptr;
    if (cert_create(CERT_TYPE_X509, static_cast<std::uint16_t>(der.size()), der.data(), &cert) != CERT_OK) return nullptr;
    CryptolibRsaKey* key = nullptr;
    // A failed read leaves through the same path as a good one, so the certificate is released
    // either way.
    if (cert_public_key_get(cert, &key) != CERT_OK) key = nullptr;
    // The certificate goes while the key is handed on; the caller has to free the key or give it
    // to a connection record.
    cert_release(&cert);
    return key;
}

// Gives null when the file is missing or holds no key. The caller frees the result with
// EVP_PKEY_free.
EVP_PKEY* PrivateKey(const std::string& name) {
    const std::string path = Certs().folder + "/" + name + ".pem";
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return nullptr;
    EVP_PKEY* key = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    return key;
}

// A PKCS#1 type-1 block over raw bytes (the TLS 1.0 / SSL 3.0 RSA signature).
Bytes RawSign(EVP_PKEY* key, const Bytes& data) {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
    // As large as the modulus, 128 bytes for a 1024-bit key. The size goes in through n as room
    // and comes back as the length written.
    Bytes out(EVP_PKEY_get_size(key));
    std::size_t n = out.size();
    // No digest is set on the context, so libcrypto pads the bytes as they are, without the
    // DigestInfo prefix of an ordinary signature. A failure at one of the steps gives an empty
    // signature.
    if (EVP_PKEY_sign_init(ctx) != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) != 1 ||
        EVP_PKEY_sign(ctx, out.data(), &n, data.data(), data.size()) != 1)
        out.clear();
    else
        out.resize(n);
    EVP_PKEY_CTX_free(ctx);
    return out;
}

Bytes Digest(const EVP_MD* md, const Bytes& data) {
    // Room for the longest digest, cut afterwards to the length reported: 16 for MD5, 20 for
    // SHA-1.
    Bytes out(EVP_MAX_MD_SIZE);
    unsigned n = 0;
    EVP_Digest(data.data(), data.size(), out.data(), &n, md, nullptr);
    out.resize(n);
    return out;
}

// The same seed gives the same 32 bytes, so a test can build the random again instead of keeping
// it, and two different seeds differ in every byte.
Bytes Random(std::uint8_t seed) {
    Bytes r(32);
    for (std::size_t i = 0; i < r.size(); ++i) r[i] = static_cast<std::uint8_t>(seed + 3 * i);
    return r;
}

// The step of 7 is odd, so values repeat only after 256 bytes. A run shifted by one byte or taken
// from the wrong place therefore shows in a comparison.
Bytes Fill(std::size_t n, std::uint8_t seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + 7 * i);
    return b;
}

Bytes ClientRandomOf(const TestConn& t) { return Bytes(t.c.clientRandom, t.c.clientRandom + 32); }

// ---- Server messages as a server sends them ----

Bytes ServerHelloBody(std::uint16_t version, const Bytes& random, const Bytes& id, std::uint16_t suite,
                      std::uint8_t compression) {
    return Cat({Be(version, 2), random, {static_cast<std::uint8_t>(id.size())}, id, Be(suite, 2), {compression}});
}

// Puts a 3-byte length before each certificate and another before the whole list. With the 4-byte
// handshake header the list length is at bytes 4 to 6 and the first entry at byte 7.
Bytes CertificateMessage(const std::vector<Bytes>& chain) {
    Bytes list;
    for (const Bytes& c : chain) list = Cat({list, Be(static_cast<std::uint32_t>(c.size()), 3), c});
    return HsMessage(SSL_HS_CERTIFICATE, Cat({Be(static_cast<std::uint32_t>(list.size()), 3), list}));
}

// The subject of a DER certificate as a DER Name (a distinguished name of a
// CertificateRequest).
Bytes SubjectDer(const Bytes& der) {
    // d2i_X509 moves the pointer it is given past what it has read, so it gets a copy.
    const unsigned char* p = der.data();
    X509* x = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    Bytes out;
    if (!x) return out;
    // Null tells i2d_X509_NAME to allocate the output itself; that is why it is freed with
    // OPENSSL_free.
    unsigned char* buf = nullptr;
    const int n = i2d_X509_NAME(X509_get_subject_name(x), &buf);
    if (n > 0) out.assign(buf, buf + n);
    OPENSSL_free(buf);
    X509_free(x);
    return out;
}

// ---- WIM answers laid out as the WIM server sends them ----

template <typename T>
struct WimAnswer {
    // The sizeof(T) extra bytes keep a whole T inside the block even when the answer's tail is
    // empty. The zero fill gives a value to the fields a test does not set.
    explicit WimAnswer(std::size_t bytes) : block(bytes + sizeof(T), 0) {}
    // Points into the vector, so the answer object must outlive the use of the pointer.
    T* get() { return reinterpret_cast<T*>(block.data()); }
    std::vector<std::uint8_t> block;
};

WimAnswer<WimTlsDataResp> FinishedResp(const Bytes& data) {
    WimAnswer<WimTlsDataResp> a(wim_tls_data_resp_bytes(data.size()));
    a.get()->id = WIM_TLS_FINISHED_GET_RESP;
    // The length field is written byte by byte in big-endian order and not as a native integer.
    wim_be16_set(a.get()->length, static_cast<std::uint16_t>(data.size()));
    // An empty vector may have a null data pointer, which memcpy must not be given even for 0
    // bytes.
    if (!data.empty()) std::memcpy(a.get()->bytes, data.data(), data.size());
    return a;
}

// ==================== The client's messages ====================

struct HelloCase {
    const char* name;
    std::vector<hs::Cap> caps;
    // 0 means that no session is attached at all, not a session with an empty id.
    std::size_t idLength;
    std::vector<std::uint16_t> suites;  // offered, in order
};

TEST(ClientHello, BodyVersionSuitesAndCompressionAsSent) {
    // In a row the third value decides whether the suite is offered, and the offered ones go out
    // in the order of the rows. With 0x0004 and 0x0005 marked 0 and 0x002F marked 1, the list is
    // 0x002F alone.
    const std::vector<HelloCase> cases = {
        {"both rows, no session", hs::DefaultCaps(), 0, {0x0005, 0x002F}},
        {"capability order kept", {{0x002F, SSL_CAP_TLS10, 1}, {0x0005, 3, 1}}, 0, {0x002F, 0x0005}},
        {"a resumable session's 32-byte id", hs::DefaultCaps(), 32, {0x0005, 0x002F}},
        {"a one-byte id", hs::DefaultCaps(), 1, {0x0005, 0x002F}},
        {"rows not offered are left out", {{0x0004, 3, 0}, {0x002F, SSL_CAP_TLS10, 1}, {0x0005, 3, 0, 9}}, 0, {0x002F}},
        {"no row offered: an empty list", {{0x0005, 3, 0, 4}, {0x002F, 2, 0, 5}}, 0, {}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        TestConn t(tc.caps);
        const Bytes id = Fill(tc.idLength, 0x40);
        if (tc.idLength) t.UseSession(id);
        ASSERT_EQ(SSLServer_conn_make_client_hello_msg(&t.c), 0);
        const std::size_t n = tc.suites.size();
        Bytes suites;
        for (std::uint16_t s : tc.suites) suites = Cat({suites, Be(s, 2)});
        // The 39 fixed bytes are 2 of version, 32 of random, 1 for the id's length, 2 for the
        // suites' length and 2 of compression. Two suites and no id make 39 + 4 = 43.
        const std::uint32_t body = static_cast<std::uint32_t>(tc.idLength + 2 * n + 39);
        const Bytes expected = Cat({{1}, Be(body, 3), {3, 1}, ClientRandomOf(t), {static_cast<std::uint8_t>(tc.idLength)},
                                    id, Be(static_cast<std::uint32_t>(2 * n), 2), suites, {1, 0}});
        EXPECT_EQ(t.Outgoing(), expected);
        // The stored length counts the handshake header too, 1 byte of type and 3 of length.
        EXPECT_EQ(t.c.outgoing.length, body + 4);
    }
}

TEST(ClientHello, VersionIsTlsEvenForAnSsl30OnlyRow) {
    TestConn t({{0x0005, SSL_CAP_SSL30, 1}});
    ASSERT_EQ(SSLServer_conn_make_client_hello_msg(&t.c), 0);
    const Bytes m = t.Outgoing();
    // The version follows the 4 header bytes; 3, 1 is TLS 1.0, although the single row allows SSL
    // 3.0 only.
    EXPECT_EQ(m[4], 3);
    EXPECT_EQ(m[5], 1);
}

TEST(ClientMessages, CertificateKeyExchangeAndFinishedFromTheWimsBytes) {
    TestConn t;
    ASSERT_EQ(SSLServer_conn_make_certificate_msg(&t.c), 0);
    // A Certificate message without certificates: the body's 3 bytes are the list length, 0.
    EXPECT_EQ(t.Outgoing(), (Bytes{11, 0, 0, 3, 0, 0, 0}));

    // The sizes cover an empty tail and both sides of 256, so the length's upper byte is used as
    // well: 258 goes out as 0, 1, 2.
    for (std::size_t n : {std::size_t{0}, std::size_t{130}, std::size_t{258}}) {
        SCOPED_TRACE(n);
        const Bytes body = Fill(n, 0x11);
        WimAnswer<WimTlsClientKeyExchGetResp> a(wim_tls_clientkeyexch_resp_bytes(n));
        a.get()->id = WIM_TLS_CLIENTKEYEXCH_GET_RESP;
        wim_be16_set(a.get()->length, static_cast<std::uint16_t>(n));
        if (n) std::memcpy(a.get()->bytes, body.data(), n);
        ASSERT_EQ(SSLServer_conn_make_client_key_exchange_msg(&t.c, a.get()), 0);
        // The header length has three bytes and the WIM's has two, so the first is 0 and the other
        // two carry the WIM's value. The tail follows as it came.
        EXPECT_EQ(t.Outgoing(), Cat({{16, 0}, Be(static_cast<std::uint32_t>(n), 2), body}));
    }
    // The two sizes of verify data: 12 bytes in TLS 1.0, and 16 + 20 = 36 bytes of MD5 and SHA-1
    // in SSL 3.0.
    for (std::size_t n : {std::size_t{12}, std::size_t{36}}) {
        SCOPED_TRACE(n);
        const Bytes data = Fill(n, 0x77);
        auto a = FinishedResp(data);
        ASSERT_EQ(SSLServer_conn_make_finished_msg(&t.c, a.get()), 0);
        EXPECT_EQ(t.Outgoing(), Cat({{20, 0}, Be(static_cast<std::uint32_t>(n), 2), data}));
    }
}

// ==================== ServerHello ====================

struct ServerHelloCase {
    const char* name;
    Bytes message;
    // Expected both as the return value and in the connection's lastError.
    std::uint8_t error;
};

TEST(ServerHello, ChecksOfVersionSuiteIdAndBoundaries) {
    const Bytes r = Random(0x10);
    const Bytes id32 = Fill(32, 0x20);
    auto hello = [&](std::uint16_t v, const Bytes& id, std::uint16_t suite, std::uint8_t comp) {
        return HsMessage(2, ServerHelloBody(v, r, id, suite, comp));
    };
    // Shortens the bytes but leaves the header's length as it was, so the message claims more than
    // it has.
    auto cut = [](Bytes m, std::size_t n) {
        m.resize(n);
        return m;
    };
    // Error 37 answers a complete message with a value that cannot be accepted, 50 one that ends
    // too early. With a 32-byte id the id ends at 4 + 2 + 32 + 1 + 32 = 71 and suite and
    // compression need 3 more, so 71 and 73 bytes fail and 74 pass.
    const std::vector<ServerHelloCase> cases = {
        {"TLS 1.0 with AES", hello(0x0301, id32, 0x002F, 0), 0},
        {"TLS 1.0 with RC4", hello(0x0301, {}, 0x0005, 0), 0},
        {"SSL 3.0 with RC4 (both versions allowed)", hello(0x0300, id32, 0x0005, 0), 0},
        {"SSL 3.0 on the TLS-only row", hello(0x0300, id32, 0x002F, 0), 37},
        {"TLS 1.1", hello(0x0302, id32, 0x002F, 0), 37},
        {"a suite not offered", hello(0x0301, id32, 0x0035, 0), 37},
        {"a compression method", hello(0x0301, id32, 0x002F, 1), 37},
        {"a 33-byte id", hello(0x0301, Fill(33, 1), 0x002F, 0), 37},
        {"extensions after the compression are not read", Cat({hello(0x0301, id32, 0x002F, 0), {0, 5, 0xFF, 1, 0, 1, 0}}), 0},
        {"the id ends at the message end", cut(hello(0x0301, id32, 0x002F, 0), 4 + 2 + 32 + 1 + 32), 50},
        {"one byte short of the compression", cut(hello(0x0301, id32, 0x002F, 0), 4 + 2 + 32 + 1 + 32 + 2), 50},
        {"38 bytes", cut(hello(0x0301, {}, 0x002F, 0), 38), 50},
        {"39 bytes: the id length only", cut(hello(0x0301, {}, 0x002F, 0), 39), 50},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        TestConn t;
        Ev ev(HsEvent(tc.message));
        EXPECT_EQ(SSLServer_conn_process_server_hello_msg(&t.c, ev.event), tc.error);
        EXPECT_EQ(t.c.lastError, tc.error);
        if (tc.error) {
            // The fields are taken over after the whole message has passed, so a bad last byte
            // must not leave an early field behind. Version 0x0301 and suite 0 are what the record
            // held before.
            EXPECT_EQ(t.c.serverRandom, nullptr) << "nothing is taken from a failed message";
            EXPECT_EQ(t.c.sessionId, nullptr);
            EXPECT_EQ(t.c.version, 0x0301);
            EXPECT_EQ(t.c.suite, 0);
            // The reads below use fixed offsets and would run past the end of the short messages.
            continue;
        }
        const std::uint8_t* m = tc.message.data();
        // The id's length is at 4 + 2 + 32 = 38, so with an id of n bytes the suite is at 39 + n
        // and the compression at 41 + n.
        const std::uint8_t idLength = m[38];
        EXPECT_EQ(t.c.version, m[4] << 8 | m[5]);
        EXPECT_EQ(Bytes(t.c.serverRandom, t.c.serverRandom + 32), r);
        EXPECT_EQ(t.c.sessionIdLength, idLength);
        // With an empty id there are no bytes to compare, so the pointer is left alone.
        if (idLength) EXPECT_EQ(Bytes(t.c.sessionId, t.c.sessionId + idLength), Bytes(m + 39, m + 39 + idLength));
        EXPECT_EQ(t.c.suite, m[39 + idLength] << 8 | m[40 + idLength]);
        EXPECT_EQ(t.c.compression, 0);
    }
}

TEST(ServerHello, TheFirstOfferedEntryOfASuiteDecides) {
    // Two rows of 0x0005: the first not offered (a session handle), the
    // second offered for TLS only: SSL 3.0 fails, TLS 1.0 passes.
    TestConn t({{0x0005, SSL_CAP_SSL30 | SSL_CAP_TLS10, 0, 3}, {0x0005, SSL_CAP_TLS10, 1}});
    // The second row is expected, as the first is not offered. The cast from list node to entry
    // relies on the node being the entry's first member.
    EXPECT_EQ(SSLServer_conn_find_capab_by_cipher_suite(&t.c, 0x0005),
              reinterpret_cast<SslCapEntry*>(t.c.capabilities.head->next));
    EXPECT_EQ(SSLServer_conn_find_capab_by_cipher_suite(&t.c, 0x002F), nullptr);
    Ev ssl3(HsEvent(HsMessage(2, ServerHelloBody(0x0300, Random(1), {}, 0x0005, 0))));
    EXPECT_EQ(SSLServer_conn_process_server_hello_msg(&t.c, ssl3.event), 37);
    // The same connection takes both hellos, so this also shows that the refused one has left
    // nothing in the way.
    Ev tls(HsEvent(HsMessage(2, ServerHelloBody(0x0301, Random(1), {}, 0x0005, 0))));
    EXPECT_EQ(SSLServer_conn_process_server_hello_msg(&t.c, tls.event), 0);
}

TEST(ServerHello, ResumptionKeepsTheSessionsSuiteVersionAndCompression) {
    struct Case {
        const char* name;
        std::uint16_t suite, version;
        std::uint8_t compression;
        std::uint8_t error;
    };
    // The hello below is the same in all cases; each refused case changes one field of the
    // session, so the error can be traced to that field.
    const Case cases[] = {
        {"all equal", 0x002F, 0x0301, 0, 0},
        {"another suite", 0x0005, 0x0301, 0, 37},
        {"another version", 0x002F, 0x0300, 0, 37},
        {"another compression", 0x002F, 0x0301, 1, 37},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        TestConn t;
        const Bytes id = Fill(32, 9);
        t.UseSession(id);
        // These three have to be set after UseSession has attached the session and before the
        // comparison reads them.
        t.session.suite = tc.suite;
        t.session.version = tc.version;
        t.session.compression = tc.compression;
        Ev ev(HsEvent(HsMessage(2, ServerHelloBody(0x0301, Random(2), id, 0x002F, 0))));
        // The hello passes by itself in every case, since its suite is offered. The comparison
        // with the session is a second step that reads the suite, version and compression stored
        // by this one.
        ASSERT_EQ(SSLServer_conn_process_server_hello_msg(&t.c, ev.event), 0);
        EXPECT_EQ(SSLServer_conn_check_abbrev_handshake_params(&t.c), tc.error);
    }
    TestConn none;
    EXPECT_EQ(SSLServer_conn_check_abbrev_handshake_params(&none.c), 37) << "no session to resume";
}

// ==================== Certificate and CertificateRequest ====================

TEST(ServerCertificate, TheListIsKeptForTheWimsCheck) {
    ASSERT_TRUE(Certs().ok);
    const Bytes leaf = Certs().File("leaf.der"), ca = Certs().File("ca.der");
    ASSERT_FALSE(leaf.empty());
    const Bytes message = CertificateMessage({leaf, ca});
    TestConn t;
    Ev ev(HsEvent(message));
    ASSERT_EQ(SSLServer_conn_process_certificate_msg(&t.c, ev.event), 0);
    const Bytes kept(t.c.serverCertificates.data, t.c.serverCertificates.data + t.c.serverCertificates.length);
    // The kept bytes begin after the 4-byte header and the 3-byte list length, at byte 7, with the
    // first certificate's own length in front.
    EXPECT_EQ(kept, Bytes(message.begin() + 7, message.end()));
    // The kept list's first entry is the server certificate, whole.
    ASSERT_GE(kept.size(), 3u);
    // A 3-byte big-endian length; the certificate itself starts at byte 3 of the kept list.
    const std::uint32_t first = kept[0] << 16 | kept[1] << 8 | kept[2];
    CertObject* cert = nullptr;
    ASSERT_EQ(cert_create(CERT_TYPE_X509, static_cast<std::uint16_t>(first), kept.data() + 3, &cert), CERT_OK);
    EXPECT_EQ(cert_length_get(cert), leaf.size());
    CryptolibRsaKey* key = nullptr;
    ASSERT_EQ(cert_public_key_get(cert, &key), CERT_OK);
    // 128 bytes are the leaf's 1024 bits, so the key really comes from the leaf.
    EXPECT_EQ(cryptolib_rsa_key_size(key), 128);
    cryptolib_rsa_key_free(&key);
    cert_release(&cert);
}

TEST(ServerCertificate, ListLengthBoundaries) {
    ASSERT_TRUE(Certs().ok);
    const Bytes good = CertificateMessage({Certs().File("leaf.der")});
    // The list length takes bytes 4 to 6, so byte 6 is its low byte. The message keeps its size
    // and its header.
    Bytes over = good;
    over[6] = static_cast<std::uint8_t>(over[6] + 1);  // the list one byte longer than the message
    Bytes under = good;
    under[6] = static_cast<std::uint8_t>(under[6] - 1);  // one byte left over: not read
    struct Case {
        const char* name;
        Bytes message;
        std::uint8_t error;
    };
    // The list may be shorter than the message but not longer. An empty list is refused although
    // its length fits, and six bytes are one too few to hold the header and the list length.
    const Case cases[] = {
        {"fits exactly", good, 0},
        {"one byte over the message", over, 50},
        {"one byte inside", under, 0},
        {"an empty list", HsMessage(11, {0, 0, 0}), 50},
        {"six bytes", Bytes{11, 0, 0, 2, 0, 0}, 50},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        TestConn t;
        Ev ev(HsEvent(tc.message));
        EXPECT_EQ(SSLServer_conn_process_certificate_msg(&t.c, ev.event), tc.error);
        if (tc.error) EXPECT_EQ(t.c.serverCertificates.data, nullptr);
    }
}

TEST(CertificateRequest, TypesNamesAndTheRsaSignFlag) {
    ASSERT_TRUE(Certs().ok);
    const Bytes dn = SubjectDer(Certs().File("ca.der"));
    ASSERT_FALSE(dn.empty());
    const Bytes names = Cat({Be(static_cast<std::uint32_t>(dn.size()), 2), dn});
    // The body is a one-byte count with the types, then a two-byte total with the names, where
    // each name brings its own two-byte length.
    auto request = [](const Bytes& types, const Bytes& namesBlock) {
        return HsMessage(13, Cat({{static_cast<std::uint8_t>(types.size())}, types,
                                  Be(static_cast<std::uint32_t>(namesBlock.size()), 2), namesBlock}));
    };
    Bytes overNames = request({1, 2}, names);
    // The index adds up the header 4, the count 1, the two types and the upper length byte, which
    // gives 8, the low byte of the names' total.
    overNames[4 + 1 + 2 + 1] = static_cast<std::uint8_t>(overNames[4 + 1 + 2 + 1] + 1);
    struct Case {
        const char* name;
        Bytes message;
        std::uint8_t error;
        Bytes types;
        Bytes names;
        std::uint8_t rsaSign;
    };
    // The flag is set when type 1 is in the list, so {1, 2} gives 1 and {2} gives 0. A message
    // that fails leaves everything empty, even where the types had been complete, as in the case
    // of the missing names' length.
    const Case cases[] = {
        {"RSA and DSS signing with one CA name", request({1, 2}, names), 0, {1, 2}, names, 1},
        {"DSS only", request({2}, names), 0, {2}, names, 0},
        {"RSA signing, no names", request({1}, {}), 0, {1}, {}, 1},
        {"no types: nothing more is read", HsMessage(13, {0}), 0, {}, {}, 0},
        {"the types over the message", HsMessage(13, {3, 1, 2}), 50, {}, {}, 0},
        {"the names' length missing", HsMessage(13, {2, 1, 2, 0}), 50, {}, {}, 0},
        {"the names one byte over", overNames, 50, {}, {}, 0},
        {"an empty body", HsMessage(13, {}), 50, {}, {}, 0},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        TestConn t;
        Ev ev(HsEvent(tc.message));
        EXPECT_EQ(SSLServer_conn_process_cert_req_msg(&t.c, ev.event), tc.error);
        // A count of 0 makes an empty range, also when the pointer is null.
        EXPECT_EQ(Bytes(t.c.certificateTypes, t.c.certificateTypes + t.c.certificateTypeCount), tc.types);
        EXPECT_EQ(t.c.distinguishedNamesLength, tc.names.size());
        if (!tc.names.empty())
            EXPECT_EQ(Bytes(t.c.distinguishedNames, t.c.distinguishedNames + t.c.distinguishedNamesLength), tc.names);
        EXPECT_EQ(t.c.certRequestRsaSign, tc.rsaSign);
    }
}

// ==================== ServerKeyExchange and the key length ====================

struct TempKey {
    // Big-endian and without leading zero bytes, the form in which both stand in the message.
    Bytes modulus, exponent;
};

// Gives two empty vectors when no key can be made, which the size check in the caller catches. For
// 512 bits the modulus has 64 bytes; an exponent of 65537 has 3.
TempKey MakeTempKey(int bits) {
    TempKey out;
    EVP_PKEY* key = EVP_RSA_gen(static_cast<unsigned>(bits));
    BIGNUM* n = nullptr;
    BIGNUM* e = nullptr;
    if (key && EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &n) == 1 &&
        EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_E, &e) == 1) {
        out.modulus.resize(BN_num_bytes(n));
        BN_bn2bin(n, out.modulus.data());
        out.exponent.resize(BN_num_bytes(e));
        BN_bn2bin(e, out.exponent.data());
    }
    // The free calls accept null, so they run on the failed paths too.
    BN_free(n);
    BN_free(e);
    EVP_PKEY_free(key);
    return out;
}

// A ServerKeyExchange signed with `signer` over both randoms and the
// temporary key's parameters.
Bytes SkeMessage(EVP_PKEY* signer, const Bytes& clientRandom, const Bytes& serverRandom, const TempKey& temp,
                 bool tamper = false) {
    // The same bytes go into the message and under the signature, lengths included; if the two
    // differed, no signature would verify.
    const Bytes params = Cat({Be(static_cast<std::uint32_t>(temp.modulus.size()), 2), temp.modulus,
                              Be(static_cast<std::uint32_t>(temp.exponent.size()), 2), temp.exponent});
    // The order matters: client random, server random, parameters. Binding both randoms ties the
    // signature to this one handshake.
    const Bytes signed_ = Cat({clientRandom, serverRandom, params});
    // MD5 and SHA-1 side by side, 16 + 20 = 36 bytes, are what gets signed.
    Bytes hashes = Cat({Digest(EVP_md5(), signed_), Digest(EVP_sha1(), signed_)});
    // Byte 35 is the last of the SHA-1 hash. It is changed before signing, so the signature still
    // opens correctly and only the comparison of the hashes can find the difference.
    if (tamper) hashes[35] ^= 1;
    const Bytes signature = RawSign(signer, hashes);
    return HsMessage(12, Cat({params, Be(static_cast<std::uint32_t>(signature.size()), 2), signature}));
}

TEST(ServerKeyExchange, OnlyAnExportSuiteTakesOne) {
    ASSERT_TRUE(Certs().ok);
    EVP_PKEY* signer = PrivateKey("leaf");
    ASSERT_NE(signer, nullptr);
    const TempKey temp = MakeTempKey(512);
    // The message is correctly signed each time, so the suite is the one reason left for the
    // refusal.
    for (std::uint16_t suite : {std::uint16_t{0x0005}, std::uint16_t{0x002F}, std::uint16_t{0x0035}}) {
        SCOPED_TRACE(suite);
        TestConn t;
        t.c.suite = suite;
        t.c.keyExchangeKey = KeyOf(Certs().File("leaf.der"));
        t.SetServerRandom(Random(5));
        Ev ev(HsEvent(SkeMessage(signer, ClientRandomOf(t), Random(5), temp)));
        EXPECT_EQ(SSLServer_conn_process_server_key_exch_msg(&t.c, ev.event), 37);
    }
    EVP_PKEY_free(signer);
}

TEST(ServerKeyExchange, SignedParametersReplaceTheCertificatesKey) {
    ASSERT_TRUE(Certs().ok);
    EVP_PKEY* signer = PrivateKey("leaf");
    ASSERT_NE(signer, nullptr);
    const TempKey temp = MakeTempKey(512);
    // The hand-built messages below write 64 as the modulus length and depend on this.
    ASSERT_EQ(temp.modulus.size(), 64u);
    // The leaf's key has two parts here: it verifies the signature, and it is the key exchange key
    // that the temporary key replaces on success.
    auto connection = [&](TestConn& t) {
        t.c.suite = 0x0003;  // RSA_EXPORT
        t.c.keyExchangeKey = KeyOf(Certs().File("leaf.der"));
        t.c.keyExchangeKeySize = 128;
        t.SetServerRandom(Random(5));
    };
    {
        TestConn t;
        connection(t);
        Ev ev(HsEvent(SkeMessage(signer, ClientRandomOf(t), Random(5), temp)));
        ASSERT_EQ(SSLServer_conn_process_server_key_exch_msg(&t.c, ev.event), 0);
        // The size must change together with the key, from 128 to 64, because the later length
        // check reads the size field.
        EXPECT_EQ(t.c.keyExchangeKeySize, 64u);
        std::uint8_t* n = nullptr;
        std::uint8_t* e = nullptr;
        std::uint16_t nl = 0, el = 0;
        ASSERT_EQ(cryptolib_rsa_key_export(t.c.keyExchangeKey, &n, &nl, &e, &el), CRYPTOLIB_OK);
        EXPECT_EQ(Bytes(n, n + nl), temp.modulus);
        EXPECT_EQ(Bytes(e, e + el), temp.exponent);
        // The export hands out two allocated buffers, which the caller has to free.
        std::free(n);
        std::free(e);
        // ServerHelloDone: the temporary key's size is fit for the export suite.
        t.UseSession({});
        EXPECT_EQ(SSLServer_conn_check_key_exch_key_length(&t.c), 0);
        EXPECT_EQ(t.session.keyExchangeKeySize, 64u);
    }
    struct Case {
        const char* name;
        // A function and not ready bytes, because the signature covers the client random of a
        // connection that is made later, in the loop.
        std::function<Bytes(TestConn&)> message;
        std::uint8_t error;
    };
    // Error 50 means that a length runs over the message, 39 that the signature does not verify.
    // The tail after the parameters needs at least 36 bytes: 35 give 50, while 2 length bytes and
    // 34 of signature pass that check and fail as a signature with 39.
    const std::vector<Case> cases = {
        {"a hash bit changed under the signature",
         [&](TestConn& t) { return SkeMessage(signer, ClientRandomOf(t), Random(5), temp, true); }, 39},
        {"signed over another server random",
         [&](TestConn& t) { return SkeMessage(signer, ClientRandomOf(t), Random(6), temp); }, 39},
        {"signed by another key",
         [&](TestConn& t) {
             EVP_PKEY* other = PrivateKey("ca");
             Bytes m = SkeMessage(other, ClientRandomOf(t), Random(5), temp);
             EVP_PKEY_free(other);
             return m;
         },
         39},
        {"the signature one byte short",
         [&](TestConn& t) {
             Bytes m = SkeMessage(signer, ClientRandomOf(t), Random(5), temp);
             // The signature's length field still says 128, with 127 bytes left.
             m.pop_back();
             return m;
         },
         50},
        {"35 bytes after the parameters",
         [&](TestConn&) {
             return HsMessage(12, Cat({Be(64, 2), temp.modulus, Be(3, 2), temp.exponent, Bytes(35, 1)}));
         },
         50},
        {"36 bytes after the parameters: a signature of the wrong size",
         [&](TestConn&) {
             return HsMessage(12, Cat({Be(64, 2), temp.modulus, Be(3, 2), temp.exponent, Be(34, 2), Bytes(34, 1)}));
         },
         39},
        {"the modulus over the message end", [&](TestConn&) { return HsMessage(12, Cat({Be(65, 2), temp.modulus})); }, 50},
        {"the exponent over the message end",
         [&](TestConn&) { return HsMessage(12, Cat({Be(64, 2), temp.modulus, Be(4, 2), {1, 0, 1}})); }, 50},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        TestConn t;
        connection(t);
        Ev ev(HsEvent(tc.message(t)));
        EXPECT_EQ(SSLServer_conn_process_server_key_exch_msg(&t.c, ev.event), tc.error);
        // A refused message must leave the old key in place, whole and still owned by the
        // connection.
        EXPECT_EQ(cryptolib_rsa_key_size(t.c.keyExchangeKey), 128) << "the certificate's key stays";
    }
    {
        // A certificate key of 512 bits is too short to sign for an export key.
        TestConn t;
        connection(t);
        // The helper has already stored the leaf's key; it is freed here so that putting in the
        // small one does not lose it.
        cryptolib_rsa_key_free(&t.c.keyExchangeKey);
        t.c.keyExchangeKey = KeyOf(Certs().File("small.der"));
        ASSERT_EQ(cryptolib_rsa_key_size(t.c.keyExchangeKey), 64);
        EVP_PKEY* small = PrivateKey("small");
        Ev ev(HsEvent(SkeMessage(small, ClientRandomOf(t), Random(5), temp)));
        // The signature itself is well made, as the 36 hash bytes fit into a 64-byte block. Error
        // 37 instead of 39 shows that the key is refused, not the signature.
        EXPECT_EQ(SSLServer_conn_process_server_key_exch_msg(&t.c, ev.event), 37);
        EVP_PKEY_free(small);
    }
    EVP_PKEY_free(signer);
}

TEST(KeyExchangeKeyLength, CheckedAtServerHelloDone) {
    struct Case {
        const char* name;
        std::uint16_t suite;
        std::uint32_t size;
        std::uint8_t error;
    };
    // Sizes are in bytes, so 64 is 512 bits. That is the upper limit for the export suite 0x0003,
    // and 65 is already too much; the other suites here have no such limit, and a size of 0 fails
    // for both kinds.
    const Case cases[] = {
        {"no key", 0x002F, 0, 37},
        {"RSA 2048", 0x002F, 256, 0},
        {"RSA 512 for RC4", 0x0005, 64, 0},
        {"export with 512 bits", 0x0003, 64, 0},
        {"export with 520 bits", 0x0003, 65, 37},
        {"export with no key", 0x0003, 0, 37},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        TestConn t;
        t.UseSession({});
        t.c.suite = tc.suite;
        t.c.keyExchangeKeySize = tc.size;
        EXPECT_EQ(SSLServer_conn_check_key_exch_key_length(&t.c), tc.error);
        // The session gets the size only when the check passes; after a refusal it still has its
        // first value, 0.
        EXPECT_EQ(t.session.keyExchangeKeySize, tc.error ? 0u : tc.size);
    }
}

// ==================== Finished and ChangeCipherSpec ====================

TEST(ServerFinished, TwelveOrThirtySixBytesComparedWithTheWims) {
    struct Case {
        const char* name;
        std::uint16_t version;
        std::size_t sent;      // verify data bytes in the message
        std::size_t wim;       // bytes of the WIM's expected data
        bool flip;             // the WIM's last byte differs
        std::uint8_t stored;   // error of the message
        std::uint8_t compared; // error of the comparison
    };
    // The version sets the length the message must have, 12 or 36. Where the message is refused
    // nothing is stored, and the comparison run after it must still answer 39 and not find two
    // empty values equal. The same holds when the WIM's data is empty.
    const Case cases[] = {
        {"TLS 1.0, equal", 0x0301, 12, 12, false, 0, 0},
        {"TLS 1.0, the last byte differs", 0x0301, 12, 12, true, 0, 39},
        {"SSL 3.0, equal", 0x0300, 36, 36, false, 0, 0},
        {"SSL 3.0, the last byte differs", 0x0300, 36, 36, true, 0, 39},
        {"TLS 1.0, one byte short", 0x0301, 11, 12, false, 50, 39},
        {"SSL 3.0 with TLS's 12 bytes", 0x0300, 12, 36, false, 50, 39},
        {"the WIM's data shorter than the stored", 0x0301, 12, 11, false, 0, 39},
        {"the WIM's data empty", 0x0301, 12, 0, false, 0, 39},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        TestConn t;
        t.c.version = tc.version;
        const Bytes data = Fill(tc.sent, 0x31);
        Ev ev(HsEvent(Cat({{20}, Be(static_cast<std::uint32_t>(tc.sent), 3), data})));
        EXPECT_EQ(SSLServer_conn_process_finished_msg(&t.c, ev.event), tc.stored);
        if (!tc.stored) EXPECT_EQ(Bytes(t.c.finished, t.c.finished + t.c.finishedLength), data);
        // Built from the same seed as the message's data, so the 11-byte answer is a true prefix
        // of the 12 stored bytes and only the lengths tell them apart.
        Bytes expected = Fill(tc.wim, 0x31);
        if (tc.flip) expected.back() ^= 0x80;
        auto a = FinishedResp(expected);
        EXPECT_EQ(SSLServer_conn_compare_finished(&t.c, a.get()), tc.compared);
    }
}

TEST(ChangeCipherSpec, ExactlyOneByteOfOne) {
    // The length counts as well as the value: {1, 1} begins with the right byte and still fails,
    // as does empty content.
    const std::pair<Bytes, std::uint8_t> cases[] = {{{1}, 0}, {{2}, 37}, {{0}, 37}, {{1, 1}, 37}, {{}, 37}};
    for (const auto& [content, error] : cases) {
        TestConn t;
        Ev ev(HsEvent(content, SSL_CT_CHANGE_CIPHER_SPEC));
        EXPECT_EQ(SSLServer_conn_process_ccsp_msg(&t.c, ev.event), error) << content.size();
    }
}

// ==================== Alerts ====================

TEST(ReceivedAlert, CloseReasonAndStatus) {
    struct Case {
        const char* name;
        Bytes content;
        std::uint8_t phase;
        std::uint16_t reason;
        std::uint8_t status;
    };
    // The reason is 0x03 with the alert's description as low byte, so {2, 40} gives 0x0328. Two
    // cases are rewritten: close_notify before the secure phase becomes 10, and content that is
    // not two bytes long becomes 40.
    const Case cases[] = {
        {"warning no_renegotiation ends it too", {1, 100}, SSL_PHASE_HELLO_SENT, 0x0364, 1},
        {"fatal handshake_failure", {2, 40}, SSL_PHASE_HELLO_SENT, 0x0328, 37},
        {"bad_certificate", {2, 42}, SSL_PHASE_HELLO_SENT, 0x032A, 38},
        {"close_notify in the handshake counts as unexpected", {1, 0}, SSL_PHASE_HELLO_SENT, 0x030A, 49},
        {"close_notify in the session", {1, 0}, SSL_PHASE_SECURE, 0x0300, 0},
        {"the level is not read", {7, 20}, SSL_PHASE_SECURE, 0x0314, 32},
        {"three bytes", {2, 20, 0}, SSL_PHASE_SECURE, 0x0328, 37},
        {"one byte", {2}, SSL_PHASE_SECURE, 0x0328, 37},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        TestConn t;
        t.c.phase = tc.phase;
        Ev ev(hs::AlertEvent(tc.content));
        SSLServer_conn_process_alert_msg(&t.c, ev.event);
        EXPECT_EQ(t.c.closeReason, tc.reason);
        // The cast keeps the reason's low byte, the description: 0x0364 gives 100, which maps to
        // 1.
        EXPECT_EQ(SSLServer_conn_map_alert_to_ssl_status(static_cast<std::uint8_t>(t.c.closeReason)), tc.status);
    }
}

TEST(AlertMaps, StatusesToAlertsAndBack) {
    // These pairs hold in both directions, so the loop takes each one there and back.
    const std::pair<std::uint8_t, std::uint8_t> statusToAlert[] = {{32, 20}, {33, 21}, {34, 22}, {35, 30},
                                                                   {36, 50}, {37, 40}, {39, 51}, {41, 70},
                                                                   {49, 10}, {50, 47}, {52, 80}};
    for (const auto& [status, alert] : statusToAlert) {
        std::uint8_t got = 0xEE;
        ASSERT_TRUE(SSLServer_conn_map_ssl_status_to_alert(status, &got)) << int(status);
        EXPECT_EQ(got, alert) << int(status);
        EXPECT_EQ(SSLServer_conn_map_alert_to_ssl_status(alert), status) << "back from " << int(alert);
    }
    // Statuses without an alert of their own. The routine must return false and leave the output
    // alone, which the 0xEE put in beforehand shows. 38 is among them because the alerts 41 to 46
    // and 48 all lead to it, so there is no single way back.
    for (std::uint8_t status : {0, 1, 2, 31, 38, 40, 48, 51, 53, 255}) {
        std::uint8_t got = 0xEE;
        EXPECT_FALSE(SSLServer_conn_map_ssl_status_to_alert(status, &got)) << int(status);
        EXPECT_EQ(got, 0xEE);
    }
    // The last five, 90, 100, 11, 52 and 255, have no status of their own and give 1.
    const std::pair<std::uint8_t, std::uint8_t> alertToStatus[] = {
        {0, 0},   {10, 49}, {20, 32}, {21, 33}, {22, 34}, {30, 35}, {40, 37}, {41, 38}, {42, 38},
        {43, 38}, {44, 38}, {45, 38}, {46, 38}, {48, 38}, {47, 50}, {49, 51}, {50, 36}, {51, 39},
        {60, 40}, {70, 41}, {71, 48}, {80, 52}, {90, 1},  {100, 1}, {11, 1},  {52, 1},  {255, 1}};
    for (const auto& [alert, status] : alertToStatus)
        EXPECT_EQ(SSLServer_conn_map_alert_to_ssl_status(alert), status) << int(alert);
}

TEST(AlertToSend, FromTheCloseReason) {
    struct Case {
        std::uint16_t reason;
        std::uint8_t phase;
        // Under 0x0300 a description that SSL 3.0 does not define is replaced by 40, as happens to
        // 22, 51, 80 and 90. Those it does define, such as 42 and 47, stay.
        std::uint16_t version;
        // False means that nothing is to be sent: the outgoing buffer must stay empty and the next
        // two values are not looked at.
        bool made;
        std::uint8_t level, description;
    };
    constexpr std::uint8_t kHello = SSL_PHASE_HELLO_SENT, kSecure = SSL_PHASE_SECURE;
    // Class 2 sends the low byte as it is, class 4 gives 80, class 5 sends nothing. Class 3, an
    // alert received, is answered with close_notify in the secure phase alone. Class 6 maps the
    // low byte as a status, so 0x0620 is status 32 and gives 20; a status without an alert, such
    // as 2, gives 80.
    const Case cases[] = {
        {0x0101, kSecure, 0x0301, true, 1, 0},
        {0x0101, kHello, 0x0301, true, 2, 90},
        {0x0101, kHello, 0x0300, true, 2, 40},
        {0x0101, kSecure, 0x0300, true, 1, 0},
        {0x0102, kSecure, 0x0301, false, 0, 0},
        {0x0103, kHello, 0x0301, true, 2, 90},
        {0x0104, kHello, 0x0301, true, 2, 90},
        {0x0105, kHello, 0x0301, true, 2, 80},
        {0x020A, kHello, 0x0301, true, 2, 10},
        {0x022A, kHello, 0x0301, true, 2, 42},
        {0x022A, kHello, 0x0300, true, 2, 42},
        {0x0300, kSecure, 0x0301, true, 1, 0},
        {0x0300, kHello, 0x0301, false, 0, 0},
        {0x0328, kHello, 0x0301, false, 0, 0},
        {0x0405, kHello, 0x0301, true, 2, 80},
        {0x0405, kHello, 0x0300, true, 2, 40},
        {0x0500, kSecure, 0x0301, false, 0, 0},
        {0x0620, kSecure, 0x0301, true, 2, 20},
        {0x0625, kHello, 0x0301, true, 2, 40},
        {0x0632, kHello, 0x0301, true, 2, 47},
        {0x0632, kHello, 0x0300, true, 2, 47},
        {0x0622, kSecure, 0x0301, true, 2, 22},
        {0x0622, kSecure, 0x0300, true, 2, 40},
        {0x0627, kHello, 0x0300, true, 2, 40},  // decrypt_error (51) under SSL 3.0
        {0x0602, kHello, 0x0301, true, 2, 80},
        {0x0602, kHello, 0x0300, true, 2, 40},
        {0x0601, kHello, 0x0301, true, 2, 80},
        {0x0631, kHello, 0x0301, true, 2, 10},
        {0x0000, kHello, 0x0301, true, 2, 80},
        {0x0700, kHello, 0x0301, true, 2, 80},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << tc.reason << " phase " << int(tc.phase) << " version "
                                        << tc.version);
        TestConn t;
        t.c.closeReason = tc.reason;
        t.c.phase = tc.phase;
        t.c.version = tc.version;
        EXPECT_EQ(SSLServer_conn_make_alert_msg_from_close_reason(&t.c), tc.made);
        if (tc.made)
            EXPECT_EQ(t.Outgoing(), (Bytes{tc.level, tc.description}));
        else
            EXPECT_EQ(t.c.outgoing.data, nullptr);
    }
}

// ==================== Handshake hashes ====================

TEST(HandshakeHashes, EqualLibcryptosOverTheSameMessages) {
    ASSERT_TRUE(Certs().ok);
    TestConn t;
    const Bytes leaf = Certs().File("leaf.der"), ca = Certs().File("ca.der");
    // Collects the raw messages in the order they are hashed; libcrypto's digest over this is the
    // value to match.
    Bytes all;
    // The client's hello as built, then the server's flight as received.
    ASSERT_EQ(SSLServer_conn_make_client_hello_msg(&t.c), 0);
    // A null event makes the routine hash the message waiting in the outgoing buffer, so the call
    // has to follow the one that built it, before another message takes its place.
    ASSERT_EQ(SSLServer_conn_update_incomplete_hash(&t.c, nullptr), 0);
    all = Cat({all, t.Outgoing()});
    const std::vector<Bytes> received = {
        HsMessage(2, ServerHelloBody(0x0301, Random(3), Fill(32, 1), 0x002F, 0)),
        CertificateMessage({leaf, ca}),
        HsMessage(13, Cat({{1, 1}, Be(0, 2)})),
        HsMessage(14, {}),
    };
    for (const Bytes& m : received) {
        Ev ev(HsEvent(m));
        // With an event the received message is hashed, header included, as the comparison with
        // the full bytes shows.
        ASSERT_EQ(SSLServer_conn_update_incomplete_hash(&t.c, ev.event), 0);
        all = Cat({all, m});
    }
    ASSERT_EQ(SSLServer_conn_make_certificate_msg(&t.c), 0);
    ASSERT_EQ(SSLServer_conn_update_incomplete_hash(&t.c, nullptr), 0);
    all = Cat({all, t.Outgoing()});

    // The copies that travel with the Finished request.
    CryptolibHash* md5 = cryptolib_hash_copy(t.c.md5);
    CryptolibHash* sha1 = cryptolib_hash_copy(t.c.sha1);
    Bytes md5Out(16), sha1Out(20);
    std::uint16_t n = 0;
    ASSERT_EQ(cryptolib_hash_final(md5, md5Out.data(), &n), 16);
    ASSERT_EQ(cryptolib_hash_final(sha1, sha1Out.data(), &n), 20);
    EXPECT_EQ(md5Out, Digest(EVP_md5(), all));
    EXPECT_EQ(sha1Out, Digest(EVP_sha1(), all));
    cryptolib_hash_free(&md5);
    cryptolib_hash_free(&sha1);

    // Freeing through the pointer's address clears it, so the routine finds no SHA-1 context and
    // has to report 1 instead of updating MD5 alone.
    cryptolib_hash_free(&t.c.sha1);
    EXPECT_EQ(SSLServer_conn_update_incomplete_hash(&t.c, nullptr), 1) << "no SHA-1 context";
}

// ==================== Pending keys ====================

struct KeyBlock {
    // The two IVs are empty for a stream cipher.
    Bytes clientMac, serverMac, clientKey, serverKey, clientIv, serverIv;
};

WimAnswer<WimTlsKeysGetResp> KeysResp(const KeyBlock& k) {
    // The sizes are read from the client's halves and stand for the server's too, so both halves
    // must have equal lengths.
    const std::size_t h = k.clientMac.size(), l = k.clientKey.size(), m = k.clientIv.size();
    WimAnswer<WimTlsKeysGetResp> a(wim_tls_keys_resp_bytes(h, l, m));
    a.get()->id = WIM_TLS_KEYS_GET_RESP;
    wim_be16_set(a.get()->macLength, static_cast<std::uint16_t>(h));
    wim_be16_set(a.get()->keyLength, static_cast<std::uint16_t>(l));
    wim_be16_set(a.get()->ivLength, static_cast<std::uint16_t>(m));
    // The layout the lengths describe: both MAC secrets, both keys, both IVs, the client's before
    // the server's. With 20, 16 and 16 this makes 2 * 52 = 104 bytes.
    const Bytes block = Cat({k.clientMac, k.serverMac, k.clientKey, k.serverKey, k.clientIv, k.serverIv});
    if (!block.empty()) std::memcpy(a.get()->bytes, block.data(), block.size());
    return a;
}

// libcrypto's RC4 or AES-128-CBC (no padding) over `in`.
Bytes Oracle(std::uint16_t suite, bool encrypt, const Bytes& key, const Bytes& iv, const Bytes& in) {
    Bytes out(in.size());
    // RC4 uses neither the direction nor the IV, since the same key stream is applied both ways.
    if (suite == 0x0005) {
        RC4_KEY rc4;
        RC4_set_key(&rc4, static_cast<int>(key.size()), key.data());
        RC4(&rc4, in.size(), in.data(), out.data());
        return out;
    }
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n = 0;
    EVP_CipherInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0);
    // Without padding the input must be whole 16-byte blocks, and the update call gives all of
    // them out, so no final call follows.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_CipherUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(in.size()));
    EVP_CIPHER_CTX_free(ctx);
    return out;
}

// The cipher keeps its state between calls, so the tests can push a text through in pieces and
// compare the joined result.
Bytes Through(CryptolibCipher* cipher, const Bytes& in) {
    Bytes out(in.size());
    std::uint32_t n = 0;
    EXPECT_EQ(cryptolib_cipher_run(cipher, in.data(), static_cast<std::uint32_t>(in.size()), out.data(), &n),
              static_cast<std::int32_t>(in.size()));
    return out;
}

TEST(PendingKeys, InstalledForRc4AndAesLikeLibcrypto) {
    struct Case {
        std::uint16_t suite;
        std::size_t ivLength;
    };
    for (const Case tc : {Case{0x0005, 0}, Case{0x002F, 16}}) {
        SCOPED_TRACE(tc.suite);
        // Each part has its own seed, so a client's half mistaken for the server's, or a key for
        // an IV, would give other bytes. The MAC secrets have SHA-1's 20 bytes.
        const KeyBlock k = {Fill(20, 1), Fill(20, 2), Fill(16, 3), Fill(16, 4), Fill(tc.ivLength, 5),
                            Fill(tc.ivLength, 6)};
        TestConn t;
        t.c.suite = tc.suite;
        auto a = KeysResp(k);
        ASSERT_EQ(SSLServer_conn_set_pending_keys(&t.c, a.get()), 0);
        ASSERT_EQ(t.routed.size(), 2u);
        // The sending side is told first, then the receiving side. The client's halves of the
        // block belong to the first and the server's to the second.
        ASSERT_EQ(t.routed[0]->id, SSL_RS_PENDING_KEYS);
        ASSERT_EQ(t.routed[1]->id, SSL_RP_PENDING_KEYS);
        auto* write = static_cast<SslPendingKeys*>(t.routed[0]->data);
        auto* read = static_cast<SslPendingKeys*>(t.routed[1]->data);
        EXPECT_EQ(write->suite, tc.suite);
        EXPECT_EQ(read->suite, tc.suite);
        ASSERT_EQ(write->secret_length, 20u);
        ASSERT_EQ(read->secret_length, 20u);
        EXPECT_EQ(Bytes(write->mac_secret, write->mac_secret + 20), k.clientMac);
        EXPECT_EQ(Bytes(read->mac_secret, read->mac_secret + 20), k.serverMac);
        // Two calls: RC4's stream and the CBC chaining go on across records.
        const Bytes plain = Fill(48, 0x42);
        // Pieces of 32 and 16 bytes, both whole AES blocks, so neither call leaves a part block
        // behind.
        const Bytes first(plain.begin(), plain.begin() + 32), second(plain.begin() + 32, plain.end());
        const Bytes sealed = Cat({Through(write->cipher, first), Through(write->cipher, second)});
        EXPECT_EQ(sealed, Oracle(tc.suite, true, k.clientKey, k.clientIv, plain)) << "the client's write key";
        const Bytes fromServer = Oracle(tc.suite, true, k.serverKey, k.serverIv, plain);
        // Read in the other direction: libcrypto encrypts as the server would, and the installed
        // cipher must give the plain text back.
        EXPECT_EQ(Through(read->cipher, fromServer), plain) << "the server's write key opens";
    }
}

TEST(PendingKeys, OtherBulkCiphersAndMissingObjectsInstallNothing) {
    const KeyBlock k = {Fill(16, 1), Fill(16, 2), Fill(5, 3), Fill(5, 4), {}, {}};
    // None of these three is one of the two suites installed above, so the answer is 1 whatever
    // keys are offered.
    for (std::uint16_t suite : {std::uint16_t{0x0003}, std::uint16_t{0x0002}, std::uint16_t{0x000A}}) {
        SCOPED_TRACE(suite);
        TestConn t;
        t.c.suite = suite;
        auto a = KeysResp(k);
        EXPECT_EQ(SSLServer_conn_set_pending_keys(&t.c, a.get()), 1);
        // No event may go out on failure. If one side alone got its keys, the two directions of
        // the connection would no longer belong together.
        EXPECT_TRUE(t.routed.empty());
    }
    {
        // An AES key of the wrong size makes no context.
        const KeyBlock bad = {Fill(20, 1), Fill(20, 2), Fill(15, 3), Fill(15, 4), Fill(16, 5), Fill(16, 6)};
        TestConn t;
        t.c.suite = 0x002F;
        auto a = KeysResp(bad);
        EXPECT_EQ(SSLServer_conn_set_pending_keys(&t.c, a.get()), 1);
        EXPECT_TRUE(t.routed.empty());
    }
    {
        TestConn t;
        t.c.suite = 0x0005;
        // The keys are good and the sending companion is missing, so the receiving side must not
        // get its keys either.
        t.c.recordSend = nullptr;
        const KeyBlock rc4 = {Fill(20, 1), Fill(20, 2), Fill(16, 3), Fill(16, 4), {}, {}};
        auto a = KeysResp(rc4);
        EXPECT_EQ(SSLServer_conn_set_pending_keys(&t.c, a.get()), 1);
        EXPECT_TRUE(t.routed.empty());
    }
}

// ==================== Traces ====================

using wap_trace_test::Capture;
using wap_trace_test::g_trace;

std::string Hex(const Bytes& b, const char* between) {
    std::string s;
    // Two hex digits and the terminating zero that snprintf writes.
    char two[4];
    for (std::uint8_t x : b) {
        std::snprintf(two, sizeof two, "%02x", x);
        s += two;
        s += between;
    }
    return s;
}

TEST(Traces, NameTheMessagesAndShowNoKeysOrVerifyData) {
    // The print function and the level are globals, so they are saved here and put back below for
    // the tests that run afterwards.
    const WapTracePrint savedPrint = wap_trace_print;
    const std::uint8_t savedLevel = wap_trace_level;
    wap_trace_print = Capture;
    wap_trace_level = 8;
    g_trace.clear();
    // Different seeds for all parts, so a hit in the trace can be told by the part it belongs to.
    const KeyBlock k = {Fill(20, 0x61), Fill(20, 0x62), Fill(16, 0x63), Fill(16, 0x64), Fill(16, 0x65), Fill(16, 0x66)};
    const Bytes verify = Fill(12, 0x91), premaster = Fill(130, 0x93);
    {
        // The connection ends with this block, before the print function is put back, so a trace
        // made during its destruction is captured too.
        TestConn t;
        t.c.suite = 0x002F;
        ASSERT_EQ(SSLServer_conn_make_client_hello_msg(&t.c), 0);
        auto keys = KeysResp(k);
        ASSERT_EQ(SSLServer_conn_set_pending_keys(&t.c, keys.get()), 0);
        auto fin = FinishedResp(verify);
        ASSERT_EQ(SSLServer_conn_make_finished_msg(&t.c, fin.get()), 0);
        WimAnswer<WimTlsClientKeyExchGetResp> cke(wim_tls_clientkeyexch_resp_bytes(premaster.size()));
        wim_be16_set(cke.get()->length, static_cast<std::uint16_t>(premaster.size()));
        std::memcpy(cke.get()->bytes, premaster.data(), premaster.size());
        ASSERT_EQ(SSLServer_conn_make_client_key_exchange_msg(&t.c, cke.get()), 0);
    }
    wap_trace_print = savedPrint;
    wap_trace_level = savedLevel;
    for (const Bytes& b : {k.clientMac, k.serverMac, k.clientKey, k.serverKey, k.clientIv, k.serverIv, verify, premaster}) {
        // The first four bytes are enough to find a dump that starts at the value, and long enough
        // that a chance match is unlikely.
        const Bytes head(b.begin(), b.begin() + 4);
        // Both usual forms of a dump are searched for, digits run together and bytes with a space
        // between, in lower case as Hex writes them.
        EXPECT_EQ(g_trace.find(Hex(head, "")), std::string::npos);
        EXPECT_EQ(g_trace.find(Hex(head, " ")), std::string::npos);
    }
    // These three prove that the capture worked; with an empty trace the searches above would pass
    // without showing anything.
    EXPECT_NE(g_trace.find("SSL_Srv: 7 Connection Sending Client hello"), std::string::npos);
    EXPECT_NE(g_trace.find("SSL_Srv: 7 Connection Sending Finished"), std::string::npos);
    EXPECT_NE(g_trace.find("SSL_Srv: 7 Connection Sending ClientKeyExchange"), std::string::npos);
}

}  // namespace
}  // namespace hs_msgs_test
