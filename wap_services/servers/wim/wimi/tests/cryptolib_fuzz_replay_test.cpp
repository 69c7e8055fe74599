// The DER key reader's fuzz entry on seeds cut short at every length, with
// single bytes changed, and on pseudo-random inputs.
#include <gtest/gtest.h>

#include <random>

#include "cryptolib_key_fuzz_entry.h"
#include "cryptolib_test_support.h"

namespace {

using namespace crypto_test;

TEST(CryptolibKeyFuzzReplay, KeysCutShortChangedAndPseudoRandomRunClean) {
    TempDir dir;
    RunOk("openssl genrsa -out " + dir.Path("k.pem") + " 512 2>/dev/null");
    RunOk("openssl rsa -in " + dir.Path("k.pem") + " -RSAPublicKey_out -outform DER -out " + dir.Path("k.der") +
          " 2>/dev/null");
    const std::vector<Bytes> seeds = {
        ReadFile(dir.Path("k.der")),
        FromHex("3008 0203 00c5ab 0201 03"),
        FromHex("308108 0203 00c5ab 0201 03"),
        FromHex("300d 0209 00c5ab0123456789ab 0201 03"),
        FromHex("3082000a 0284000000020101 0201 03"),
    };
    ASSERT_GT(seeds[0].size(), 70u);
    for (const Bytes& seed : seeds) {
        for (std::size_t n = 0; n <= seed.size(); ++n) ASSERT_EQ(cryptolib_key_fuzz_one(seed.data(), n), 0);
        for (std::size_t at = 0; at < seed.size(); ++at) {
            for (std::uint8_t v : {0x00, 0x01, 0x7F, 0x80, 0x81, 0x82, 0xFF}) {
                Bytes changed = seed;
                changed[at] = v;
                ASSERT_EQ(cryptolib_key_fuzz_one(changed.data(), changed.size()), 0);
            }
        }
    }
    std::mt19937 random(130);
    for (int i = 0; i < 2000; ++i) {
        Bytes input(random() % 80);
        for (auto& b : input) b = static_cast<std::uint8_t>(random());
        if (!input.empty() && i % 2) input[0] = 0x30;
        ASSERT_EQ(cryptolib_key_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace
