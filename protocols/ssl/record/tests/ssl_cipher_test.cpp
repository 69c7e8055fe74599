// The cipher-suite table and its look-ups.
#include <gtest/gtest.h>

#include <set>

#include "ssl_cipher.h"

namespace {

// Both Of and the expected rows below fill this by position, so the order of the fields must match
// theirs.
struct Props {
    std::uint8_t auth, kx, bulk, mac, macLen, keyLen, ivLen, block, flag;
};

Props Of(std::uint16_t suite) {
    return {ssl_suite_kx_class(suite),  ssl_suite_kx_kind(suite), ssl_suite_bulk_cipher(suite),
            ssl_suite_mac_alg(suite),   ssl_suite_mac_len(suite), ssl_suite_key_len(suite),
            ssl_suite_iv_len(suite),    ssl_suite_is_block_cipher(suite), ssl_suite_flag_get(suite)};
}

void ExpectProps(std::uint16_t suite, const Props& want) {
    // Names the suite, in decimal, in any failure below.
    SCOPED_TRACE(suite);
    const Props got = Of(suite);
    EXPECT_EQ(got.auth, want.auth);
    EXPECT_EQ(got.kx, want.kx);
    EXPECT_EQ(got.bulk, want.bulk);
    EXPECT_EQ(got.mac, want.mac);
    EXPECT_EQ(got.macLen, want.macLen);
    // A second look-up that has to agree with the MAC length: 20 for SHA-1, 16 for MD5, 0 for an
    // unknown suite.
    EXPECT_EQ(ssl_suite_hash_len(suite), want.macLen);
    EXPECT_EQ(got.keyLen, want.keyLen);
    EXPECT_EQ(got.ivLen, want.ivLen);
    EXPECT_EQ(got.block, want.block);
    EXPECT_EQ(got.flag, want.flag);
}

TEST(SslCipherSuites, LookupsOfKnownAndUnknownSuites) {
    // auth, kx, bulk, mac, mac length, key, IV, padded, offered
    ExpectProps(0x05, {1, 1, 4, 1, 20, 16, 0, 0, 1});  // RC4-128 with SHA-1
    ExpectProps(0x04, {1, 1, 4, 2, 16, 16, 0, 0, 0});  // the same with MD5
    ExpectProps(0x2F, {1, 1, 8, 1, 20, 16, 16, 1, 1});
    ExpectProps(0x35, {1, 1, 9, 1, 20, 32, 16, 1, 1});
    ExpectProps(0x3A, {3, 3, 9, 1, 20, 32, 16, 1, 0});  // the last row
    // An 8-byte IV but not marked as padded: of the suites checked here only the AES ones have
    // that mark.
    ExpectProps(0x0A, {1, 1, 7, 1, 20, 24, 8, 0, 0});
    ExpectProps(0x03, {1, 2, 3, 2, 16, 5, 0, 0, 0});
    ExpectProps(0x07, {1, 1, 1, 1, 20, 16, 8, 0, 0});
    ExpectProps(0x06, {1, 2, 2, 2, 16, 5, 8, 0, 0});
    ExpectProps(0x09, {1, 1, 6, 1, 20, 8, 8, 0, 0});
    ExpectProps(0x08, {1, 2, 5, 1, 20, 5, 8, 0, 0});
    // The rows that break their neighbours' pattern.
    ExpectProps(0x01, {1, 1, 0, 2, 16, 0, 0, 0, 0});
    EXPECT_EQ(ssl_suite_lookup(0x01)->export_, 1);
    EXPECT_EQ(ssl_suite_lookup(0x02)->export_, 1);
    EXPECT_EQ(ssl_suite_lookup(0x19)->kx, SSL_KX_DH);
    EXPECT_EQ(ssl_suite_lookup(0x19)->export_, 1);
    EXPECT_EQ(ssl_suite_lookup(0x18)->export_, 0);

    // Not in the table: the end row, no cipher and no MAC. A value above
    // 0xFF never matches its low byte.
    const SslSuiteRow* end = ssl_suite_lookup(0x3B);
    EXPECT_EQ(end->code, SSL_SUITE_END);
    // 0x003B lies just past the last code; 0x0105 and 0x012F have the low bytes of known suites
    // and would be found if the code were cut to 8 bits.
    for (std::uint16_t suite : {0x0000, 0x001C, 0x002E, 0x003B, 0x00FF, 0x0100, 0x0105, 0x012F, 0xFFFF}) {
        EXPECT_EQ(ssl_suite_lookup(suite), end) << suite;
        ExpectProps(suite, {0, 0, 0, 0, 0, 0, 0, 0, 0});
    }
}

TEST(SslCipherSuites, EveryRowOnceAndTheEndRowLast) {
    std::set<std::uint8_t> codes;
    int rows = 0;
    // Walks the table itself from the row of 0x01 on, relying on the rows lying next to each other
    // up to the end row. The count of 39 therefore includes that row.
    const SslSuiteRow* row = ssl_suite_lookup(0x01);
    for (; row->code != SSL_SUITE_END; ++row, ++rows) {
        // second is false when the code was already in the set, that is, for a duplicate row.
        EXPECT_TRUE(codes.insert(row->code).second) << int(row->code);
        // Compares addresses: the look-up has to find this very row.
        EXPECT_EQ(ssl_suite_lookup(row->code), row);
        EXPECT_TRUE(row->mac == SSL_MAC_SHA1 || row->mac == SSL_MAC_MD5);
    }
    EXPECT_EQ(rows, 39);
    // The OR is 0 only if each of the fields is 0.
    EXPECT_EQ(row->auth | row->kx | row->bulk | row->mac | row->export_, 0);
}

// The length is what stands before the padding. AES fills up to the block and adds 16 more, giving
// 17 to 32: 35 is 3 past a block, so 13 + 16 = 29, and 32 already fits, so 16 + 16 = 32.
TEST(SslCipherSuites, OnlyTheAesSuitesArePaddedByMoreThanABlock) {
    const struct {
        std::uint16_t suite;
        std::uint32_t length;
        std::uint8_t pad;
    } cases[] = {
        {0x2F, 35, 29}, {0x2F, 32, 32}, {0x2F, 31, 17}, {0x2F, 33, 31}, {0x2F, 0, 32},
        {0x35, 16 * 1024 + 20, 28}, {0x35, 47, 17}, {0x35, 48, 32},
        {0x05, 35, 0}, {0x0A, 35, 0}, {0x01, 35, 0}, {0x3B, 35, 0}, {0x012F, 35, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ssl_suite_pad_len(c.suite, c.length), c.pad) << c.suite << " " << c.length;
        // Suites without padding are left out, since their 35 bytes are no multiple of 16.
        if (c.pad) EXPECT_EQ((c.length + c.pad) % 16, 0u);
    }
}

}  // namespace
