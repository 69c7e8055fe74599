// The PNG fuzz target's seeds under the build's sanitizers: the corpus, the
// files of split image data and a few broken ones, whole and cut short.
#include <gtest/gtest.h>

#include "fuzz_seeds.h"
#include "ime_decoder_fuzz.h"
#include "ime.h"
#include "png_corpus.h"

namespace {

TEST(PngFuzzSeeds, TheCorpusAndItsTruncationsPassTheFuzzTarget) {
    std::vector<png_corpus::Bytes> files;
    const std::vector<png_corpus::Named> corpus = png_corpus::corpus();
    for (std::size_t i = 0; i < corpus.size(); i += 3) files.push_back(png_corpus::write(corpus[i].image));
    const png_corpus::Image im = png_corpus::make(9, 7, 3, 4, true, 5, false, 12);
    const png_corpus::Bytes file = png_corpus::write(im);
    const png_corpus::Bytes z = png_corpus::compressed_data(file);
    files.push_back(png_corpus::with_data(file, z, {1, 2, 3, z.size() / 2}));
    png_corpus::Bytes bad_crc = file;
    bad_crc[30] ^= 0x40;
    files.push_back(bad_crc);
    std::vector<png_corpus::Chunk> wide = png_corpus::chunks_of(file);
    wide[0] = png_corpus::ihdr(70000, 7, 4, 3, 1);
    files.push_back(png_corpus::assemble(wide));
    EXPECT_GT(fuzz_seeds::replay(files, "png", {0x0F, 0x00, 0x3A, 0x5D, 0xB6},
                                 [](const fuzz_seeds::Bytes& seed) { ime_decoder_fuzz_one(seed.data(), seed.size(), IME_SRC_PNG); }),
              2000);
}

}  // namespace
