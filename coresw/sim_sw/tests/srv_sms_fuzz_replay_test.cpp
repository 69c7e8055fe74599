// The SMS services' fuzz entry under the regular sanitizer build: download
// requests of sub-blocks with lengths around the payload's end, result
// records of every outcome and length, then pseudo-random bytes.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "os_mem.h"
#include "srv_sms_fuzz_entry.h"

namespace srv_sms_fuzz_replay_test {

namespace {

TEST(SrvSmsFuzzReplay, RequestsAndResultsAroundTheirLimitsRunClean) {
    os_block_init(os_block_set_table);
    os_heap_init();
    // The fixed seed gives the same inputs in the same order on every run, so a failing index i
    // can be reproduced. Adding or removing a random() call changes every input after it.
    std::mt19937 random(133);
    std::vector<std::uint8_t> input;
    for (int i = 0; i < 5000; ++i) {
        input.assign({static_cast<std::uint8_t>(random() % 2)});
        std::vector<std::uint8_t> head(20, 0);
        head[7] = random() % 3 ? 0x7F : 0x00;
        head[19] = static_cast<std::uint8_t>(random() % 5);
        input.insert(input.end(), head.begin(), head.end());
        for (int k = 0; k < 3; ++k) {
            const std::size_t n = random() % 30;
            input.push_back(static_cast<std::uint8_t>(k));
            // One time in four the declared length departs from the bytes that follow. The cast
            // wraps it, so it may also come out too small: n = 20 plus 250 is 270, stored as 14.
            input.push_back(static_cast<std::uint8_t>(n + (random() % 4 == 0 ? random() % 300 : 0)));
            input.push_back(static_cast<std::uint8_t>(random() % 3));
            input.push_back(static_cast<std::uint8_t>(random()));
            // The four bytes pushed above count towards n; with n below 4 the sub-block still has
            // four.
            for (std::size_t b = 4; b < n; ++b) input.push_back(static_cast<std::uint8_t>(random()));
        }
        // Cuts to between 1 and size - 1 bytes, never empty.
        if (i % 3 == 0) input.resize(1 + random() % (input.size() - 1));
        ASSERT_EQ(srv_sms_fuzz_one(input.data(), input.size()), 0);
    }
    for (int i = 0; i < 3000; ++i) {
        input.resize(1 + random() % 140);
        for (auto& b : input) b = static_cast<std::uint8_t>(random());
        // Keeps the first byte off 0 and 1, the values the first loop uses.
        input[0] |= 2;
        if (input.size() > 1) input[1] = static_cast<std::uint8_t>(random() % 5);
        ASSERT_EQ(srv_sms_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace

}  // namespace srv_sms_fuzz_replay_test
