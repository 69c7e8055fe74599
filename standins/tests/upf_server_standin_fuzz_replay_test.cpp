// The profile server stand-in's fuzz entry under the regular sanitizer
// build: each request kind cut at every length, then a fixed series of
// pseudo-random requests of the kinds it serves.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "UPfServer.h"
#include "upf_server_standin_fuzz_entry.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(UpfServerStandinFuzzReplay, InputsRunClean) {
    upf_server_standin_reset();
    const std::vector<Bytes> inputs = {
        {1, 0x01, 1, 3, 1, 4, 0xFF, 12, 1, 4, 2, 3, 1, 4, 7, 15},
        {2, 0x03, 1, 2, 3, 9, 2, 0xFF, 1, 0, 0, 1, 5, 3, 18, 12, 3, 1, 0, 0, 10, 'A', 0, 'B', 0, 'C', 0, 'D', 0, 0, 0},
        {3, 0x05},
        {4, 0x07, 4, 1},
        {5, 0x07, 0xFF, 3},
        {6, 0x0C, 3, 12},
        {7, 0x03, 1, 1, 3, 255, 12, 2, 1, 0, 0, 255},
    };
    for (const Bytes& in : inputs)
        for (std::size_t n = 0; n <= in.size(); ++n) ASSERT_EQ(upf_server_standin_fuzz_one(in.data(), n), 0);
    std::mt19937 random(9739);
    const std::uint8_t kinds[] = {0x01, 0x03, 0x05, 0x07, 0x0C, 0x0B};
    Bytes input;
    for (int i = 0; i < 20000; ++i) {
        input.resize(random() % 80);
        for (auto& b : input) b = static_cast<std::uint8_t>(random() % 3 == 0 ? random() % 16 : random());
        if (input.size() > 1) input[1] = kinds[random() % std::size(kinds)];
        ASSERT_EQ(upf_server_standin_fuzz_one(input.data(), input.size()), 0);
    }
    upf_server_standin_reset();
}

}  // namespace
