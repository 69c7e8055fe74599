// The canned test messages' tables: every zone message a whole KMF message of
// its group's layout, and the toolkit rows addressed to the SIM toolkit
// server, each generic command request wrapping one proactive command. The
// keys that send them are shown on a running kernel by the keys' phone
// scenario.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kavo_cs_messages.h"
#include "kmf_msg.h"

namespace {

TEST(CannedMessages, ZoneGroupsAndTheirMessages) {
    EXPECT_STREQ(kavo_zone_sequences[0].name, "zonecomb.hzt");
    EXPECT_EQ(kavo_zone_sequences[0].first, 0);
    EXPECT_EQ(kavo_zone_sequences[0].last, 63);
    EXPECT_STREQ(kavo_zone_sequences[1].name, "zonetag.hzt");
    EXPECT_EQ(kavo_zone_sequences[1].first, 64);
    EXPECT_EQ(kavo_zone_sequences[1].last, 73);
    std::uint32_t at = 0;
    for (unsigned n = 0; n < KAVO_ZONE_MESSAGES; ++n) {
        SCOPED_TRACE(n);
        const KavoZoneMessage& row = kavo_zone_messages[n];
        EXPECT_EQ(row.start, at);
        at = row.end;
        const std::uint8_t* m = kavo_zone_message_bytes + row.start;
        const std::uint32_t size = row.end - row.start;
        std::uint16_t length;
        std::memcpy(&length, m + 4, sizeof length);
        EXPECT_EQ(length, size - KMF_HEADER_SIZE + 2);
        const unsigned zone = (n < 64 ? n : n - 64) / 2;
        if (n % 2 == 0) {
            // The network server's: the zone's name in UCS-2.
            EXPECT_EQ(size, 114u);
            EXPECT_EQ(m[3], 0x0A);
            EXPECT_EQ(m[KMF_HEADER_SIZE + 1], KAVO_ZONE_NET_MSG);
            const std::uint8_t* s = m + KMF_HEADER_SIZE + 4;
            std::string name;
            for (unsigned i = 0; i < s[2]; ++i) {
                EXPECT_EQ(s[4 + 2 * i], 0);
                name += static_cast<char>(s[5 + 2 * i]);
            }
            char expected[16];
            std::snprintf(expected, sizeof expected, n < 64 ? "Zone %02u" : "Tag zone %02u", zone);
            EXPECT_EQ(name, expected);
            EXPECT_EQ(s[1], 100);
        } else {
            // The SMS server's: 103 bytes for a home zone, 97 for a city zone.
            EXPECT_EQ(size, zone % 2 == 0 ? 103u : 97u);
            EXPECT_EQ(m[3], 0x02);
            EXPECT_EQ(m[KMF_HEADER_SIZE + 1], KAVO_ZONE_SMS_MSG);
            const std::uint8_t* s = m + KMF_HEADER_SIZE + 4;
            EXPECT_LE(4u + s[1], size - KMF_HEADER_SIZE);
            EXPECT_EQ(s[1] % 4, 0);
        }
        EXPECT_EQ(m[KMF_HEADER_SIZE + 2], zone);
    }
}

TEST(CannedMessages, ToolkitRowsAddressTheToolkitServer) {
    const std::uint8_t kTypes[] = {0x28, 0x28, 0x28, 0x15, 0x15, 0x21, 0x22, 0x20, 0x25};
    for (unsigned r = 0; r < KAVO_ATK_MESSAGES; ++r) {
        SCOPED_TRACE(r);
        const KavoAtkMessage& m = kavo_atk_messages[r];
        EXPECT_EQ(m.receiver, 0x49);
        EXPECT_EQ(m.task, 28);
        ASSERT_NE(m.payload, nullptr);
        ASSERT_GE(m.length, 4u);
        EXPECT_NE(m.description, nullptr);
        if (r == 0) {
            EXPECT_EQ(m.resource, 0x32);
            EXPECT_EQ(m.payload[1], KAVO_ATK_PARAMETER_RESP);
        } else if (r == 1) {
            EXPECT_EQ(m.resource, 0x16);
            EXPECT_EQ(m.payload[1], KAVO_ATK_LOCAL_INFO_REQ);
        } else {
            EXPECT_EQ(m.resource, 0x5A);
            EXPECT_EQ(m.payload[1], KAVO_ATK_GENERIC_CMD_REQ);
            // The command's length, its BER-TLV and its type.
            EXPECT_EQ(m.payload[4] << 8 | m.payload[5], static_cast<int>(m.length - 6));
            EXPECT_EQ(m.payload[6], 0xD0);
            EXPECT_EQ(m.payload[7], m.length - 8);
            EXPECT_EQ(m.payload[8], 0x81);
            EXPECT_EQ(m.payload[11], kTypes[r - 2]);
        }
    }
}

}  // namespace
