// The sender's intake fuzz entry under the regular sanitizer build: the
// intake at its limits (a text of 540 units kept as 539, a number of 25
// characters kept as its last 21, an e-mail text built to at most 539),
// then inputs that run the entry over every request kind, long texts and
// picture sizes around the 420-byte block, and pseudo-random ones.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "os_mem.h"
#include "sms_msg.h"
#include "sms_sender.h"
#include "sms_sender_fuzz_entry.h"

namespace sms_sender_fuzz_replay_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads up to the terminator, and a null pointer gives an empty string, so comparing the result
// can't tell a null buffer from an empty one.
std::u16string Of(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s; ++s) out += static_cast<char16_t>(*s);
    return out;
}

// Owns one bare instance for an intake call. The block is zeroed because smssend_intake expects
// that, and because the destructor hands it to smssend_intake_free even when a failed ASSERT
// leaves the test early.
struct Intake {
    smssendApplication* a;
    Intake() : a(static_cast<smssendApplication*>(os_block_alloc(sizeof(smssendApplication)))) {
        std::memset(static_cast<void*>(a), 0, sizeof *a);
    }
    ~Intake() {
        // The work buffers hang off the instance, so they go back before the block that holds
        // their pointers.
        smssend_intake_free(a);
        os_block_dealloc(a);
    }
};

TEST(SmsSenderIntake, PlainRequestAtItsLimits) {
    // 539 units just fit the 540-unit buffer with their terminator, 540 is the first length to
    // lose a character, and 2000 is far over.
    for (const std::size_t units : {std::size_t{539}, std::size_t{540}, std::size_t{2000}}) {
        SCOPED_TRACE(units);
        const std::u16string text(units, u'x');
        SmsSendRequest r{};
        // 25 characters: dropping the leading "0049" leaves "+" and 20 digits, which is the limit
        // of 21.
        r.number = reinterpret_cast<const ucs2_char*>(u"0049+12345678901234567890");
        r.text = reinterpret_cast<const ucs2_char*>(text.c_str());
        Intake in;
        ASSERT_TRUE(smssend_intake(in.a, SMSSEND_START_PLAIN, &r));
        EXPECT_EQ(Of(in.a->text).size(), 539u);
        EXPECT_EQ(Of(in.a->recipient), u"+12345678901234567890");
        EXPECT_FALSE(in.a->flags & SMSSEND_F_ASK_RECIPIENT);
    }
    SmsSendRequest r{};
    r.number = reinterpret_cast<const ucs2_char*>(u"123456789012345678901");  // 21: kept whole
    Intake in;
    ASSERT_TRUE(smssend_intake(in.a, SMSSEND_START_PLAIN, &r));
    EXPECT_EQ(Of(in.a->recipient), u"123456789012345678901");
    // ask_recipient is still 0 in the request, so the flag expected below can only come from the
    // empty number.
    r.number = reinterpret_cast<const ucs2_char*>(u"");
    Intake empty;
    ASSERT_TRUE(smssend_intake(empty.a, SMSSEND_START_PLAIN, &r));
    EXPECT_TRUE(empty.a->flags & SMSSEND_F_ASK_RECIPIENT) << "an empty number is asked";
}

TEST(SmsSenderIntake, EmailTextIsBuiltWithinTheBuffer) {
    // Longer than the buffer by itself, so the text is cut both with the address in front and
    // without it.
    const std::u16string body(1000, u'b');
    SmsEmailSendRequest r{};
    r.address = reinterpret_cast<const ucs2_char*>(u"me@example.com");
    r.subject = reinterpret_cast<const ucs2_char*>(u"Subject");
    r.body = reinterpret_cast<const ucs2_char*>(body.c_str());
    Intake in;
    ASSERT_TRUE(smssend_intake(in.a, SMSSEND_START_EMAIL, &r));
    const std::u16string t = Of(in.a->text);
    EXPECT_EQ(t.size(), 539u);
    EXPECT_EQ(t.substr(0, 14), u"me@example.com");
    EXPECT_EQ(in.a->message_type, 0x32);
    EXPECT_FALSE(in.a->flags & SMSSEND_F_ASK_RECIPIENT);
    // The subject stays set, yet the body alone is expected as the text.
    r.address = nullptr;
    Intake asked;
    ASSERT_TRUE(smssend_intake(asked.a, SMSSEND_START_EMAIL, &r));
    EXPECT_TRUE(asked.a->flags & SMSSEND_F_ASK_RECIPIENT);
    EXPECT_EQ(Of(asked.a->text), body.substr(0, 539)) << "the body alone";
}

// Low byte first: 540 (0x021C) becomes 1C 02.
Bytes Le16(std::uint16_t v) { return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}; }

TEST(SmsSenderIntakeFuzzReplay, RequestsOfEveryKindRunClean) {
    for (std::uint8_t pick = 0; pick < 3; ++pick) {
        for (const std::uint16_t length : {std::uint16_t{0}, std::uint16_t{539}, std::uint16_t{540},
                                           std::uint16_t{1200}}) {
            Bytes input{pick, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
            for (int field = 0; field < 3; ++field) {
                const Bytes l = Le16(length);
                input.insert(input.end(), l.begin(), l.end());
                // The length counts 16-bit units, so a field of 540 takes 2 + 1080 bytes.
                for (std::uint16_t i = 0; i < length; ++i) input.insert(input.end(), {'a', 0});
            }
            // With an empty text item the block is 1 + 3 + 4 + 412 = 420 bytes, exactly full; 413
            // is one byte over.
            for (const std::uint16_t picture : {std::uint16_t{412}, std::uint16_t{413}, std::uint16_t{2999}}) {
                Bytes with = input;
                with.insert(with.end(), {72, 28});
                const Bytes l = Le16(picture);
                with.insert(with.end(), l.begin(), l.end());
                with.resize(with.size() + picture, 0x5A);
                ASSERT_EQ(sms_sender_fuzz_one(with.data(), with.size()), 0);
            }
        }
    }
    // The fixed seed repeats the same inputs on each run, so a failure can be reproduced.
    std::mt19937 random(102);
    Bytes input;
    for (int i = 0; i < 3000; ++i) {
        // Every tenth input has up to 2999 bytes, the others at most 59; a length of 0 also
        // occurs.
        input.resize(i % 10 == 0 ? random() % 3000 : random() % 60);
        for (auto& b : input) b = static_cast<std::uint8_t>(random());
        ASSERT_EQ(sms_sender_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace
}  // namespace sms_sender_fuzz_replay_test
