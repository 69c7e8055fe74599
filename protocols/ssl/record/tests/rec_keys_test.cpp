// The pending keys made from a key block in TLS order: the client's write
// keys protect what the sender sends so that libcrypto opens it with the
// client's half, the read keys open what libcrypto seals with the server's
// half; a short block and unfit lengths make nothing.
#include <gtest/gtest.h>

#include "rec_harness.h"
#include "record_oracle.h"
#include "ssl_cipher.h"
#include "ssl_rec_keys.h"

namespace rec_keys_test {
namespace {

using rh::Bytes;
using rh::Harness;

// The range must lie inside b. A length of 0 gives an empty vector, as for the IVs of the RC4
// suite.
Bytes Slice(const Bytes& b, std::size_t at, std::size_t n) {
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
}

// The block holds both MAC secrets, then both keys, then both IVs, the client's first in each
// pair. For suite 0x2F that is 104 bytes: secrets at 0 and 20, keys at 40 and 56, IVs at 72 and
// 88.
TEST(PendingKeys, AKeyBlockGivesTheClientsWriteAndReadKeys) {
    for (std::uint16_t suite : {0x05, 0x2F, 0x35}) {
        SCOPED_TRACE(suite);
        const std::size_t mac = ssl_suite_mac_len(suite), key = ssl_suite_key_len(suite), iv = ssl_suite_iv_len(suite);
        Bytes block(2 * (mac + key + iv));
        // The longest block here has 136 bytes and 11 is odd, so no value occurs twice in a block.
        // A slice taken from the wrong place cannot match by chance.
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 11 + 3);
        SslPendingKeys* write = nullptr;
        SslPendingKeys* read = nullptr;
        ASSERT_TRUE(ssl_pending_keys_from_key_block(suite, block.data(), static_cast<std::uint32_t>(block.size()),
                                                    &write, &read));
        EXPECT_EQ(write->suite, suite);
        EXPECT_EQ(write->secret_length, mac);
        const Bytes client_mac = Slice(block, 0, mac), server_mac = Slice(block, mac, mac);
        const Bytes client_key = Slice(block, 2 * mac, key), server_key = Slice(block, 2 * mac + key, key);
        const Bytes client_iv = Slice(block, 2 * (mac + key), iv), server_iv = Slice(block, 2 * (mac + key) + iv, iv);

        Harness h;
        h.hs_to_connection = true;
        // The events take over both key objects, so the test reads write before this and frees
        // neither.
        h.post(ssl_event_new(SSL_RS_PENDING_KEYS, write));
        h.post(ssl_event_new(SSL_RP_PENDING_KEYS, read));
        // The ChangeCipherSpec goes out in the clear and puts the pending write keys in force, so
        // only the second record is sealed.
        h.rs_send(20, {1});
        h.rs_send(23, {'G', 'E', 'T'});
        oracle::Direction server(suite, server_key, server_iv, server_mac, true);
        h.feed_bytes(rh::concat({rh::record(20, 0x0301, {1}), server.seal(23, 0x0301, {'o', 'k'})}));
        h.rp_recv_req();
        h.run();
        h.rp_recv_req();
        h.run();
        const auto got = h.take();
        // Two answers to the sends, the ChangeCipherSpec and the application data.
        ASSERT_EQ(got.size(), 4u);
        EXPECT_EQ(got.back().id, SSL_RP_APPL_DATA_IND);
        EXPECT_EQ(got.back().data, (Bytes{'o', 'k'}));
        const auto sent = h.records_sent();
        ASSERT_EQ(sent.size(), 2u);
        oracle::Direction client(suite, client_key, client_iv, client_mac, false);
        Bytes content;
        // sent[0] is the plain ChangeCipherSpec. sent[1] is the first record under the new keys,
        // which matches a fresh Direction that has opened nothing yet.
        ASSERT_TRUE(client.open(sent[1], &content));
        EXPECT_EQ(content, (Bytes{'G', 'E', 'T'}));
    }
}

TEST(PendingKeys, ShortBlocksAndUnfitLengthsMakeNothing) {
    Bytes block(2 * (20 + 16 + 16), 7);
    // Both pointers start out as something other than null, so the checks below show that a
    // refused call clears them.
    SslPendingKeys* write = reinterpret_cast<SslPendingKeys*>(1);
    SslPendingKeys* read = write;
    EXPECT_FALSE(ssl_pending_keys_from_key_block(0x2F, block.data(), static_cast<std::uint32_t>(block.size() - 1),
                                                 &write, &read));
    EXPECT_EQ(write, nullptr);
    EXPECT_EQ(read, nullptr);
    EXPECT_TRUE(ssl_pending_keys_from_key_block(0x2F, block.data(), static_cast<std::uint32_t>(block.size()), &write,
                                                &read));
    ssl_pending_keys_free(write);
    ssl_pending_keys_free(read);
    // An AES-128 suite with a 32-byte key, an AES IV of 8 bytes.
    EXPECT_EQ(ssl_pending_keys_new(0x2F, true, block.data(), 20, block.data(), 32, block.data(), 16), nullptr);
    // The key length fits this time, which leaves the IV length as the reason for the refusal.
    EXPECT_EQ(ssl_pending_keys_new(0x2F, true, block.data(), 20, block.data(), 16, block.data(), 8), nullptr);
    // The null suite: no context, no secret.
    SslPendingKeys* none = ssl_pending_keys_new(0, true, nullptr, 0, nullptr, 0, nullptr, 0);
    // A null cipher is a proper result for this suite, so success shows in the returned object and
    // not in its context.
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->cipher, nullptr);
    EXPECT_EQ(none->mac_secret, nullptr);
    ssl_pending_keys_free(none);
}

}  // namespace
}  // namespace rec_keys_test
