// The WIM requests of a connection (their bytes), the answers it reads,
// the mappings, the security sub-blocks and the user-interaction messages.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstring>

#include "cert.h"
#include "cryptolib.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "srv_harness.h"
#include "wim_msg.h"

namespace wim_req_test {
namespace {

using sh::Bytes;

// The copy lives in a block of the OS allocator rather than in the vector, so it outlives the
// vector and the connection can take it over through a bare pointer.
std::uint8_t* Block(const Bytes& b) {
    auto* p = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(b.size())));
    std::memcpy(p, b.data(), b.size());
    return p;
}

// A self-signed certificate as a certificate object (one holder).
CertObject* MakeCert() {
    const Bytes der = sh::self_signed_der();
    CertObject* cert = nullptr;
    cert_create(CERT_TYPE_X509, static_cast<std::uint16_t>(der.size()), der.data(), &cert);
    return cert;
}

// A public key alone: the modulus repeats 0xC3, whose top bit is set, so 128 bytes give a full
// 1024-bit modulus and 256 bytes a 2048-bit one. The exponent bytes 1, 0, 1 are 65537.
CryptolibRsaKey* MakeKey(std::size_t bytes) {
    Bytes modulus(bytes, 0xC3);
    const std::uint8_t e[] = {1, 0, 1};
    CryptolibRsaKey* k = nullptr;
    cryptolib_rsa_key_from_modulus(&k, modulus.data(), static_cast<std::uint16_t>(bytes), e, 3);
    return k;
}

// A connection with a session holding a certificate.
struct Fixture {
    sh::Harness h;
    SslConnection* c;
    Fixture() {
        // The 4 comes back as byte 2 of the UI messages, and 0x0195 as the address that the
        // certificate notification goes to.
        c = h.init(4, 5, 0x0195);
        // Requests made within this context carry the 9 in byte 2, which the byte checks below
        // look for.
        c->wimContext = 9;
        c->suite = 0x002F;
        c->keyExchangeKeySize = 256;
        // The session has to exist before its suite and certificate record can be filled in.
        SSLServer_conn_create_new_session(c);
        c->session->suite = 0x002F;
        c->session->certificate.bytes[0] = 0xFF;
        c->session->certificate.bytes[1] = 0x06;
        // The one holder that MakeCert returns passes to the session record; a test that replaces
        // the certificate has to release it first.
        c->session->certificate.certificate = MakeCert();
    }
};

TEST(SslWimRequests, TransactionIdAfter255Is1) {
    sh::Harness h;
    // The counter fits one byte and skips 0 when it wraps: 254 is followed by 255, then 1.
    ssl_wim_transaction_set(254);
    EXPECT_EQ(ssl_wim_transaction_next(), 255);
    EXPECT_EQ(ssl_wim_transaction_next(), 1);
    EXPECT_EQ(ssl_wim_transaction_next(), 2);
    // Every request takes the next one and the connection waits for it.
    SslConnection* c = h.init(4);
    // Starting from 255, the request itself must take the wrapped number 1, both in the connection
    // and in byte 0 of its message.
    ssl_wim_transaction_set(255);
    ASSERT_TRUE(SSLServer_conn_wim_random_req(c));
    EXPECT_EQ(c->wimTransaction, 1);
    EXPECT_EQ(h.wim.take().at(0).payload, (Bytes{1, WIM_RANDOM_REQ, 0, 0x20}));
}

// Ten requests go out on one connection and are then checked by position. Byte 0 counts from 1 to
// 10 in sending order, so a request added or moved shifts the indexes and the transaction numbers
// after it.
TEST(SslWimRequests, RequestBytes) {
    Fixture f;
    SslConnection* c = f.c;
    c->clientIdentity = 4;
    // The selector decides byte 3 of the context request: 1 gives kind 3 here, and 0 gives kind 1
    // near the end of the test.
    c->wimSelector = 1;
    // Four different bytes make the byte order visible: the handle must appear as 0A 0B 0C 0D,
    // high byte first.
    c->session->wimSession = 0x0A0B0C0D;
    // The two randoms have different fill bytes, so a swap of client and server in the session
    // request would show.
    c->clientRandom = Block(Bytes(32, 0x11));
    c->serverRandom = Block(Bytes(32, 0x22));
    // Six bytes in all: a three-byte length of 3, then the three bytes it counts.
    c->serverCertificates = SslBuffer{Block({0, 0, 3, 'a', 'b', 'c'}), 6};
    c->keyExchangeKey = MakeKey(128);
    // Both hashes must be there for the finished request, which sends copies of them.
    c->md5 = cryptolib_hash_new(16);
    c->sha1 = cryptolib_hash_new(32);
    ssl_wim_transaction_set(0);

    ASSERT_TRUE(SSLServer_conn_wim_tls_capability_req(c));
    ASSERT_TRUE(SSLServer_conn_wim_tls_context_req(c));
    ASSERT_TRUE(SSLServer_conn_wim_tls_context_release_req(c, SSL_WIM_RELEASE_ABANDONED));
    ASSERT_TRUE(SSLServer_conn_wim_tls_sess_set_req(c));
    ASSERT_TRUE(SSLServer_conn_wim_tls_clientkeyexch_get_req(c));
    ASSERT_TRUE(SSLServer_conn_wim_tls_keys_get_req(c));
    ASSERT_TRUE(SSLServer_conn_wim_tls_sessnonresumable_req(c));
    ASSERT_TRUE(SSLServer_conn_wim_cert_verify_req(c));
    ASSERT_TRUE(SSLServer_conn_wim_tls_keyexchkey_set_req(c));
    ASSERT_TRUE(SSLServer_conn_tls_finished_get_req(c, 1));
    auto got = f.h.wim.take();
    ASSERT_EQ(got.size(), 10u);
    EXPECT_EQ(got[0].payload, (Bytes{1, WIM_TLS_CAPABILITY_REQ, 0, 3}));
    // Bytes 4 to 7 are the session handle and bytes 8 to 11 the client identity 4, both high byte
    // first.
    EXPECT_EQ(got[1].payload, (Bytes{2, WIM_TLS_CONTEXT_REQ, 2, 3, 0x0A, 0x0B, 0x0C, 0x0D, 0, 0, 0, 4}));
    EXPECT_EQ(got[2].payload, (Bytes{3, WIM_TLS_CONTEXT_RELEASE_REQ, 9, 16}));
    const Bytes& s = got[3].payload;
    // 96 is a head of 16 bytes and two sub-blocks of 40. Each sub-block has 6 bytes before its
    // random and 2 after it: the first starts at 16 with its random at 22 to 53, the second at 56
    // with its random at 62 to 93.
    ASSERT_EQ(s.size(), 96u);
    EXPECT_EQ(Bytes(s.begin(), s.begin() + 12), (Bytes{4, WIM_TLS_SESS_SET_REQ, 9, 2, 0x00, 0x2F, 0, 1, 0, 1, 0x51, 0x80}));
    EXPECT_EQ(s[15], 2);
    EXPECT_EQ(Bytes(s.begin() + 16, s.begin() + 22), (Bytes{0, 1, 0, 40, 0, 32}));
    EXPECT_EQ(Bytes(s.begin() + 22, s.begin() + 54), Bytes(32, 0x11));
    EXPECT_EQ(Bytes(s.begin() + 56, s.begin() + 62), (Bytes{0, 2, 0, 40, 0, 32}));
    EXPECT_EQ(Bytes(s.begin() + 62, s.begin() + 94), Bytes(32, 0x22));
    EXPECT_EQ(got[4].payload.size(), sizeof(WimTlsClientKeyExchGetReq));
    EXPECT_EQ(Bytes(got[4].payload.begin(), got[4].payload.begin() + 3), (Bytes{5, WIM_TLS_CLIENTKEYEXCH_GET_REQ, 9}));
    const Bytes& k = got[5].payload;
    ASSERT_EQ(k.size(), 14u);
    EXPECT_EQ(Bytes(k.begin(), k.begin() + 3), (Bytes{6, WIM_TLS_KEYS_GET_REQ, 9}));
    // Three lengths of two bytes each for the suite 0x002F: the MAC secret of 20, the cipher key
    // of 16 and the IV of 16.
    EXPECT_EQ(Bytes(k.begin() + 8, k.end()), (Bytes{0, 20, 0, 16, 0, 16}));  // AES_128_CBC_SHA
    // This request names the session by its handle in bytes 4 to 7; byte 2 stays 0 although the
    // connection has context 9.
    EXPECT_EQ(got[6].payload, (Bytes{7, WIM_TLS_SESSNONRESUMABLE_REQ, 0, 0, 0x0A, 0x0B, 0x0C, 0x0D}));
    const Bytes& v = got[7].payload;
    EXPECT_EQ(Bytes(v.begin(), v.begin() + 10), (Bytes{8, WIM_CERT_VERIFY_REQ, 9, 5, 1, 0x0A, 0, 6, 0, 0}));
    EXPECT_EQ(got[7].data, (Bytes{0, 0, 3, 'a', 'b', 'c'}));  // the list went over
    // The pointer must be cleared once the request carries the block, or two owners would hold the
    // same memory.
    EXPECT_EQ(c->serverCertificates.data, nullptr);
    EXPECT_EQ(Bytes(got[8].payload.begin(), got[8].payload.begin() + 3), (Bytes{9, WIM_TLS_KEYEXCHKEY_SET_REQ, 9}));
    EXPECT_EQ(c->keyExchangeKey, nullptr);  // the key went over
    EXPECT_EQ(Bytes(got[9].payload.begin(), got[9].payload.begin() + 4), (Bytes{10, WIM_TLS_FINISHED_GET_REQ, 9, 1}));
    EXPECT_NE(c->md5, nullptr);  // copies went; the connection keeps its own
    EXPECT_EQ(c->wimTransaction, 10);

    // Context kind 1 when byte 4 was not 0; no session: handle 0.
    c->wimSelector = 0;
    // The session is released before its pointer is cleared, since the pointer is what the test
    // reaches it by.
    SSLServer_sess_release(c->session, 0);
    c->session = nullptr;
    ASSERT_TRUE(SSLServer_conn_wim_tls_context_req(c));
    EXPECT_EQ(f.h.wim.take().at(0).payload, (Bytes{11, WIM_TLS_CONTEXT_REQ, 2, 1, 0, 0, 0, 0, 0, 0, 0, 4}));
    // No hash to copy: error 1 and nothing sent.
    cryptolib_hash_free(&c->sha1);
    // Just one of the two hashes is gone, md5 is still set: a single missing hash is enough to
    // refuse the request.
    EXPECT_FALSE(SSLServer_conn_tls_finished_get_req(c, 0));
    EXPECT_EQ(c->lastError, SSL_ERR_INTERNAL);
    EXPECT_TRUE(f.h.wim.got.empty());
}

// Builds a capability answer: a head of four bytes with the row count in byte 3, then rows of 12
// bytes. The row {0x002F, 2} becomes 0, 0, 0, 12, 0x00, 0x2F, 0, 3, 0, 0, 0, 2: its size, the
// suite, the versions and the session handle, high byte first.
Bytes Capability(std::initializer_list<std::pair<std::uint16_t, std::uint32_t>> rows) {
    Bytes m = {1, WIM_TLS_CAPABILITY_RESP, 0, static_cast<std::uint8_t>(rows.size())};
    for (auto [suite, handle] : rows) {
        Bytes r = {0, 0, 0, 12, static_cast<std::uint8_t>(suite >> 8), static_cast<std::uint8_t>(suite), 0, 3,
                   static_cast<std::uint8_t>(handle >> 24), static_cast<std::uint8_t>(handle >> 16),
                   static_cast<std::uint8_t>(handle >> 8), static_cast<std::uint8_t>(handle)};
        m.insert(m.end(), r.begin(), r.end());
    }
    return m;
}

TEST(SslWimRequests, CapabilityRowsWithSessionHandlesOfferNothing) {
    struct Case {
        Bytes message;
        std::uint8_t offered;
    };
    // In the second case three rows give two offers: 0x0005 and the last 0x002F have handle 0,
    // while the 0x002F row with handle 2 does not count. An answer without rows is still accepted
    // and offers nothing.
    const Case cases[] = {
        {Capability({{0x0005, 1}, {0x002F, 2}}), 0},
        {Capability({{0x0005, 0}, {0x002F, 2}, {0x002F, 0}}), 2},
        {Capability({{0x0004, 0}, {0x000A, 0}}), 0},  // suites the connection never offers
        {Capability({}), 0},
    };
    for (const Case& k : cases) {
        // A new harness and connection for each case, so that rows of an earlier case are not
        // counted again.
        sh::Harness h;
        SslConnection* c = h.init(4);
        ASSERT_TRUE(SSLServer_conn_save_wim_tls_capability(c, k.message.data()));
        EXPECT_EQ(c->offeredSuites, k.offered);
        int n = 0;
        for (WapNode* p = c->capabilities.head; p; p = p->next) {
            // The cast holds as long as the list node is the first member of SslCapEntry.
            auto* e = reinterpret_cast<SslCapEntry*>(p);
            EXPECT_EQ(e->versions, 3);
            EXPECT_EQ(e->offered, e->wimSession == 0 && (e->suite == 0x0005 || e->suite == 0x002F));
            ++n;
        }
        // Rows that are not offered stay in the list too, so its length equals the row count in
        // byte 3 of the message.
        EXPECT_EQ(n, k.message[3]);
    }
}

// A certificate check answer: status, certificate status, sub-blocks.
Bytes CertVerifyResp(std::uint8_t status, std::uint8_t certStatus, CryptolibRsaKey* key, CertObject* cert,
                     bool unknown = false) {
    // The head starts as zeros and the sub-blocks are appended behind it, the key before the
    // certificate and the unknown one last.
    Bytes m(WIM_CERT_VERIFY_HEAD_BYTES, 0);
    m[1] = WIM_CERT_VERIFY_RESP;
    m[3] = status;
    m[offsetof(WimCertVerifyResp, result)] = certStatus;
    std::uint8_t count = 0;
    if (key) {
        // The key travels as a pointer, not as key bytes; it follows directly on the four bytes of
        // type and size.
        Bytes b = {0x00, 0x04, 0, WIM_CHAIN_KEY_BLOCK_BYTES};
        Bytes p = sh::ptr_bytes(key);
        b.insert(b.end(), p.begin(), p.end());
        m.insert(m.end(), b.begin(), b.end());
        ++count;
    }
    if (cert) {
        // Unlike the key's, this sub-block has four more bytes before the pointer, which therefore
        // starts at byte 8 of the block.
        Bytes b = {0xFF, 0x06, 0, WIM_CHAIN_OBJECT_BLOCK_BYTES, 0, 0, 0, 0};
        Bytes p = sh::ptr_bytes(cert);
        b.insert(b.end(), p.begin(), p.end());
        m.insert(m.end(), b.begin(), b.end());
        ++count;
    }
    if (unknown) {
        // A sub-block of four bytes is just its own type and size, so its length is valid and the
        // type 0x1234 is all that can be objected to.
        Bytes b = {0x12, 0x34, 0, 4};
        m.insert(m.end(), b.begin(), b.end());
        ++count;
    }
    // The count is written last, when it is known how many sub-blocks were appended.
    m[offsetof(WimCertVerifyResp, blocks)] = count;
    return m;
}

// Message memory comes from the message allocator and goes back through CM_KMFMes_Free, unlike the
// blocks that Block makes.
std::uint8_t* Msg(const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    std::memcpy(m, b.data(), b.size());
    return m;
}

// Follows one certificate from the WIM's answer through the connection into the user's question
// and then into the handshake response. The WIM's status 30 becomes the connection's 2 by the
// mapping, which is also what byte 18 of the security info shows.
TEST(SslWimRequests, CertificateStatus30AsksTheUserWithBytes15And18) {
    Fixture f;
    SslConnection* c = f.c;
    CertObject* cert = MakeCert();
    std::uint8_t* m = Msg(CertVerifyResp(0, 30, MakeKey(256), cert));
    // The session's certificate record is replaced by the answer's.
    auto* old = static_cast<CertObject*>(c->session->certificate.certificate);
    // cert_release works on a local copy of the pointer, so the record's own pointer is cleared by
    // hand afterwards; otherwise it would still name the released reference.
    cert_release(&old);
    c->session->certificate.certificate = nullptr;
    ASSERT_TRUE(SSLServer_conn_save_cert_verify_result(c, m));
    EXPECT_EQ(c->certificateStatus, 2);
    EXPECT_EQ(c->keyExchangeKeySize, 256u);
    EXPECT_NE(c->keyExchangeKey, nullptr);
    EXPECT_EQ(c->session->certificate.certificate, cert);
    // Were the pointers still in the message, this call would release the key and the certificate
    // that the connection now holds.
    SSLServer_FreeMessageData(SSL_EV_WIM_CERT_VERIFY_RESP, m);  // holds nothing any more
    CM_KMFMes_Free(m);
    ASSERT_TRUE(SSLServer_conn_ssl_user_interaction_needed_ntf(c, SSL_UI_KIND_CERTIFICATE, nullptr));
    auto got = f.h.ui.take();
    ASSERT_EQ(got.size(), 1u);
    const Bytes& n = got[0].payload;
    EXPECT_EQ(got[0].address, 0x0195);
    ASSERT_EQ(n.size(), SSL_UI_NTF_CERTIFICATE_BYTES);
    EXPECT_EQ(Bytes(n.begin(), n.begin() + 4), (Bytes{0, SSL_USER_INTERACTION_NEEDED_NTF, 4, 0}));
    // This 2 counts sub-blocks, the security info and the certificate; that it equals the
    // certificate status is chance. With the PIN info added, the handshake response below has 3.
    EXPECT_EQ(n[7], 2);
    // The security info starts at byte 8 and is 20 bytes long, which puts the certificate
    // sub-block at 28.
    const std::uint8_t* info = n.data() + 8;
    EXPECT_EQ(info[0] << 8 | info[1], 0xFE01);
    EXPECT_EQ(info[3], 20);
    // Byte 15 is 1 while the certificate status is not 0; with status 0 the handshake response
    // below has 0 in both byte 15 and byte 18.
    EXPECT_EQ(info[15], 1);
    EXPECT_EQ(info[18], 2);
    EXPECT_EQ(info[16] << 8 | info[17], 0x002F);
    EXPECT_EQ(info[12] << 8 | info[13], 256);
    EXPECT_EQ(info[8] << 8 | info[9], 16);   // AES-128 key
    EXPECT_EQ(info[10] << 8 | info[11], 20); // SHA-1 MAC
    EXPECT_EQ(n[28] << 8 | n[29], 0xFF06);
    EXPECT_TRUE(got[0].cert);  // with a reference of its own
    // The success form of SSL_HANDSHAKE_RESP: the same info, the
    // certificate and the PIN info.
    c->certificateStatus = 0;
    c->handshakeTransaction = 6;
    std::uint8_t* r = ssl_conn_handshake_resp_ok_build(c, 0);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(kmf_payload_available(r), SSL_HANDSHAKE_RESP_OK_BYTES);
    EXPECT_EQ(Bytes(r, r + 8), (Bytes{6, SSL_HANDSHAKE_RESP, 4, 0, 0, 0, 0, 3}));
    EXPECT_EQ(r[8 + 15], 0);
    EXPECT_EQ(r[8 + 18], 0);
    EXPECT_EQ(r[28] << 8 | r[29], 0xFF06);
    EXPECT_EQ(SSL_SubBlockCertificate_Get(r + 28), cert);
    const std::size_t pin = SSL_HANDSHAKE_RESP_PIN_AT;
    EXPECT_EQ(r[pin] << 8 | r[pin + 1], 0xFF08);
    EXPECT_EQ(r[pin + 3], sizeof(SSL_SubBlockPinInfo));
    // Preset to a value that is not null, so that the null checked below must have come from the
    // message.
    void* ref = reinterpret_cast<void*>(1);
    std::memcpy(&ref, r + pin + 8, sizeof ref);
    EXPECT_EQ(ref, nullptr);
    // The response carries a certificate reference of its own, which is released before the
    // message with the pointer in it is freed.
    CertObject* extra = SSL_SubBlockCertificate_Get(r + 28);
    cert_release(&extra);
    CM_KMFMes_Free(r);
}

TEST(SslWimRequests, CertificateCheckResultErrors) {
    Fixture f;
    SslConnection* c = f.c;
    // Both statuses are 0, so the missing key alone makes the answer a handshake failure.
    std::uint8_t* noKey = Msg(CertVerifyResp(0, 0, nullptr, nullptr));
    EXPECT_FALSE(SSLServer_conn_save_cert_verify_result(c, noKey));
    EXPECT_EQ(c->lastError, SSL_ERR_HANDSHAKE_FAILURE);
    CM_KMFMes_Free(noKey);
    // The key is present here, so the unknown sub-block alone causes the refusal, and with a
    // different error from that of a missing key.
    std::uint8_t* unknown = Msg(CertVerifyResp(0, 0, MakeKey(128), nullptr, true));
    EXPECT_FALSE(SSLServer_conn_save_cert_verify_result(c, unknown));
    EXPECT_EQ(c->lastError, SSL_ERR_INTERNAL);
    CM_KMFMes_Free(unknown);
    // An answer no connection takes releases its key and certificate.
    std::uint8_t* dropped = Msg(CertVerifyResp(0, 0, MakeKey(128), MakeCert()));
    SSLServer_FreeMessageData(SSL_EV_WIM_CERT_VERIFY_RESP, dropped);
    CM_KMFMes_Free(dropped);
}

TEST(SslWimRequests, Mappings) {
    // The two arrays are read in pairs by index: status 30 at index 6 maps to 2 at index 6. The
    // last two entries, 1 and 99, both give 5.
    const std::uint8_t certFrom[] = {0, 8, 15, 21, 28, 29, 30, 32, 1, 99};
    const std::uint8_t certTo[] = {0, 6, 1, 8, 4, 7, 2, 3, 5, 5};
    for (std::size_t i = 0; i < sizeof certFrom; ++i)
        EXPECT_EQ(SSLServer_conn_map_wim_cert_status_to_ssl(certFrom[i]), certTo[i]) << int(certFrom[i]);
    // Pairs by index again: 2 gives 80, the value that the interaction result further down carries
    // for WIM status 2. The last three entries, 1, 9 and 32, all give 1.
    const std::uint8_t wimFrom[] = {0, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 16, 31, 33, 255, 1, 9, 32};
    const std::uint8_t wimTo[] = {0, 80, 81, 82, 83, 84, 85, 86, 87, 2, 88, 89, 97, 7, 98, 1, 1, 1};
    for (std::size_t i = 0; i < sizeof wimFrom; ++i)
        EXPECT_EQ(SSLServer_conn_map_wim_status_to_ssl(wimFrom[i]), wimTo[i]) << int(wimFrom[i]);
}

TEST(SslWimRequests, WimStatusOfEachAnswer) {
    struct Case {
        std::uint16_t id;
        Bytes m;
        std::uint8_t status;
    };
    // The place of the status depends on the message: byte 2 for the PIN and capability answers,
    // byte 3 for the context and session ones. The random and release answers count as status 0
    // whatever their bytes are, here 9, and an event that is no WIM answer gives 16.
    const Case cases[] = {
        {SSL_EV_WIM_VERIFY_PIN_RESP, {1, 0x05, 2}, 2},
        {SSL_EV_WIM_TLS_CAPABILITY_RESP, {1, 0x36, 7, 0}, 7},
        {SSL_EV_WIM_TLS_CONTEXT_RESP, {1, 0x38, 3, 6}, 6},
        {SSL_EV_WIM_TLS_SESS_SET_RESP, {1, 0x3A, 3, 5, 0, 0, 0, 0}, 5},
        {SSL_EV_WIM_RANDOM_RESP, Bytes(36, 9), 0},
        {SSL_EV_WIM_TLS_CONTEXT_RELEASE_RESP, {1, 0x46, 9}, 0},
        {SSL_RS_SEND_RESP, {1, 2, 3, 4}, 16},
    };
    for (const Case& k : cases) {
        WapEvent* e = ssl_srv_event_new_msg(k.id, Msg(k.m), nullptr);
        EXPECT_EQ(SSLServer_conn_check_wim_status(e), k.status) << std::hex << k.id;
        wap_event_dispose(e);
    }
}

TEST(SslWimRequests, PinAnswerGoesToTheWimAndIsWiped) {
    Fixture f;
    SslConnection* c = f.c;
    // 0xFF09: 12 + 4 bytes, count at 13, the reference at 16, digits at 20.
    // A value in the reference field never becomes a pointer for the WIM
    // (which frees the reference it gets).
    Bytes answer = {3, SSL_USER_INTERACTION_RESULT_REQ, 4, 0, 0, 0, 0, 1, 0xFF, 0x09, 0, 16, 0, 4, 0, 0,
                    0xDE, 0xAD, 0xBE, 0xEF, '1', '2', '3', '4'};
    std::uint8_t* m = Msg(answer);
    EXPECT_TRUE(ssl_ui_result_req_check(m, static_cast<std::uint32_t>(answer.size())));
    EXPECT_EQ(ssl_ui_result_req_answer(m), 0);
    ASSERT_TRUE(SSLServer_conn_wim_verify_pin_req(c, m));
    EXPECT_EQ(Bytes(m + 20, m + 24), Bytes(4, 0));  // wiped in the answer
    CM_KMFMes_Free(m);
    auto got = f.h.wim.take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].payload.size(), sizeof(WimPinReq));
    EXPECT_EQ(Bytes(got[0].payload.begin(), got[0].payload.begin() + 3), (Bytes{1, WIM_VERIFY_PIN_REQ, 9}));
    // The digits reach the WIM although the answer is already wiped, so the request has a copy of
    // its own.
    EXPECT_EQ(got[0].data, (Bytes{'1', '2', '3', '4'}));
    const std::size_t at = offsetof(WimPinReq, reference);
    // The DE AD BE EF of the answer must not show up here: the reference field goes out as all
    // zeros.
    EXPECT_EQ(Bytes(got[0].payload.begin() + at, got[0].payload.begin() + at + sizeof(void*)), Bytes(sizeof(void*), 0));
}

TEST(SslWimRequests, PinNotificationTakesTheReferenceOver) {
    Fixture f;
    SslConnection* c = f.c;
    Bytes resp(offsetof(WimTlsClientKeyExchGetResp, bytes) + 1, 0);
    resp[1] = WIM_TLS_CLIENTKEYEXCH_GET_RESP;
    resp[3] = 4;
    // A made-up value that the test just compares, to follow it from the answer into the
    // notification.
    void* ref = reinterpret_cast<void*>(0x1234);
    std::memcpy(resp.data() + offsetof(WimTlsClientKeyExchGetResp, pointer), &ref, sizeof ref);
    std::uint8_t* m = Msg(resp);
    EXPECT_EQ(ssl_wim_clientkeyexch_resp_pin_reference(m), ref);
    ASSERT_TRUE(SSLServer_conn_ssl_user_interaction_needed_ntf(c, SSL_UI_KIND_PIN, m));
    // The answer's field is cleared by the handover, which leaves the notification as the one
    // message that carries the reference.
    EXPECT_EQ(ssl_wim_clientkeyexch_resp_pin_reference(m), nullptr);
    CM_KMFMes_Free(m);
    auto got = f.h.ui.take();
    ASSERT_EQ(got.size(), 1u);
    const Bytes& n = got[0].payload;
    ASSERT_EQ(n.size(), SSL_UI_NTF_PIN_BYTES);
    EXPECT_EQ(Bytes(n.begin(), n.begin() + 4), (Bytes{0, SSL_USER_INTERACTION_NEEDED_NTF, 4, 2}));
    EXPECT_EQ(n[7], 1);
    EXPECT_EQ(n[8] << 8 | n[9], 0xFF08);
    EXPECT_EQ(n[12], 9);
    void* carried = nullptr;
    std::memcpy(&carried, n.data() + 16, sizeof carried);
    EXPECT_EQ(carried, ref);
    // Any other kind: error 1, nothing sent.
    EXPECT_FALSE(SSLServer_conn_ssl_user_interaction_needed_ntf(c, 1, nullptr));
    EXPECT_EQ(c->lastError, SSL_ERR_INTERNAL);
    EXPECT_TRUE(f.h.ui.got.empty());
    // The result goes to the object of the address, which is released.
    c->interactionTransaction = 8;
    // WIM status 2 goes through the status mapping and leaves as 80 in byte 3 of the response.
    c->lastWimStatus = 2;
    SSLServer_conn_ssl_user_interaction_result_resp(c);
    got = f.h.ui.take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].payload, (Bytes{8, SSL_USER_INTERACTION_RESULT_RESP, 4, 80}));
    EXPECT_EQ(f.h.ui.released, 1);
}

TEST(SslWimRequests, SocketReceiveRequestOfTheNonSecurePhase) {
    sh::Harness h;
    SslConnection* c = h.init(4);
    const std::uint8_t plain[] = {1, SSL_RECV_REQ, 4, 0, 0xAB, 0xCD, 0x10, 0x00};
    const std::uint8_t byRef[] = {2, SSL_RECV_REQ, 4, 0x20, 0, 0, 0xFE, 0xFF};
    ASSERT_TRUE(SSLServer_conn_sckt_recv_req(c, plain));
    ASSERT_TRUE(SSLServer_conn_sckt_recv_req(c, byRef));
    auto got = h.socket.take();
    ASSERT_EQ(got.size(), 2u);
    // Byte 3 keeps its 0x20 and gains 0x02, so 0 becomes 2 and 0x20 becomes 0x22. Bytes 4 to 7
    // pass unchanged, while byte 0 is not taken from the request: 1 and 2 come out as 0 and 1.
    EXPECT_EQ(got[0].payload, (Bytes{0, 0x15, 4, 2, 0xAB, 0xCD, 0x10, 0x00}));
    EXPECT_EQ(got[1].payload, (Bytes{1, 0x15, 4, 0x22, 0, 0, 0xFE, 0xFF}));
}

TEST(SslWimRequests, AnswerFieldReaders) {
    Bytes ctx = {1, 0x38, 7, 0};
    EXPECT_EQ(ssl_wim_context_resp_context(ctx.data()), 7);
    Bytes sess = {1, 0x3A, 7, 0, 0x01, 0x02, 0x03, 0x04};
    EXPECT_EQ(ssl_wim_sess_set_resp_session(sess.data()), 0x01020304u);
    Bytes fin = {1, 0x42, 7, 0, 0, 3, 'x', 'y', 'z'};
    std::uint16_t n = 0;
    // The length is two bytes at 4, high byte first, and the data starts at 6; the reader returns
    // a pointer to it and the length through n.
    const std::uint8_t* d = ssl_wim_finished_resp_data(fin.data(), &n);
    EXPECT_EQ(Bytes(d, d + n), (Bytes{'x', 'y', 'z'}));
    Bytes rnd(36, 0);
    rnd[4] = 0x77;
    EXPECT_EQ(ssl_wim_random_resp_random(rnd.data())[0], 0x77);
}

}  // namespace
}  // namespace wim_req_test
