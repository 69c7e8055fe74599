// The decoder's fuzz entry under the regular sanitizer build: a command of
// each kind the decoder knows, every prefix of it and every byte of it set
// to a few telling values (0x00, 0x7F, 0x80, 0x81, 0xFF and the byte's
// neighbours), then a fixed series of pseudo-random inputs, some of them
// behind a well-formed header.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "os_mem.h"
#include "upl_atk_decode_fuzz_entry.h"

namespace upl_atk_decode_fuzz_replay_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// D0, length, command details (type, qualifier), device identities, objects.
Bytes Cmd(std::uint8_t type, std::uint8_t qualifier, const Bytes& objects) {
    Bytes body = {0x81, 0x03, 0x01, type, qualifier, 0x82, 0x02, 0x81, 0x82};
    body.insert(body.end(), objects.begin(), objects.end());
    Bytes c = {0xD0};
    if (body.size() > 0x7F) c.push_back(0x81);
    c.push_back(static_cast<std::uint8_t>(body.size()));
    c.insert(c.end(), body.begin(), body.end());
    return c;
}

const std::vector<Bytes>& Seeds() {
    static const std::vector<Bytes> seeds = {
        Cmd(0x01, 0x02, {0x92, 0x07, 0x01, 0x3F, 0x00, 0x7F, 0x20, 0x6F, 0x07}),
        Cmd(0x02, 0x00, {}),
        Cmd(0x03, 0x00, {0x84, 0x02, 0x01, 0x03}),
        Cmd(0x04, 0x00, {}),
        Cmd(0x10, 0x00, {0x85, 0x01, 'C', 0x86, 0x03, 0x91, 0x21, 0x43, 0x87, 0x01, 0xA0, 0x84, 0x02, 0x01, 0x02}),
        Cmd(0x11, 0x00, {0x85, 0x00, 0x89, 0x03, 0xFF, 0xBA, 0x13}),
        Cmd(0x12, 0x00, {0x05, 0x01, 'U', 0x8A, 0x03, 0x0F, 0xAA, 0x18}),
        Cmd(0x13, 0x00, {0x86, 0x02, 0x91, 0x21, 0x8B, 0x03, 0x01, 0x02, 0x03}),
        Cmd(0x20, 0x00, {0x85, 0x01, 'T', 0x8E, 0x01, 0x01, 0x84, 0x02, 0x01, 0x02}),
        Cmd(0x21, 0x80, {0x8D, 0x03, 0x04, 'H', 'i', 0x1E, 0x02, 0x00, 0x01}),
        Cmd(0x22, 0x00, {0x8D, 0x02, 0x04, 'K'}),
        Cmd(0x23, 0x00, {0x8D, 0x02, 0x04, 'N', 0x91, 0x02, 0x01, 0x04, 0x17, 0x02, 0x04, 'a'}),
        Cmd(0x24, 0x00, {0x85, 0x01, 'P', 0x8F, 0x02, 0x01, 'A', 0x8F, 0x02, 0x02, 'B', 0x18, 0x02, 0x00, 0x00,
                         0x90, 0x01, 0x01}),
        Cmd(0x25, 0x00, {0x85, 0x01, 'M', 0x8F, 0x02, 0x01, 'A', 0x8F, 0x00}),
        Cmd(0x26, 0x01, {}),
    };
    return seeds;
}

TEST(UplAtkDecodeFuzzReplay, SeedsTheirPrefixesAndMutationsAndPseudoRandomInputsRunClean) {
    os_block_init(os_block_set_table);
    os_heap_init();
    for (const Bytes& seed : Seeds()) {
        for (std::size_t n = 0; n <= seed.size(); ++n) ASSERT_EQ(upl_atk_decode_fuzz_one(seed.data(), n), 0);
        for (std::size_t i = 0; i < seed.size(); ++i) {
            const std::uint8_t b = seed[i];
            for (std::uint8_t v : {std::uint8_t{0x00}, std::uint8_t{0x7F}, std::uint8_t{0x80}, std::uint8_t{0x81},
                                   std::uint8_t{0xFF}, static_cast<std::uint8_t>(b + 1),
                                   static_cast<std::uint8_t>(b - 1)}) {
                Bytes m = seed;
                m[i] = v;
                ASSERT_EQ(upl_atk_decode_fuzz_one(m.data(), m.size()), 0);
            }
        }
    }
    std::mt19937 random(111);
    Bytes input;
    for (int i = 0; i < 20000; ++i) {
        const Bytes& seed = Seeds()[random() % Seeds().size()];
        if (i % 2) {
            // A well-formed header with random objects and a length that
            // mostly fits.
            const std::size_t objects = random() % 60;
            Bytes tail(objects);
            for (auto& b : tail) b = static_cast<std::uint8_t>(random() % 4 ? random() % 0x20 : random());
            input = Cmd(seed[seed[1] == 0x81 ? 6 : 5], static_cast<std::uint8_t>(random() % 6), tail);
        } else {
            input.resize(random() % 270);
            for (auto& b : input) b = static_cast<std::uint8_t>(random());
            if (!input.empty() && random() % 2) input[0] = 0xD0;
        }
        ASSERT_EQ(upl_atk_decode_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace

}  // namespace upl_atk_decode_fuzz_replay_test
