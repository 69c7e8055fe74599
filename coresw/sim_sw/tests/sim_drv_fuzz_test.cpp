// The fuzz entry of the card's bytes into the driver and the answer
// building, over inputs of each kind and a fixed series of random ones.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "sim_drv_fuzz.h"

namespace sim_drv_fuzz_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(SimDriverFuzzEntry, TakesEveryKindOfInput) {
    const Bytes inputs[] = {
        {},
        {1, 0, 0, 0, 0, 0, 2, 0x3B, 0x00},                                    // an ATR
        {1, 0, 0, 0, 0, 0, 5, 0x3B, 0x9F, 0x96, 0x80, 0x1F, 200, 0xC7},       // a long one, cut
        {0, 0xF2, 0, 0, 22, 0, 25, 0xF2, 0, 0, 0, 0, 0x7F, 0x20, 2, 0, 0, 0, 0, 0, 12, 0x31, 0, 0, 0, 0,
         0x83, 0x8A, 0x90, 0x00},                                             // STATUS
        {0, 0xC0, 0, 0, 12, 0, 15, 0xC0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0x91, 0x0A},
        {0x0C, 0xC0, 0, 0, 12, 0, 15, 0xC0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0x90, 0x00},  // class 3
        {2, 0xB0, 0, 0, 2, 0, 5, 0xB0, 1, 2, 0x90, 0x00},                     // raw APDU path
        {0, 0xA4, 0, 0, 2, 2, 0x7F, 0x20, 1, 0xA4},                           // procedure byte of a data command
        {0, 0xB0, 0, 0, 0, 0, 255, 0xB0},                                     // 256 bytes asked, few come
    };
    for (const Bytes& in : inputs) sim_drv_fuzz_one(in.data(), in.size());
    std::mt19937 random(94);
    for (int i = 0; i < 3000; ++i) {
        Bytes in(random() % 400);
        for (auto& b : in) b = static_cast<std::uint8_t>(random());
        if (!in.empty() && i % 3 == 0) in[0] &= 0x1C;  // a T=0 command of some class
        sim_drv_fuzz_one(in.data(), in.size());
    }
}

}  // namespace

}  // namespace sim_drv_fuzz_test
