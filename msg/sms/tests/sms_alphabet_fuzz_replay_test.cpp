// The fuzz entries of the SMS library's decoders under the regular
// sanitizer build: their seeds, each cut at every length and with every
// byte changed, then a fixed series of pseudo-random inputs. With
// R740_WRITE_FUZZ_SEEDS set the seeds are also written out as the fuzzers'
// starting corpus.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "seed_replay.h"
#include "sms_alphabet_fuzz_entry.h"

namespace sms_alphabet_fuzz_replay_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Byte 1 of each seed is its total length and byte 7 the count of nested blocks. The first has 3:
// 8 + 12 + 12 + 16 = 48 bytes. A new seed has to keep both in step, or it tests the rejection of a
// bad length instead of the nested blocks.
const std::vector<Bytes> kParamsSeeds = {
    {0x0B, 48, 2, 0, 0x32, 0x08, 167, 3, 0x82, 12, 2, 8, 7, 0x91, 0x53, 0x48, 0x50, 0x02, 0x02, 0x00,
     0x82, 12, 1, 6, 8, 0x91, 0x53, 0x48, 0x10, 0x32, 0, 0, 0x81, 16, 10, 0, 0, 'W', 0, 'o', 0, 'r', 0, 'k', 0, 0, 0, 0},
    {0x0B, 16, 1, 0x1F, 0, 0, 0, 1, 0x81, 8, 4, 0, 0, 'A', 0, 0},
    {0x0B, 24, 1, 0, 0, 0, 0, 2, 0x82, 8, 1, 3, 4, 0xD0, 0xC1, 0x20, 0x99, 8, 0, 0, 0, 0, 0, 0},
};
// The first seed is plain septets that end in an unfinished escape sequence. The other three are
// address fields behind a length byte.
const std::vector<Bytes> kGsm7Seeds = {
    {0x48, 0x65, 0x6C, 0x6C, 0x6F, 0x1B, 0x65, 0x1B, 0x1B, 0x1B},
    {12, 0x91, 0x53, 0x48, 0x10, 0x32, 0x54, 0x76},
    {7, 0x91, 0x53, 0x48, 0x50, 0x02, 0x02, 0x00},
    {14, 0xD0, 0xC1, 0xE1, 0x31, 0x59, 0x6C, 0x3E, 0x91},
};
// The first bytes are coding schemes that the alphabet test maps to alphabets 0, 1, 3, 2 and 4, so
// different ways to decode a page each get a starting point.
const std::vector<Bytes> kCbPageSeeds = {
    {0x0F, 0xC8, 0x32, 0x9B, 0xFD, 0x06, 0x5D, 0xDF, 0x72, 0x36, 0x19, 0x34, 0x1A, 0x8D, 0x46, 0xA3},
    {0x10, 0x65, 0x37, 0x88, 0x4E, 0x2F, 0xDF, 0x06},
    {0x11, 'e', 'n', 0x04, 0x16, 0x00, 0x41, 0x00, 0x0D},
    {0x48, 0x04, 0x16, 0x00, 0x41},
    {0x44, 1, 2, 3},
};

template <class One>
void Replay(const std::vector<Bytes>& seeds, const char* prefix, One one) {
    EXPECT_EQ(fuzz_seeds_replay(seeds, prefix, one), 0u);
    for (const Bytes& seed : seeds) {
        // Length 0 and the full length are both included.
        for (std::size_t n = 0; n <= seed.size(); ++n) ASSERT_EQ(one(seed.data(), n), 0);
        for (std::size_t i = 0; i < seed.size(); ++i) {
            // Zero, small counts, the escape septet 0x1B and the values around the top bit. Each
            // change starts from a fresh copy, so one byte differs at a time.
            for (unsigned v : {0u, 1u, 4u, 0x1Bu, 0x7Fu, 0x80u, 0xFFu}) {
                Bytes changed = seed;
                changed[i] = static_cast<std::uint8_t>(v);
                ASSERT_EQ(one(changed.data(), changed.size()), 0);
            }
        }
    }
    // A fixed start value gives the same series in each run, so a failure can be repeated.
    std::mt19937 random(740);
    Bytes input;
    for (int i = 0; i < 3000; ++i) {
        input.resize(random() % 120);
        // About a quarter of the bytes are drawn below 16, which makes plausible small tags,
        // counts and lengths more frequent than uniform bytes would.
        for (auto& b : input) b = static_cast<std::uint8_t>(random() % 4 == 0 ? random() % 16 : random());
        ASSERT_EQ(one(input.data(), input.size()), 0);
    }
}

TEST(SmsAlphabetFuzzReplay, ParameterSubBlocks) { Replay(kParamsSeeds, "sms_params", sms_params_fuzz_one); }

TEST(SmsAlphabetFuzzReplay, SeptetsAndAddressFields) { Replay(kGsm7Seeds, "sms_gsm7", sms_gsm7_fuzz_one); }

TEST(SmsAlphabetFuzzReplay, CellBroadcastPages) { Replay(kCbPageSeeds, "sms_cb_page", sms_cb_page_fuzz_one); }

}  // namespace

}  // namespace sms_alphabet_fuzz_replay_test
