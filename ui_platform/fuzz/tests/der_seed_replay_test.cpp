// Replays the DER reader's fuzz seeds: a certificate-like nesting of
// sequences, long and indefinite lengths, a length above 0xFFFF and
// elements running past the buffer, each whole and cut short at every
// length. With R740_WRITE_FUZZ_SEEDS set to a folder the whole seeds are
// also written there, as the fuzzer's starting corpus.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "der_fuzz.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<Bytes> WholeSeeds() {
    Bytes long_form = {0x30, 0x82, 0x01, 0x04, 0x04, 0x82, 0x01, 0x00};
    long_form.resize(long_form.size() + 256, 0x5A);
    return {
        {0x30, 0x0D, 0xA0, 0x03, 0x02, 0x01, 0x02, 0x02, 0x01, 0x05, 0x31, 0x03, 0x06, 0x01, 0x2A},
        long_form,
        {0x30, 0x80, 0x02, 0x01, 0x07, 0x04, 0x80, 1, 2, 3},
        {0x02, 0x83, 0x01, 0x00, 0x00, 0x00},
        {0x30, 0x05, 0x02, 0x09, 0x01},
        {0x30, 0x8F, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F},
    };
}

TEST(DerFuzzSeeds, ReplayWithoutFaults) {
    const std::vector<Bytes> whole = WholeSeeds();
    const char* folder = std::getenv("R740_WRITE_FUZZ_SEEDS");
    unsigned elements = 0;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        for (std::size_t n = 1; n <= whole[i].size(); ++n) {
            const unsigned e = der_fuzz_one(whole[i].data(), n);
            if (n == whole[i].size()) elements += e;
        }
        if (!folder) continue;
        const std::string path = std::string(folder) + "/der_" + std::to_string(i);
        if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(whole[i].data(), 1, whole[i].size(), f);
            std::fclose(f);
        }
    }
    EXPECT_GE(elements, 10u);
}

}  // namespace
