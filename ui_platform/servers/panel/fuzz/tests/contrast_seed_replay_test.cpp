// Replays the contrast fuzz target's seeds: client requests of every
// operation, the data server's read and write answers for taken, free and
// start-up transactions, eleven waiting requests, short messages; each
// whole and cut short at every length. With R740_WRITE_FUZZ_SEEDS set to a
// folder the seeds are also written there, as the fuzzer's starting corpus.
#include <gtest/gtest.h>

#include "seed_replay.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "contrast_fuzz.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Request(std::uint8_t tid, std::uint8_t op, std::uint8_t arg) { return {0, 4, tid, 0x05, op, arg}; }
Bytes ReadAnswer(std::uint8_t tid, std::uint8_t offset, std::uint8_t level) {
    Bytes b = {1, 18, tid, 0x06, 0, 0, 0, 0xDA, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, offset, level};
    return b;
}
Bytes WriteAnswer(std::uint8_t tid) { return {2, 16, tid, 0x08, 0, 0, 0, 0xDA, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0}; }
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<Bytes> Seeds() {
    Bytes eleven;
    for (std::uint8_t i = 0; i < 11; ++i) {
        const Bytes r = Request(i, 5, 0);
        eleven.insert(eleven.end(), r.begin(), r.end());
    }
    const std::vector<Bytes> whole = {
        Join({ReadAnswer(11, 3, 20), Request(1, 5, 0), ReadAnswer(0, 3, 20)}),
        Join({Request(1, 4, 70), WriteAnswer(0), Request(2, 4, 0xCE), WriteAnswer(0)}),
        Join({Request(1, 6, 5), WriteAnswer(0), Request(2, 6, 120), Request(3, 6, 0), WriteAnswer(0)}),
        Join({Request(1, 3, 0), ReadAnswer(0, 1, 2), Request(2, 7, 0)}),
        Join({eleven, ReadAnswer(4, 0, 0), WriteAnswer(9), ReadAnswer(200, 0, 0)}),
        Join({Request(1, 5, 0), {1, 3, 0, 0x06, 0}, {0, 1, 9}}),
    };
    std::vector<Bytes> out;
    for (const Bytes& w : whole) {
        for (std::size_t n = 1; n <= w.size(); ++n) out.emplace_back(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return out;
}

TEST(ContrastFuzzSeeds, ReplayWithoutFaults) {
    const std::vector<Bytes> seeds = Seeds();
    const unsigned answers = fuzz_seeds_replay(seeds, "contrast", contrast_fuzz_one);
    EXPECT_GT(answers, 0u) << "the client got answers";
}

}  // namespace
