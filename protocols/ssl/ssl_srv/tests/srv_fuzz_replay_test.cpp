// The server's fuzz entry under the regular sanitizer build: each request
// cut short at every length, then a fixed series of pseudo-random inputs.
#include <gtest/gtest.h>

#include <random>

#include "srv_fuzz_entry.h"
#include "srv_harness.h"

namespace srv_fuzz_replay_test {
namespace {

using sh::Bytes;

Bytes Message(std::uint8_t id, const Bytes& m) {
    Bytes in = {id, static_cast<std::uint8_t>(m.size())};
    in.insert(in.end(), m.begin(), m.end());
    return in;
}

TEST(SslServerFuzzReplay, RequestsCutShort) {
    const Bytes requests[] = {
        {1, SSL_INIT_REQ, 5, 2, 0, 0, 0, 0},
        {2, SSL_HANDSHAKE_REQ, 4, 1, 0, 0, 0, 6, 3, 1, 187, 127, 0, 0, 1, 'a', 'b', 'c'},
        {3, SSL_SEND_REQ, 4, 0x60, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0},
        {4, SSL_SEND_REQ, 9, 0x60, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0},
        {5, SSL_SEND_REQ, 9, 0x40, 0, 0, 0, 3, 'a', 'b', 'c'},
        {6, SSL_RECV_REQ, 4, 0x20, 0, 0, 0x10, 0},
        {7, SSL_USER_INTERACTION_RESULT_REQ, 4, 0, 0, 0, 0, 1, 0xFF, 0x09, 0, 16, 0, 4, 0, 0, 0, 0, 0, 0, '1', '2', '3', '4'},
        {8, SSL_REVOKE_SESSION_REQ, 1, 0},
        {9, SSL_COMMON_MSG, SSL_COMM_SERVER_VERSION_GET_REQ},
        {10, SSL_TERMINATE_REQ, 4, 0},
    };
    for (const Bytes& r : requests) {
        for (std::size_t n = 0; n <= r.size(); ++n) {
            const Bytes in = Message(r[1], Bytes(r.begin(), r.begin() + n));
            EXPECT_EQ(ssl_srv_fuzz_one(in.data(), in.size()), 0);
        }
    }
}

TEST(SslServerFuzzReplay, PseudoRandomInputs) {
    std::mt19937 rng(149);
    const std::uint8_t ids[] = {0x00, 0x02, 0x04, 0x07, 0x09, 0x12, 0x14, 0xF0, 0x33};
    for (int i = 0; i < 400; ++i) {
        Bytes in;
        const int count = 1 + static_cast<int>(rng() % 6);
        for (int k = 0; k < count; ++k) {
            Bytes m(rng() % 40);
            for (auto& b : m) b = static_cast<std::uint8_t>(rng());
            if (m.size() > 2 && rng() % 2) m[2] = 4;  // the socket with a connection
            in = [&] {
                Bytes out = in;
                Bytes one = Message(ids[rng() % sizeof ids], m);
                out.insert(out.end(), one.begin(), one.end());
                return out;
            }();
        }
        EXPECT_EQ(ssl_srv_fuzz_one(in.data(), in.size()), 0);
    }
}

}  // namespace
}  // namespace srv_fuzz_replay_test
