// The crypto layer's cipher run (AES-128-CBC, one context carrying the
// chaining value from record to record) beside bare EVP_EncryptUpdate on a
// context set up the same way, over the same records. Read the pair as a
// ratio: what the layer's checks and its context cost per record. Both run
// in the same run.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <vector>

#include "cryptolib.h"

namespace {

const std::uint8_t kKey[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                               0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
const std::uint8_t kIv[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

std::vector<std::uint8_t> Record(std::size_t n) {
    std::vector<std::uint8_t> r(n);
    for (std::size_t i = 0; i < n; ++i) r[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return r;
}

void BM_CryptolibCipherRun_Aes128Cbc(benchmark::State& state) {
    const std::vector<std::uint8_t> in = Record(static_cast<std::size_t>(state.range(0)));
    std::vector<std::uint8_t> out(in.size());
    CryptolibCipher* cipher = cryptolib_cipher_ctx_new(CRYPTOLIB_AES_CBC, CRYPTOLIB_ENCRYPT, kKey, 16, kIv, 16, 0);
    if (!cipher) {
        state.SkipWithError("no AES context");
        return;
    }
    for (auto _ : state) {
        std::uint32_t length = 0;
        if (cryptolib_cipher_run(cipher, in.data(), static_cast<std::uint32_t>(in.size()), out.data(), &length) !=
            static_cast<std::int32_t>(in.size())) {
            state.SkipWithError("cipher run failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    cryptolib_cipher_ctx_free(&cipher);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

void BM_BareEvpEncryptUpdate_Aes128Cbc(benchmark::State& state) {
    const std::vector<std::uint8_t> in = Record(static_cast<std::size_t>(state.range(0)));
    std::vector<std::uint8_t> out(in.size());
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, kKey, kIv);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    for (auto _ : state) {
        int n = 0;
        if (EVP_EncryptUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(in.size())) != 1) {
            state.SkipWithError("EVP_EncryptUpdate failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_CTX_free(ctx);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

}  // namespace

// A full 16 KiB record and a short one (a few blocks, where the per-call
// cost shows).
BENCHMARK(BM_CryptolibCipherRun_Aes128Cbc)->Arg(16384)->Arg(64);
BENCHMARK(BM_BareEvpEncryptUpdate_Aes128Cbc)->Arg(16384)->Arg(64);

BENCHMARK_MAIN();
