// The built-in tone lookups' fuzz entry under the regular sanitizer build:
// the run directory's tone chunks as they are and with bytes changed, cut
// and spliced, and pseudo-random chunks around the markers.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "pack_file.h"
#include "srvtone_pack_fuzz_entry.h"
#include "tones.h"

namespace {

using Chunks = std::vector<std::vector<std::uint8_t>>;

TEST(SrvTonePackFuzzReplay, ChangedToneChunksRunClean) {
    // Our tones' chunks and markers, shortened to the entry's 255 bytes.
    Chunks seed;
    for (const ppmgen::BuiltinTone& tone : ppmgen::builtin_tones()) {
        std::vector<std::uint8_t> c = ppmgen::tone_chunk_data(tone);
        if (c.size() > 255) c.resize(255);
        seed.push_back(c);
    }
    std::mt19937 random(2027);
    const char* names[] = {"TONE", "TGRP", "_END", "TTYP"};
    for (int round = 0; round < 400; ++round) {
        Chunks chunks;
        const std::size_t count = 1 + random() % 12;
        for (std::size_t i = 0; i < count; ++i) {
            std::vector<std::uint8_t> c = seed[random() % seed.size()];
            c[0] = static_cast<std::uint8_t>(random() % 4 == 0 ? random() : 1 + random() % 160);
            c[1] = c[2] = c[3] = 0;
            const char* name = names[random() % 4];
            for (int k = 0; k < 4; ++k) c[8 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(name[k]);
            switch (random() % 4) {
            case 0: c.resize(random() % (c.size() + 1)); break;                        // cut
            case 1: c[random() % c.size()] = static_cast<std::uint8_t>(random()); break;  // a byte changed
            case 2: if (c.size() > 17) c[17] = static_cast<std::uint8_t>(random()); break;  // N
            default: if (c.size() > 19) c[18] = static_cast<std::uint8_t>(random()); break;  // L
            }
            chunks.push_back(c);
        }
        const std::vector<std::uint8_t> input = srvtone_pack_fuzz_input(chunks);
        srvtone_pack_fuzz_one(input.data(), input.size());
    }
    // Bare random bytes.
    for (int round = 0; round < 100; ++round) {
        std::vector<std::uint8_t> input(random() % 600);
        for (auto& b : input) b = static_cast<std::uint8_t>(random());
        srvtone_pack_fuzz_one(input.data(), input.size());
    }
    pack_test::PackFile::UseRunDirectoryPack();
}

}  // namespace
