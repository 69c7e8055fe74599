// The chat's messages with the SMS server: the registration's exact bytes
// (and the real server's matching of its address against an originator),
// the reading of the registration answer and of a routed message as a
// history entry.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "os_mem.h"
#include "sms_chat_routed.h"
#include "sms_chat.h"
#include "sms_history.h"
#include "sms_msg.h"
#include "sms_server_msg.h"
#include "sms_srv_ports.h"
#include "text.h"

namespace sms_chat_msgs_test {
namespace {

using Bytes = sms_chat_routed::Bytes;
using sms_chat_routed::Routed;

Bytes Registration(std::uint8_t reg, const std::u16string& number) {
    std::uint8_t m[SMSCHAT_REG_LENGTH];
    std::memset(m, 0xEE, sizeof m);
    smschat_registration_fill(m, reg, reinterpret_cast<const ucs2_char*>(number.c_str()));
    return Bytes(m, m + sizeof m);
}

Bytes Zeros(Bytes head) {
    head.resize(SMSCHAT_REG_LENGTH, 0);
    return head;
}

TEST(SmsChatMessages, RegistrationBytes) {
    struct Case {
        std::uint8_t reg;
        std::u16string number;
        Bytes bytes;
    } const cases[] = {
        // International: type 0x91, nine digits in five bytes, the last
        // half 0xF; the address sub-block 4 + 7 bytes padded to 12.
        {1, u"+358401234",
         Zeros({0, 0x06, 1, 1, 0x0D, 8, 4, 0, 0, 0, 0, 1, 0x80, 12, 7, 0, 9, 0x91, 0x53, 0x48, 0x10, 0x32, 0xF4})},
        // Unregistering the same number: only the flag differs.
        {0, u"+358401234",
         Zeros({0, 0x06, 0, 1, 0x0D, 8, 4, 0, 0, 0, 0, 1, 0x80, 12, 7, 0, 9, 0x91, 0x53, 0x48, 0x10, 0x32, 0xF4})},
        // National, even digit count: 4 + 4 bytes, no padding.
        {1, u"0401", Zeros({0, 0x06, 1, 1, 0x0D, 8, 4, 0, 0, 0, 0, 1, 0x80, 8, 4, 0, 4, 0x81, 0x40, 0x10})},
        // No number: the empty address {0, 0x81}.
        {1, u"", Zeros({0, 0x06, 1, 1, 0x0D, 8, 4, 0, 0, 0, 0, 1, 0x80, 8, 2, 0, 0, 0x81})},
    };
    for (const Case& c : cases) EXPECT_EQ(Registration(c.reg, c.number), c.bytes) << std::string(c.number.begin(), c.number.end());
    // A number of 48 digits codes its first 20: 12 address bytes, the
    // sub-block 16, all within the 70 bytes.
    const Bytes longest = Registration(1, std::u16string(48, u'5'));
    EXPECT_EQ(longest[13], 16);
    EXPECT_EQ(longest[14], 12);
    EXPECT_EQ(longest[16], 20);
    EXPECT_EQ(longest[27], 0x55);
    EXPECT_EQ(longest[28], 0);
}

// The SMS server's own matching takes the registered address for the
// partner's originator address, national or international.
TEST(SmsChatMessages, TheServerMatchesTheRegisteredAddress) {
    const Bytes r = Registration(1, u"+358401234");
    const std::uint8_t* data = r.data() + SMS_PORT_REG_DATA;
    const std::size_t size = r[SMS_PORT_REG_DATA_LENGTH];
    const std::uint8_t same[] = {9, 0x91, 0x53, 0x48, 0x10, 0x32, 0xF4};
    const std::uint8_t other[] = {9, 0x91, 0x53, 0x48, 0x10, 0x32, 0xF5};
    EXPECT_TRUE(sms_srv_port_address_match(data, size, same, sizeof same));
    EXPECT_FALSE(sms_srv_port_address_match(data, size, other, sizeof other));
    EXPECT_EQ(r[SMS_PORT_REG_KIND], SMS_SRV_PORT_KIND_ORIGINATOR);
    EXPECT_EQ(r[SMS_PORT_REG_TYPE], SMS_SRV_PORT_TYPE_DELIVER);
}

TEST(SmsChatMessages, RegistrationStatus) {
    const std::uint8_t done[] = {0, 0x07, 0, 0}, taken[] = {0, 0x07, 4, 0};
    EXPECT_EQ(smschat_registration_status(done, sizeof done), 0);
    EXPECT_EQ(smschat_registration_status(taken, sizeof taken), 4);
    EXPECT_EQ(smschat_registration_status(taken, 3), 4);
    EXPECT_EQ(smschat_registration_status(taken, 2), -1) << "too short for its status";
    EXPECT_EQ(smschat_registration_status(nullptr, 4), -1);
}

std::u16string S(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s; ++s) out += static_cast<char16_t>(*s);
    return out;
}

TEST(SmsChatMessages, ARoutedMessageAsAHistoryEntry) {
    const Bytes m = Routed("Bo: hi");
    SmsHistoryViewEntry* e = smschat_received_entry(m.data(), m.size());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->reference, 0);
    EXPECT_EQ(e->parts, 1);
    EXPECT_EQ(e->position, 1);
    EXPECT_EQ(e->direction, SMS_HISTORY_RECEIVED);
    EXPECT_EQ(e->shown_now, 1);
    EXPECT_EQ(e->title, TEXT_ID(SMSCHAT_TXT_ENTRY_TITLE));
    EXPECT_EQ(e->middle, nullptr);
    EXPECT_EQ(e->soft_key, TEXT_ID(SMSCHAT_TXT_TITLE));
    EXPECT_EQ(S(e->text), u"Bo: hi");
    sms_history_entry_free(e);

    // No sub-block, another first sub-block, a message cut before its
    // sub-block: nothing.
    struct Bad {
        const char* what;
        Bytes bytes;
    } const bad[] = {
        {"no sub-block", Routed("x", 0)},
        {"a status report first", Routed("x", 1, SMS_SB_STATUS_REPORT)},
        {"cut after the count", Bytes(m.begin(), m.begin() + 4)},
        {"cut after the id", Bytes(m.begin(), m.begin() + 5)},
    };
    for (const Bad& b : bad) EXPECT_EQ(smschat_received_entry(b.bytes.data(), b.bytes.size()), nullptr) << b.what;
}

}  // namespace
}  // namespace sms_chat_msgs_test
