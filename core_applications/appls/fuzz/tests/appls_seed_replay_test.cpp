// Replays the network applications' fuzz seeds: the operator name display's
// start chain with names answers and indications of every entry type, the
// provider name, option 231 and the menu choices; the signal indicator's
// signal, attach, service and display-state indications; each whole and cut
// short at every length. With R740_WRITE_FUZZ_SEEDS set to a folder the
// seeds are also written there, as the fuzzer's starting corpus.
#include <gtest/gtest.h>

#include "seed_replay.h"

#include <cstdint>
#include <random>
#include <vector>

#include "appls_fuzz.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

using fuzz_seed::Step;
using fuzz_seed::Join;
// A names message: a registration entry with a long and a short name and a
// name entry of type 10.
Bytes Names(std::uint8_t id, std::uint8_t status) {
    return {0, id, 0, 2, 0, 16, status, 0, 1, 3, 0, 'N', 0, 'e', 0, 't', 2, 0, 'N', 0, 10, 12, 1, 0, 0, 3, 0, 'A', 0,
            'd', 0, 'd'};
}
Bytes Option(std::uint8_t status) {
    Bytes m(28, 0);
    m[1] = 0x06, m[2] = status, m[19] = 5, m[22] = 0x01, m[23] = 0x10;
    return m;
}
Bytes Provider() {
    Bytes m(40, 0);
    m[1] = 0x22, m[2] = 0x2C, m[3] = 1, m[5] = 'P', m[38] = 1;
    return m;
}
Bytes Display(unsigned flag) {
    Bytes m(52, 0);
    m[1] = 0x54;
    m[flag] = 1;
    return m;
}

std::vector<Bytes> Seeds() {
    const std::vector<Bytes> whole = {
        Join({Step(0, {0, 0x1A, 0, 0, 0x00, 0xF1, 0x10, 0}), Step(1, {0, 0x14, 0x50, 1}), Step(2, Provider()),
              Step(8, Option(0)), Step(4, Names(0x01, 0)), Step(5, Names(0x02, 8)), Step(5, Names(0x02, 1)),
              Step(7, {0, 0, 0x06, 0x60, 3}), Step(7, {0, 0, 0x06, 0x61, 3}), Step(7, {0, 0, 0x06, 0x62, 3}),
              Step(10, {0, 0x0A, 231}), Step(8, Option(1)), Step(11, {0, 1, 6}), Step(3, {0, 0xEF, 0x0D, 11, 8}),
              Step(6, Display(41)), Step(5, Names(0x02, 0))}),
        Join({Step(0x80, {0, 0x1E, 80, 0}), Step(0x83, Display(19)), Step(0x82, {0, 6, 0, 1, 0x47, 6, 0, 0, 0x1E, 1}),
              Step(0x81, {0, 0x35, 0, 1, 0x2C, 4, 2, 0}), Step(0x81, {0, 0x35, 0, 1, 0x2C, 9, 2, 0}),
              Step(0x83, Display(10)), Step(0x80, {0, 0x1E, 100, 0}), Step(0x84, {0, 0x37}), Step(0x85, {0, 3})}),
    };
    std::vector<Bytes> out;
    for (const Bytes& w : whole) {
        for (std::size_t n = 1; n <= w.size(); ++n) out.emplace_back(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return out;
}

TEST(ApplsFuzzSeeds, ReplayWithoutFaults) {
    const unsigned operations = fuzz_seeds_replay(Seeds(), "appls", appls_fuzz_one);
    EXPECT_GT(operations, 0u) << "requests, panels and indications reached the sinks";
}

// Pseudo-random steps from a fixed seed: every key and length, in every build.
TEST(ApplsFuzzSeeds, PseudoRandomInputsWithoutFaults) {
    std::mt19937 random(742);
    for (int n = 0; n < 400; ++n) {
        Bytes b;
        const int steps = 1 + static_cast<int>(random() % 12);
        for (int s = 0; s < steps; ++s) {
            const auto length = static_cast<std::uint8_t>(random() % 60);
            b.push_back(static_cast<std::uint8_t>(random()));
            b.push_back(length);
            for (int k = 0; k < length; ++k) b.push_back(static_cast<std::uint8_t>(random() % 4 ? random() % 16 : random()));
        }
        appls_fuzz_one(b.data(), b.size());
    }
}

}  // namespace
