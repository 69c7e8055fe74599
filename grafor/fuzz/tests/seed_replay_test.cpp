// Replays the fuzz target's seeds: the fonts, palette chunks and animation
// table of the generated pack, each whole and cut short at many lengths.
// With R740_WRITE_FUZZ_SEEDS set to a folder the seeds are also written
// there, as the fuzzer's starting corpus.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "anim_format.h"
#include "font_format.h"
#include "pack_file.h"
#include "pale_format.h"
#include "resource_fuzz.h"

namespace {

using namespace pack_test;

std::vector<Bytes> Seeds() {
    std::vector<Bytes> whole;
    PPM_CURSOR cursor{};
    const std::uint8_t* section = nullptr;
    const std::uint8_t* font[3] = {};
    for (const std::uint8_t* c = nullptr;
         (c = ppm_find_chunk(&cursor, &section, ppm_fourcc('F', 'O', 'N', 'T'), c, PPM_ID_NEXT, 0)) != nullptr;) {
        const std::uint32_t tag = ppm_chunk_tag(c);
        if (tag == font_format::kHeaderTag) font[0] = c;
        if (tag == font_format::kGlyphTag) font[1] = c;
        if (tag == font_format::kRangeTag && font[0] && font[1])
            whole.push_back(resource_fuzz_font_input(font[0], font[1], c));
    }
    for (const auto& [id, kind] : {std::pair{pale_format::kSectionId, kFuzzPalette},
                                   std::pair{anim_format::kSectionId, kFuzzAnimation}}) {
        PPM_CURSOR walk{};
        const std::uint8_t* s = nullptr;
        for (const std::uint8_t* c = nullptr; (c = ppm_find_chunk(&walk, &s, id, c, PPM_ID_NEXT, 0)) != nullptr;)
            if (ppm_chunk_tag(c) != 0) whole.push_back(resource_fuzz_chunk_input(kind, c));
    }
    // Each seed whole and cut short: near the start, at every eighth, and
    // one byte short.
    std::vector<Bytes> out;
    for (const Bytes& w : whole) {
        out.push_back(w);
        for (std::size_t cut : {std::size_t{1}, std::size_t{5}, std::size_t{9}, std::size_t{40}, w.size() - 1})
            if (cut < w.size()) out.emplace_back(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(cut));
        for (std::size_t k = 1; k < 8; ++k) out.emplace_back(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(w.size() * k / 8));
    }
    return out;
}

TEST(ResourceFuzzSeeds, ReplayWithoutFaults) {
    PackFile::UseRunDirectoryPack();
    const std::vector<Bytes> seeds = Seeds();
    ASSERT_EQ(seeds.size(), (14u + 8u + 1u) * 13u);
    const char* folder = std::getenv("R740_WRITE_FUZZ_SEEDS");
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        resource_fuzz_one(seeds[i].data(), seeds[i].size());
        if (folder) {
            const std::string path = std::string(folder) + "/seed_" + std::to_string(i);
            if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
                std::fwrite(seeds[i].data(), 1, seeds[i].size(), f);
                std::fclose(f);
            }
        }
    }
}

}  // namespace
