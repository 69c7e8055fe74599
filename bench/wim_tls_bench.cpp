// The WIM server's TLS secrets beside libcrypto's TLS1-PRF (EVP_KDF with
// digest MD5-SHA1) over the same inputs, in the same run: the 104-byte key
// block of suite 0x002F through wim_tls_keys_get, and the client's Finished
// through wim_tls_finished_get (the handshake hashes made and finished, then
// the 12-byte PRF). Both sides do the whole derivation per iteration. Read
// each pair as a ratio: what the layer's HMAC rounds over the crypto layer,
// the tables' look-ups and the six result blocks cost against one KDF call.
#include <benchmark/benchmark.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "cryptolib.h"
#include "wim_cb.h"
#include "wim_pemba.h"
#include "wim_tls_ops.h"
#include "wimi_tls.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The bytes are the same in each run, and the tag shifts where they start: tag 1 begins 108, 145,
// 182, 219 and wraps to 0 at index 4.
Bytes Pattern(std::size_t n, std::uint8_t tag) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 37 + tag * 101 + 7);
    return b;
}

std::uint8_t* Block(const Bytes& bytes) {
    auto* p = static_cast<std::uint8_t*>(wim_pemba_malloc(static_cast<std::uint32_t>(bytes.size())));
    // When the allocation fails, the null pointer goes on to the caller.
    if (p) std::memcpy(p, bytes.data(), bytes.size());
    return p;
}

// Both sides of each pair draw on these same inputs. A TLS master secret has 48 bytes and a hello
// random 32.
const Bytes kMaster = Pattern(48, 1);
const Bytes kClient = Pattern(32, 2);
const Bytes kServer = Pattern(32, 3);
const Bytes kHandshake = Pattern(1024, 4);

// The callbacks add bytes of their results here, and the benchmarks hand the sum to DoNotOptimize
// after the loop.
std::uint8_t g_sink = 0;

// The layer delivers the key block as six separate blocks, which are freed here so that they don't
// pile up over the iterations. The last byte of the 16-byte server IV has to be read before that.
void Keys(std::uint8_t, std::uint8_t, std::uint8_t status, std::uint16_t, std::uint8_t* clientMac,
          std::uint8_t* serverMac, std::uint16_t, std::uint8_t* clientKey, std::uint8_t* serverKey, std::uint16_t,
          std::uint8_t* clientIv, std::uint8_t* serverIv, void*) {
    g_sink = static_cast<std::uint8_t>(g_sink + status + serverIv[15]);
    for (std::uint8_t* p : {clientMac, serverMac, clientKey, serverKey, clientIv, serverIv}) wim_pemba_free(p);
}

// The result has 12 bytes, so data[11] is the last one.
void Finished(std::uint8_t, std::uint8_t, std::uint8_t status, std::uint16_t, std::uint8_t* data) {
    g_sink = static_cast<std::uint8_t>(g_sink + status + data[11]);
    wim_pemba_free(data);
}

// The table is static because its address is handed to the layer and has to stay valid while calls
// go through it. Callbacks not set here stay null.
const WimCallbacks& Table() {
    static const WimCallbacks table = [] {
        WimCallbacks t{};
        t.keys = Keys;
        t.finished = Finished;
        return t;
    }();
    return table;
}

// A TLS 1.0 context on suite 0x002F whose session holds the master secret.
std::uint8_t Context() {
    // Clearing first keeps a context left by a failed set-up out of this one. The later steps
    // build on each other: the session needs the context's id, and the master secret needs the
    // session's number. A failure returns 0, which the callers take as no context.
    wimi_tls_tables_clear();
    wim_tls_ops_callbacks_set(&Table());
    std::uint8_t count = 0;
    WimTlsCapEntry* list = nullptr;
    std::uint8_t id = 0;
    std::uint32_t session = 0;
    const std::uint8_t suite[2] = {0x00, 0x2F};
    if (wim_tls_capability_get(3, 0, &count, &list) != 0) return 0;
    // Only the call's return code is used, so the list is freed unread.
    wim_tls_capability_list_free(&list);
    if (wim_tls_context_create(2, 0, 0, 0, &id) != 0) return 0;
    if (wim_tls_session_set(id, 2, suite, 1, 86400, 32, Block(kClient), 32, Block(kServer), &session) != 0) return 0;
    if (wimi_tls_master_secret_set(session, 48, Block(kMaster)) != 0) return 0;
    return id;
}

// Empties the tables and withdraws the callbacks, so that the next benchmark builds its own
// context.
void Done() {
    wimi_tls_tables_clear();
    wim_tls_ops_callbacks_set(nullptr);
}

void BM_WimTlsKeysGet_104(benchmark::State& state) {
    const std::uint8_t id = Context();
    if (!id) {
        state.SkipWithError("no context");
        return;
    }
    for (auto _ : state) {
        // The sizes are those of MAC secret, key and IV for one direction, so the block has 2 *
        // (20 + 16 + 16) = 104 bytes.
        if (wim_tls_keys_get(1, id, 20, 16, 16) != 0) {
            state.SkipWithError("keys failed");
            break;
        }
    }
    benchmark::DoNotOptimize(g_sink);
    Done();
}
BENCHMARK(BM_WimTlsKeysGet_104);

void BM_WimTlsFinishedGet(benchmark::State& state) {
    const std::uint8_t id = Context();
    if (!id) {
        state.SkipWithError("no context");
        return;
    }
    for (auto _ : state) {
        // A finished hash can't be used again, so each iteration makes a new pair. The 1024
        // handshake bytes are therefore hashed within the measured time, as they are on the
        // libcrypto side.
        CryptolibHash* md5 = cryptolib_hash_new(CRYPTOLIB_MD5);
        CryptolibHash* sha1 = cryptolib_hash_new(CRYPTOLIB_SHA1);
        cryptolib_hash_update(md5, kHandshake.data(), static_cast<std::uint32_t>(kHandshake.size()));
        cryptolib_hash_update(sha1, kHandshake.data(), static_cast<std::uint32_t>(kHandshake.size()));
        if (wim_tls_finished_get(1, id, 1, md5, sha1) != 0) {
            state.SkipWithError("finished failed");
            break;
        }
    }
    benchmark::DoNotOptimize(g_sink);
    Done();
}
BENCHMARK(BM_WimTlsFinishedGet);

// One TLS1-PRF derivation as libcrypto makes it: a context, its parameters,
// the output.
bool Kdf(EVP_KDF* kdf, const Bytes& seed, std::uint8_t* out, std::size_t length) {
    EVP_KDF_CTX* ctx = EVP_KDF_CTX_new(kdf);
    if (!ctx) return false;
    // The array is writable because the parameter constructor takes a char pointer. The length 0
    // given with it makes the constructor measure the string.
    char digest[] = "MD5-SHA1";
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SECRET, const_cast<std::uint8_t*>(kMaster.data()),
                                          kMaster.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SEED, const_cast<std::uint8_t*>(seed.data()), seed.size()),
        OSSL_PARAM_construct_end(),
    };
    const bool ok = EVP_KDF_derive(ctx, out, length, params) == 1;
    EVP_KDF_CTX_free(ctx);
    return ok;
}

void BM_EvpKdfTls1Prf_104(benchmark::State& state) {
    // The algorithm is fetched once, outside the timing. A failed fetch leaves null, which the
    // loop reports and EVP_KDF_free accepts.
    EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "TLS1-PRF", nullptr);
    // This KDF has no parameter for the label, so the label heads the seed: 13 + 32 + 32 = 77
    // bytes. Key expansion takes the server's random before the client's, and swapping them would
    // give other keys.
    Bytes seed = {'k', 'e', 'y', ' ', 'e', 'x', 'p', 'a', 'n', 's', 'i', 'o', 'n'};
    seed.insert(seed.end(), kServer.begin(), kServer.end());
    seed.insert(seed.end(), kClient.begin(), kClient.end());
    std::uint8_t out[104];
    for (auto _ : state) {
        if (!kdf || !Kdf(kdf, seed, out, sizeof out)) {
            state.SkipWithError("TLS1-PRF failed");
            break;
        }
        benchmark::DoNotOptimize(out);
    }
    EVP_KDF_free(kdf);
}
BENCHMARK(BM_EvpKdfTls1Prf_104);

void BM_EvpKdfTls1Prf_Finished(benchmark::State& state) {
    EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "TLS1-PRF", nullptr);
    const char label[] = "client finished";
    std::uint8_t out[12];
    for (auto _ : state) {
        // The 15 characters leave out the closing zero, which is not part of the label. With both
        // digests the seed has 15 + 16 + 20 = 51 bytes, and it is rebuilt in each iteration
        // because the hashing belongs to the work compared.
        Bytes seed(label, label + 15);
        std::uint8_t md5[16];
        std::uint8_t sha1[20];
        unsigned int n = 0;
        EVP_Digest(kHandshake.data(), kHandshake.size(), md5, &n, EVP_md5(), nullptr);
        EVP_Digest(kHandshake.data(), kHandshake.size(), sha1, &n, EVP_sha1(), nullptr);
        seed.insert(seed.end(), md5, md5 + 16);
        seed.insert(seed.end(), sha1, sha1 + 20);
        if (!kdf || !Kdf(kdf, seed, out, sizeof out)) {
            state.SkipWithError("TLS1-PRF failed");
            break;
        }
        benchmark::DoNotOptimize(out);
    }
    EVP_KDF_free(kdf);
}
BENCHMARK(BM_EvpKdfTls1Prf_Finished);

}  // namespace
