// Replays the key-sequence fuzz target's seeds: subscriptions with and
// without their terminator, repeated and unknown unsubscriptions, run-time
// children requests of every shape, and patterns with every escape; each
// whole and cut short at every length. With R740_WRITE_FUZZ_SEEDS set to a
// folder the seeds are also written there, as the fuzzer's starting corpus.
#include <gtest/gtest.h>

#include "seed_replay.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "keyseq_fuzz.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Msg(std::uint8_t selector, const Bytes& payload) {
    Bytes b = {selector, static_cast<std::uint8_t>(payload.size())};
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}
Bytes Text(const char* s, bool terminated = true) {
    Bytes b;
    for (; *s; ++s) b.insert(b.end(), {static_cast<std::uint8_t>(*s), 0});
    if (terminated) b.insert(b.end(), {0, 0});
    return b;
}
Bytes Subscribe(std::uint8_t sequence, const char* pattern, bool terminated = true) {
    Bytes b = {1, 0x60, sequence, 0};
    const Bytes t = Text(pattern, terminated);
    b.insert(b.end(), t.begin(), t.end());
    return Msg(0, b);
}
Bytes Runtime(std::uint8_t n, std::uint8_t m) {
    Bytes b = {0, 0x88, 0, 100, n, m, 0, 102};
    for (unsigned k = 0; k < 16u * n * m; ++k) b.push_back(static_cast<std::uint8_t>(k));
    return Msg(2, b);
}
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<Bytes> Seeds() {
    const std::vector<Bytes> whole = {
        Join({Subscribe(3, "*#77#"), Subscribe(3, "*#78#"), Msg(1, {2, 0x61, 3, 0}), Msg(1, {2, 0x61, 9, 0})}),
        Join({Subscribe(4, "*#79#", false), Subscribe(5, "")}),
        Join({Runtime(3, 2), Runtime(0, 2), Runtime(1, 7), Runtime(2, 1)}),
        Join({Msg(3, Text("*#\\d2#", false)), Msg(3, Text("12\\", false)), Msg(3, Text("\\a2", false)),
              Msg(3, Text("\\3#", false)), Msg(3, Text("\\x", false))}),
    };
    std::vector<Bytes> out;
    for (const Bytes& w : whole)
        for (std::size_t n = 0; n <= w.size(); ++n) out.emplace_back(w.begin(), w.begin() + static_cast<long>(n));
    return out;
}

TEST(KeySequenceFuzzSeeds, ReplayWithoutFaults) {
    const std::vector<Bytes> seeds = Seeds();
    const unsigned answers = fuzz_seeds_replay(seeds, "keyseq", keyseq_fuzz_one);
    EXPECT_GT(answers, 0u);
}

}  // namespace
