// The WIM server in APPL_PROT_TASK, started through the task's groups from
// its start table, answering a client object of the UI task: a handshake's
// key operations in order, against openssl's TLS1-PRF and its decryption
// with the test's own server key (made at test time).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "appl_prot_harness.h"
#include "cryptolib.h"
#include "cryptolib_test_support.h"
#include "kmf_msg.h"
#include "wim_msg.h"
#include "zn.h"

namespace {

using apt::c1;
using apt::key_count;
using apt::msg;
using crypto_test::Bytes;
using crypto_test::Cat;
using crypto_test::FromHex;
using crypto_test::Hex;
using crypto_test::Text;

// The peers (openssl, Debian's python3), as the TLS operations' tests run them.
std::string Oracle(const std::vector<std::string>& args) { return crypto_test::PythonFile(WIM_TLS_TEST_SCRIPT, args); }
Bytes Prf(const Bytes& secret, const Bytes& seed, std::size_t length) {
    return FromHex(Oracle({"prf", Hex(secret), Hex(seed), std::to_string(length)}));
}

std::string g_dir;
Bytes g_modulus, g_exponent;

void PutPointer(std::uint8_t* m, std::size_t at, const void* p) { std::memcpy(m + at, &p, sizeof p); }

// Sends `m` with transaction id `tid` and waits for the answer of key
// 0x71 << 8 | `answer`; its bytes (empty when none came).
Bytes Ask(std::uint8_t* m, std::uint8_t tid, std::uint16_t answerKey) {
    m[0] = tid;
    const std::size_t before = key_count(c1.got, answerKey);
    apt::send(&c1, WIM_RESOURCE, m);
    if (!apt::pump([&] { return key_count(c1.got, answerKey) > before; })) {
        ADD_FAILURE() << "no answer " << std::hex << answerKey;
        return {};
    }
    for (auto it = c1.got.rbegin(); it != c1.got.rend(); ++it)
        if (it->key == answerKey) return it->bytes;
    return {};
}
std::uint16_t Key(std::uint8_t id) { return static_cast<std::uint16_t>(WIM_RESOURCE << 8 | id); }

CryptolibHash* HashOf(std::uint8_t algorithm, const Bytes& data) {
    CryptolibHash* hash = cryptolib_hash_new(algorithm);
    EXPECT_NE(hash, nullptr);
    if (hash) cryptolib_hash_update(hash, data.data(), static_cast<std::uint32_t>(data.size()));
    return hash;
}

void HandshakeScenario() {
    // The server registered resource 0x71 under object 0x3E when the task's
    // start table made it.
    EXPECT_EQ(zn_name_query(WIM_RESOURCE) & 0x3FF, 0x3Eu);

    // Capability for SSL 3.0 and TLS 1.0: both rows.
    Bytes a = Ask(msg(WIM_TLS_CAPABILITY_REQ, {0, 3}), 0x11, Key(WIM_TLS_CAPABILITY_RESP));
    EXPECT_EQ(a, (Bytes{0x11, 0x36, 0, 2,                                 //
                        0, 0, 0, 12, 0x00, 0x05, 0, 3, 0, 0, 0, 0,        //
                        0, 0, 0, 12, 0x00, 0x2F, 0, 2, 0, 0, 0, 0}));

    // A context for TLS 1.0 on the reserved session: id 2.
    a = Ask(msg(WIM_TLS_CONTEXT_REQ, {2, 0, 0, 0, 0, 0, 0, 0, 0x1C, 0x20}), 0x12, Key(WIM_TLS_CONTEXT_RESP));
    ASSERT_EQ(a, (Bytes{0x12, 0x38, 2, 0}));
    const std::uint8_t context = 2;

    // The session with two 32-byte randoms.
    Bytes client(32), server(32);
    for (int i = 0; i < 32; ++i) client[i] = static_cast<std::uint8_t>(0x10 + i), server[i] = 0xC0 ^ i;
    Bytes set{0, WIM_TLS_SESS_SET_REQ, context, 2, 0x00, 0x2F, 0, 1, 0, 0, 0x1C, 0x20, 0, 0, 0, 2};
    for (const Bytes* r : {&client, &server}) {
        const Bytes head{0, 1, 0, 38, 0, 32};
        set.insert(set.end(), head.begin(), head.end());
        set.insert(set.end(), r->begin(), r->end());
    }
    std::uint8_t* m = msg(WIM_TLS_SESS_SET_REQ, {}, set.size());
    std::memcpy(m, set.data(), set.size());
    a = Ask(m, 0x13, Key(WIM_TLS_SESS_SET_RESP));
    ASSERT_EQ(a.size(), 8u);
    EXPECT_EQ(Bytes(a.begin(), a.begin() + 4), (Bytes{0x13, 0x3A, context, 0}));
    EXPECT_NE(wim_be32(&a[4]), 0u);

    // The server's key as the crypto layer's object.
    CryptolibRsaKey* key = nullptr;
    ASSERT_EQ(cryptolib_rsa_key_from_modulus(&key, g_modulus.data(), static_cast<std::uint16_t>(g_modulus.size()),
                                             g_exponent.data(), static_cast<std::uint16_t>(g_exponent.size())),
              CRYPTOLIB_OK);
    m = msg(WIM_TLS_KEYEXCHKEY_SET_REQ, {context}, sizeof(WimTlsKeyExchKeySetReq));
    PutPointer(m, offsetof(WimTlsKeyExchKeySetReq, key), key);
    a = Ask(m, 0x14, Key(WIM_TLS_KEYEXCHKEY_SET_RESP));
    EXPECT_EQ(a, (Bytes{0x14, 0x3C, context, 0}));

    // The encrypted pre-master, behind its 2-byte length (TLS 1.0).
    a = Ask(msg(WIM_TLS_CLIENTKEYEXCH_GET_REQ, {context}, sizeof(WimTlsClientKeyExchGetReq)), 0x15,
            Key(WIM_TLS_CLIENTKEYEXCH_GET_RESP));
    const std::size_t at = offsetof(WimTlsClientKeyExchGetResp, bytes);
    ASSERT_GE(a.size(), at + 2);
    EXPECT_EQ(Bytes(a.begin(), a.begin() + 4), (Bytes{0x15, 0x3E, context, 0}));
    const std::uint16_t n = wim_be16(&a[offsetof(WimTlsClientKeyExchGetResp, length)]);
    ASSERT_EQ(n, 2 + g_modulus.size());
    ASSERT_EQ(a.size(), wim_tls_clientkeyexch_resp_bytes(n));
    EXPECT_EQ(wim_be16(&a[at]), g_modulus.size());
    const Bytes preMaster = FromHex(Oracle({"decrypt", g_dir, Hex(Bytes(a.begin() + at + 2, a.begin() + at + n))}));
    ASSERT_EQ(preMaster.size(), 48u);
    EXPECT_EQ(preMaster[0], 3);
    EXPECT_EQ(preMaster[1], 1);
    const Bytes master = Prf(preMaster, Cat({Text("master secret"), client, server}), 48);

    // The key block of 0x002F: MAC secrets of 20, keys of 16, IVs of 16.
    a = Ask(msg(WIM_TLS_KEYS_GET_REQ, {context, 0, 0, 0, 0, 0, 0, 20, 0, 16, 0, 16}), 0x16,
            Key(WIM_TLS_KEYS_GET_RESP));
    ASSERT_EQ(a.size(), wim_tls_keys_resp_bytes(20, 16, 16));
    EXPECT_EQ(Bytes(a.begin(), a.begin() + 4), (Bytes{0x16, 0x44, context, 0}));
    const std::size_t k = offsetof(WimTlsKeysGetResp, bytes);
    EXPECT_EQ(Bytes(a.begin() + k, a.begin() + k + 104), Prf(master, Cat({Text("key expansion"), server, client}), 104));

    // Finished of both sides over the handshake messages' hashes.
    const Bytes handshake = Text("client hello, server hello, certificate, hello done, key exchange");
    for (std::uint8_t side : {1, 0}) {
        m = msg(WIM_TLS_FINISHED_GET_REQ, {context, side}, sizeof(WimTlsFinishedGetReq));
        PutPointer(m, offsetof(WimTlsFinishedGetReq, md5), HashOf(16, handshake));
        PutPointer(m, offsetof(WimTlsFinishedGetReq, sha1), HashOf(32, handshake));
        a = Ask(m, static_cast<std::uint8_t>(0x17 + side), Key(WIM_TLS_FINISHED_GET_RESP));
        ASSERT_EQ(a.size(), wim_tls_data_resp_bytes(12)) << int(side);
        EXPECT_EQ(Bytes(a.begin(), a.begin() + 6), (Bytes{static_cast<std::uint8_t>(0x17 + side), 0x42, context, 0, 0, 12}));
        const char* label = side ? "client finished" : "server finished";
        EXPECT_EQ(Bytes(a.begin() + 6, a.begin() + 18), FromHex(Oracle({"tlsfin", Hex(master), label, Hex(handshake)})))
            << label;
    }

    // The release.
    a = Ask(msg(WIM_TLS_CONTEXT_RELEASE_REQ, {context, 0}), 0x19, Key(WIM_TLS_CONTEXT_RELEASE_RESP));
    EXPECT_EQ(a, (Bytes{0x19, 0x46, context}));

    // 16 random bytes, the version, an unserved id.
    a = Ask(msg(WIM_RANDOM_REQ, {0, 16}), 0x1A, Key(WIM_RANDOM_RESP));
    ASSERT_EQ(a.size(), 21u);
    EXPECT_EQ(Bytes(a.begin(), a.begin() + 4), (Bytes{0x1A, 0x34, 0, 16}));
    EXPECT_NE(Bytes(a.begin() + 4, a.begin() + 20), Bytes(16, 0));
    EXPECT_EQ(a[20], 0);
    a = Ask(msg(0xF0, {2}), 0x1B, Key(0xF0));
    ASSERT_EQ(a.size(), 137u);
    EXPECT_EQ(Bytes(a.begin(), a.begin() + 10), (Bytes{0x1B, 0xF0, 3, 1, 1, 2, 2, 8, 7, 50}));
    a = Ask(msg(0x2C, {}), 0x1C, Key(0xF0));
    EXPECT_EQ(a, (Bytes{0x1C, 0xF0, 1, 0x2C, 0, 0, 0, 0}));
}

class WimServerTask : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string pattern = (std::filesystem::temp_directory_path() / "wim_server_task_test.XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        g_dir = pattern;
        const std::string out = Oracle({"key", g_dir});
        const std::size_t space = out.find(' ');
        ASSERT_NE(space, std::string::npos) << out;
        g_modulus = FromHex(out.substr(0, space));
        g_exponent = FromHex(out.substr(space + 1));
        ASSERT_EQ(g_modulus.size(), 128u);
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        if (!g_dir.empty()) std::filesystem::remove_all(g_dir, ignored);
    }
};

TEST_F(WimServerTask, AHandshakesKeyOperationsEqualThePeers) { EXPECT_EQ(apt::run(HandshakeScenario), 0); }

}  // namespace
