// The record store container fuzz target's step over a fixed series of
// inputs (whole, cut and damaged containers, and pseudo-random bytes), in
// every build: reads stay inside the input (the sanitizers watch), the kept
// stores keep the limits and read the same once written back.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rms_container.h"
#include "rms_container_fuzz.h"
#include "ui_natives_support.h"

namespace rms_natives_fuzz_seeds_test {

namespace {

namespace rms = eldric_ui::rms;

std::vector<std::uint8_t> Whole(const std::vector<std::pair<std::u16string, std::vector<std::uint8_t>>>& stores) {
    std::vector<rms::StoreView> views;
    for (const auto& s : stores) views.push_back({s.first, s.second.data(), static_cast<std::uint32_t>(s.second.size())});
    return rms::container_build(views);
}

TEST(RmsContainerFuzzSeeds, EveryInputStaysInsideItsBytes) {
    std::vector<std::vector<std::uint8_t>> inputs = {{}, {0}, std::vector<std::uint8_t>(71, 0), std::vector<std::uint8_t>(72, 0)};
    const std::vector<std::uint8_t> two = Whole({{u"one", {1, 2}}, {u"a store name longer than 31 units", {3, 4, 5}}});
    inputs.push_back(two);
    for (std::size_t cut = 1; cut < two.size(); cut += 7) inputs.emplace_back(two.begin(), two.begin() + static_cast<std::ptrdiff_t>(cut));
    std::vector<std::uint8_t> no_last = two;
    no_last[72 + 68] = 0;
    inputs.push_back(no_last);
    std::vector<std::uint8_t> huge = two;
    huge[0] = 0xFF;
    huge[1] = 0xFF;
    huge[2] = 0xFF;
    huge[3] = 0xFF;
    inputs.push_back(huge);
    // A store of 20,481 bytes, and one of 20,480.
    for (std::uint32_t n : {20480u, 20481u}) {
        std::vector<std::uint8_t> big = Whole({{u"big", std::vector<std::uint8_t>(20480, 7)}});
        big[0] = static_cast<std::uint8_t>(n);
        big[1] = static_cast<std::uint8_t>(n >> 8);
        big.push_back(9);
        inputs.push_back(big);
    }
    std::uint32_t seed = 0x13579BDFu;
    for (int n = 0; n < 400; ++n) {
        std::vector<std::uint8_t> input = ui_test::NoiseBytes(seed, static_cast<std::size_t>(n % 300 + 1));
        // Lengths and last flags that a container may hold.
        if (input.size() >= 72) {
            input[1] = input[2] = input[3] = 0;
            input[68] = static_cast<std::uint8_t>(n % 2);
        }
        inputs.push_back(input);
    }
    for (const auto& input : inputs) eldric_ui::rms_container_fuzz_one(input.data(), input.size());
    // The limit at the limit: 20,480 kept, 20,481 refused.
    const auto read = [](const std::vector<std::uint8_t>& b) { return rms::container_read(b.data(), b.size()); };
    const std::size_t big = inputs.size() - 402;
    EXPECT_EQ(read(inputs[big]).stores.size(), 1u);
    EXPECT_FALSE(read(inputs[big]).damaged);
    EXPECT_TRUE(read(inputs[big + 1]).stores.empty());
    EXPECT_TRUE(read(inputs[big + 1]).damaged);
    EXPECT_EQ(read(two).stores[1].name, u"a store name longer than 31 uni");
}

}  // namespace

}  // namespace rms_natives_fuzz_seeds_test
