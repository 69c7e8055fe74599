// The card reader delegate's fuzz entry under the regular sanitizer build: a
// session's series of events cut short at every length and with every byte
// changed, then pseudo-random inputs.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "wim_simdeleg_fuzz_entry.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// {op, length, bytes...}: op & 7 selects open, close, APDU (slot op >> 3),
// answer, card usable, card gone, another key, event records left.
const Bytes kSession = {
    0, 0,                                        // open
    3, 5, 0, 0xBF, 0x51, 0x42, 0x99,             // refused: state 1
    0x12, 2, 0xA0, 0xB0,                         // an APDU: code 3
    4, 4, 0, 0xED, 5, 11,                        // card usable: state 5
    0x0A, 4, 0, 0xA4, 4, 0,                      // an APDU out
    0x12, 1, 0xCC,                               // a second one refused
    3, 8, 1, 0xBF, 0x4F, 0x3D, 0, 2, 0x90, 0x00,  // its answer with data
    5, 4, 0, 0xEF, 5, 11,                        // not a card-gone indication
    6, 4, 0, 0x01, 5, 4,                         // another key
    0x0F, 0,                                     // one event record left
    0x0A, 1, 0x55, 0x0A, 1, 0x56,                // the second APDU without a record
    5, 4, 0, 0xEF, 5, 4,                         // card gone
    1, 0,                                        // close
};

TEST(WimSimDelegFuzz, ReplaysWithoutAFinding) {
    for (std::size_t n = 0; n <= kSession.size(); ++n) ASSERT_EQ(wim_simdeleg_fuzz_one(kSession.data(), n), 0) << n;
    for (std::size_t i = 0; i < kSession.size(); ++i) {
        for (int v : {0x00, 0x01, 0x03, 0x3D, 0x40, 0x7F, 0xFB, 0xFF}) {
            Bytes changed = kSession;
            changed[i] = static_cast<std::uint8_t>(v);
            ASSERT_EQ(wim_simdeleg_fuzz_one(changed.data(), changed.size()), 0) << i << " " << v;
        }
    }
    std::mt19937 random(148);
    for (int round = 0; round < 300; ++round) {
        Bytes input(random() % 200);
        for (auto& b : input) b = static_cast<std::uint8_t>(random());
        ASSERT_EQ(wim_simdeleg_fuzz_one(input.data(), input.size()), 0) << round;
    }
}

}  // namespace
