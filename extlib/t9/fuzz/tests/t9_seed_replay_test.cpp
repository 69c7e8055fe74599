// Replays the engine fuzz target's seeds: sound databases with key scripts,
// and the same with damaged bytes at many places, each whole and cut short.
// With R740_WRITE_FUZZ_SEEDS set to a folder the seeds are also written
// there, as the fuzzer's starting corpus.
#include <gtest/gtest.h>

#include "seed_replay.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "t9_db.h"
#include "t9_fuzz.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Seed(const std::string& script, const Bytes& db) {
    Bytes out = {static_cast<std::uint8_t>(script.size())};
    for (char c : script) out.push_back(c >= '0' && c <= '9' ? static_cast<std::uint8_t>(c - '0') : static_cast<std::uint8_t>(c));
    out.insert(out.end(), db.begin(), db.end());
    return out;
}

TEST(T9FuzzSeeds, ReplayWithoutFaults) {
    const Bytes db = t9_build_database({"good", "home", "gone", "hello", "help", "in", "go", "zebra"}, 9);
    const std::vector<Bytes> whole = {
        Seed("4663nnnnnnpb", db),
        Seed("43556bbbbbb1nnnnnnnnn.", db),
        Seed("4663sl9675l", db),
        Seed(std::string(40, '2'), t9_build_database({std::string(32, 'a')}, 9)),
        Seed("4\x07" "63\x09" "n\x01", db),
    };
    std::vector<Bytes> seeds;
    for (const Bytes& w : whole) {
        seeds.push_back(w);
        for (std::size_t n = 1; n < w.size(); n += 7) seeds.emplace_back(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(n));
        for (std::size_t at = w[0] + 1; at < w.size(); at += 3) {
            Bytes d = w;
            d[at] ^= 0x5A;
            seeds.push_back(d);
        }
    }
    const unsigned ran = fuzz_seeds_replay(seeds, "t9", t9_fuzz_one);
    EXPECT_GT(ran, 20u);
}

}  // namespace
