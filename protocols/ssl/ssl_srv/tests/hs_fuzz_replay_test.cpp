// The handshake routines' fuzz entry under the regular sanitizer build:
// well-formed messages of every kind cut short at every length and with
// each byte changed, then a fixed series of pseudo-random inputs.
#include <gtest/gtest.h>

#include <random>

#include "hs_fuzz_entry.h"
#include "hs_support.h"

namespace hs_fuzz_replay_test {
namespace {

using hs::Be;
using hs::Bytes;
using hs::Cat;
using hs::HsMessage;

// Builds inputs for the fuzz entry, runs them and takes a return of 0 as success. An input is two
// control bytes followed by a message: Input puts which and mode in front, and Feed hands the
// whole to the entry. What a routine makes of a message is not checked here, so a run can fail
// only by another return value or by a fault during the call.
Bytes Filled(std::size_t n, std::uint8_t seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 5);
    return b;
}

Bytes Input(std::uint8_t which, std::uint8_t mode, const Bytes& message) {
    return Cat({{which, mode}, message});
}

int Feed(const Bytes& in) { return ssl_hs_msgs_fuzz_one(in.data(), in.size()); }

TEST(HsFuzzReplay, SeedsCutAndChanged) {
    const Bytes id = Filled(32, 0x5A);
    // The number becomes the input's first byte. Kinds 0 to 4 carry whole handshake messages with
    // their header, 5 and 6 bare contents of one or two bytes.
    const std::vector<std::pair<std::uint8_t, Bytes>> seeds = {
        {0, HsMessage(2, Cat({{3, 1}, Filled(32, 1), {32}, id, {0, 0x2F, 0}}))},
        {0, HsMessage(2, Cat({{3, 0}, Filled(32, 1), {0}, {0, 0x05, 0}}))},
        {1, HsMessage(11, Cat({Be(13, 3), Be(10, 3), Filled(10, 3)}))},
        {2, HsMessage(13, Cat({{2, 1, 2}, Be(5, 2), Filled(5, 4)}))},
        {3, HsMessage(12, Cat({Be(64, 2), Filled(64, 9), Be(3, 2), {1, 0, 1}, Be(128, 2), Filled(128, 7)}))},
        {4, HsMessage(20, Filled(12, 2))},
        {4, HsMessage(20, Filled(36, 2))},
        {5, {1}},
        {6, {2, 40}},
        {6, {1, 0}},
    };
    for (const auto& [which, message] : seeds) {
        for (std::uint8_t mode : {0x00, 0x01, 0x02, 0x10, 0x20, 0x33}) {
            // Runs up to and including the full size, so the uncut message is fed too; at 0 the
            // input is the two control bytes alone.
            for (std::size_t n = 0; n <= message.size(); ++n)
                EXPECT_EQ(Feed(Input(which, mode, Bytes(message.begin(), message.begin() + n))), 0);
            for (std::size_t i = 0; i < message.size(); ++i) {
                Bytes changed = message;
                // Flips all eight bits, so the byte is sure to differ: a length byte of 0 becomes
                // 255, far more than what follows.
                changed[i] ^= 0xFF;
                EXPECT_EQ(Feed(Input(which, mode, changed)), 0);
            }
        }
    }
}

TEST(HsFuzzReplay, PseudoRandomInputs) {
    // The fixed seed makes a failure repeatable. Lengths run from 0 to 299, so inputs too short
    // for the two control bytes are possible as well.
    std::mt19937 rng(149);
    for (int i = 0; i < 3000; ++i) {
        Bytes in(rng() % 300);
        for (auto& b : in) b = static_cast<std::uint8_t>(rng());
        EXPECT_EQ(Feed(in), 0);
    }
}

}  // namespace
}  // namespace hs_fuzz_replay_test
