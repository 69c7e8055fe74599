// Replays the converters' fuzz seeds: GIF files giflib writes (stills,
// interlaced, local palettes, transparency, animations with loop counts),
// streams of literal codes, WBMP and 1-bit BMP pictures, each whole and cut
// short at every length. With R740_WRITE_FUZZ_SEEDS set to a folder the
// whole seeds are also written there, as the fuzzer's starting corpus.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "conv_files.h"
#include "conv_fuzz.h"
#include "gif_corpus.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<Bytes> WholeSeeds() {
    using gif_corpus::frame;
    std::vector<Bytes> seeds;
    seeds.push_back(gif_corpus::encode(gif_corpus::recipe(false, 9, 7, 4, 1, {frame(0, 0, 9, 7, 4, 1)})));
    {
        auto f = frame(1, 1, 6, 8, 8, 2);
        f.interlaced = true;
        f.local_palette = gif_corpus::palette(8, 3);
        seeds.push_back(gif_corpus::encode(gif_corpus::recipe(true, 8, 10, 2, 2, {f})));
    }
    {
        auto f0 = frame(0, 0, 6, 6, 4, 4);
        f0.control = true;
        f0.disposal = 2;
        f0.delay = 5;
        auto f1 = frame(2, 2, 3, 3, 4, 5);
        f1.control = true;
        f1.transparent = 1;
        auto r = gif_corpus::recipe(true, 6, 6, 4, 4, {f0, f1, f0});
        r.loops = 2;
        seeds.push_back(gif_corpus::encode(r));
    }
    conv_files::RawImage wide;
    wide.width = 4;
    wide.height = 4;
    wide.min_code_size = 9;
    wide.codes = conv_files::literal_codes({0, 300, 1, 511, 2, 3, 4, 5}, 9);
    seeds.push_back(conv_files::raw_gif(4, 4, 256, wide));
    seeds.push_back({0, 0, 8, 3, 0x0F, 0xF0, 0xAA});  // WBMP 8 x 3
    {
        // A 1-bit BMP of 8 x 2: headers, palette, two 4-byte rows.
        Bytes bmp(62 + 8, 0);
        bmp[0] = 'B';
        bmp[1] = 'M';
        bmp[10] = 62;
        bmp[14] = 40;
        bmp[18] = 8;
        bmp[22] = 2;
        bmp[26] = 1;
        bmp[28] = 1;
        bmp[62] = 0xF0;
        bmp[66] = 0x0F;
        seeds.push_back(bmp);
    }
    return seeds;
}

TEST(ConverterFuzzSeeds, ReplayWithoutFaults) {
    const std::vector<Bytes> whole = WholeSeeds();
    const char* folder = std::getenv("R740_WRITE_FUZZ_SEEDS");
    unsigned accepted = 0;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        for (std::size_t n = 0; n <= whole[i].size(); ++n) {
            const unsigned a = conv_fuzz_one(whole[i].data(), n);
            if (n == whole[i].size()) accepted += a;
        }
        if (!folder) continue;
        const std::string path = std::string(folder) + "/conv_" + std::to_string(i);
        if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(whole[i].data(), 1, whole[i].size(), f);
            std::fclose(f);
        }
    }
    // Every whole GIF decodes its three frames (a still answers 1 for a
    // frame it does not have), the WBMP and the BMP are accepted.
    EXPECT_GE(accepted, 4u * 3u + 2u);
}

}  // namespace
