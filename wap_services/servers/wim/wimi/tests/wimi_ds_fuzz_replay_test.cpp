// The certificate decoding's fuzz entry under the regular sanitizer build:
// certificates made by openssl at test time and a WTLS certificate, cut
// short at every length and with every byte changed, then a fixed series
// of pseudo-random inputs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "wimi_ds_cert_fuzz_entry.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A sample built by hand, so one input doesn't depend on the script's output. It comes to 53
// bytes: 31 listed, 16 of 0xC3 and 6 at the end.
Bytes Wtls() {
    Bytes b = {1, 2, 1, 0, 4, 2, 'C', 'A', 0, 0, 0, 1, 0x7F, 0, 0, 0, 255, 4, 0x30, 0x02, 0x31, 0x00, 2, 0, 0, 3,
               1, 0, 1, 0, 16};
    b.insert(b.end(), 16, 0xC3);
    b.insert(b.end(), {0, 4, 9, 8, 7, 6});
    return b;
}

TEST(WimiDsCertFuzzReplay, CertificatesCutShortChangedAndPseudoRandomRunClean) {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/wimi_ds_replay_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string dir = folder;
    ASSERT_EQ(std::system(("/usr/bin/python3 " WIMI_TEST_SCRIPT_DIR "/make_wimi_certs.py " + dir + " >" + dir +
                           "/log.txt 2>&1")
                              .c_str()),
              0);
    std::vector<Bytes> inputs = {Wtls()};
    for (const char* name : {"ca", "leaf", "leaf_v1"}) {
        std::ifstream in(dir + "/" + name + ".der", std::ios::binary);
        // A file that can't be opened gives an empty vector instead of an error, which the next
        // line turns into a failure naming the certificate.
        inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_FALSE(inputs.back().empty()) << name;
    }
    std::system(("rm -rf " + dir).c_str());
    for (const Bytes& input : inputs) {
        // The bound is inclusive, so the empty input and the uncut certificate run too: 54 calls
        // for the 53-byte one.
        for (std::size_t n = 0; n <= input.size(); ++n) ASSERT_EQ(wimi_ds_cert_fuzz_one(input.data(), n), 0);
        for (std::size_t i = 0; i < input.size(); ++i)
            for (int v : {0, 0x7F, 0x80, 0xFF}) {
                // A fresh copy each time keeps every other byte as it was, so exactly one position
                // is overwritten per call.
                Bytes changed = input;
                changed[i] = static_cast<std::uint8_t>(v);
                ASSERT_EQ(wimi_ds_cert_fuzz_one(changed.data(), changed.size()), 0);
            }
    }
    // The fixed seed makes each run repeat the same inputs, so a failure can be reproduced.
    std::mt19937 random(740);
    Bytes input;
    for (int i = 0; i < 3000; ++i) {
        // Every tenth input has up to 1199 bytes, the others at most 63, and a length of 0 can
        // occur.
        input.resize(i % 10 == 0 ? random() % 1200 : random() % 64);
        for (auto& b : input) b = static_cast<std::uint8_t>(random() % 4 == 0 ? random() % 4 + 0x30 : random());
        ASSERT_EQ(wimi_ds_cert_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace
