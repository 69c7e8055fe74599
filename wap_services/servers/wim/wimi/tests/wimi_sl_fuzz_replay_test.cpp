// The card command layer's fuzz entry under the regular sanitizer build:
// well-formed exchanges (an opening, a 600-byte read, a 300-byte write, a
// selection with the class fallback, a queued second read), each cut short
// at every length and with every byte changed, then a fixed series of
// pseudo-random inputs.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "wimi_sl_fuzz_entry.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Answer(Bytes& in, const Bytes& answer) {
    in.push_back(static_cast<std::uint8_t>(answer.size() >> 8));
    in.push_back(static_cast<std::uint8_t>(answer.size()));
    in.insert(in.end(), answer.begin(), answer.end());
}
Bytes Data(std::size_t n, std::uint8_t sw1 = 0x90, std::uint8_t sw2 = 0x00) {
    Bytes b(n, 0x3C);
    b.push_back(sw1);
    b.push_back(sw2);
    return b;
}

std::vector<Bytes> Exchanges() {
    std::vector<Bytes> out;
    Bytes open = {0, 0, 0, 0};
    Answer(open, {1, 0x90, 0x00});
    Answer(open, {0x90, 0x00});
    Answer(open, {0x62, 0x04, 0x80, 0x02, 0x00, 0x28, 0x90, 0x00});
    out.push_back(open);
    Bytes read = {2, 1, 200, 0};  // 600 bytes
    Answer(read, Data(256));
    Answer(read, Data(256));
    Answer(read, Data(88));
    out.push_back(read);
    Bytes write = {3 | 4, 1, 100, 0};  // 300 bytes, a second read queued
    Answer(write, {0x90, 0x00});
    Answer(write, {0x90, 0x00});
    Answer(write, Data(40));
    out.push_back(write);
    Bytes select = {1 | 0x10, 2, 0, 4, 0x3F, 0x00, 0x50, 0x15};
    Answer(select, {0x6E, 0x00});
    Answer(select, {0x90, 0x00});
    Answer(select, {0x90, 0x00});
    Answer(select, {0x62, 0x04, 0x80, 0x02, 0x01, 0x00, 0x90, 0x00});
    out.push_back(select);
    Bytes closed = {1 | 0x08, 0, 0, 2, 0x44, 0x01};
    Answer(closed, {2, 0x90, 0x00});
    Answer(closed, {0x90, 0x00});
    Answer(closed, {0x90, 0x00});
    out.push_back(closed);
    return out;
}

TEST(WimiCardCommandsFuzzReplay, ExchangesCutShortChangedAndPseudoRandomRunClean) {
    // Commands each well-formed exchange sends: the channel, the application
    // and the token information; three reads; two writes and the queued
    // read; the class fallback's four selections; the channel, the
    // application and the file; each then the channel's close.
    const std::size_t commands[] = {4, 4, 4, 5, 4};
    std::size_t k = 0;
    for (const Bytes& x : Exchanges()) {
        EXPECT_EQ(wimi_sl_fuzz_one(x.data(), x.size()), 0);
        EXPECT_EQ(wimi_sl_fuzz_commands(), commands[k++]) << k;
        for (std::size_t n = 0; n < x.size(); ++n) wimi_sl_fuzz_one(x.data(), n);
        for (std::size_t i = 0; i < x.size(); ++i) {
            for (std::uint8_t v : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
                Bytes y = x;
                y[i] = static_cast<std::uint8_t>(y[i] ^ v);
                wimi_sl_fuzz_one(y.data(), y.size());
            }
        }
    }
    std::mt19937 random(150);
    for (int round = 0; round < 3000; ++round) {
        Bytes y(random() % 600);
        for (auto& b : y) b = static_cast<std::uint8_t>(random());
        // Short answers most of the time, so that the exchanges go on.
        for (std::size_t i = 4; i + 1 < y.size(); i += 7) y[i] = 0;
        wimi_sl_fuzz_one(y.data(), y.size());
    }
}

}  // namespace
