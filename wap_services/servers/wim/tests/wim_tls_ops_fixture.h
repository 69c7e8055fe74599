// What the TLS operations' tests share: a recording callback table, the
// phone memory's live blocks, hex, and the peers run at test time through
// tests/make_tls_oracles.py (openssl's key, decryption and TLS1-PRF,
// hashlib's SSL 3.0 constructions) in a temporary folder.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "wim_pemba.h"
#include "cryptolib.h"
#include "cryptolib_test_support.h"
#include "os_mem.h"
#include "wim_cb.h"
#include "wim_tls_ops.h"
#include "wimi_tls.h"

namespace tls_test {

using crypto_test::Bytes;
using crypto_test::Cat;
using crypto_test::FromHex;
using crypto_test::Hex;
using crypto_test::Text;

// `n` bytes of a fixed pattern that differs by `tag`.
inline Bytes Pattern(std::size_t n, std::uint8_t tag) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 37 + tag * 101 + 7);
    return b;
}

// A service-layer block holding a copy of `bytes`.
inline std::uint8_t* Block(const Bytes& bytes) {
    auto* p = static_cast<std::uint8_t*>(wim_pemba_malloc(static_cast<std::uint32_t>(bytes.size())));
    if (p && !bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
    return p;
}

inline std::size_t LiveBlocks() { return os_live_blocks_for_test().size(); }

// Runs the oracle script with Debian's python3; its trimmed output.
inline std::string Oracle(const std::vector<std::string>& args) {
    std::string out = crypto_test::PythonFile(WIM_TLS_TEST_SCRIPT, args);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

// TLS 1.0 PRF of openssl's TLS1-PRF (digest MD5-SHA1).
inline Bytes Prf(const Bytes& secret, const Bytes& seed, std::size_t length) {
    return FromHex(Oracle({"prf", Hex(secret), Hex(seed), std::to_string(length)}));
}

// What the callback table was handed, in order of the calls.
struct Answer {
    int entry = 0;  // 30 client key exchange, 32 keys, 33 finished
    std::uint8_t handle = 0;
    std::uint8_t context = 0;
    std::uint8_t status = 0xFF;
    std::vector<Bytes> parts;
    std::vector<std::uint16_t> lengths;
    bool pointer = false;
};

inline std::vector<Answer>& Answers() {
    static std::vector<Answer> answers;
    return answers;
}

inline Bytes Take(std::uint8_t* data, std::uint16_t length) {
    EXPECT_TRUE(data) << "a part without a block";
    Bytes b = data ? Bytes(data, data + length) : Bytes();
    wim_pemba_free(data);
    return b;
}

inline void OnClientKeyExch(std::uint8_t handle, std::uint8_t context, std::uint8_t status, std::uint16_t length,
                            std::uint8_t* data, void* pointer) {
    Answers().push_back({30, handle, context, status, {Take(data, length)}, {length}, pointer != nullptr});
}

inline void OnKeys(std::uint8_t handle, std::uint8_t context, std::uint8_t status, std::uint16_t m,
                   std::uint8_t* clientMac, std::uint8_t* serverMac, std::uint16_t k, std::uint8_t* clientKey,
                   std::uint8_t* serverKey, std::uint16_t v, std::uint8_t* clientIv, std::uint8_t* serverIv,
                   void* pointer) {
    Answers().push_back({32, handle, context, status,
                         {Take(clientMac, m), Take(serverMac, m), Take(clientKey, k), Take(serverKey, k),
                          Take(clientIv, v), Take(serverIv, v)},
                         {m, k, v}, pointer != nullptr});
}

inline void OnFinished(std::uint8_t handle, std::uint8_t context, std::uint8_t status, std::uint16_t length,
                       std::uint8_t* data) {
    Answers().push_back({33, handle, context, status, {Take(data, length)}, {length}, false});
}

inline const WimCallbacks& Recorder() {
    static const WimCallbacks table = [] {
        WimCallbacks t{};
        t.clientkeyexch = OnClientKeyExch;
        t.keys = OnKeys;
        t.finished = OnFinished;
        return t;
    }();
    return table;
}

// Empty tables, the recording table, no answers; at the end the tables are
// emptied again and every block the test's operations took is back.
class TlsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        wimi_tls_tables_clear();
        Answers().clear();
        wim_tls_ops_callbacks_set(&Recorder());
        blocks_ = LiveBlocks();
    }
    void TearDown() override {
        wimi_tls_tables_clear();
        wim_tls_ops_callbacks_set(nullptr);
        Answers().clear();
        EXPECT_EQ(LiveBlocks(), blocks_) << "blocks left behind";
    }

    // A capability request of `mask`, its list freed; the status.
    static std::uint8_t Capability(std::uint8_t mask = 3) {
        std::uint8_t count = 0;
        WimTlsCapEntry* list = nullptr;
        const std::uint8_t status = wim_tls_capability_get(mask, 0, &count, &list);
        wim_tls_capability_list_free(&list);
        return status;
    }
    // Capability, then a context offering `offered` (resuming `resume`).
    static std::uint8_t Context(std::uint8_t offered, std::uint32_t resume = 0) {
        EXPECT_EQ(Capability(), WIM_STATUS_OK);
        std::uint8_t id = 0;
        EXPECT_EQ(wim_tls_context_create(offered, 0, resume, 0, &id), WIM_STATUS_OK);
        return id;
    }
    // The session of the context set with two 32-byte randoms; its handle.
    static std::uint32_t Set(std::uint8_t context, std::uint8_t protocol, const std::uint8_t suite[2],
                             std::uint8_t newSession = 1, const Bytes& client = Pattern(32, 1),
                             const Bytes& server = Pattern(32, 2)) {
        std::uint32_t session = 0;
        EXPECT_EQ(wim_tls_session_set(context, protocol, suite, newSession, 86400,
                                      static_cast<std::uint8_t>(client.size()), Block(client),
                                      static_cast<std::uint8_t>(server.size()), Block(server), &session),
                  WIM_STATUS_OK);
        return session;
    }

    std::size_t blocks_ = 0;
};

}  // namespace tls_test
