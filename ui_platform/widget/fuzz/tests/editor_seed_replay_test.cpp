// Replays the editor fuzz target's seeds: typing into plain and message
// stores up to and past their maximum, deletions on empty texts, cursor
// steps with and without wrap, marks, word patterns, cut, copy and paste,
// key texts longer than their buffer; each whole and cut short at every
// length. With R740_WRITE_FUZZ_SEEDS set to a folder the seeds are also
// written there, as the fuzzer's starting corpus.
#include <gtest/gtest.h>

#include "seed_replay.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor_fuzz.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// {store kind, maximum - 1, key text length} then the key text, then
// operations {op, argument, character}.
Bytes Seed(std::uint8_t kind, std::uint8_t maximum, const std::u16string& text, const Bytes& ops) {
    Bytes out = {kind, static_cast<std::uint8_t>(maximum - 1), static_cast<std::uint8_t>(text.size())};
    for (char16_t c : text) {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    out.insert(out.end(), ops.begin(), ops.end());
    return out;
}

std::vector<Bytes> Seeds() {
    const std::u16string long_text(40, u'q');
    const std::vector<Bytes> whole = {
        Seed(0, 3, u"abc", {0, 0, 'a', 0, 0, 'b', 0, 0, 'c', 0, 0, 'd', 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0}),
        Seed(2, 160, u"", {0, 0, '{', 0, 0, 'x', 0x40, 0, 0x16, 0, 0, '}', 2, 0, '|', 1, 0, 0}),
        Seed(0, 20, u"hello world", {9, 0, 0, 11, 1, 0, 3, 0, 0, 3, 1, 0, 4, 3, 0, 6, 0, 0, 6, 1, 0, 6, 2, 0}),
        Seed(0, 10, u"abcdef", {9, 0, 0, 4, 1, 0, 5, 4, 0, 7, 1, 0, 7, 0, 0, 8, 0, 0, 10, 0, 0}),
        Seed(2, 5, long_text, {9, 0, 0, 0, 0, 'z', 3, 0xFF, 0, 12, 0, 0}),
        Seed(0, 8, u"", {4, 200, 0, 5, 200, 0, 8, 0, 0, 6, 0, 0, 0, 0, 0x0E, 0x30, 0, 0x48}),
    };
    std::vector<Bytes> out;
    for (const Bytes& w : whole) {
        for (std::size_t n = 1; n <= w.size(); ++n) out.emplace_back(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return out;
}

TEST(EditorFuzzSeeds, ReplayWithoutFaults) {
    const std::vector<Bytes> seeds = Seeds();
    const unsigned ran = fuzz_seeds_replay(seeds, "editor", editor_fuzz_one);
    EXPECT_GT(ran, 100u);
}

}  // namespace
