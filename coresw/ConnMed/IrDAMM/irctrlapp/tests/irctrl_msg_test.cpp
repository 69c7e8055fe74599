// The reading of the messages: each key at the length it needs and one
// byte short, and the fuzz entry's checks over every length of each key.
#include <gtest/gtest.h>

#include <vector>

#include "irctrl_msg.h"
#include "irctrl_msg_fuzz_entry.h"
#include "irctrlapp_ids.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(IrctrlMessageRead, EachKeyAtItsLengthAndOneShort) {
    struct Case {
        std::uint16_t key;
        // The last byte is the last one the reader needs, so dropping it must make the message too
        // short. The shortest case has 2 bytes, so n - 1 below stays above 0.
        Bytes bytes;  // exactly as long as is read
        std::uint16_t event;
    };
    // The bytes must also pass the reader's own choice: the menu case needs kind 3 in byte 4 to
    // give an event. The 0x4A06 case gives its event with 0x010C, not 12, so the value is not
    // filtered here.
    const Case cases[] = {
        {IRCTRL_KEY_SEQUENCE_IND, {0, 0x66}, IRCTRL_EV_SWITCH_ON},
        {IRCTRL_KEY_MENU, {0, 0x00, 0, 1, 3}, IRCTRL_EV_MENU_ON},
        {IRCTRL_KEY_ACC_MODE, {0, 0x12, 8}, IRCTRL_EV_USE_VALUE},
        {IRCTRL_KEY_4A06, {0, 0x06, 0x01, 0x0C}, IRCTRL_EV_VALUE_4A},
        {IRCTRL_KEY_START_REPLY, {1, 0x04, 0x14, 0}, IRCTRL_EV_START_REPLY},
        {IRCTRL_KEY_LINK_STATUS, {0, 0x0B, 0x14, 0, 1}, IRCTRL_EV_LINK_STATUS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const auto n = static_cast<std::uint32_t>(c.bytes.size());
        const IrctrlMessage whole = irctrl_message_read(c.key, c.bytes.data(), n);
        EXPECT_FALSE(whole.too_short);
        EXPECT_EQ(whole.event, c.event);
        // The buffer still holds the dropped byte behind the given length, so a reader that looked
        // past n - 1 would find a valid message and fail here.
        const IrctrlMessage cut = irctrl_message_read(c.key, c.bytes.data(), n - 1);
        EXPECT_TRUE(cut.too_short);
        EXPECT_EQ(cut.event, 0);
    }
    // High byte first: 1 * 256 + 12 = 268 = 0x010C.
    EXPECT_EQ(irctrl_message_read(IRCTRL_KEY_4A06, Bytes{0, 6, 1, 12}.data(), 4).value, 0x010C);
    EXPECT_EQ(irctrl_message_read(IRCTRL_KEY_MENU, Bytes{0, 0, 0, 1, 4}.data(), 5).event, 0);
    // The mode answer: its use value when it has one.
    const IrctrlMessage answer = irctrl_message_read(IRCTRL_KEY_ACC_READ, Bytes{0, 0x11, 8, 0}.data(), 4);
    EXPECT_TRUE(answer.acc_answer);
    EXPECT_EQ(answer.use_value, 8);
    // Two bytes still count as an answer; the use value then reads as 0, which does not block.
    const IrctrlMessage bare = irctrl_message_read(IRCTRL_KEY_ACC_READ, Bytes{0, 0x11}.data(), 2);
    EXPECT_TRUE(bare.acc_answer);
    EXPECT_EQ(bare.use_value, 0);
    // Another key is not read.
    const IrctrlMessage other = irctrl_message_read(0xD70C, Bytes{0, 0x0C, 0x14, 0, 1}.data(), 5);
    // An unknown key is told apart from a cut message: no event, but not too short either.
    EXPECT_FALSE(other.too_short);
    EXPECT_EQ(other.event, 0);
}

TEST(IrctrlMessageRead, FuzzEntryOverEveryLength) {
    for (std::uint16_t key : {IRCTRL_KEY_SEQUENCE_IND, IRCTRL_KEY_MENU, IRCTRL_KEY_ACC_READ, IRCTRL_KEY_ACC_MODE,
                              IRCTRL_KEY_4A06, IRCTRL_KEY_START_REPLY, IRCTRL_KEY_LINK_STATUS, std::uint16_t{0xD70C}}) {
        for (std::size_t n = 0; n <= 8; ++n) {
            // The entry's input starts with the key, high byte first (0xD7, 0x0B for 0xD70B); the
            // n message bytes follow.
            Bytes input = {static_cast<std::uint8_t>(key >> 8), static_cast<std::uint8_t>(key)};
            // Byte 4 is 3 so that menu messages of 5 bytes or more reach the kind that gives an
            // event; the others count up from 0x10.
            for (std::size_t i = 0; i < n; ++i) input.push_back(static_cast<std::uint8_t>(i == 4 ? 3 : 0x10 + i));
            EXPECT_EQ(irctrl_msg_fuzz_one(input.data(), input.size()), 0);
        }
    }
}

}  // namespace
