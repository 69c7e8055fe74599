// The SMS server's messages: the sub-block length reader on the limits of
// its input, the padding and address counts, and the fixed answers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sms_server_msg.h"

namespace sms_server_msg_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(SmsServerMsg, SubBlockLengthStaysInsideTheBytesGiven) {
    Bytes long12(300, 0);
    long12[0] = SMS_SB_LONG_USER_DATA;
    long12[2] = 0x01;
    long12[3] = 0x2C;  // 300
    Bytes long13 = {SMS_SB_LONG_SUBMIT, 0, 0, 12, 1, 2, 3, 4, 0, 0, 0, 0};
    const struct {
        const char* name;
        Bytes bytes;
        std::size_t size;  // bytes given
        std::size_t want;
    } cases[] = {
        {"short sub-block at its size", {0x80, 8, 1, 1, 'a', 0, 0, 0}, 8, 8},
        {"short sub-block one byte past the end", {0x80, 8, 1, 1, 'a', 0, 0, 0}, 7, 0},
        {"length 2, the header alone", {0x0F, 2}, 2, 2},
        {"length 1, below its header", {0x0F, 1, 0, 0}, 4, 0},
        {"length 0", {0x82, 0, 0, 0}, 4, 0},
        {"only the id", {0x82}, 1, 0},
        {"nothing", {}, 0, 0},
        {"long user data at its 16-bit length", long12, 300, 300},
        {"long user data one byte short", long12, 299, 0},
        {"long submit with 12 bytes", long13, 12, 12},
        {"long submit, length byte 1 is not its length", {SMS_SB_LONG_SUBMIT, 12, 0, 3, 0, 0}, 6, 0},
        {"long sub-block with its length cut", {SMS_SB_LONG_USER_DATA, 0, 1}, 3, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sms_sb_length(c.bytes.data(), c.size), c.want) << c.name;
}

TEST(SmsServerMsg, PaddingAndAddressByteCounts) {
    const std::size_t padded[][2] = {{0, 0}, {1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 8}, {90, 92}, {92, 92}};
    for (const auto& p : padded) EXPECT_EQ(sms_sb_padded(p[0]), p[1]) << p[0];
    // A TP address: (digits + 1) / 2 + 2 bytes; 20 digits fill the 12 bytes.
    const std::size_t party[][2] = {{0, 2}, {1, 3}, {2, 3}, {11, 8}, {12, 8}, {20, SMS_SB_ADDRESS_MAX}};
    for (const auto& p : party) EXPECT_EQ(sms_sb_party_address_bytes(p[0]), p[1]) << p[0];
    EXPECT_EQ(sms_sb_centre_address_bytes(0), 0u);  // no service centre
    EXPECT_EQ(sms_sb_centre_address_bytes(7), 8u);
    EXPECT_EQ(sms_sb_centre_address_bytes(11), SMS_SB_ADDRESS_MAX);
}

TEST(SmsServerMsg, FixedAnswersHaveTheirBytes) {
    SmsNotSupported ns;
    sms_server_not_supported_fill(&ns, 9, 0x33, 5);
    EXPECT_EQ(Bytes(reinterpret_cast<std::uint8_t*>(&ns), reinterpret_cast<std::uint8_t*>(&ns + 1)),
              (Bytes{9, 0xF0, 0x01, 0x33, 0, 0, 0, 0}));
    // A refused common message names its sub id in byte 5.
    sms_server_not_supported_fill(&ns, 9, SMS_COMMON, 0x44);
    EXPECT_EQ(Bytes(reinterpret_cast<std::uint8_t*>(&ns), reinterpret_cast<std::uint8_t*>(&ns + 1)),
              (Bytes{9, 0xF0, 0x01, 0xF0, 0, 0x44, 0, 0}));

    SmsVersionResp v;
    sms_server_version_fill(&v, 3);
    const auto* b = reinterpret_cast<const std::uint8_t*>(&v);
    EXPECT_EQ(Bytes(b, b + 10), (Bytes{3, 0xF0, 0x03, 2, 1, 0, 2, 5, 13, 27}));
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(b + 10)), 26u);
    EXPECT_EQ(b[36], 0);  // the banner's terminator ends the 37 bytes

    SmsServerStateResp s;
    sms_server_state_fill(&s, 4);
    b = reinterpret_cast<const std::uint8_t*>(&s);
    EXPECT_EQ(Bytes(b, b + 8), (Bytes{4, 0x01, 0, 0, 0xEB, 0x13, 0, 0}));

    SmsQueryResp q;
    sms_server_query_fill(&q, 5);
    b = reinterpret_cast<const std::uint8_t*>(&q);
    EXPECT_EQ(Bytes(b, b + 8), (Bytes{5, 0xF0, 0x13, 1, 10, 0, 0, 0}));
}

}  // namespace

}  // namespace sms_server_msg_test
