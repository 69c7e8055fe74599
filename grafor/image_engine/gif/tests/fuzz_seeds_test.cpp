// The fuzz target's seeds under the build's sanitizers: every corpus file,
// the file whose code stream ends early and images beyond the limits, whole
// and cut short at eight places, with a spread of the target's modes. With
// IME_FUZZ_SEED_DIR set the seeds are written there for a fuzzing run.
#include <gtest/gtest.h>

#include "fuzz_seeds.h"
#include "gif_corpus.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using gif_corpus::Bytes;

std::vector<Bytes> files() {
    std::vector<Bytes> out;
    for (const gif_corpus::Named& named : gif_corpus::corpus()) out.push_back(named.file);
    out.push_back(gif_corpus::early_end().file);
    out.push_back(gif_corpus::encode(gif_corpus::recipe(true, 6000, 10, 2, 1, {gif_corpus::frame(0, 0, 4, 4, 2, 1)})));
    return out;
}

TEST(FuzzSeeds, TheCorpusAndItsTruncationsPassTheFuzzTarget) {
    // Piece size, source kind, scaler, dither, bitmap type and fit mode.
    const int seeds = fuzz_seeds::replay(files(), "seed", {0x0F, 0x00, 0x3A, 0x5D, 0xF6, 0x97, 0x2B, 0x4C},
                                         [](const fuzz_seeds::Bytes& seed) {
                                             EXPECT_EQ(LLVMFuzzerTestOneInput(seed.data(), seed.size()), 0);
                                         });
    EXPECT_GT(seeds, 500);
}

}  // namespace
