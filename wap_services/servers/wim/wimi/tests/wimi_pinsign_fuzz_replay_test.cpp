// The PIN and signing operations' fuzz entry under the regular sanitizer
// build: well-formed exchanges (a verification, a change, a signature with
// the restore, a signature queued behind a verification), each cut short
// at every length and with every byte changed, then a fixed series of
// pseudo-random inputs.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "wimi_pinsign_fuzz_entry.h"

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

// Byte 9: the security environment 1 chosen, none restored on the card.
std::vector<Bytes> Exchanges() {
    std::vector<Bytes> out;
    Bytes verify = {0, 1, 8, 4, 0, 0x80, 64, 17, 64, 0x51};
    Answer(verify, {0x90, 0x00});
    Answer(verify, {0x90, 0x00});
    out.push_back(verify);
    Bytes change = {1, 1, 8, 4, 6, 0x80, 64, 17, 64, 0x51};
    Answer(change, {0x90, 0x00});
    Answer(change, {0x63, 0xC2});
    out.push_back(change);
    Bytes sign = {5, 2, 8, 4, 0, 0x80, 64, 17, 64, 0x51};
    Answer(sign, {0x90, 0x00});
    Answer(sign, {0x90, 0x00});
    Answer(sign, Data(128));
    out.push_back(sign);
    Bytes queued = {0 | 0x08, 1, 8, 4, 0, 0x80, 64, 17, 64, 0x51};
    Answer(queued, {0x90, 0x00});
    Answer(queued, {0x90, 0x00});
    Answer(queued, {0x90, 0x00});
    Answer(queued, {0x90, 0x00});
    Answer(queued, Data(128));
    out.push_back(queued);
    return out;
}

TEST(WimiPinSignFuzzReplay, ExchangesCutShortChangedAndPseudoRandomRunClean) {
    // Commands each well-formed exchange sends, the channel's close
    // included: select and verify; select and change; restore, set key and
    // sign; select, verify, restore, set key and sign.
    const std::size_t commands[] = {3, 3, 4, 6};
    std::size_t k = 0;
    for (const Bytes& x : Exchanges()) {
        EXPECT_EQ(wimi_pinsign_fuzz_one(x.data(), x.size()), 0);
        EXPECT_EQ(wimi_pinsign_fuzz_commands(), commands[k++]) << k;
        for (std::size_t n = 0; n < x.size(); ++n) wimi_pinsign_fuzz_one(x.data(), n);
        for (std::size_t i = 0; i < x.size(); ++i) {
            for (std::uint8_t v : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
                Bytes y = x;
                y[i] = static_cast<std::uint8_t>(y[i] ^ v);
                wimi_pinsign_fuzz_one(y.data(), y.size());
            }
        }
    }
    std::mt19937 random(222);
    for (int round = 0; round < 3000; ++round) {
        Bytes y(random() % 400);
        for (auto& b : y) b = static_cast<std::uint8_t>(random());
        // Short answers most of the time, so that the exchanges go on.
        for (std::size_t i = 10; i + 1 < y.size(); i += 5) y[i] = 0;
        wimi_pinsign_fuzz_one(y.data(), y.size());
    }
}

}  // namespace
