// The information numbers service's fuzz entry under the regular sanitizer
// build: every request flag on tables of every level around a tree, indexes
// at the table's end, reported lengths around the answer's limits, the read
// refused, failed and overtaken by a second request; then a fixed series of
// pseudo-random inputs.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "info_num_fuzz_entry.h"

namespace info_num_fuzz_replay_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(InfoNumFuzzReplay, RequestsOnEveryTableRunClean) {
    const Bytes tables[] = {
        {},
        {0x01},
        {0x01, 0x02, 0x12, 0x02, 0x01, 0x02, 0x01, 0x22, 0x02},
        {0x03, 0x00, 0x02, 0x0F, 0x21, 0x00, 0x01},
        {0x22, 0x22, 0x22},
    };
    for (const Bytes& table : tables) {
        for (unsigned flags = 0; flags < 32; ++flags) {
            for (unsigned index = 0; index <= table.size() + 1; ++index) {
                for (unsigned outcome = 0; outcome < 8; ++outcome) {
                    const std::uint8_t lengths[][2] = {{30, 15}, {31, 16}, {255, 255}, {0, 0}};
                    const auto& l = lengths[(flags + index + outcome) % 4];
                    Bytes input = {static_cast<std::uint8_t>(table.size()), static_cast<std::uint8_t>(outcome), l[0],
                                   l[1]};
                    input.insert(input.end(), table.begin(), table.end());
                    const Bytes request = {7, 0, 0, 0, static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(flags),
                                           2, static_cast<std::uint8_t>(flags & 1), 'N', 'a', 'm', 'e', 0xFF};
                    for (std::size_t n : {std::size_t{7}, request.size()}) {
                        Bytes one = input;
                        one.insert(one.end(), request.begin(), request.begin() + static_cast<std::ptrdiff_t>(n));
                        ASSERT_EQ(info_num_fuzz_one(one.data(), one.size()), 0);
                    }
                }
            }
        }
    }
    std::mt19937 random(145);
    for (int i = 0; i < 3000; ++i) {
        Bytes input(random() % 300);
        for (auto& b : input) b = static_cast<std::uint8_t>(random());
        if (input.size() > 4 && i % 2) input[0] = static_cast<std::uint8_t>(input[0] % 16);
        ASSERT_EQ(info_num_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace

}  // namespace info_num_fuzz_replay_test
