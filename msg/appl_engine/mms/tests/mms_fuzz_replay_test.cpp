// The fuzz entries under the regular sanitizer build: hand-made seeds at
// the limits of each form, then pseudo-random inputs around them.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine_test_support.h"
#include "mms_value_fuzz_entry.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::vector<Bytes>& ValueSeeds() {
    static const std::vector<Bytes> seeds = {
        {},
        {0x00},
        {0x7F},
        {0x80},
        {0xFF},
        {0x81, 0x00},
        {0x8F, 0xFF, 0xFF, 0xFF, 0x7F},
        {0x90, 0x80, 0x80, 0x80, 0x00},
        {0x80, 0x80, 0x80, 0x80, 0x80, 0x00},
        {0x1E},
        {0x1F, 0x1F},
        {0x1F, 0x81, 0x48},
        {0x1F},
        {0x01, 0x80},
        {0x02, 0x01, 0x00},
        {0x04, 0xFF, 0xFF, 0xFF, 0xFF},
        {0x05, 0x01, 0x02, 0x03, 0x04, 0x05},
        {'a', 'b', 'c', 0x00},
        {'a', 'b', 'c'},
        {0x7F, 0xE9, 0x00},
        {0x22, 'i', 'd', 0x00},
        {0x04, 0xEA, 'H', 'i', 0x00},
        {0x04, 0x91, 'H', 'i', 0x00},
        {0x05, 0xEA, 'H', 'i', 0x00},
        {0x03, 0xEA, 'H', 'i', 0x00},
        {0x81, 0xEA},
        {0x89, 0xB3},
        {0x86, 'a', '.', 'j', 'p', 'g', 0x00},
        {0x84, 0x83, 0x85},
        {0x84, 'x', 0x00},
        {'n', 'a', 'm', 'e', 0x00, 0x00},
        {0x81, 0x02, 0x03, 0xE8},
        {0x88, 0x1F, 0x90, 0x80, 0x80, 0x80, 0x00},
        {0x1F, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F},
    };
    return seeds;
}

class MmsFuzzReplay : public engine_test::EngineHeapCase {};

TEST_F(MmsFuzzReplay, ValueDecodersRunCleanOverSeedsWithEveryDecoderAndPseudoRandomInputs) {
    for (const Bytes& seed : ValueSeeds()) {
        for (unsigned decoder = 0; decoder < 256; ++decoder) {
            Bytes input = {static_cast<std::uint8_t>(decoder)};
            input.insert(input.end(), seed.begin(), seed.end());
            ASSERT_EQ(mms_value_fuzz_one(input.data(), input.size()), 0);
        }
    }
    std::mt19937 random(740);
    Bytes input;
    for (int i = 0; i < 30000; ++i) {
        const Bytes& seed = ValueSeeds()[random() % ValueSeeds().size()];
        input = {static_cast<std::uint8_t>(random())};
        input.insert(input.end(), seed.begin(), seed.end());
        for (int k = random() % 4; k > 0 && input.size() > 1; --k) input[1 + random() % (input.size() - 1)] = random();
        for (int k = random() % 3; k > 0; --k) input.push_back(static_cast<std::uint8_t>(random()));
        if (random() % 4 == 0 && input.size() > 1) input.pop_back();
        ASSERT_EQ(mms_value_fuzz_one(input.data(), input.size()), 0);
    }
    ASSERT_EQ(mms_value_fuzz_one(nullptr, 0), 0);
}

}  // namespace
