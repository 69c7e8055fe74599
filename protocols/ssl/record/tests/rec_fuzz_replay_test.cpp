// The record layer's fuzz entry under the regular sanitizer build: a real
// handshake flight and real session records of both ciphers, cut short at
// every length, with bytes changed and delivered in pieces of every size,
// then a fixed series of pseudo-random inputs.
#include <gtest/gtest.h>

#include <random>

#include "rec_fuzz_entry.h"
#include "rec_harness.h"
#include "record_oracle.h"

namespace rec_fuzz_replay_test {
namespace {

using rh::Bytes;

Bytes Filled(std::size_t n, std::uint8_t seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 5);
    return b;
}

Bytes Input(std::uint8_t phase, std::uint8_t chunk, const Bytes& bytes) {
    Bytes in = {phase, chunk};
    in.insert(in.end(), bytes.begin(), bytes.end());
    return in;
}

// Session records that the entry's fixed keys open: the first is number 0,
// after the ChangeCipherSpec the entry delivers first.
Bytes Session(std::uint16_t suite) {
    oracle::Direction server(suite, Filled(16, 1), suite == 0x2F ? Filled(16, 2) : Bytes{}, Filled(20, 3), true);
    return rh::concat({server.seal(23, 0x0301, Filled(40, 7)), server.seal(23, 0x0301, {}),
                       server.seal(21, 0x0301, {1, 0}), server.seal(22, 0x0301, rh::hs_message(0, {}))});
}

TEST(RecordFuzzReplay, RealBytesCutShortChangedAndPseudoRandomRunClean) {
    const Bytes flight = rh::concat({rh::record(22, 0x0301, rh::concat({rh::hs_message(2, Filled(70, 1)),
                                                                        rh::hs_message(11, Filled(200, 2))})),
                                     rh::record(22, 0x0301, rh::hs_message(14, {})), rh::record(20, 0x0301, {1}),
                                     rh::record(22, 0x0301, rh::hs_message(20, Filled(12, 3)))});
    const std::vector<Bytes> inputs = {Input(0, 0, flight), Input(1, 0, rh::record(23, 0x0301, Filled(30, 4))),
                                       Input(2, 0, Session(0x2F)), Input(3, 0, Session(0x05)),
                                       // Sealed for the entry: type, options, length, content.
                                       Input(4, 0, {23, 0, 3, 'a', 'b', 'c', 23, 0, 0, 21, 4, 2, 1, 0, 22, 0, 4, 0, 0,
                                                    0, 0, 20, 0, 1, 1, 20, 0, 2, 1, 1, 23, 2, 1, 'x', 23, 1, 1, 'y'})};
    for (const Bytes& input : inputs) {
        ASSERT_EQ(ssl_record_fuzz_one(input.data(), input.size()), 0);
        for (std::size_t n = 0; n < input.size(); n += 1 + n / 32) ASSERT_EQ(ssl_record_fuzz_one(input.data(), n), 0);
        for (int chunk : {1, 2, 5, 17, 200}) {
            Bytes pieces = input;
            pieces[1] = static_cast<std::uint8_t>(chunk);
            ASSERT_EQ(ssl_record_fuzz_one(pieces.data(), pieces.size()), 0);
        }
        for (std::size_t i = 2; i < input.size(); i += 1 + i / 16) {
            for (int v : {0, 1, 0x14, 0x40, 0xFF}) {
                Bytes changed = input;
                changed[i] = static_cast<std::uint8_t>(v);
                ASSERT_EQ(ssl_record_fuzz_one(changed.data(), changed.size()), 0);
            }
        }
    }
    std::mt19937 random(740);
    Bytes input;
    for (int i = 0; i < 2000; ++i) {
        input.resize(2 + random() % 96);
        for (auto& b : input) b = static_cast<std::uint8_t>(random());
        // Plausible headers now and then.
        if (input.size() > 7 && i % 3 == 0) {
            input[2] = static_cast<std::uint8_t>(20 + random() % 4);
            input[3] = 3;
            input[4] = static_cast<std::uint8_t>(random() % 2);
            input[5] = 0;
            input[6] = static_cast<std::uint8_t>(random() % 100);
        }
        ASSERT_EQ(ssl_record_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace
}  // namespace rec_fuzz_replay_test
