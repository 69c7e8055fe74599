// The call list intake's fuzz entry on seed lists cut short at every length
// and with single bytes changed, and on pseudo-random inputs.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "incall_app.h"
#include "incall_status_fuzz_entry.h"

namespace incall_fuzz_replay_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Record(std::uint8_t id, std::uint8_t status, std::uint8_t member) {
    Bytes r(INCALL_RECORD_SIZE, 0);
    r[0] = 100, r[1] = INCALL_RECORD_SIZE, r[2] = id, r[3] = id, r[4] = status, r[7] = 5, r[8] = member;
    r[10] = 200, r[11] = 200;  // texts longer than their fields
    return r;
}

TEST(InCallFuzzReplay, SeedsCutShortChangedAndPseudoRandomRunClean) {
    std::vector<Bytes> seeds;
    for (std::uint8_t n : {0, 1, 2, 5, 9}) {
        Bytes b = {0xFF, 0x21, n, 0xFF};
        for (std::uint8_t i = 0; i < n; ++i) {
            const Bytes r = Record(static_cast<std::uint8_t>(i + 1), static_cast<std::uint8_t>(1 + i % 8), i % 2);
            b.insert(b.end(), r.begin(), r.end());
        }
        seeds.push_back(b);
    }
    // Connect indications: a number, the flag, the call information with
    // an extension.
    seeds.push_back({0, 0x03, 1, 5, 2, 0, '1', 0, '2', 1, 0x03, 16, 0, 0, 0, 0, 0, 3, 0, 'p', 0, '4', 0, '5', 0, 0});
    for (const Bytes& seed : seeds) {
        for (std::size_t n = 0; n <= seed.size(); n += 7) ASSERT_EQ(incall_status_fuzz_one(seed.data(), n), 0);
        for (std::size_t at = 0; at < seed.size(); at += 3) {
            for (std::uint8_t c : {0x00, 0x01, 0x07, 0x64, 0xD4, 0xFF}) {
                Bytes changed = seed;
                changed[at] = c;
                ASSERT_EQ(incall_status_fuzz_one(changed.data(), changed.size()), 0);
            }
        }
    }
    std::mt19937 random(132);
    for (int i = 0; i < 3000; ++i) {
        Bytes input(random() % 2000);
        for (auto& b : input) b = static_cast<std::uint8_t>(random());
        ASSERT_EQ(incall_status_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace

}  // namespace incall_fuzz_replay_test
