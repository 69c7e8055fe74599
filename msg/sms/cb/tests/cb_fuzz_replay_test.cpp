// The fuzz entries of the cell broadcast library under the regular
// sanitizer build: their seeds, each cut at every length and with every
// byte changed, then a fixed series of pseudo-random inputs. With
// R740_WRITE_FUZZ_SEEDS set the seeds are also written out as the fuzzers'
// starting corpus.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "cb_fuzz_entry.h"
#include "seed_replay.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A page message 0x0D of 96 bytes: serial 0x0231, identifier 50, coding
// 0x0F, page 1 of 1, "Hi" in 7-bit padded with CR.
Bytes PageMessage(std::uint8_t id, std::uint8_t count, std::uint8_t sub_block) {
    Bytes m(96, 0);
    m[1] = id;
    m[3] = count;
    m[4] = sub_block;
    m[5] = 92;
    m[6] = 0x02;
    m[7] = 0x31;
    m[9] = 50;
    m[10] = 0x0F;
    m[11] = 0x11;
    m[12] = 0xC8;
    m[13] = 0x34;
    for (int i = 14; i < 94; ++i) m[i] = static_cast<std::uint8_t>(i % 7 == 0 ? 0xC3 : 0x1A);
    return m;
}

const std::vector<Bytes> kPageSeeds = {
    PageMessage(0x0D, 1, 0x0E),
    PageMessage(0x10, 1, 0x0E),
    PageMessage(0x0D, 2, 0x0E),
    PageMessage(0x0D, 1, 0x82),
    [] {
        Bytes shorter = PageMessage(0x0D, 1, 0x0E);
        shorter.resize(94);
        return shorter;
    }(),
    {0, 0x04, 0, 3, 0x82, 8, 1, 2, 3, 4, 5, 6, 0x80, 4, 0, 0, 0x0E, 0},
};

// Index pages: a length byte and the page's bytes (a coding byte and
// content, or raw UCS-2 with mode bit 4).
Bytes Raw(const std::string& text) {
    Bytes b;
    for (char c : text) {
        b.push_back(0);
        b.push_back(static_cast<std::uint8_t>(c));
    }
    return b;
}

Bytes IndexInput(std::uint8_t mode, const std::vector<std::string>& pages) {
    Bytes input = {mode};
    for (const std::string& page : pages) {
        const Bytes raw = Raw(page);
        input.push_back(static_cast<std::uint8_t>(raw.size()));
        input.insert(input.end(), raw.begin(), raw.end());
    }
    return input;
}

const std::vector<Bytes> kIndexSeeds = {
    IndexInput(0x10, {"EI1\r\nA Heading\r\nA1 Weather\r\nA2 ", "Sport\r\nAB Local\r\nAB1 Traffic\r\nB News\r\n"}),
    IndexInput(0x30, {"EI1\r\nA Heading\r\nA1 Weather\r\nAB Local\r\nAB1 Traffic\r\n"}),
    IndexInput(0x51, {"EI1\r\nA12.More\r\nB40.Other\r\n", "C7 Seven"}),
    IndexInput(0x18, {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", "\r\n"}),
    // Coded pages: 7-bit "EI1" CR LF "A1 Weather" CR LF.
    {0x20, 15, 0x0F, 0xC5, 0x64, 0x0C, 0xA5, 0x06, 0x89, 0x41, 0xD7, 0x32, 0x3B, 0x3D, 0x46, 0x97, 0x1B},
};

template <class One>
void Replay(const std::vector<Bytes>& seeds, const char* prefix, One one) {
    EXPECT_EQ(fuzz_seeds_replay(seeds, prefix, one), 0u);
    for (const Bytes& seed : seeds) {
        for (std::size_t n = 0; n <= seed.size(); ++n) ASSERT_EQ(one(seed.data(), n), 0);
        for (std::size_t i = 0; i < seed.size(); ++i) {
            for (unsigned v : {0u, 1u, 0x0Au, 0x0Du, 0x0Eu, 0x20u, 0x2Eu, 0x41u, 0x80u, 0xFFu}) {
                Bytes changed = seed;
                changed[i] = static_cast<std::uint8_t>(v);
                ASSERT_EQ(one(changed.data(), changed.size()), 0);
            }
        }
    }
    std::mt19937 random(740);
    Bytes input;
    for (int i = 0; i < 2000; ++i) {
        input.resize(random() % 200);
        for (auto& b : input) b = static_cast<std::uint8_t>(random() % 3 == 0 ? "\r\n .A1"[random() % 6] : random());
        ASSERT_EQ(one(input.data(), input.size()), 0);
    }
}

TEST(CbFuzzReplay, PageMessages) { Replay(kPageSeeds, "cb_page_kmf", cb_page_kmf_fuzz_one); }

TEST(CbFuzzReplay, IndexPageTexts) { Replay(kIndexSeeds, "cb_index", cb_index_fuzz_one); }

}  // namespace
