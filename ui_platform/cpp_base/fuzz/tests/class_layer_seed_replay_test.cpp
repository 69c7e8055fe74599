// Replays the class-layer fuzz target's seeds: panel opened, notifications
// and closed reports for stacked and unknown panels, replies routed by their
// transaction, delegated calls and replies over a link medium in both record
// forms, messages without the call marker; each whole and cut short at
// every length. With R740_WRITE_FUZZ_SEEDS set to a folder the seeds are
// also written there, as the fuzzer's starting corpus.
#include <gtest/gtest.h>

#include "seed_replay.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "class_layer_fuzz.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Handle(std::uint8_t selector, std::uint8_t handle) { return {selector, 8, 0, 0, 0, 0, 0, 0, 0, handle}; }
Bytes Notify(std::uint8_t handle, std::uint8_t event) {
    Bytes b = {1, 40, 0, 0x2A, 0x01, event, 0, 0, 0, handle};
    b.resize(42, 0);
    return b;
}
Bytes Rpc(std::uint8_t selector, std::uint8_t form) {
    Bytes b = {selector, 72, 0, 0, 0x11, 0xFF};
    b.resize(2 + 64, 0);
    b.push_back(form);
    b.push_back(0);
    b.resize(2 + 72, 0);
    return b;
}
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<Bytes> Seeds() {
    const std::vector<Bytes> whole = {
        Join({Handle(0, 0x51), Notify(0x51, 0xBB), Handle(2, 0x51), Handle(2, 0x99)}),
        Join({Handle(0, 0x51), Handle(0, 0x52), Handle(0, 0x53), Handle(0, 0x54), Notify(0x77, 1)}),
        Join({{6, 3, 0x21, 0, 0}, {6, 3, 0x71, 0, 0}, {14, 3, 0x11, 0, 0}, {5, 2, 0, 0}}),
        Join({Rpc(3, 32), Rpc(3, 4), Rpc(4, 32), Rpc(4, 4), Rpc(7, 32), {3, 4, 0, 0, 0x12, 0x34}}),
    };
    std::vector<Bytes> out;
    for (const Bytes& w : whole) {
        for (std::size_t n = 1; n <= w.size(); ++n) out.emplace_back(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return out;
}

TEST(ClassLayerFuzzSeeds, ReplayWithoutFaults) {
    const std::vector<Bytes> seeds = Seeds();
    const unsigned seen = fuzz_seeds_replay(seeds, "class_layer", class_layer_fuzz_one);
    EXPECT_GT(seen, 0u) << "notifications and replies reached the application";
}

}  // namespace
