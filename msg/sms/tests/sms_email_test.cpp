// E-mail short message texts: building with and without a subject, the
// cut at 539 characters, the room for the body, the address check, the
// splitting of received texts (which leaves the text as it was) and the
// recognition of e-mail messages by their PID or the gateway number.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "os_mem.h"
#include "sms_email.h"
#include "sms_msg.h"
#include "sms_test_support.h"
#include "sms_ui_params.h"

namespace sms_email_test {

namespace {

using sms_test::Of;
using sms_test::U;

// Copies the text out and frees the block before returning, so the tests compare plain strings and
// own nothing. A null result counts as a failure here, whatever the arguments, since even three
// nulls build a text.
std::u16string Built(const char16_t* address, const char16_t* subject, const char16_t* body) {
    ucs2_char* t = sms_email_text_build(U(address), U(subject), U(body));
    EXPECT_NE(t, nullptr);
    // The block size does not follow the text's length: even the single space built from three
    // nulls must come in a block of SMS_EMAIL_TEXT_BYTES or more.
    EXPECT_GE(os_block_requested_size(t), SMS_EMAIL_TEXT_BYTES);
    std::u16string out = Of(t);
    sms_buf_free(t);
    return out;
}

// The closing parenthesis itself parts the subject from the body, so no space follows it; without
// a subject one space stands between address and body. A null subject counts as an empty one.
TEST(SmsEmailText, BuildsTheAddressTheSubjectInParenthesesAndTheBody) {
    struct Case {
        const char16_t *address, *subject, *body;
        std::u16string text;
    } cases[] = {
        {u"pat@x.test", u"Hi there", u"See you", u"pat@x.test (Hi there)See you"},
        {u"pat@x.test", u"", u"See you", u"pat@x.test See you"},
        {u"pat@x.test", nullptr, u"See you", u"pat@x.test See you"},
        {u"pat@x.test", u"Hi", nullptr, u"pat@x.test (Hi)"},
        {nullptr, nullptr, nullptr, u" "},
    };
    for (const Case& c : cases) EXPECT_EQ(Built(c.address, c.subject, c.body), c.text);
}

TEST(SmsEmailText, ABodyThatDoesNotFitIsCutAt539CharactersInAll) {
    const std::u16string address = u"pat@x.test";  // 10, and " (Hi)": 15 in front of the body
    // Around the limit: 15 + 524 = 539 fits whole, a body of 525 loses one character and one of
    // 600 loses 61.
    for (std::size_t body : {524u, 525u, 600u}) {
        const std::u16string b(body, u'b');
        const std::u16string t = Built(address.c_str(), u"Hi", b.c_str());
        EXPECT_EQ(t.size(), std::min<std::size_t>(15 + body, SMS_EMAIL_TEXT_MAX)) << body;
        // The cut falls on the end of the body; the address and the subject in front of it stay
        // whole.
        EXPECT_EQ(t.substr(0, 15), u"pat@x.test (Hi)");
    }
    const std::u16string b(528, u'b');  // 10 + 1 + 528 = 539: kept whole
    EXPECT_EQ(Built(address.c_str(), nullptr, b.c_str()), address + u" " + b);
    // 10 + 1 + 529 = 540, so the last b goes and the result equals the text built from 528.
    const std::u16string longer(529, u'b');
    EXPECT_EQ(Built(address.c_str(), nullptr, longer.c_str()), address + u" " + b);
}

TEST(SmsEmailText, TheRoomForTheBodyCountsTheSeparators) {
    // With a subject, three characters go to the space and the two parentheses, which leaves 145.
    // Without one only the space is taken off, which leaves 149.
    EXPECT_EQ(sms_email_body_room(160, U(u"Hi"), U(u"pat@x.test")), 160 - 10 - 2 - 3);
    EXPECT_EQ(sms_email_body_room(160, U(u""), U(u"pat@x.test")), 160 - 10 - 1);
    // The space counts even without an address and a subject, because the builder writes it then
    // too.
    EXPECT_EQ(sms_email_body_room(160, nullptr, nullptr), 159);
    // The result is not held at 0: 15 characters in front of the body against a limit of 5 give
    // -10, so a caller has to reckon with a room below zero.
    EXPECT_EQ(sms_email_body_room(5, U(u"Hi"), U(u"pat@x.test")), 5 - 15);
    // A body of exactly the room fills the limit with the separators.
    const std::u16string body(160 - 10 - 2 - 3, u'b');
    EXPECT_EQ(Built(u"pat@x.test", u"Hi", body.c_str()).size(), 160u);
}

// A count of 0 means up to the terminator. "a@b c" is therefore refused with 0 and with 4, which
// both take in the space, and accepted with 3, which ends behind "a@b".
TEST(SmsEmailText, AnAddressHasOneAtNeitherFirstNorLastAndNoSpace) {
    struct Case {
        const char16_t* text;
        std::uint32_t count;
        bool valid;
    } cases[] = {
        {u"a@b", 0, true},         {u"pat@x.test", 0, true}, {u"@ab", 0, false},  {u"ab@", 0, false},
        {u"a@@b", 0, false},       {u"a@b@c", 0, false},     {u"a b@c", 0, false}, {u"", 0, false},
        {u"ab", 0, false},         {u"a@b c", 3, true},      {u"a@b c", 4, false}, {u"a@b c", 0, false},
        {u"ab@c", 3, false},  // the @ is the last of the three
        {u"a@b", 10, true},   // a count beyond the end stops at the end
    };
    for (const Case& c : cases)
        EXPECT_EQ(sms_email_address_valid(U(c.text), c.count), c.valid) << sms_test::Narrow(c.text) << " " << c.count;
    EXPECT_FALSE(sms_email_address_valid(nullptr, 0));
}

// Holds copies of the parsed parts, so they can be compared after the parser's result is freed. An
// empty optional stands for a null field, which keeps an absent part apart from an empty string.
struct Fields {
    std::optional<std::u16string> name, address, subject, body;
    bool operator==(const Fields&) const = default;
};
std::optional<std::u16string> Opt(const ucs2_char* s) {
    return s ? std::optional<std::u16string>(Of(s)) : std::nullopt;
}
// Nothing can be missing on two levels: an empty result means the parser refused the whole text,
// while a Fields with empty members means it found an address but not those parts. The copy taken
// first shows whether parsing wrote into the text.
std::optional<Fields> Parse(const std::u16string& text) {
    const std::u16string before = text;
    SmsEmailFields* f = sms_email_text_parse(U(text.c_str()));
    EXPECT_EQ(text, before);
    if (!f) return std::nullopt;
    Fields out{Opt(f->name), Opt(f->address), Opt(f->subject), Opt(f->body)};
    // The copies in `out` have to be made before this call, as the strings are reached through f.
    sms_email_fields_free(f);
    return out;
}

TEST(SmsEmailText, SplitsANameAnAddressASubjectAndABody) {
    // Serves on both levels: inside Fields it is an absent part, in place of Fields it is a
    // refused text.
    const auto none = std::nullopt;
    struct Case {
        std::u16string text;
        std::optional<Fields> fields;
    } cases[] = {
        {u"Pat Doe <pat@x.test> (Hi there) See you ", Fields{u"Pat Doe", u"pat@x.test", u"Hi there", u"See you"}},
        {u"  Pat  < pat@x.test >   (Hi)   body", Fields{u"Pat", u"pat@x.test", u"Hi", u"body"}},
        {u"<pat@x.test> body", Fields{none, u"pat@x.test", none, u"body"}},
        {u"pat@x.test (Hi) See you", Fields{none, u"pat@x.test", u"Hi", u"See you"}},
        {u"pat@x.test(Hi)See you", Fields{none, u"pat@x.test", u"Hi", u"See you"}},
        {u"pat@x.test##Hi there#See you", Fields{none, u"pat@x.test", u"Hi there", u"See you"}},
        {u"pat@x.test ##Hi# See you", Fields{none, u"pat@x.test", u"Hi", u"See you"}},
        {u"pat@x.test See you", Fields{none, u"pat@x.test", none, u"See you"}},
        {u"pat@x.test", Fields{none, u"pat@x.test", none, none}},
        {u"pat@x.test   ", Fields{none, u"pat@x.test", none, none}},
        {u"pat@x.test (Hi)", Fields{none, u"pat@x.test", u"Hi", none}},
        {u"pat@x.test (Hi", Fields{none, u"pat@x.test", u"Hi", none}},  // an open subject runs to the end
        {u"pat@x.test () body", Fields{none, u"pat@x.test", none, u"body"}},
        {u"pat@x.test # body", Fields{none, u"pat@x.test", none, u"# body"}},
        // The text's own letters stay: nothing stands in for the @.
        {u"Quinn@Quay.test Quick", Fields{none, u"Quinn@Quay.test", none, u"Quick"}},
        // No result: two @, a space in the address, empty brackets, an
        // unclosed bracket, a < in a bare address, no address at all.
        {u"pat@x@y.test body", none},
        {u"Pat <pat @x.test> body", none},
        {u"Pat <> body", none},
        {u"Pat <pat@x.test body", none},
        {u"pat@x<y.test body", none},
        {u"just a text", none},
        {u"pQx.test body", none},
        {u"", none},
        {u"@x.test", none},
    };
    // Spaces around each part are dropped, but those inside a name, subject or body stay. A
    // subject comes in parentheses or between ## and #; a single # opens none and stays in the
    // body. Empty parentheses are consumed and give no subject, not an empty one.
    for (const Case& c : cases) EXPECT_EQ(Parse(c.text), c.fields) << sms_test::Narrow(c.text);
    EXPECT_EQ(sms_email_text_parse(nullptr), nullptr);
}

// The test is symmetric: the shorter number must be the whole tail of the longer. "91234" and
// "8234" share the tail "234", but the 8 meets a 1, so they do not match.
TEST(SmsEmailText, EndsMatchWhenOneEndsWithTheWholeOfTheOther) {
    struct Case {
        const char16_t *a, *b;
        bool match;
    } cases[] = {
        {u"+441234567", u"1234567", true}, {u"1234567", u"+441234567", true}, {u"1234", u"1234", true},
        {u"1234", u"1235", false},         {u"91234", u"8234", false},        {u"", u"", true},
    };
    for (const Case& c : cases) EXPECT_EQ(sms_address_ends_match(U(c.a), U(c.b)), c.match);
    // A null number matches nothing, unlike two empty ones, which match each other.
    EXPECT_FALSE(sms_address_ends_match(nullptr, U(u"1")));
    EXPECT_FALSE(sms_address_ends_match(U(u"1"), nullptr));
}

// Gives each test a fresh phone and a gateway state of 0. The state is reset on both sides because
// it lives outside the fixture: a positive one left behind would make the next test see a cached
// gateway number.
class SmsEmailMessage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sms_test::FreshPhone());
        sms_email_gateway_state_set(0);
    }
    void TearDown() override {
        sms_email_gateway_state_set(0);
        pmm_stop();
    }
    // Stores the number as 21 zero-filled characters, 42 bytes. An empty string thus clears the
    // item, and a number of exactly 21 characters is stored without a terminator.
    static void Gateway(const std::u16string& number) {
        std::u16string stored = number;
        stored.resize(21, u'\0');
        ASSERT_TRUE(msg_sett_write(MSG_SETT_EMAIL_GATEWAY, stored.data(), 42));
    }
    // The text pointer is stored as given, so the caller's string must outlive the message. The
    // address is cut to SMS_ADDRESS_LEN - 1 characters, and the zeroed array supplies its
    // terminator.
    static SmsMessage Message(std::uint8_t kind, std::uint8_t pid, const char16_t* address, ucs2_char* text) {
        SmsMessage m{};
        m.kind = kind;
        m.pid = pid;
        for (std::size_t i = 0; address[i] && i + 1 < SMS_ADDRESS_LEN; ++i) m.address[i] = address[i];
        m.text = text;
        return m;
    }
    // As a member it exists before SetUp runs and is destroyed after TearDown, so it spans the
    // phone's whole life up to pmm_stop.
    PmmTestFolder folder;
};

TEST_F(SmsEmailMessage, APid50OrAReceivedMessageFromTheGatewayIsAnEmail) {
    std::u16string text = u"pat@x.test (Quiz) Queen";
    const std::u16string before = text;
    ucs2_char* t = const_cast<ucs2_char*>(U(text.c_str()));
    struct Case {
        std::uint8_t kind, pid;
        const char16_t* originator;
        const char16_t* gateway;  // null: none stored
        bool email;
    } cases[] = {
        {SMS_KIND_SUBMIT, SMS_PID_EMAIL, u"", nullptr, true},
        {SMS_KIND_DELIVER, SMS_PID_EMAIL, u"123", nullptr, true},
        {SMS_KIND_DELIVER, 0, u"+44700500", u"700500", true},  // the originator ends with the gateway number
        {SMS_KIND_DELIVER, 0, u"500", u"+44700500", true},     // and the other way round
        {SMS_KIND_DELIVER, 0, u"+44700501", u"700500", false},
        {SMS_KIND_DELIVER, 0, u"+44700500", nullptr, false},   // no gateway number
        {SMS_KIND_SUBMIT, 0, u"700500", u"700500", false},     // an own message needs the PID
        {SMS_KIND_STATUS_REPORT, 0, u"700500", u"700500", false},
    };
    for (const Case& c : cases) {
        // Written anew for each case, with zeros for "none stored", so no case sees the number of
        // the one before. The state of 0 from SetUp makes the lookup read it again.
        Gateway(c.gateway ? c.gateway : u"");
        const SmsMessage m = Message(c.kind, c.pid, c.originator, t);
        SmsEmailFields* f = sms_msg_email_fields_get(&m);
        EXPECT_EQ(f != nullptr, c.email) << int(c.kind) << " " << int(c.pid) << " " << sms_test::Narrow(c.originator);
        if (f) {
            EXPECT_EQ(Of(f->address), u"pat@x.test");
            EXPECT_EQ(Of(f->subject), u"Quiz");
            EXPECT_EQ(Of(f->body), u"Queen");
        }
        // Also reached with null for the cases that are no e-mail, so freeing null must be
        // harmless.
        sms_email_fields_free(f);
        EXPECT_EQ(text, before) << "the message's text is left as it was";
    }
    // No text, or no address in it.
    Gateway(u"700500");
    // PID and originator both mark this message as e-mail, so the null results here come from the
    // text alone: first none, then one without an address.
    SmsMessage m = Message(SMS_KIND_DELIVER, SMS_PID_EMAIL, u"700500", nullptr);
    EXPECT_EQ(sms_msg_email_fields_get(&m), nullptr);
    std::u16string plain = u"no address here";
    m.text = const_cast<ucs2_char*>(U(plain.c_str()));
    EXPECT_EQ(sms_msg_email_fields_get(&m), nullptr);
    EXPECT_EQ(sms_msg_email_fields_get(nullptr), nullptr);
}

TEST_F(SmsEmailMessage, TheGatewayNumberIsReadAgainWhileTheStateIsNotPositive) {
    const ucs2_char* number = nullptr;
    std::int8_t set = 99;
    EXPECT_FALSE(sms_email_gateway_get(&number, &set)) << "nothing stored: item 1 is zeros";
    EXPECT_EQ(number, nullptr);

    Gateway(u"700500");
    ASSERT_TRUE(sms_email_gateway_get(&number, &set));
    EXPECT_EQ(Of(number), u"700500");
    EXPECT_EQ(set, 0);

    // A negative state reads again just as 0 does, and the lookup reports the state without
    // changing it.
    sms_email_gateway_state_set(-1);
    Gateway(u"700600");
    ASSERT_TRUE(sms_email_gateway_get(&number, &set));
    EXPECT_EQ(Of(number), u"700600");
    EXPECT_EQ(set, -1);

    // A positive state keeps the cached number.
    sms_email_gateway_state_set(2);
    // The new number is stored but not seen: the lookup still gives 700600, read before the state
    // became positive.
    Gateway(u"700700");
    ASSERT_TRUE(sms_email_gateway_get(&number, &set));
    EXPECT_EQ(Of(number), u"700600");
    EXPECT_EQ(set, 2);
    EXPECT_EQ(sms_email_gateway_state_get(), 2);

    // A stored number of 21 characters without a terminator is cut there.
    sms_email_gateway_state_set(0);
    Gateway(std::u16string(21, u'7'));
    // The state output may be null when the caller wants only the number.
    ASSERT_TRUE(sms_email_gateway_get(&number, nullptr));
    EXPECT_EQ(Of(number), std::u16string(21, u'7'));
}

}  // namespace

}  // namespace sms_email_test
