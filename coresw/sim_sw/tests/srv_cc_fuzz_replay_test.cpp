// The call-control and FDN check fuzz entry under the regular sanitizer
// build: requests built of sub-blocks of every id and of lengths around
// their limits, FDN checks of up to nine numbers under every state and
// answer pattern, then a fixed series of pseudo-random inputs.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "srv_cc_fuzz_entry.h"

namespace srv_cc_fuzz_replay_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}

TEST(SrvCcFuzzReplay, SubBlocksAtTheirLimitsChecksOfManyNumbersAndPseudoRandomInputsRunClean) {
    std::mt19937 random(131);
    Bytes input;
    // Call control: two or three sub-blocks, ids 0x20 to 0x2B, each with a
    // length from 0 to 24 and a count byte that may exceed it.
    for (unsigned id = 0x20; id <= 0x2B; ++id) {
        for (unsigned length = 0; length <= 24; ++length) {
            for (unsigned count : {0u, 1u, 3u, 7u, 12u, 255u}) {
                input = {static_cast<std::uint8_t>(random() & 0xFE), static_cast<std::uint8_t>(random()),
                         7, 0, 0, 1, 3, 0, 0, 0};
                Bytes address = {0, 0x22, 0, 16, 1, 0x81, 4, 0, 0, '0', 0, '1', 0, '2', 0, 0};
                input.insert(input.end(), address.begin(), address.end());
                Bytes location = {0, 0x27, 0, 11, 1, 2, 3, 4, 5, 6, 7};
                input.insert(input.end(), location.begin(), location.end());
                Put16(input, id);
                Put16(input, length);
                input.push_back(static_cast<std::uint8_t>(count));
                input.push_back(1);
                for (unsigned i = 6; i < length; ++i) input.push_back(static_cast<std::uint8_t>(i % 3 ? '5' : 0));
                ASSERT_EQ(srv_cc_fuzz_one(input.data(), input.size()), 0);
            }
        }
    }
    // FDN checks: up to nine numbers of 0 to 60 characters.
    for (unsigned state = 0; state < 4; ++state) {
        for (unsigned numbers = 0; numbers <= 9; ++numbers) {
            for (unsigned answers : {0x00u, 0xFFu, 0x55u, 0xA6u}) {
                input = {static_cast<std::uint8_t>(1 | state << 1 | (numbers % 2) << 3),
                         static_cast<std::uint8_t>(answers), 9, 0, 0, static_cast<std::uint8_t>(numbers)};
                for (unsigned n = 0; n < numbers; ++n) {
                    const unsigned chars = (n * 13) % 61;
                    Put16(input, 0x0B);
                    Put16(input, 8 + 2 * chars + n % 3);
                    input.push_back(0);
                    input.push_back(static_cast<std::uint8_t>(chars));
                    input.push_back(0x11);
                    input.push_back(0x22);
                    for (unsigned c = 0; c < chars; ++c) Put16(input, '0' + (c + n) % 10);
                    for (unsigned p = 0; p < n % 3; ++p) input.push_back(0xEE);
                }
                ASSERT_EQ(srv_cc_fuzz_one(input.data(), input.size()), 0);
            }
        }
    }
    for (int i = 0; i < 4000; ++i) {
        input.resize(random() % (i % 10 == 0 ? 600 : 64));
        for (auto& b : input) b = static_cast<std::uint8_t>(random());
        if (input.size() > 5 && (input[0] & 1)) input[5] = static_cast<std::uint8_t>(input[5] % 12);
        ASSERT_EQ(srv_cc_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace

}  // namespace srv_cc_fuzz_replay_test
