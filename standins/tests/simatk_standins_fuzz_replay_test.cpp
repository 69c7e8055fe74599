// The stand-ins' fuzz entry under the regular sanitizer build: the address
// packer at the limits of its input, then a fixed series of pseudo-random
// inputs.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "simatk_standins_fuzz_entry.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(SimatkStandinsFuzzReplay, InputsRunClean) {
    const std::vector<Bytes> inputs = {
        {3, 0, '+', 0, '1', 0, '2', 0, '*'},
        {3, 0, '1', 0, '2', 0, '3', 0, '4', 0, '5', 0, '6', 0, '7', 0, '8', 0, '9', 0, '0',
         0, '1', 0, '2', 0, '3', 0, '4', 0, '5', 0, '6', 0, '7', 0, '8', 0, '9', 0, '0', 0, '1'},
    };
    for (const Bytes& in : inputs)
        for (std::size_t n = 0; n <= in.size(); ++n) ASSERT_EQ(simatk_standins_fuzz_one(in.data(), n), 0);
    std::mt19937 random(9740);
    Bytes input;
    for (int i = 0; i < 5000; ++i) {
        input.resize(random() % 600);
        for (auto& b : input) b = static_cast<std::uint8_t>(random() % 4 == 0 ? random() % 8 : random());
        ASSERT_EQ(simatk_standins_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace
