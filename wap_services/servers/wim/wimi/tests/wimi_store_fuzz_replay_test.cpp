// The certificate storage's fuzz entry under the regular sanitizer build:
// valid files cut short at every length and with every byte changed, then a
// fixed series of pseudo-random inputs.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "wimi_store_fuzz_entry.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Input(std::uint16_t value, const Bytes& file) {
    Bytes in = {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    in.insert(in.end(), file.begin(), file.end());
    return in;
}

// Two unused-space entries, an erased one, padding.
const Bytes kUnused = {0x30, 0x0E, 0x30, 0x0C, 0x04, 0x02, 0x43, 0x50, 0x02, 0x01, 0x10, 0x80, 0x02, 0x01, 0x00,
                       0x00, 0x03, 0x01, 0x02, 0x03, 0x30, 0x0D, 0x30, 0x0B, 0x04, 0x02, 0x43, 0x51, 0x02, 0x01,
                       0x00, 0x80, 0x01, 0x50, 0xFF, 0xFF, 0xFF};

TEST(WimiStoreFuzzReplay, CutAndChangedFiles) {
    for (std::uint16_t value : {0, 1, 0x50, 0x100, 0x101, 0xFFFF}) {
        for (std::size_t cut = 0; cut <= kUnused.size(); ++cut) {
            const Bytes part(kUnused.begin(), kUnused.begin() + static_cast<std::ptrdiff_t>(cut));
            const Bytes in = Input(value, part);
            EXPECT_EQ(wimi_store_fuzz_one(in.data(), in.size()), 0);
        }
        for (std::size_t i = 0; i < kUnused.size(); ++i) {
            for (std::uint8_t b : {0x00, 0x7F, 0x80, 0x81, 0x82, 0xFF}) {
                Bytes file = kUnused;
                file[i] = b;
                const Bytes in = Input(value, file);
                EXPECT_EQ(wimi_store_fuzz_one(in.data(), in.size()), 0);
            }
        }
    }
}

TEST(WimiStoreFuzzReplay, RandomInputs) {
    std::mt19937 random(150213);
    for (int i = 0; i < 3000; ++i) {
        Bytes in(2 + random() % 300);
        for (auto& b : in) b = static_cast<std::uint8_t>(random());
        // Some made of DER-looking tags.
        if (i % 2)
            for (std::size_t j = 2; j < in.size(); j += 3) in[j] = static_cast<std::uint8_t>(0x30 * (random() % 2));
        EXPECT_EQ(wimi_store_fuzz_one(in.data(), in.size()), 0);
    }
}

}  // namespace
