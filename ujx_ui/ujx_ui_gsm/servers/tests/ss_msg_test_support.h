// What the SS message tests share: byte strings, the GSM alphabet of the
// run folder's language pack and the replay of a fuzz entry.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "gsm_lib.h"
#include "language_pack.h"

namespace ss_msg_test {

using Bytes = std::vector<std::uint8_t>;

// The phone's character set against the GSM alphabet, as the phone loads it.
inline void alphabet_load() {
    if (gsm_alphabet_table()) return;
    const char* home = std::getenv("R740_HOME");
    SimConfigSetProperty("rundir", home ? (std::string(home) + "/").c_str() : "");
    SimConfigSetProperty("language_pack", "mos_data.ppm");
    ppm_unload_for_test();
    gsm_alphabet_table_load();
    ASSERT_NE(gsm_alphabet_table(), nullptr);
}

// A fuzz entry's input: the pick byte, then `length` bytes beginning with
// `head` and filled with 0x11.
inline Bytes fuzz_seed(std::uint8_t pick, std::uint32_t length, std::initializer_list<std::uint8_t> head) {
    Bytes b(1 + length, 0x11);
    b[0] = pick;
    std::copy(head.begin(), head.end(), b.begin() + 1);
    return b;
}

// Runs `one` (answering 0) over each seed cut at every length up to 12 and
// then at every `stride`-th, over each seed with one of its first 12 bytes
// changed to a telling value, and over `count` pseudo-random inputs of less
// than `longest` bytes drawn from `random_seed`.
template <class F>
void fuzz_replay(const std::vector<Bytes>& seeds, F one, std::size_t stride, unsigned random_seed, int count,
                 std::size_t longest) {
    for (const Bytes& seed : seeds) {
        for (std::size_t n = 0; n <= seed.size(); n += (n < 12 ? 1 : stride)) ASSERT_EQ(one(seed.data(), n), 0);
        for (std::size_t at = 1; at < seed.size() && at < 12; ++at) {
            for (const std::uint8_t v : {0x00, 0x01, 0x09, 0x0F, 0x48, 0x60, 0xA0, 0xFF}) {
                Bytes changed = seed;
                changed[at] = v;
                ASSERT_EQ(one(changed.data(), changed.size()), 0);
            }
        }
    }
    std::mt19937 random(random_seed);
    Bytes input;
    for (int i = 0; i < count; ++i) {
        input.resize(random() % longest);
        for (auto& b : input) b = static_cast<std::uint8_t>(random() % 4 == 0 ? random() % 16 : random());
        ASSERT_EQ(one(input.data(), input.size()), 0);
    }
}

}  // namespace ss_msg_test
