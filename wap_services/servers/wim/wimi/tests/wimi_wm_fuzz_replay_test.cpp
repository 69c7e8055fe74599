// The WIM interface's fuzz entry under the regular sanitizer build: each
// operation answered 9000 and with the status words of failure, then a
// fixed series of pseudo-random inputs.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "wimi_wm_fuzz_entry.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(WimiInterfaceFuzzReplay, EveryOperationUnderChosenAnswers) {
    const Bytes words[] = {{0x90, 0x00}, {0x63, 0xC2}, {0x69, 0x83}, {0x69, 0x82}, {0x6A, 0x82}, {0x6F, 0x00}};
    for (std::uint8_t op = 0; op < 11; ++op) {
        for (const Bytes& sw : words) {
            Bytes in = {op, 1, 4};
            if (op == 1 || op == 2) in.push_back(4);
            if (op == 8) in.push_back(34);
            for (int i = 0; i < 8; ++i) {
                // A 40-byte read answer for the reads, else the status word.
                if ((op == 9 || op == 10) && i == 2 && sw[0] == 0x90) {
                    in.push_back(42);
                    in.insert(in.end(), 40, 0x30);
                } else if (op == 8 && i == 3 && sw[0] == 0x90) {
                    in.push_back(130);
                    in.insert(in.end(), 128, 0x11);
                } else {
                    in.push_back(2);
                }
                in.insert(in.end(), sw.begin(), sw.end());
            }
            EXPECT_EQ(wimi_wm_fuzz_one(in.data(), in.size()), 0) << int(op);
            // Answered 9000, the first operation completes (the bytes left
            // over start further ones).
            const bool completes = op == 0 || (op >= 5 && op <= 10);
            if (completes && sw[0] == 0x90) EXPECT_GE(wimi_wm_fuzz_callbacks(), 1u) << int(op);
        }
    }
}

TEST(WimiInterfaceFuzzReplay, PseudoRandomInputsRunClean) {
    std::mt19937 random(150);
    for (int round = 0; round < 400; ++round) {
        Bytes in(static_cast<std::size_t>(random() % 600));
        for (auto& b : in) b = static_cast<std::uint8_t>(random());
        ASSERT_EQ(wimi_wm_fuzz_one(in.data(), in.size()), 0) << round;
    }
}

}  // namespace
