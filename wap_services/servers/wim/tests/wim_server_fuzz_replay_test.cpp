// The WIM server's fuzz entry under the regular sanitizer build: a
// handshake's series of requests, cut short at every length and with every
// byte changed, then a fixed series of pseudo-random inputs.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "wim_server_fuzz_entry.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// {head, length, payload...} per message: head bit 7 a local requester, bit
// 6 an id with pointers (sent as a remote requester's), the low bits the id.
const Bytes kHandshake = {
    0x10,                                                            // statuses, capability rows
    0x81, 4, 1, 0x35, 0, 3,                                          // capability
    0x82, 12, 2, 0x37, 2, 0, 0, 0, 0, 0, 0, 0, 0x1C, 0x20,           // context
    0x83, 28, 3, 0x39, 2, 2, 0, 0x2F, 0, 1, 0, 0, 0, 9, 0, 0, 0, 2,  // session set
    0, 1, 0, 8, 0, 2, 0xAA, 0xBB, 0, 1, 0, 9, 0, 3,                  // two short randoms (the second cut)
    0x84, 14, 4, 0x43, 2, 0, 0, 0, 0, 0, 0, 20, 0, 16, 0, 16,        // keys
    0x85, 4, 5, 0x45, 2, 1,                                          // release (waits while the keys do)
    0x86, 8, 6, 0x47, 0, 0, 0, 0, 0, 7,                              // non-resumable
    0x80, 4, 7, 0x33, 0, 16,                                         // random
    0x87, 3, 8, 0xF0, 2,                                             // version
    0x88, 5, 9, 0xF2, 0xF2, 0xF2, 7,                                 // not identified
    0x41, 16, 10, 0x3B, 2, 0, 0, 0, 0, 0, 0x11, 0x22, 0, 0, 0, 0, 0, 0,  // a remote key set
};

TEST(WimServerFuzz, ReplaysWithoutAFinding) {
    for (std::size_t n = 0; n <= kHandshake.size(); ++n) ASSERT_EQ(wim_server_fuzz_one(kHandshake.data(), n), 0) << n;
    for (std::size_t i = 0; i < kHandshake.size(); ++i) {
        for (int v : {0x00, 0x01, 0x02, 0x7F, 0x80, 0xF2, 0xFF}) {
            Bytes changed = kHandshake;
            changed[i] = static_cast<std::uint8_t>(v);
            ASSERT_EQ(wim_server_fuzz_one(changed.data(), changed.size()), 0) << i << " " << v;
        }
    }
    std::mt19937 random(740);
    Bytes input;
    for (int i = 0; i < 3000; ++i) {
        input.resize(random() % 300);
        for (auto& b : input) b = static_cast<std::uint8_t>(random() % 3 ? random() % 40 : random());
        ASSERT_EQ(wim_server_fuzz_one(input.data(), input.size()), 0) << i;
    }
}

}  // namespace
