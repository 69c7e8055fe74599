// The voice message indications' fuzz entry under the regular sanitizer
// build: an indication, messages and file answers cut at every length,
// then pseudo-random runs.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "sms_vmbx_fuzz_entry.h"

namespace sms_vmbx_fuzz_replay_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Frames one piece of a run as its kind, its length and its bytes. The length has a single byte,
// so a piece must stay within 255 bytes; the longest one here is the 50-byte indication.
void Chunk(Bytes& run, std::uint8_t kind, const Bytes& bytes) {
    run.push_back(kind);
    run.push_back(static_cast<std::uint8_t>(bytes.size()));
    run.insert(run.end(), bytes.begin(), bytes.end());
}

Bytes Indication() {
    Bytes sb = {0x00, 0, 0x44, 0x00, 0xC8, 0x90, 0x30, 0x21, 0x80, 0x10, 0x10, 0x40, 0, 0, 0, 3,
                0x82, 12, 1, 8, 4, 0xD0, 0x11, 0, 0, 0, 0, 0,
                0x80, 12, 4, 2, 0, 5, 0x01, 2, 0x01, 3, 0, 'H', 0, 'i'};
    // The length counts the whole sub-block, its first two bytes included: 42 here. Taking it from
    // the vector keeps it right when the bytes above are edited.
    sb[1] = static_cast<std::uint8_t>(sb.size());
    Bytes ind = {0x21, 0x05, 2, 0, 0, 7, 0, 1};
    ind.insert(ind.end(), sb.begin(), sb.end());
    return ind;
}

TEST(SmsVmbxFuzzReplay, CutAtEveryLength) {
    const Bytes parts[] = {Indication(), Bytes{0xD8, 0x03, 0x02, 6, 0x01, 2, 0x01, 3, 0x01, 0},
                           Bytes{0, 0x2C, 0x3A, 1, 1, 0, 0, 0, 0xAA, 0x5A, 0, 0}};
    for (std::uint8_t kind = 0; kind < 3; ++kind) {
        const Bytes& whole = parts[kind];
        for (std::size_t n = 0; n <= whole.size(); ++n) {
            Bytes run;
            Chunk(run, 1, parts[1]);
            // The length byte is that of the cut piece, so the framing stays intact and the
            // shortage lies inside the piece. Both ends of the range count: n = 0 hands over an
            // empty piece, the last n the whole one.
            Chunk(run, kind, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)));
            Chunk(run, 2, parts[2]);
            EXPECT_EQ(sms_vmbx_fuzz_one(run.data(), run.size()), 0);
        }
    }
}

TEST(SmsVmbxFuzzReplay, PseudoRandomRuns) {
    // A fixed seed gives the same runs each time, so a failing run can be repeated.
    std::mt19937 random(146);
    for (int i = 0; i < 3000; ++i) {
        Bytes run(random() % 96);
        for (auto& b : run) b = static_cast<std::uint8_t>(random());
        EXPECT_EQ(sms_vmbx_fuzz_one(run.data(), run.size()), 0);
    }
}

}  // namespace
}  // namespace sms_vmbx_fuzz_replay_test
