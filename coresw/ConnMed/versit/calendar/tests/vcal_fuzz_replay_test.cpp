// The vCalendar fuzz entry under the regular sanitizer build: every seed
// in every chunk size, cut short at every length, then a fixed series of
// pseudo-random mutations of the seeds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "cldr_icon.h"
#include "os_mem_ready.h"
#include "vcal_fuzz_entry.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Files come in the unspecified order of directory_iterator, so an index into the result names no
// particular file.
std::vector<Bytes> Seeds() {
    std::vector<Bytes> seeds;
    for (const auto& file : std::filesystem::directory_iterator(R740_VCAL_SEEDS)) {
        // Binary mode and istreambuf_iterator keep each byte as stored, including whitespace and
        // CR LF pairs.
        std::ifstream in(file.path(), std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return seeds;
}

TEST(VcalFuzzReplay, SeedsInEveryChunkSizeCutShortAndMutatedRunClean) {
    os_mem_ready_once();
    srvcldr_icon_table_build();
    const std::vector<Bytes> seeds = Seeds();
    // Stops here on a short seed set; the mutation loop below takes a remainder by seeds.size(),
    // which must not be zero.
    ASSERT_GE(seeds.size(), 3u);
    for (const Bytes& seed : seeds) {
        // 0, 5, 10 up to 255 gives 52 runs of each whole seed, differing only in the leading byte.
        for (int pick = 0; pick < 256; pick += 5) {
            Bytes input{static_cast<std::uint8_t>(pick)};
            input.insert(input.end(), seed.begin(), seed.end());
            ASSERT_EQ(vcal_fuzz_one(input.data(), input.size()), 0);
        }
        for (std::size_t n = 1; n <= seed.size(); ++n) {
            // Braces make one byte of value 0x41; parentheses would make 65 zero bytes.
            Bytes input{0x41};
            input.insert(input.end(), seed.begin(), seed.begin() + static_cast<std::ptrdiff_t>(n));
            ASSERT_EQ(vcal_fuzz_one(input.data(), input.size()), 0);
        }
    }
    // A copy taken before the mutations, as the baseline for the last check. The floors show that
    // inputs were both kept and refused, which the zero returns alone would not.
    const VcalFuzzCounts seeded = vcal_fuzz_counts();
    EXPECT_GT(seeded.kept, 400u);
    EXPECT_GT(seeded.refused, 100u);
    EXPECT_EQ(seeded.written, seeded.kept);
    std::mt19937 random(166);
    for (int i = 0; i < 3000; ++i) {
        Bytes input = seeds[static_cast<std::size_t>(random()) % seeds.size()];
        input.insert(input.begin(), static_cast<std::uint8_t>(random()));
        const int edits = 1 + static_cast<int>(random() % 8);
        for (int k = 0; k < edits; ++k) {
            // Ranges from 1 to size - 1, so edits leave the leading byte alone.
            const std::size_t at = 1 + random() % (input.size() - 1);
            switch (random() % 4) {
                case 0: input[at] = static_cast<std::uint8_t>(random()); break;
                case 1: input.erase(input.begin() + static_cast<std::ptrdiff_t>(at)); break;
                // The index stays within 0 to 4, so the literal's terminating NUL is never
                // inserted.
                case 2: input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), "\r\n:;="[random() % 5]); break;
                default: input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(random())); break;
            }
            // Erasing may leave just the leading byte; another round would then take a remainder
            // by zero.
            if (input.size() < 2) break;
        }
        ASSERT_EQ(vcal_fuzz_one(input.data(), input.size()), 0);
    }
    EXPECT_GT(vcal_fuzz_counts().kept, seeded.kept + 500);
}

}  // namespace
