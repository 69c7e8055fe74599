// The parse fuzz entry replayed over the made structures, every prefix of
// them and single-byte changes, each under every format.
#include <gtest/gtest.h>

#include <random>

#include "pmm.h"
#include "pmm_test_folder.h"
#include "wim_cert_struct_fuzz_entry.h"
#include "wim_cert_test_support.h"

namespace wim_cert_test {

namespace {

// Runs the certificate structure fuzz entry as an ordinary test, so a crash or a nonzero return
// shows up in the normal test run. An input is one selector byte, 0 to 4, followed by the payload.
// The permanent memory starts on a fresh folder before the first input and stops after the last.
TEST(CertStructFuzzReplay, MadeStructuresTheirPrefixesAndChanges) {
    ASSERT_FALSE(Files().empty());
    pmm_test_folder_anew();
    ASSERT_TRUE(pmm_test_start());
    Hashed hashed;
    hashed.certificate = File("ca.der");
    Hashed wtls;
    wtls.format = 1;
    wtls.certificate = File("wtls_ca.bin");
    Response url;
    const std::vector<Bytes> seeds = {hashed.Build(), wtls.Build(), File("signed.bin"), url.Build(), File("leaf.der")};
    for (const Bytes& seed : seeds) {
        for (std::uint8_t selector = 0; selector < 5; ++selector) {
            // The cut grows by one up to 64 and then by 37: 64, 101, 138.
            for (std::size_t cut = 0; cut <= seed.size(); cut += (cut < 64 ? 1 : 37)) {
                Bytes input{selector};
                input.insert(input.end(), seed.begin(), seed.begin() + cut);
                ASSERT_EQ(wim_cert_struct_fuzz_one(input.data(), input.size()), 0) << int(selector) << " " << cut;
            }
            for (std::size_t at = 0; at < seed.size(); at += 7) {
                Bytes input{selector};
                input.insert(input.end(), seed.begin(), seed.end());
                // Offset 1 skips the selector, so the change lands in the seed and not in the
                // format choice.
                input[1 + at] ^= 0xA5;
                ASSERT_EQ(wim_cert_struct_fuzz_one(input.data(), input.size()), 0) << int(selector) << " @" << at;
            }
        }
    }
    // Arbitrary bytes behind a valid head, under a fixed seed.
    std::mt19937 random(148);
    // The generator's sequence is fixed for its seed, so a failing i names the same input on every
    // run.
    for (int i = 0; i < 3000; ++i) {
        Bytes input{static_cast<std::uint8_t>(random() % 5), 1};
        const std::size_t length = random() % 300;
        for (std::size_t j = 0; j < length; ++j) input.push_back(static_cast<std::uint8_t>(random()));
        ASSERT_EQ(wim_cert_struct_fuzz_one(input.data(), input.size()), 0) << i;
    }
    pmm_stop();
}

}  // namespace

}  // namespace wim_cert_test
