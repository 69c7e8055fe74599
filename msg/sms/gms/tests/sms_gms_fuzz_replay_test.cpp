// The datagram path's fuzz entry under the regular sanitizer build: a
// picture message indication in both formats, cut at every length and with
// every byte of its fixed part and options lying, then pseudo-random runs.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "os_mem.h"
#include "sms_gms_data.h"
#include "sms_gms_fuzz_entry.h"

namespace sms_gms_fuzz_replay_test {
namespace {

using namespace sms_gms_data;

// The input: flags, the datagram's length and bytes, the indication (its
// data reference written by the entry).
Bytes Input(std::uint8_t flags, const Bytes& datagram, const Bytes& indication) {
    Bytes in = {flags, static_cast<std::uint8_t>(datagram.size())};
    in.insert(in.end(), datagram.begin(), datagram.end());
    in.insert(in.end(), indication.begin(), indication.end());
    return in;
}

Bytes Seed(std::uint8_t format, Bytes* datagram) {
    *datagram = Body({Text8Item("Hey"), BitmapItem(16, 8, Bits(16, 8))});
    // The entry names its own block: the one made here is freed.
    Bytes ind = Indication({*datagram, format});
    void* block = nullptr;
    std::memcpy(&block, ind.data() + 8, sizeof block);
    os_block_dealloc(block);
    return ind;
}

TEST(SmsGmsFuzzReplay, CutAtEveryLengthAndLyingFields) {
    for (std::uint8_t flags : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{6}, std::uint8_t{2}}) {
        Bytes datagram;
        const Bytes ind = Seed(0, &datagram);
        for (std::size_t n = 0; n <= ind.size(); ++n) {
            const Bytes in = Input(flags, datagram, Bytes(ind.begin(), ind.begin() + static_cast<std::ptrdiff_t>(n)));
            ASSERT_EQ(sms_gms_fuzz_one(in.data(), in.size()), 0) << int(flags) << " " << n;
        }
        for (std::size_t at = 2; at < ind.size(); ++at) {
            if (at >= 8 && at < 16) continue;  // the data reference
            for (std::uint8_t v : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{7}, std::uint8_t{0x50},
                                   std::uint8_t{0x7F}, std::uint8_t{0xFF}}) {
                Bytes lying = ind;
                lying[at] = v;
                const Bytes in = Input(flags, datagram, lying);
                ASSERT_EQ(sms_gms_fuzz_one(in.data(), in.size()), 0) << int(flags) << " " << at << " " << int(v);
            }
        }
        for (std::size_t at = 0; at < datagram.size(); ++at) {
            Bytes lying = datagram;
            lying[at] = static_cast<std::uint8_t>(lying[at] ^ 0xFF);
            const Bytes in = Input(flags, lying, ind);
            ASSERT_EQ(sms_gms_fuzz_one(in.data(), in.size()), 0) << int(flags) << " body " << at;
        }
    }
}

TEST(SmsGmsFuzzReplay, PseudoRandomRunsRunClean) {
    std::mt19937 random(23);
    Bytes datagram;
    const Bytes seed = Seed(0, &datagram);
    for (int i = 0; i < 3000; ++i) {
        Bytes d = random() % 2 ? datagram : Bytes(random() % 80);
        for (auto& x : d)
            if (random() % 8 == 0) x = static_cast<std::uint8_t>(random());
        Bytes ind = random() % 4 ? seed : Bytes(random() % 140);
        for (std::size_t k = 0; k < ind.size(); ++k)
            if ((k < 8 || k >= 16) && random() % 10 == 0) ind[k] = static_cast<std::uint8_t>(random());
        if (random() % 4 == 0) ind.resize(random() % (ind.size() + 1));
        const Bytes in = Input(static_cast<std::uint8_t>(random() % 8), d, ind);
        ASSERT_EQ(sms_gms_fuzz_one(in.data(), in.size()), 0) << i;
    }
}

}  // namespace
}  // namespace sms_gms_fuzz_replay_test
