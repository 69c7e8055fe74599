// Replays the UI services' fuzz target's seeds: call lists whose count
// matches, exceeds and falls short of their records, screen states of every
// class and mode, and service requests; each whole and cut short at every
// length. With R740_WRITE_FUZZ_SEEDS set to a folder the seeds are also
// written there, as the fuzzer's starting corpus.
#include <gtest/gtest.h>

#include "seed_replay.h"

#include <vector>

#include "service_msgs_fuzz.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Msg(std::uint8_t selector, const Bytes& payload) {
    Bytes b = {selector, static_cast<std::uint8_t>(payload.size())};
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}
Bytes CallList(std::uint8_t count, unsigned records, std::uint8_t kind) {
    Bytes b = {0, 0x21, count, 0};
    for (unsigned r = 0; r < records; ++r) {
        Bytes rec(212, 0);
        rec[4] = kind;
        b.insert(b.end(), rec.begin(), rec.end());
    }
    b.resize(std::min<std::size_t>(b.size(), 255));
    return b;
}
Bytes Screen(std::initializer_list<unsigned> set) {
    Bytes b(52, 0);
    b[1] = 0x54;
    for (unsigned n : set) b[n] = 1;
    return b;
}
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<Bytes> Seeds() {
    const std::vector<Bytes> whole = {
        Join({Msg(3, CallList(1, 1, 3)), Msg(3, CallList(200, 1, 1)), Msg(3, CallList(0, 0, 0)),
              Msg(3, {0, 0x21, 9})}),
        Join({Msg(0, CallList(1, 1, 2)), Msg(1, Screen({24})), Msg(1, Screen({28})), Msg(0, CallList(0, 0, 0)),
              Msg(1, Screen({22})), Msg(1, Screen({30})), Msg(1, Screen({27, 21}))}),
        Join({Msg(0, CallList(250, 1, 1)), Msg(1, Screen({29})), Msg(1, Screen({23, 35})), Msg(1, Screen({}))}),
        Join({Msg(2, Bytes(32, 0x11)), Msg(2, {0, 0x50, 0, 1})}),
    };
    std::vector<Bytes> out;
    for (const Bytes& w : whole)
        for (std::size_t n = 0; n <= w.size(); ++n) out.emplace_back(w.begin(), w.begin() + static_cast<long>(n));
    return out;
}

TEST(UiServiceMessageFuzzSeeds, ReplayWithoutFaults) {
    const unsigned whole = fuzz_seeds_replay(Seeds(), "uisvc", service_msgs_fuzz_one);
    EXPECT_GT(whole, 0u);
}

}  // namespace
