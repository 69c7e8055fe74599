// The connection's state machine on the event harness: the non-secure
// phase, the handshake with a scripted WIM and a scripted server, the
// secure session and the two endings.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/x509.h>

#include <cstring>
#include <algorithm>

#include "cert.h"
#include "cryptolib.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "srv_harness.h"
#include "ssl_hs_msgs.h"
#include "wim_msg.h"

namespace sm_test {
namespace {

using sh::Bytes;


// The message id sits in byte 1, after the transaction id. A payload too short to hold one yields
// 0xFF instead of a read past its end.
std::uint8_t Id(const sh::Sent& s) { return s.payload.size() > 1 ? s.payload[1] : 0xFF; }
// Reads a big-endian pair without a bounds check, so the caller must know that two bytes are
// there.
std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
// The value is narrowed to 16 bits, so a length above 65535 would lose its high part. Hs and
// CertificateMsg fill the top byte of their 24-bit lengths by other means.
void Put16(Bytes& b, std::size_t at, std::size_t v) { sh::put16(b, at, static_cast<std::uint16_t>(v)); }
void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// The bytes of an SCKT_SEND_REQ.
Bytes SentBytes(const sh::Sent& s) {
    // Flag 0x20 in byte 3 says that the data travels by reference and the harness has put it in
    // s.data. Otherwise it is inline from byte 8, with its length in bytes 6 and 7.
    if (s.payload[3] & 0x20) return s.data;
    return Bytes(s.payload.begin() + 8, s.payload.begin() + 8 + Be16(&s.payload[6]));
}

// The server's side of the records: plain until its ChangeCipherSpec, then
// AES-128-CBC with HMAC-SHA1 (TLS 1.0, the IV chained).
struct ServerRecords {
    // WimAnswer hands out the same mac, key and iv0 as the server's half of the key block, which
    // is what lets the connection decrypt these records. iv moves on with each encrypted record
    // while iv0 keeps the starting value. iv0 must stay declared before iv, because members are
    // initialised in declaration order.
    Bytes mac = Bytes(20, 0x5A), key = Bytes(16, 0x6B), iv0 = Bytes(16, 0x7C), iv = iv0;
    // The test sets this after it has built the ChangeCipherSpec record, which itself still has to
    // go out plain.
    bool secure = false;
    // Counts encrypted records only: the plain ones return before the increment, so the server's
    // Finished is number 0, as TLS demands.
    std::uint64_t seq = 0;
    // Builds one complete record with its five-byte header. Once secure, a call changes seq and
    // iv, so records must be delivered in the order in which they were built, and one that is
    // built but not sent makes the next fail to verify.
    Bytes record(std::uint8_t type, const Bytes& content) {
        Bytes r = {type, 3, 1, 0, 0};
        if (!secure) {
            Put16(r, 3, content.size());
            Append(r, content);
            return r;
        }
        // The MAC covers the 64-bit big-endian sequence number, then type, version and length,
        // then the content. The sequence number is not sent; both sides count it.
        Bytes macInput(8);
        for (int i = 0; i < 8; ++i) macInput[i] = static_cast<std::uint8_t>(seq >> (56 - 8 * i));
        ++seq;
        // This is the length of the plain content, not of the encrypted record that goes into the
        // header further down.
        Append(macInput, {type, 3, 1, static_cast<std::uint8_t>(content.size() >> 8), static_cast<std::uint8_t>(content.size())});
        Append(macInput, content);
        unsigned char digest[20];
        unsigned int dl = 0;
        HMAC(EVP_sha1(), mac.data(), static_cast<int>(mac.size()), macInput.data(), macInput.size(), digest, &dl);
        Bytes plain = content;
        plain.insert(plain.end(), digest, digest + dl);
        // TLS padding is pad bytes plus a length byte, each holding the value pad. A Finished has
        // 16 bytes of content and 20 of MAC: 37 % 16 is 5, pad is 11, twelve bytes are added and
        // the total is 48. When the remainder is 0, pad becomes 16 and 17 bytes are added, which
        // TLS also allows.
        const std::size_t pad = 16 - (plain.size() + 1) % 16;
        plain.insert(plain.end(), pad + 1, static_cast<std::uint8_t>(pad));
        // One block of slack, since EVP_EncryptUpdate may in general write up to a block more than
        // its input; the resize below trims it to the real length.
        Bytes out(plain.size() + 16);
        int n = 0;
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key.data(), iv.data());
        // The TLS padding is already in place and the input is a whole number of blocks, so
        // OpenSSL must not add its own and no final call is needed to flush a rest.
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        EVP_EncryptUpdate(ctx, out.data(), &n, plain.data(), static_cast<int>(plain.size()));
        EVP_CIPHER_CTX_free(ctx);
        out.resize(static_cast<std::size_t>(n));
        // TLS 1.0 chains the IV: the last ciphertext block of this record starts the next one.
        iv.assign(out.end() - 16, out.end());
        Put16(r, 3, out.size());
        Append(r, out);
        return r;
    }
};

// Frames a handshake message: the type, a 24-bit length, the body. A body of 12 bytes gives type,
// 0, 0, 12. The record layer is separate, so several messages can be appended and sent in one
// record.
Bytes Hs(std::uint8_t type, const Bytes& body) {
    Bytes m = {type, 0, 0, 0};
    m[1] = static_cast<std::uint8_t>(body.size() >> 16);
    Put16(m, 2, body.size() & 0xFFFF);
    Append(m, body);
    return m;
}

// Version 3.1, 32 bytes of random, the session id with its length, the suite and null compression,
// without extensions. The session id decides the course of the handshake: repeating the one the
// client offered means resumption.
Bytes ServerHello(const Bytes& sessionId, std::uint16_t suite = 0x002F) {
    Bytes b = {3, 1};
    Append(b, Bytes(32, 0x22));
    b.push_back(static_cast<std::uint8_t>(sessionId.size()));
    Append(b, sessionId);
    Append(b, {static_cast<std::uint8_t>(suite >> 8), static_cast<std::uint8_t>(suite), 0});
    return Hs(2, b);
}

// Two 24-bit lengths are nested here, the one of the whole list and the one of its single
// certificate. For 500 bytes of DER the inner length is 500 and the outer 503. Put16 sets just the
// low two bytes and the top one stays 0, so the certificate has to be smaller than 64 KB.
Bytes CertificateMsg(const Bytes& der) {
    Bytes list = {0, 0, 0};
    Put16(list, 1, der.size());
    Append(list, der);
    Bytes b = {0, 0, 0};
    Put16(b, 1, list.size());
    Append(b, list);
    return Hs(11, b);
}

// What the scripted WIM answers (by request id, the request's transaction
// id in byte 0); the handshake is a full one over 0x002F.
struct Script {
    Bytes der;
    // Unlike cke and pin this status is not used up: each verify request gets the same one.
    std::uint8_t certStatus = 0;
    std::uint8_t cke = 0;        // status of the first WIM_TLS_CLIENTKEYEXCH_GET_RESP
    std::uint8_t pin = 0;        // status of the first WIM_VERIFY_PIN_RESP
    // When not 0, the capability answer gains a second row with this handle, which lets the
    // connection offer its stored session again.
    std::uint32_t capabilitySession = 0;
    // serverFinished sends these bytes and the WIM answers with them as well, so the comparison
    // succeeds.
    Bytes finished = Bytes(12, 0xF1);  // the server's verify data the WIM expects
    // Not owned. It must be set before the WIM is asked for the keys, as that answer reads the
    // server's secrets through it.
    ServerRecords* server = nullptr;
};

// Builds the answer to one request and echoes its transaction id. The script is taken by reference
// because cke and pin are reset once they have been used. An id that is not scripted gives an
// empty result, for which pump sends nothing.
Bytes WimAnswer(Script& sc, const sh::Sent& req) {
    const std::uint8_t t = req.payload[0];
    switch (Id(req)) {
        case WIM_TLS_CAPABILITY_REQ: {
            // The suite to offer, and the row of a session the WIM knows.
            Bytes m = {t, WIM_TLS_CAPABILITY_RESP, 0, 1, 0, 0, 0, 12, 0x00, 0x2F, 0, 3, 0, 0, 0, 0};
            // The handle is written big-endian into the row's last four bytes: 0x1234 becomes 0,
            // 0, 0x12, 0x34. Byte 3 of the answer counts the rows and has to rise to 2 with it.
            if (sc.capabilitySession) {
                Bytes row = {0, 0, 0, 12, 0x00, 0x2F, 0, 3, 0, 0, 0, 0};
                row[8] = static_cast<std::uint8_t>(sc.capabilitySession >> 24);
                row[9] = static_cast<std::uint8_t>(sc.capabilitySession >> 16);
                row[10] = static_cast<std::uint8_t>(sc.capabilitySession >> 8);
                row[11] = static_cast<std::uint8_t>(sc.capabilitySession);
                Append(m, row);
                m[3] = 2;
            }
            return m;
        }
        case WIM_TLS_CONTEXT_REQ: return {t, WIM_TLS_CONTEXT_RESP, 9, 0};
        case WIM_RANDOM_REQ: {
            Bytes m = {t, WIM_RANDOM_RESP, 0, 0};
            Append(m, Bytes(32, 0x11));
            return m;
        }
        // The handle given to the new session is 0x1234; ResumedHandshake sets capabilitySession
        // to the same value so that the two match.
        case WIM_TLS_SESS_SET_REQ: return {t, WIM_TLS_SESS_SET_RESP, 9, 0, 0, 0, 0x12, 0x34};
        case WIM_CERT_VERIFY_REQ: {
            // The answer is a fixed head followed by two blocks, the server's public key and the
            // certificate object.
            Bytes m(WIM_CERT_VERIFY_HEAD_BYTES, 0);
            m[0] = t;
            m[1] = WIM_CERT_VERIFY_RESP;
            m[offsetof(WimCertVerifyResp, result)] = sc.certStatus;
            Bytes modulus(256, 0xC3);
            const std::uint8_t e[] = {1, 0, 1};
            // Key and certificate travel as raw pointers inside the message, so they must outlive
            // this function and are not freed here. The key is built from a made-up modulus and
            // not taken from the certificate, which is enough because the WIM's key exchange is
            // scripted too.
            CryptolibRsaKey* k = nullptr;
            cryptolib_rsa_key_from_modulus(&k, modulus.data(), 256, e, 3);
            CertObject* cert = nullptr;
            cert_create(CERT_TYPE_X509, static_cast<std::uint16_t>(sc.der.size()), sc.der.data(), &cert);
            Bytes kb = {0x00, 0x04, 0, WIM_CHAIN_KEY_BLOCK_BYTES};
            Append(kb, sh::ptr_bytes(k));
            // Four more bytes stand before the pointer here than in the key block, so the two
            // block layouts can't be swapped.
            Bytes cb = {0xFF, 0x06, 0, WIM_CHAIN_OBJECT_BLOCK_BYTES, 0, 0, 0, 0};
            Append(cb, sh::ptr_bytes(cert));
            Append(m, kb);
            Append(m, cb);
            m[offsetof(WimCertVerifyResp, blocks)] = 2;
            return m;
        }
        case WIM_TLS_KEYEXCHKEY_SET_REQ: return {t, WIM_TLS_KEYEXCHKEY_SET_RESP, 9, 0};
        case WIM_TLS_CLIENTKEYEXCH_GET_REQ: {
            // The head ends where the variable part begins, so taking the offset of bytes as the
            // size keeps this in step with the structure.
            const std::size_t at = offsetof(WimTlsClientKeyExchGetResp, bytes);
            Bytes m(at, 0);
            m[0] = t;
            m[1] = WIM_TLS_CLIENTKEYEXCH_GET_RESP;
            m[2] = 9;
            m[3] = sc.cke;
            // The failure is given once. The repeated request after a correct PIN then succeeds.
            sc.cke = 0;
            if (m[3] == 0) {
                // 258 is the two-byte length prefix {1, 0}, which is 256, plus the 256 bytes of
                // encrypted secret, matching a 2048-bit key. A failed answer ends after the head
                // with length 0.
                Put16(m, offsetof(WimTlsClientKeyExchGetResp, length), 258);
                Append(m, {1, 0});
                Append(m, Bytes(256, 0xEE));
            }
            return m;
        }
        case WIM_VERIFY_PIN_REQ: {
            // Also used up by one answer, so a wrong first PIN is followed by an accepted one.
            const std::uint8_t s = sc.pin;
            sc.pin = 0;
            return {t, WIM_VERIFY_PIN_RESP, s, 0};
        }
        case WIM_TLS_KEYS_GET_REQ: {
            const std::size_t at = offsetof(WimTlsKeysGetResp, bytes);
            Bytes m(at, 0);
            m[0] = t;
            m[1] = WIM_TLS_KEYS_GET_RESP;
            m[2] = 9;
            Put16(m, offsetof(WimTlsKeysGetResp, macLength), 20);
            Put16(m, offsetof(WimTlsKeysGetResp, keyLength), 16);
            Put16(m, offsetof(WimTlsKeysGetResp, ivLength), 16);
            // The TLS key block order: client MAC, server MAC, client key, server key, client IV,
            // server IV, 2 * (20 + 16 + 16) = 104 bytes in all. Swapping a pair would make the
            // server's records undecryptable. iv0 is sent instead of iv, since iv moves on with
            // the records.
            Append(m, Bytes(20, 0x4A));
            Append(m, sc.server->mac);
            Append(m, Bytes(16, 0x4B));
            Append(m, sc.server->key);
            Append(m, Bytes(16, 0x4C));
            Append(m, sc.server->iv0);
            return m;
        }
        case WIM_TLS_FINISHED_GET_REQ: {
            // Byte 4 of the request: 1 for the client's Finished.
            Bytes m = {t, WIM_TLS_FINISHED_GET_RESP, 9, 0, 0, 12};
            const bool client = req.payload[3] != 0;
            // The client's value ends up in the phone's own Finished; the other is what the
            // connection must find in the server's Finished.
            Append(m, client ? Bytes(12, 0xC1) : sc.finished);
            return m;
        }
        case WIM_TLS_CONTEXT_RELEASE_REQ: return {t, WIM_TLS_CONTEXT_RELEASE_RESP, 9, 0};
        case WIM_TLS_SESSNONRESUMABLE_REQ: return {t, WIM_TLS_SESSNONRESUMABLE_RESP, 0, 0};
        default: return {};
    }
}

// Joins the harness, the scripted WIM and the server's record state, and plays both far ends of
// the connection. A Machine must not be copied or moved, as script.server points at its own server
// member.
struct Machine {
    sh::Harness h;
    Script script;
    ServerRecords server;
    std::vector<sh::Sent> wimSeen;    // every WIM request, in order
    std::vector<Bytes> wire;          // every record body the phone sent, in order
    // When false, pump leaves the WIM's requests in the harness queue and the connection goes on
    // waiting for them.
    bool answerWim = true;
    Machine() {
        h.real_machine = true;
        script.der = sh::self_signed_der();
        script.server = &server;
    }
    // Answers what the socket server and the WIM were sent until nothing
    // new comes.
    void pump() {
        // An answer can cause new requests, which the next round picks up. The bound keeps a
        // machine that never settles from hanging the test.
        for (int guard = 0; guard < 100; ++guard) {
            bool any = false;
            auto socket = h.socket.take();
            for (const sh::Sent& s : socket) {
                // Send requests are answered here; other messages to the socket server are taken
                // and dropped. A test that wants to see a receive request has to look before it
                // pumps.
                if (s.payload[1] != 0x18) continue;
                any = true;
                wire.push_back(SentBytes(s));
                Bytes m(16, 0);
                m[0] = s.payload[0];
                m[1] = 0x19;
                // The answer has its own layout: the descriptor moves from byte 2 to byte 4, and
                // the requested length is returned in bytes 8 and 9, so each send counts as fully
                // accepted.
                m[4] = s.payload[2];
                m[8] = s.payload[6];
                m[9] = s.payload[7];
                h.from_socket(m);
            }
            if (answerWim) {
                auto wim = h.wim.take();
                for (const sh::Sent& s : wim) {
                    any = true;
                    wimSeen.push_back(s);
                    Bytes a = WimAnswer(script, s);
                    if (!a.empty()) h.from_wim(a);
                }
            }
            if (!any) return;
        }
    }
    // Bytes from the peer on the socket (inline).
    void peer(std::uint8_t socket, const Bytes& data, std::uint8_t status = 0) {
        Bytes m = {0, 0x16, socket, status, 0, 0, static_cast<std::uint8_t>(data.size() >> 8),
                   static_cast<std::uint8_t>(data.size())};
        Append(m, data);
        h.from_socket(m);
        pump();
    }
    std::vector<std::uint8_t> wimIds() const {
        std::vector<std::uint8_t> ids;
        for (const sh::Sent& s : wimSeen) ids.push_back(Id(s));
        return ids;
    }
    // Init (with a user-interaction address or none) and the handshake
    // request up to the ClientHello on the wire.
    SslConnection* start(std::uint16_t ui = 0) {
        SslConnection* c = ui ? h.init(4, 5, ui) : h.init(4);
        // Drops the answer to the init, so that the next clientGot begins with the handshake.
        h.client.take();
        wire.clear();
        wimSeen.clear();
        // A new handshake starts with plain records, sequence 0 and the first IV, which matters
        // when the same Machine connects a second time. Assigning keeps the object's address, so
        // script.server stays valid.
        server = ServerRecords{};
        // The leading 6 is the transaction id; the handshake's answer must carry it, whether it
        // succeeds or fails.
        h.from_client({6, SSL_HANDSHAKE_REQ, 4, 1, 1, 0, 0, 6, 0, 0x01, 0xBB, 127, 0, 0, 1});
        pump();
        return c;
    }
    // The server's flight up to ServerHelloDone.
    void serverHelloToDone(const Bytes& sessionId = Bytes(32, 0x33)) {
        Bytes flight = ServerHello(sessionId);
        Append(flight, CertificateMsg(script.der));
        Append(flight, Hs(14, {}));
        peer(4, server.record(22, flight));
    }
    // CCS and Finished of the server.
    void serverFinished() {
        // The order counts: the ChangeCipherSpec is built plain, then secure is switched on and
        // the Finished becomes the first encrypted record. Both arrive in one delivery, so the
        // connection must change its read keys in the middle of the data.
        Bytes bytes = server.record(20, {1});
        server.secure = true;
        Append(bytes, server.record(22, Hs(20, script.finished)));
        peer(4, bytes);
    }
    std::vector<sh::Sent> clientGot() { return h.client.take(); }
};

// Content types of the records the phone sent.
std::vector<std::uint8_t> Types(const std::vector<Bytes>& wire) {
    std::vector<std::uint8_t> t;
    // The type byte stays readable in encrypted records too. An empty body counts as type 0.
    for (const Bytes& r : wire) t.push_back(r.empty() ? 0 : r[0]);
    return t;
}

TEST(SslStateMachine, NonSecurePhasePassesDataThroughAndTerminates) {
    Machine m;
    SslConnection* c = m.h.init(4);
    ASSERT_NE(c, nullptr);
    auto got = m.h.client.take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].payload, (Bytes{1, SSL_INIT_RESP, 4, 0}));
    // A send goes through the flow control to the socket.
    m.h.from_client({7, SSL_SEND_REQ, 4, 0, 0, 0, 0, 3, 'a', 'b', 'c'});
    m.pump();
    ASSERT_EQ(m.wire.size(), 1u);
    EXPECT_EQ(m.wire[0], (Bytes{'a', 'b', 'c'}));
    got = m.h.client.take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(Id(got[0]), SSL_SEND_RESP);
    EXPECT_EQ(got[0].payload[0], 7);
    EXPECT_EQ(got[0].payload[3], 0);
    // The low byte of the number of bytes sent, here the three of "abc".
    EXPECT_EQ(got[0].payload[9], 3);
    // A receive asks the socket server; its answer comes back.
    m.h.from_client({8, SSL_RECV_REQ, 4, 0, 0, 0, 0, 100});
    // Checked before pumping, because pump would take this request and drop it.
    ASSERT_EQ(m.h.socket.got.size(), 1u);
    EXPECT_EQ(m.h.socket.got[0].payload[1], 0x15);
    m.h.socket.take();
    m.peer(4, {'x', 'y'});
    got = m.h.client.take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(Id(got[0]), SSL_RECV_RESP);
    EXPECT_EQ(got[0].payload[0], 8);
    EXPECT_EQ(Bytes(got[0].payload.begin() + 6, got[0].payload.end()), (Bytes{0, 2, 'x', 'y'}));
    // Terminate: answered, the connection goes.
    m.h.from_client({9, SSL_TERMINATE_REQ, 4, 0});
    got = m.h.client.take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].payload, (Bytes{9, SSL_TERMINATE_RESP, 4, 0}));
    EXPECT_EQ(ssl_route_find_conn_by_sckt_descriptor(4), nullptr);
}

// The client's answers of one id.
std::vector<sh::Sent> OfId(const std::vector<sh::Sent>& got, std::uint8_t id) {
    std::vector<sh::Sent> out;
    for (const sh::Sent& s : got)
        if (Id(s) == id) out.push_back(s);
    return out;
}

// A full handshake up to the secure session; the client's answers on the way.
std::vector<sh::Sent> FullHandshake(Machine& m, std::uint16_t ui = 0) {
    m.start(ui);
    m.serverHelloToDone();
    m.serverFinished();
    return m.clientGot();
}

TEST(SslStateMachine, FullHandshakeToTheSecureSession) {
    Machine m;
    SslConnection* c = m.start();
    // The context and the random come before the ClientHello, which needs the random; no session
    // is known yet.
    EXPECT_EQ(m.wimIds(), (std::vector<std::uint8_t>{WIM_TLS_CAPABILITY_REQ, WIM_TLS_CONTEXT_REQ, WIM_RANDOM_REQ}));
    ASSERT_EQ(m.wire.size(), 1u);
    EXPECT_EQ(m.wire[0][0], 22);  // the ClientHello
    EXPECT_EQ(m.wire[0][5], SSL_HS_CLIENT_HELLO);
    m.serverHelloToDone();
    m.serverFinished();
    // The order is part of the check: the certificate is verified before its key is set, the keys
    // are fetched before the two verify data values, one per side, and the context is released
    // last.
    EXPECT_EQ(m.wimIds(), (std::vector<std::uint8_t>{
                              WIM_TLS_CAPABILITY_REQ, WIM_TLS_CONTEXT_REQ, WIM_RANDOM_REQ, WIM_TLS_SESS_SET_REQ,
                              WIM_CERT_VERIFY_REQ, WIM_TLS_KEYEXCHKEY_SET_REQ, WIM_TLS_CLIENTKEYEXCH_GET_REQ,
                              WIM_TLS_KEYS_GET_REQ, WIM_TLS_FINISHED_GET_REQ, WIM_TLS_FINISHED_GET_REQ,
                              WIM_TLS_CONTEXT_RELEASE_REQ}));
    // ClientHello, ClientKeyExchange, ChangeCipherSpec, Finished (encrypted).
    EXPECT_EQ(Types(m.wire), (std::vector<std::uint8_t>{22, 22, 20, 22}));
    EXPECT_EQ(m.wire[1][5], SSL_HS_CLIENT_KEY_EXCHANGE);
    EXPECT_EQ(m.wire[2], (Bytes{20, 3, 1, 0, 1, 1}));
    // Without the five-byte header the length must be whole AES blocks: 16 bytes of Finished, 20
    // of MAC and 12 of padding make 48.
    EXPECT_EQ((m.wire[3].size() - 5) % 16, 0u);  // a block cipher's record
    auto got = m.clientGot();
    ASSERT_EQ(got.size(), 1u);
    const Bytes& r = got[0].payload;
    ASSERT_EQ(r.size(), SSL_HANDSHAKE_RESP_OK_BYTES);
    EXPECT_EQ(Bytes(r.begin(), r.begin() + 4), (Bytes{6, SSL_HANDSHAKE_RESP, 4, 0}));
    EXPECT_EQ(r[7], 3);
    EXPECT_EQ(Be16(&r[SSL_HANDSHAKE_RESP_SECINFO_AT + SSL_SUBBLOCK_CIPHER_SUITE]), 0x002F);
    // 0 after a certificate that verified; AnAcceptedCertificateGoesOnAsNotFullySecure expects 1
    // in the same place.
    EXPECT_EQ(r[SSL_HANDSHAKE_RESP_SECINFO_AT + 15], 0);
    EXPECT_EQ(r[SSL_HANDSHAKE_RESP_SECINFO_AT + SSL_SUBBLOCK_LEVEL], 0);
    EXPECT_TRUE(got[0].cert);
    // State 7 is the established session; a resumed handshake must end in it as well.
    EXPECT_EQ(c->state, 7);
    EXPECT_EQ(c->wimContext, 0);

    // Application data both ways.
    m.h.from_client({7, SSL_SEND_REQ, 4, 0, 0, 0, 0, 5, 'h', 'e', 'l', 'l', 'o'});
    m.pump();
    ASSERT_EQ(m.wire.size(), 5u);
    EXPECT_EQ(m.wire[4][0], 23);
    got = m.clientGot();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(Id(got[0]), SSL_SEND_RESP);
    EXPECT_EQ(got[0].payload[3], 0);
    // Counts the client's five bytes and not the larger encrypted record that went out.
    EXPECT_EQ(Be16(&got[0].payload[8]), 5);
    // Data before the receive request waits for it; then one after the other.
    m.peer(4, m.server.record(23, {'p', 'a', 'g', 'e'}));
    // The connection has to keep the decrypted data, as no receive request is there to take it.
    EXPECT_TRUE(m.clientGot().empty());
    m.h.from_client({8, SSL_RECV_REQ, 4, 0, 0, 0, 0, 0});
    m.pump();
    got = m.clientGot();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(Id(got[0]), SSL_RECV_RESP);
    EXPECT_EQ(got[0].payload[3], 0);
    EXPECT_EQ(Bytes(got[0].payload.begin() + 6, got[0].payload.end()), (Bytes{0, 4, 'p', 'a', 'g', 'e'}));
    // Flag 0x20 asks for the data by reference, so it is expected in data and not in the payload.
    // This request comes before its data and has to wait.
    m.h.from_client({9, SSL_RECV_REQ, 4, 0x20, 0, 0, 0, 0});
    m.pump();
    EXPECT_TRUE(m.clientGot().empty());
    // The third encrypted record of the server: the Finished had sequence number 0, "page" 1 and
    // this one 2.
    m.peer(4, m.server.record(23, {'2'}));
    got = m.clientGot();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].payload[0], 9);
    EXPECT_EQ(got[0].data, (Bytes{'2'}));  // by reference
}

TEST(SslStateMachine, CloseModesInTheSession) {
    struct Case {
        std::uint8_t mode;
        bool alert;      // a close_notify record goes out
        bool resumable;  // the session stays
    };
    for (const Case k : {Case{0, true, true}, Case{1, false, false}}) {
        Machine m;
        FullHandshake(m);
        const std::size_t before = m.wire.size();
        // Forgets the handshake's requests, so that wimIds shows what the terminate alone caused.
        m.wimSeen.clear();
        m.h.from_client({10, SSL_TERMINATE_REQ, 4, k.mode});
        m.pump();
        EXPECT_EQ(m.wire.size(), before + (k.alert ? 1u : 0u)) << int(k.mode);
        if (k.alert) EXPECT_EQ(m.wire.back()[0], 21);
        EXPECT_EQ(m.wimIds(), k.resumable ? std::vector<std::uint8_t>{}
                                          : std::vector<std::uint8_t>{WIM_TLS_SESSNONRESUMABLE_REQ});
        auto got = m.clientGot();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].payload, (Bytes{10, SSL_TERMINATE_RESP, 4, 0}));
        EXPECT_EQ(ssl_route_find_conn_by_sckt_descriptor(4), nullptr);
        // The list head is read as the session itself, which relies on the list link being at the
        // start of SslSession.
        const auto* s = reinterpret_cast<SslSession*>(m.h.server->sessions.head);
        // Two outcomes count as not resumable: the session has left the list, or it is still there
        // with its flag cleared.
        EXPECT_EQ(s != nullptr && s->resumable, k.resumable) << int(k.mode);
    }
}

TEST(SslStateMachine, ResumedHandshake) {
    Machine m;
    FullHandshake(m);
    // Mode 0 ends the session in order and keeps it resumable, which the second handshake depends
    // on.
    m.h.from_client({10, SSL_TERMINATE_REQ, 4, 0});
    m.pump();
    m.clientGot();
    // The WIM still knows the session under its handle.
    m.script.capabilitySession = 0x1234;
    m.start();
    ASSERT_EQ(m.wire.size(), 1u);
    // This reference holds until the wire grows; the next pump may move the vector's elements.
    const Bytes& hello = m.wire[0];
    ASSERT_GT(hello.size(), 5u + 4 + 2 + 32 + 1 + 32);
    // Index 43: 5 bytes of record header, 4 of handshake header, 2 of version and 32 of random
    // come first. The id itself fills 44 to 75.
    EXPECT_EQ(hello[5 + 4 + 2 + 32], 32);  // the session id offered
    EXPECT_EQ(Bytes(hello.begin() + 5 + 4 + 2 + 32 + 1, hello.begin() + 5 + 4 + 2 + 32 + 1 + 32), Bytes(32, 0x33));
    // The server's whole flight in one delivery.
    Bytes bytes = m.server.record(22, ServerHello(Bytes(32, 0x33)));
    Append(bytes, m.server.record(20, {1}));
    m.server.secure = true;
    Append(bytes, m.server.record(22, Hs(20, m.script.finished)));
    m.peer(4, bytes);
    // Compared with a full handshake the certificate and key exchange requests are absent: the WIM
    // derives the keys from the session it already holds.
    EXPECT_EQ(m.wimIds(), (std::vector<std::uint8_t>{WIM_TLS_CAPABILITY_REQ, WIM_TLS_CONTEXT_REQ, WIM_RANDOM_REQ,
                                                     WIM_TLS_SESS_SET_REQ, WIM_TLS_KEYS_GET_REQ,
                                                     WIM_TLS_FINISHED_GET_REQ, WIM_TLS_FINISHED_GET_REQ,
                                                     WIM_TLS_CONTEXT_RELEASE_REQ}));
    EXPECT_EQ(Types(m.wire), (std::vector<std::uint8_t>{22, 20, 22}));
    auto got = m.clientGot();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].payload.size(), SSL_HANDSHAKE_RESP_OK_BYTES);
    EXPECT_EQ(got[0].payload[3], 0);
    SslConnection* c = ssl_route_find_conn_by_sckt_descriptor(4);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->flags & SSL_CONN_RESUMED);
    EXPECT_EQ(c->state, 7);
}

// The handshake fails: its answer's status; the client's terminate then ends
// the connection.
void ExpectHandshakeFails(Machine& m, std::uint8_t status, const char* what) {
    auto got = OfId(m.clientGot(), SSL_HANDSHAKE_RESP);
    ASSERT_EQ(got.size(), 1u) << what;
    EXPECT_EQ(got[0].payload.size(), SSL_HANDSHAKE_RESP_FAIL_BYTES) << what;
    EXPECT_EQ(got[0].payload[3], status) << what;
    m.h.from_client({11, SSL_TERMINATE_REQ, 4, 0});
    m.pump();
    got = m.clientGot();
    ASSERT_EQ(got.size(), 1u) << what;
    EXPECT_EQ(got[0].payload, (Bytes{11, SSL_TERMINATE_RESP, 4, 0})) << what;
    EXPECT_EQ(ssl_route_find_conn_by_sckt_descriptor(4), nullptr) << what;
}

TEST(SslStateMachine, HandshakeFailures) {
    {
        // A ChangeCipherSpec while the ServerHello is awaited: fatal
        // unexpected_message, status 49, the WIM context released.
        Machine m;
        m.start();
        m.peer(4, m.server.record(20, {1}));
        ASSERT_EQ(m.wire.size(), 2u);
        // A plain alert record: type 21, version 3.1, length 2, then level 2 (fatal) and
        // description 10 (unexpected_message).
        EXPECT_EQ(m.wire[1], (Bytes{21, 3, 1, 0, 2, 2, 10}));
        EXPECT_EQ(m.wimIds().back(), WIM_TLS_CONTEXT_RELEASE_REQ);
        EXPECT_EQ(m.wimSeen.back().payload[3], SSL_WIM_RELEASE_ABANDONED);
        ExpectHandshakeFails(m, 49, "CCS first");
    }
    {
        // The peer closes during the handshake.
        Machine m;
        m.start();
        m.peer(4, {});
        ExpectHandshakeFails(m, 37, "peer closes");
    }
    {
        // A send request during the handshake.
        Machine m;
        m.start();
        m.h.from_client({7, SSL_SEND_REQ, 4, 0, 0, 0, 0, 1, 'x'});
        m.pump();
        ExpectHandshakeFails(m, 4, "send in the handshake");
    }
    {
        // A certificate that does not verify with no one to ask.
        Machine m;
        // The same status is used where a user can accept the certificate; here start gets no
        // address to ask, so the handshake fails at once.
        m.script.certStatus = 30;
        m.start();
        m.serverHelloToDone();
        ExpectHandshakeFails(m, 38, "certificate, no user interaction");
    }
}

TEST(SslStateMachine, ThePeerClosingTheSessionNotifies) {
    Machine m;
    FullHandshake(m);
    m.peer(4, {});
    auto got = m.clientGot();
    ASSERT_EQ(got.size(), 1u);
    // Transaction id 0, as this message answers no request of the client.
    EXPECT_EQ(got[0].payload, (Bytes{0, SSL_TERMINATE_NTF, 4, 0}));
    EXPECT_EQ(ssl_route_find_conn_by_sckt_descriptor(4), nullptr);
}

// The peer answers and closes at once (a close_notify, the socket's end,
// or both, in one delivery with the answer or after it): the client reads
// the answer first, then the end of the data, then the session ends.
TEST(SslStateMachine, ThePeersCloseAfterAnAnswerWaitsUntilTheAnswerIsRead) {
    struct Case {
        const char* what;
        bool alert, end;
        bool receiveFirst;  // the client's receive request waits when the answer comes
    };
    for (const Case k : {Case{"close_notify", true, false, false}, Case{"socket end", false, true, false},
                         Case{"both", true, true, false}, Case{"both, after a waiting receive", true, true, true}}) {
        SCOPED_TRACE(k.what);
        Machine m;
        FullHandshake(m);
        m.h.from_client({7, SSL_SEND_REQ, 4, 0, 0, 0, 0, 3, 'G', 'E', 'T'});
        m.pump();
        ASSERT_EQ(m.clientGot().size(), 1u);  // the send's answer
        if (k.receiveFirst) {
            m.h.from_client({8, SSL_RECV_REQ, 4, 0, 0, 0, 0, 0});
            m.pump();
        }
        // The records are built in the order they are sent, the data before the alert, because the
        // sequence number and the IV run on from one to the next.
        Bytes bytes = m.server.record(23, {'p', 'a', 'g', 'e'});
        if (k.alert) {
            const Bytes alert = m.server.record(21, {1, 0});
            bytes.insert(bytes.end(), alert.begin(), alert.end());
        }
        m.peer(4, bytes);
        if (k.end) m.peer(4, {});
        auto got = m.clientGot();
        if (!k.receiveFirst) {
            // Neither the data nor the end may be reported yet; the client has not asked for
            // anything.
            EXPECT_TRUE(got.empty());
            m.h.from_client({8, SSL_RECV_REQ, 4, 0, 0, 0, 0, 0});
            m.pump();
            got = m.clientGot();
        }
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(Id(got[0]), SSL_RECV_RESP);
        EXPECT_EQ(Bytes(got[0].payload.begin() + 6, got[0].payload.end()), (Bytes{0, 4, 'p', 'a', 'g', 'e'}));
        ASSERT_NE(ssl_route_find_conn_by_sckt_descriptor(4), nullptr) << "ended before the answer was read";
        // The next receive: the end of the data, then the session's end.
        m.h.from_client({9, SSL_RECV_REQ, 4, 0, 0, 0, 0, 0});
        m.pump();
        got = m.clientGot();
        ASSERT_EQ(got.size(), 2u);
        // A successful receive with length 0 marks the end of the data, and it has to come before
        // the notification.
        EXPECT_EQ(got[0].payload, (Bytes{9, SSL_RECV_RESP, 4, 0, 0, 0, 0, 0}));
        EXPECT_EQ(got[1].payload, (Bytes{0, SSL_TERMINATE_NTF, 4, 0}));
        EXPECT_EQ(ssl_route_find_conn_by_sckt_descriptor(4), nullptr);
    }
}

TEST(SslStateMachine, AnAcceptedCertificateGoesOnAsNotFullySecure) {
    // 0 accepts the certificate, 1 rejects it.
    for (const std::uint8_t answer : {0, 1}) {
        Machine m;
        m.script.certStatus = 30;
        m.start(0x0195);
        m.serverHelloToDone();
        auto ui = m.h.ui.take();
        ASSERT_EQ(ui.size(), 1u);
        EXPECT_EQ(ui[0].address, 0x0195);
        EXPECT_EQ(Id(ui[0]), SSL_USER_INTERACTION_NEEDED_NTF);
        EXPECT_EQ(ui[0].payload[3], SSL_UI_KIND_CERTIFICATE);
        m.h.from_ui({5, SSL_USER_INTERACTION_RESULT_REQ, 4, answer, 0, 0, 0, 0});
        m.pump();
        ui = m.h.ui.take();
        ASSERT_EQ(ui.size(), 1u);
        EXPECT_EQ(ui[0].payload, (Bytes{5, SSL_USER_INTERACTION_RESULT_RESP, 4, 0}));
        if (answer) {
            // A rejection gives the same status as having no one to ask.
            ExpectHandshakeFails(m, 38, "rejected");
            continue;
        }
        // The server's end comes only after the user's answer, because until then the phone has
        // not sent its key exchange and Finished.
        m.serverFinished();
        auto got = m.clientGot();
        ASSERT_EQ(got.size(), 1u);
        const Bytes& r = got[0].payload;
        ASSERT_EQ(r.size(), SSL_HANDSHAKE_RESP_OK_BYTES);
        EXPECT_EQ(r[3], 0);
        EXPECT_EQ(r[SSL_HANDSHAKE_RESP_SECINFO_AT + 15], 1);
        // The level is derived from the WIM's status 30, so the client can still see what was
        // wrong with the certificate that the user accepted.
        EXPECT_EQ(r[SSL_HANDSHAKE_RESP_SECINFO_AT + SSL_SUBBLOCK_LEVEL], SSLServer_conn_map_wim_cert_status_to_ssl(30));
    }
}

TEST(SslStateMachine, APinAnswerOf2WaitsAgain) {
    Machine m;
    m.script.cke = 4;  // the WIM needs its PIN
    m.script.pin = 2;  // the first one is wrong
    m.start(0x0195);
    m.serverHelloToDone();
    auto ui = m.h.ui.take();
    ASSERT_EQ(ui.size(), 1u);
    EXPECT_EQ(ui[0].payload[3], SSL_UI_KIND_PIN);
    // One block follows the eight-byte head. Its length of 16 covers the whole block: 4 bytes of
    // block header, 8 more starting with the PIN's length of 4, and the four digits.
    const Bytes pin = {3, SSL_USER_INTERACTION_RESULT_REQ, 4, 0, 0, 0, 0, 1, 0xFF, 0x09, 0, 16, 0, 4, 0, 0,
                       0, 0, 0, 0, '1', '2', '3', '4'};
    m.h.from_ui(pin);
    m.pump();
    ui = m.h.ui.take();
    ASSERT_EQ(ui.size(), 1u);  // the result only, no new notification
    EXPECT_EQ(Id(ui[0]), SSL_USER_INTERACTION_RESULT_RESP);
    EXPECT_NE(ui[0].payload[3], 0);
    SslConnection* c = ssl_route_find_conn_by_sckt_descriptor(4);
    ASSERT_NE(c, nullptr);
    // State 16 is the wait for the PIN: a wrong one must leave the connection there and not fail
    // the handshake.
    EXPECT_EQ(c->state, 16);
    m.h.from_ui(pin);
    m.pump();
    ui = m.h.ui.take();
    ASSERT_EQ(ui.size(), 1u);
    EXPECT_EQ(ui[0].payload[3], 0);
    m.serverFinished();
    auto ids = m.wimIds();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), WIM_VERIFY_PIN_REQ), 2);
    // The first request fails for want of the PIN and is repeated after the second PIN is
    // accepted. The wrong PIN in between must not trigger another.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), WIM_TLS_CLIENTKEYEXCH_GET_REQ), 2);
    auto got = m.clientGot();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].payload.size(), SSL_HANDSHAKE_RESP_OK_BYTES);
}

TEST(SslStateMachine, TheClientTerminatingTheHandshake) {
    // Orderly: a fatal user_canceled, the WIM context released, the
    // handshake answered with 7 and the terminate with 0.
    Machine m;
    m.start();
    m.h.from_client({12, SSL_TERMINATE_REQ, 4, 0});
    m.pump();
    ASSERT_EQ(m.wire.size(), 2u);
    // Level 2 (fatal), description 90 (user_canceled), sent plain because no keys exist yet.
    EXPECT_EQ(m.wire[1], (Bytes{21, 3, 1, 0, 2, 2, 90}));
    EXPECT_EQ(m.wimIds().back(), WIM_TLS_CONTEXT_RELEASE_REQ);
    auto got = m.clientGot();
    // The pending handshake has to be answered before the terminate, each under its own
    // transaction id.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].payload, (Bytes{6, SSL_HANDSHAKE_RESP, 4, 7, 0, 0, 0, 0}));
    EXPECT_EQ(got[1].payload, (Bytes{12, SSL_TERMINATE_RESP, 4, 0}));
    EXPECT_EQ(ssl_route_find_conn_by_sckt_descriptor(4), nullptr);
}

TEST(SslStateMachine, AHelloRequestInTheHandshakeIsIgnored) {
    Machine m;
    m.start();
    // Type 0 with an empty body is a HelloRequest. TLS leaves it out of the handshake hashes, and
    // a client already negotiating ignores it. It shares the record with the ServerHello, so
    // skipping it must not lose the messages behind it.
    Bytes flight = Hs(0, {});
    Append(flight, ServerHello(Bytes(32, 0x33)));
    Append(flight, CertificateMsg(m.script.der));
    Append(flight, Hs(14, {}));
    m.peer(4, m.server.record(22, flight));
    m.serverFinished();
    auto got = m.clientGot();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].payload.size(), SSL_HANDSHAKE_RESP_OK_BYTES);
    EXPECT_EQ(got[0].payload[3], 0);
}

}  // namespace
}  // namespace sm_test
