// The record MAC of a full 16 KiB record (TLS 1.0 and SSL 3.0) beside a bare
// HMAC(EVP_sha1()) over the same bytes (sequence number, header and record):
// what the crypto layer's contexts and the MAC's own steps cost. Read as a
// ratio; both run in the same run.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "ssl_cipher.h"

namespace {

constexpr std::size_t kRecord = 16 * 1024;

std::vector<std::uint8_t> Noise(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(random());
    return b;
}

const std::vector<std::uint8_t> kData = Noise(kRecord, 1);
const std::vector<std::uint8_t> kSecret = Noise(20, 2);
const std::uint8_t kSequence[8] = {0, 0, 0, 0, 0, 0, 0x12, 0x34};

void Mac(benchmark::State& state, std::uint16_t protocol) {
    std::uint8_t out[20];
    for (auto _ : state) {
        std::uint32_t length = sizeof out;
        const std::uint8_t status =
            ssl_record_mac_compute(SSL_MAC_SHA1, protocol, 23, protocol, kSequence, kData.data(),
                                   static_cast<std::uint16_t>(kData.size()), kSecret.data(),
                                   static_cast<std::uint16_t>(kSecret.size()), out, &length);
        if (status != 0 || length != 20) {
            state.SkipWithError("the MAC failed");
            break;
        }
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kRecord));
}

void BM_RecordMacTls10(benchmark::State& state) { Mac(state, SSL_PROTOCOL_TLS10); }
void BM_RecordMacSsl30(benchmark::State& state) { Mac(state, SSL_PROTOCOL_SSL30); }

// The same bytes the TLS MAC covers, through one HMAC call.
void BM_BareHmacSha1(benchmark::State& state) {
    std::vector<std::uint8_t> input(8 + 5 + kRecord);
    std::memcpy(input.data(), kSequence, 8);
    const std::uint8_t header[5] = {23, 3, 1, static_cast<std::uint8_t>(kRecord >> 8),
                                    static_cast<std::uint8_t>(kRecord)};
    std::memcpy(input.data() + 8, header, 5);
    std::memcpy(input.data() + 13, kData.data(), kRecord);
    std::uint8_t out[EVP_MAX_MD_SIZE];
    for (auto _ : state) {
        unsigned length = 0;
        if (!HMAC(EVP_sha1(), kSecret.data(), static_cast<int>(kSecret.size()), input.data(), input.size(), out,
                  &length)) {
            state.SkipWithError("HMAC failed");
            break;
        }
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kRecord));
}

BENCHMARK(BM_RecordMacTls10);
BENCHMARK(BM_RecordMacSsl30);
BENCHMARK(BM_BareHmacSha1);

}  // namespace
