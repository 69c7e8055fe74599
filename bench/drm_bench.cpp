// The DRM message reader on a 64 KiB message fed in 1 KiB fragments beside
// the same message fed whole (what holding back bytes between fragments
// costs), and the base64 decoder beside libcrypto's EVP_DecodeBlock on the
// same text. Read the pairs as ratios; both of a pair run in the same run.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "drm_message_parser.h"

namespace {

std::string Noise(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(random() & 0xFF);
    return s;
}

// Two binary parts of noise that now and then holds "\r\n--" lines, 64 KiB in all.
const std::string& Message() {
    static const std::string m = [] {
        const std::string boundary = "=_drm_bench_7f3a91c2e5";
        std::string body = Noise(32 * 1024, 1);
        for (std::size_t at = 700; at + 8 < body.size(); at += 2900) body.replace(at, 7, "\r\n--x\r\n");
        std::string out;
        for (int i = 0; i < 2; ++i)
            out += "--" + boundary + "\r\nContent-Type: image/jpeg\r\nContent-Transfer-Encoding: binary\r\n\r\n" + body +
                   "\r\n";
        out += "--" + boundary + "--\r\n";
        out.resize(64 * 1024 - 1, ' ');  // an epilogue to 64 KiB
        out += '\n';
        return out;
    }();
    return m;
}

void Feed(benchmark::State& state, std::size_t fragment) {
    const std::string& m = Message();
    for (auto _ : state) {
        DrmMsgParser* parser = nullptr;
        DrmMsgParser_Create(&parser, nullptr, 0);
        DrmList records{nullptr, nullptr};
        for (std::size_t at = 0; at < m.size(); at += fragment) {
            const std::size_t n = std::min(fragment, m.size() - at);
            DrmMsgParser_Feed(parser, reinterpret_cast<const std::uint8_t*>(m.data()) + at,
                              static_cast<std::uint32_t>(n), &records);
        }
        benchmark::DoNotOptimize(records.first);
        DrmMsgParser_FreeParts(&records);
        DrmMsgParser_Free(parser);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * m.size()));
}

void BM_DrmFeed_1KiBFragments(benchmark::State& state) { Feed(state, 1024); }
void BM_DrmFeed_Whole(benchmark::State& state) { Feed(state, Message().size()); }

// 48 KiB of noise as one line of base64.
const std::string& Base64Text() {
    static const std::string t = [] {
        const std::string data = Noise(48 * 1024, 2);
        std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
        const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                      reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
        out.resize(static_cast<std::size_t>(n));
        return out;
    }();
    return t;
}

void BM_DrmBase64_Decode(benchmark::State& state) {
    const std::string& t = Base64Text();
    std::vector<std::uint8_t> out(t.size());
    for (auto _ : state) {
        std::uint32_t n = 0;
        DrmBase64_Decode(reinterpret_cast<const std::uint8_t*>(t.data()), static_cast<std::uint32_t>(t.size()),
                         out.data(), &n);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
}

void BM_EVP_DecodeBlock(benchmark::State& state) {
    const std::string& t = Base64Text();
    std::vector<unsigned char> out(t.size());
    for (auto _ : state) {
        const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(t.data()),
                                      static_cast<int>(t.size()));
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
}

BENCHMARK(BM_DrmFeed_1KiBFragments);
BENCHMARK(BM_DrmFeed_Whole);
BENCHMARK(BM_DrmBase64_Decode);
BENCHMARK(BM_EVP_DecodeBlock);

}  // namespace
