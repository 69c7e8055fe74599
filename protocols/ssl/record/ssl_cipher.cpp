/*
 * Answers questions about a cipher suite from one constant table of property rows. Each look-up
 * searches the table from the top and reads one column; key, IV, MAC and padding lengths are then
 * derived from that column. A suite that is not in the table lands on the all-zero end row, so the
 * derived lengths come out as 0 and the row pointer is never null. Nothing is cached or changed,
 * so calls may come in any order.
 */
#include "ssl_cipher.h"

namespace {

// code, authentication, key exchange, bulk cipher, MAC, export
constexpr SslSuiteRow kSuites[] = {
    {0x01, 1, 1, 0, 2, 1}, {0x02, 1, 1, 0, 1, 1}, {0x03, 1, 2, 3, 2, 1}, {0x04, 1, 1, 4, 2, 0},
    {0x05, 1, 1, 4, 1, 0}, {0x06, 1, 2, 2, 2, 1}, {0x07, 1, 1, 1, 1, 0}, {0x08, 1, 2, 5, 1, 1},
    {0x09, 1, 1, 6, 1, 0}, {0x0A, 1, 1, 7, 1, 0}, {0x0B, 2, 4, 5, 1, 1}, {0x0C, 2, 3, 6, 1, 0},
    {0x0D, 2, 3, 7, 1, 0}, {0x0E, 1, 4, 5, 1, 1}, {0x0F, 1, 3, 6, 1, 0}, {0x10, 1, 3, 7, 1, 0},
    {0x11, 2, 6, 5, 1, 1}, {0x12, 2, 5, 6, 1, 0}, {0x13, 2, 5, 7, 1, 0}, {0x14, 1, 6, 5, 1, 1},
    {0x15, 1, 5, 6, 1, 0}, {0x16, 1, 5, 7, 1, 0}, {0x17, 3, 4, 3, 2, 1}, {0x18, 3, 3, 4, 2, 0},
    {0x19, 3, 3, 5, 1, 1}, {0x1A, 3, 3, 6, 1, 0}, {0x1B, 3, 3, 7, 1, 0}, {0x2F, 1, 1, 8, 1, 0},
    {0x30, 2, 3, 8, 1, 0}, {0x31, 1, 3, 8, 1, 0}, {0x32, 2, 5, 8, 1, 0}, {0x33, 1, 5, 8, 1, 0},
    {0x34, 3, 3, 8, 1, 0}, {0x35, 1, 1, 9, 1, 0}, {0x36, 2, 3, 9, 1, 0}, {0x37, 1, 3, 9, 1, 0},
    {0x38, 2, 5, 9, 1, 0}, {0x39, 1, 5, 9, 1, 0}, {0x3A, 3, 3, 9, 1, 0}, {SSL_SUITE_END, 0, 0, 0, 0, 0},
};

struct BulkLengths {
    std::uint8_t key, iv;
};
// Indexed by the SSL_BULK_ value, so the order must follow those constants: entry 7 (3DES) is a
// 24-byte key with an 8-byte IV.
constexpr BulkLengths kBulk[] = {{0, 0}, {16, 8}, {5, 8}, {5, 0}, {16, 0}, {5, 8}, {8, 8}, {24, 8}, {16, 16}, {32, 16}};

BulkLengths Bulk(std::uint16_t suite) {
    const std::uint8_t id = ssl_suite_bulk_cipher(suite);
    return id < sizeof kBulk / sizeof kBulk[0] ? kBulk[id] : BulkLengths{0, 0};
}

}  // namespace

const SslSuiteRow* ssl_suite_lookup(std::uint16_t suite) {
    const SslSuiteRow* row = kSuites;
    for (; row->code != SSL_SUITE_END; ++row) {
        if (row->code == suite) return row;
    }
    return row;
}

std::uint8_t ssl_suite_kx_class(std::uint16_t suite) { return ssl_suite_lookup(suite)->auth; }
std::uint8_t ssl_suite_kx_kind(std::uint16_t suite) { return ssl_suite_lookup(suite)->kx; }
std::uint8_t ssl_suite_bulk_cipher(std::uint16_t suite) { return ssl_suite_lookup(suite)->bulk; }
std::uint8_t ssl_suite_mac_alg(std::uint16_t suite) { return ssl_suite_lookup(suite)->mac; }

std::uint8_t ssl_suite_mac_len(std::uint16_t suite) {
    switch (ssl_suite_mac_alg(suite)) {
        case SSL_MAC_SHA1: return 20;
        case SSL_MAC_MD5: return 16;
        default: return 0;
    }
}
std::uint8_t ssl_suite_hash_len(std::uint16_t suite) { return ssl_suite_mac_len(suite); }

std::uint8_t ssl_suite_key_len(std::uint16_t suite) { return Bulk(suite).key; }
std::uint8_t ssl_suite_iv_len(std::uint16_t suite) { return Bulk(suite).iv; }

std::uint8_t ssl_suite_is_block_cipher(std::uint16_t suite) {
    const std::uint8_t id = ssl_suite_bulk_cipher(suite);
    return id == SSL_BULK_AES_128_CBC || id == SSL_BULK_AES_256_CBC ? 1 : 0;
}

std::uint8_t ssl_suite_pad_len(std::uint16_t suite, std::uint32_t length) {
    if (!ssl_suite_is_block_cipher(suite)) return 0;
    // Brings the total to a multiple of 16: 20 bytes get 32 - 4 = 28, making 48, while 32 bytes
    // get a full 32.
    return static_cast<std::uint8_t>(32 - length % 16);
}

std::uint8_t ssl_suite_flag_get(std::uint16_t suite) {
    // A fixed list beside the table: a row added to kSuites stays unflagged until its code is
    // added here.
    return suite == 0x05 || suite == 0x2F || suite == 0x35 ? 1 : 0;
}
