// Replays the help fuzz target's seeds: index and text requests of every
// help type, with the call server's permission and refusal, the panel's
// notifications through a shown text and its time-out, menu choices with
// failing reads and writes, a reset of permanent data, requests while busy,
// texts without their zero; each whole and cut short at every length. With
// R740_WRITE_FUZZ_SEEDS set to a folder the seeds are also written there,
// as the fuzzer's starting corpus.
#include <gtest/gtest.h>

#include "seed_replay.h"

#include <cstdint>
#include <random>
#include <vector>

#include "help_fuzz.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

using fuzz_seed::Step;
Bytes Index(std::uint16_t index, std::uint8_t type) {
    return Step(0, {7, 0x01, static_cast<std::uint8_t>(index >> 8), static_cast<std::uint8_t>(index), type});
}
Bytes Text(std::uint8_t type, const char* text, bool terminated = true) {
    Bytes p = {8, 0x02, type, 0};
    for (const char* c = text; *c; ++c) p.insert(p.end(), {0, static_cast<std::uint8_t>(*c)});
    if (terminated) p.insert(p.end(), {0, 0});
    return Step(1, p);
}
Bytes Call(std::uint8_t allowed) { return Step(2, {0, 0x21, allowed}); }
// A panel answer: {tid, id, code or 0, handle, three words}.
Bytes Panel(std::uint8_t selector, std::uint16_t code) {
    Bytes p(8 + 3 * sizeof(std::uintptr_t), 0);
    p[1] = selector == 7 ? 0x22 : selector == 8 ? 0x2A : 0x2B;
    p[2] = static_cast<std::uint8_t>(code >> 8);
    p[3] = static_cast<std::uint8_t>(code);
    p[7] = 1;
    return Step(selector, p);
}
Bytes Choice(std::uint16_t item, std::uint8_t selector_bits = 0) {
    return Step(static_cast<std::uint8_t>(3 | selector_bits),
                {0, 0, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item), 1});
}
using fuzz_seed::Join;

std::vector<Bytes> Seeds() {
    const std::vector<Bytes> whole = {
        Join({Index(0, 1), Index(200, 1), Index(201, 1), Index(5, 1), Call(0), Panel(7, 0), Panel(8, 156),
              Panel(8, 157), Panel(8, 160), Step(15, {}), Panel(9, 0)}),
        Join({Text(2, "Hello"), Call(0), Panel(7, 0), Panel(8, 158), Panel(8, 162), Panel(8, 163), Panel(8, 155),
              Panel(9, 0), Text(1, "x", false), Text(0, "")}),
        Join({Text(1, "Busy"), Index(3, 1), Call(1), Index(4, 0), Index(4, 3), Text(2, "Shown"), Call(0),
              Index(9, 1)}),
        Join({Choice(0x07F5), Index(7, 1), Index(7, 2), Choice(0x07F4, 0x20), Choice(0x07F4), Step(6, {0, 9, 0x29}),
              Step(4, {0, 1, 0, 0, 0, 1}), Step(5, {0, 2})}),
        Join({Step(0x10, {1, 0x01, 0, 1, 1}), Step(0x10 | 3, {0, 0, 0x07, 0xF4, 1}), Step(11, {0x2C, 0x01, 0, 2, 2}),
              Step(0, {1}), Step(1, {1, 2, 1})}),
    };
    std::vector<Bytes> out;
    for (const Bytes& w : whole) {
        for (std::size_t n = 1; n <= w.size(); ++n) out.emplace_back(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return out;
}

TEST(HelpFuzzSeeds, ReplayWithoutFaults) {
    const std::vector<Bytes> seeds = Seeds();
    const unsigned answers = fuzz_seeds_replay(seeds, "help", help_fuzz_one);
    EXPECT_GT(answers, 0u) << "the requester got answers";
}

// Pseudo-random steps from a fixed seed: every key and length, in every build.
TEST(HelpFuzzSeeds, PseudoRandomInputsWithoutFaults) {
    std::mt19937 random(741);
    std::vector<Bytes> inputs;
    for (int n = 0; n < 400; ++n) {
        Bytes b;
        const int steps = 1 + static_cast<int>(random() % 12);
        for (int s = 0; s < steps; ++s) {
            const auto length = static_cast<std::uint8_t>(random() % 24);
            b.push_back(static_cast<std::uint8_t>(random()));
            b.push_back(length);
            for (int k = 0; k < length; ++k) b.push_back(static_cast<std::uint8_t>(random() % 4 ? random() % 4 : random()));
        }
        inputs.push_back(b);
    }
    for (const Bytes& b : inputs) help_fuzz_one(b.data(), b.size());
}

}  // namespace
