// The network selection's fuzz seeds replayed through its fuzz entry (the
// asan program runs them): the network peer's three networks, more than 30
// networks, names past their sub-blocks and the answer's end, a failed
// answer and empty input.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "netselect_fuzz_entry.h"

namespace netselect_fuzz_replay_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Name(std::uint8_t op, const char* name, const char* second = nullptr) {
    Bytes s = {1, 0, 1, op, static_cast<std::uint8_t>(second ? 1 : 0), 0};
    std::uint8_t n = 0;
    for (const char* c = name; *c; ++c, ++n) s.push_back(0), s.push_back(static_cast<std::uint8_t>(*c));
    s[5] = n;
    if (second) {
        s.push_back(1);
        const std::size_t at = s.size();
        s.push_back(0);
        std::uint8_t m = 0;
        for (const char* c = second; *c; ++c, ++m) s.push_back(0), s.push_back(static_cast<std::uint8_t>(*c));
        s[at] = m;
    }
    while (s.size() % 4) s.push_back(0);
    s[1] = static_cast<std::uint8_t>(s.size());
    return s;
}
Bytes Info(std::uint8_t status) { return {11, 8, 0x00, 0xF1, 0x10, 2, 1, status}; }

Bytes Answer(unsigned networks) {
    Bytes b = {0, 0x04, 0, 0};
    for (unsigned i = 0; i < networks; ++i) {
        const Bytes n = Name(static_cast<std::uint8_t>(i), "Net", i % 2 ? "N" : nullptr);
        b.insert(b.end(), n.begin(), n.end());
    }
    for (unsigned i = 0; i < networks; ++i) {
        const Bytes s = Info(static_cast<std::uint8_t>(i));
        b.insert(b.end(), s.begin(), s.end());
    }
    b[3] = static_cast<std::uint8_t>(2 * networks);
    return b;
}

TEST(NetselectFuzz, SeedsReplay) {
    std::vector<Bytes> seeds = {{}, {0}, {0, 0x04}, {0, 0x04, 0, 0}, {0, 0x04, 5, 2}, Answer(3), Answer(31)};
    Bytes cut = Answer(3);
    cut.resize(cut.size() - 5);
    seeds.push_back(cut);
    Bytes overlong = Answer(1);
    overlong[4 + 5] = 200;  // the name longer than its sub-block
    seeds.push_back(overlong);
    Bytes past = Answer(2);
    past[4 + 1] = 250;  // the sub-block past the answer
    seeds.push_back(past);
    Bytes failed = Answer(3);
    failed[2] = 7;
    seeds.push_back(failed);
    seeds.push_back({0, 0x02, 0, 1, 0, 8, 5, 1, 0, 2, 0, 'T'});
    seeds.push_back({0, 0x02, 0, 2, 9, 0, 0, 8, 5, 1});
    for (const Bytes& s : seeds) EXPECT_EQ(netselect_fuzz_one(s.data(), s.size()), 0);
}

}  // namespace

}  // namespace netselect_fuzz_replay_test
