// Message attributes and the names of message files: the name's fields at
// their limits, the escaping, names for MMS messages, and names from the
// file system that end inside their fields.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine_heap.h"
#include "engine_test_support.h"
#include "message_name_codec.h"
#include "mms_address.h"
#include "mms_header_fields.h"
#include "mms_message.h"

namespace message_name_codec_test {
namespace {

using Units = std::u16string;

class MessageName : public engine_test::EngineHeapCase {};

// The pointer is good only as long as s. A temporary, as in U(u"Hi"), lives to the end of the full
// expression, which covers the call it is passed to but not a pointer kept for later.
const ucs2_char* U(const Units& s) { return reinterpret_cast<const ucs2_char*>(s.c_str()); }

// Keeps a missing text (nullopt) apart from an empty one, which a plain string would merge.
std::optional<Units> Text(const ucs2_char* text) {
    if (!text) return std::nullopt;
    return Units(reinterpret_cast<const char16_t*>(text));
}

// Takes over a name from the codec: copies it and gives the block back with engine_free. The null
// case returns by hand because gtest's ASSERT macros cannot be used in a function that returns a
// value.
Units TakeName(ucs2_char* name) {
    EXPECT_NE(name, nullptr);
    if (!name) return {};
    Units s(reinterpret_cast<const char16_t*>(name));
    engine_free(name);
    return s;
}

struct EngineDelete {
    void operator()(MessageAttributes* p) const { delete p; }
};
using Attributes = std::unique_ptr<MessageAttributes, EngineDelete>;

// The name in a block of exactly its units and terminator, decoded: a read
// past the name is the sanitizer's to report.
Attributes Decode(const Units& name) {
    std::unique_ptr<ucs2_char[]> exact(new ucs2_char[name.size() + 1]);
    std::copy(name.begin(), name.end(), exact.get());
    exact[name.size()] = 0;
    // The block is freed on return, before the tests read the texts, so attributes that pointed
    // into the name would be caught by the sanitizer too.
    return Attributes(MessageNameCodec::Decode(exact.get()));
}

// A name is number and time in hex, 8 characters each and padded with spaces, a hex digit each for
// type and state, then a two-character decimal length before the subject and another before the
// address.
TEST_F(MessageName, TheFieldsStandAtTheirPlacesAndReadBack) {
    const Units name = TakeName(MessageNameCodec::Name(0x1A2B, 0x5A3C1, 4, 2, U(u"Hi"), nullptr));
    // 8 + 8 + 2 + 2 + 2 + 2 characters.
    EXPECT_EQ(name, u"1A2B    5A3C1   422 Hi0 ");
    EXPECT_EQ(name.size(), 24u);
    const Attributes a = Decode(name);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->key.message_number, 0x1A2Bu);
    // Neither the file id nor the size is part of the name, so both read back as 0.
    EXPECT_EQ(a->key.file_id, 0u);
    EXPECT_EQ(a->time, 0x5A3C1u);
    EXPECT_EQ(a->type, 4u);
    EXPECT_EQ(a->state, 2u);
    EXPECT_EQ(a->size, 0u);
    EXPECT_EQ(Text(a->Subject()), u"Hi");
    EXPECT_EQ(Text(a->Address()), std::nullopt);
    EXPECT_EQ(MessageNameCodec::MessageNumberOf(U(name)), 0x1A2Bu);
    EXPECT_EQ(MessageNameCodec::TypeOf(U(name)), 4u);
    // Type in the high four bits and state in the low: 4 and 2 give 0x42.
    EXPECT_EQ(MessageNameCodec::TypeAndStateOf(U(name)), 0x42u);
}

TEST_F(MessageName, NumbersTypesAndStatesAtTheirLimits) {
    struct Case {
        std::uint32_t number, time, type, state;
        Units head;  // the first 18 characters
        // What Decode gives back, where it differs from what went in.
        std::uint32_t number_back, type_back, state_back;
    };
    const std::vector<Case> cases = {
        {0, 0, 0, 0, u"0       0       0 ", 0, 0, 0},
        {0x7FFFFFFF, 0x12345678, 12, 3, u"7FFFFFFF12345678C3", 0x7FFFFFFF, 12, 3},
        // The top bit does not survive: the number reads as the largest
        // positive one.
        {0x80000000, 1, 15, 15, u"800000001       FF", 0x7FFFFFFF, 15, 15},
        {0xFFFFFFFF, 1, 6, 0, u"FFFFFFFF1       60", 0x7FFFFFFF, 6, 0},
        // Only the low 4 bits of the state and of the type.
        {1, 1, 0x1F, 0x12, u"1       1       F2", 1, 15, 2},
    };
    for (const Case& c : cases) {
        const Units name = TakeName(MessageNameCodec::Name(c.number, c.time, c.type, c.state, nullptr, nullptr));
        EXPECT_EQ(name.substr(0, 18), c.head);
        // A null subject or address is written as length 0 with its padding space.
        EXPECT_EQ(name.substr(18), u"0 0 ");
        const Attributes a = Decode(name);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->key.message_number, c.number_back) << std::hex << c.number;
        EXPECT_EQ(a->time, c.time);
        EXPECT_EQ(a->type, c.type_back);
        EXPECT_EQ(a->state, c.state_back);
        EXPECT_EQ(a->Subject(), nullptr);
    }
}

// At most 39 characters of subject and 38 of address are kept. The lengths 9 and 10 lie on either
// side of the change from one digit and a space to two digits.
TEST_F(MessageName, SubjectAndAddressAreCutToTheirLimits) {
    struct Case {
        std::size_t subject, address;  // lengths given
        std::size_t subject_kept, address_kept;
    };
    const std::vector<Case> cases = {
        {9, 1, 9, 1}, {10, 10, 10, 10}, {39, 38, 39, 38}, {40, 39, 39, 38}, {50, 60, 39, 38},
    };
    for (const Case& c : cases) {
        Units subject, address;
        // The characters run in sequence, so a text cut at the wrong end or read from a wrong
        // offset does not compare equal.
        for (std::size_t i = 0; i < c.subject; ++i) subject += static_cast<char16_t>(u'a' + i % 26);
        for (std::size_t i = 0; i < c.address; ++i) address += static_cast<char16_t>(u'0' + i % 10);
        const Units name = TakeName(MessageNameCodec::Name(1, 2, 6, 2, U(subject), U(address)));
        std::u16string expected_tail;
        auto decimal = [](std::size_t n) {
            std::u16string s;
            for (char ch : std::to_string(n)) s += static_cast<char16_t>(ch);
            // A one-digit length is padded to two characters: 9 becomes "9 ", 39 stays "39".
            if (n < 10) s += u' ';
            return s;
        };
        // The length written is that of the text kept: a subject of 50 gives "39" and its first 39
        // characters.
        expected_tail = decimal(c.subject_kept) + subject.substr(0, c.subject_kept) + decimal(c.address_kept) +
                        address.substr(0, c.address_kept);
        EXPECT_EQ(name.substr(18), expected_tail) << c.subject << " " << c.address;
        EXPECT_LE(name.size(), MESSAGE_NAME_UNITS - 1);
        const Attributes a = Decode(name);
        ASSERT_TRUE(a);
        EXPECT_EQ(Text(a->Subject()), subject.substr(0, c.subject_kept));
        EXPECT_EQ(Text(a->Address()), address.substr(0, c.address_kept));
    }
    // The longest name fills the buffer but for its terminator.
    const Units longest = TakeName(MessageNameCodec::Name(0xFFFFFFFF, 0xFFFFFFFF, 15, 15,
                                                          U(Units(50, u's')), U(Units(50, u'a'))));
    // 18 for number, time, type and state, 2 + 39 for the subject and 2 + 38 for the address make
    // 99.
    EXPECT_EQ(longest.size(), 99u);
}

TEST_F(MessageName, CharactersTheFileSystemRefusesAreEscapedAndReadBack) {
    // Each refused character becomes U+2F00 plus its ASCII code: '/' is 0x2F and becomes U+2F2F.
    // One unit stands for one unit, so the lengths 4 and 7 are those of the plain texts.
    const Units name = TakeName(MessageNameCodec::Name(1, 1, 6, 2, U(u"a/b?"), U(u"\"*:<>\\|")));
    EXPECT_EQ(name, u"1       1       62"
                    u"4 a\u2F2Fb\u2F3F"
                    u"7 \u2F22\u2F2A\u2F3A\u2F3C\u2F3E\u2F5C\u2F7C");
    const Attributes a = Decode(name);
    ASSERT_TRUE(a);
    EXPECT_EQ(Text(a->Subject()), u"a/b?");
    EXPECT_EQ(Text(a->Address()), u"\"*:<>\\|");
    // A subject character equal to an escaped one reads back as the ASCII
    // character; one next to them is kept.
    const Units kept = TakeName(MessageNameCodec::Name(1, 1, 6, 2, U(u"\u2F22\u2F23\u2F7C"), nullptr));
    const Attributes b = Decode(kept);
    ASSERT_TRUE(b);
    // Reading back cannot tell an original U+2F22 from an escaped quote, so it gives the quote.
    // U+2F23 would stand for '#', which is not escaped, and stays as it is.
    EXPECT_EQ(Text(b->Subject()), u"\"\u2F23|");
}

// Names from the file system that end inside a field: every field is read
// only inside the name.
TEST_F(MessageName, ANameEndingInsideAFieldGivesOnlyWhatItHolds) {
    struct Case {
        const char* what;
        Units name;
        // byte is type and state together, as TypeAndStateOf returns them.
        std::uint32_t number, time, byte;
        // A text is given whole or not at all: "3 Hi" claims three characters where two are left,
        // so there is no subject, and nothing after it is read as an address.
        std::optional<Units> subject, address;
    };
    const std::vector<Case> cases = {
        {"empty", u"", 0, 0, 0, std::nullopt, std::nullopt},
        {"inside the number", u"1A", 0x1A, 0, 0, std::nullopt, std::nullopt},
        {"number of 8 digits, nothing after", u"1234ABCD", 0x1234ABCD, 0, 0, std::nullopt, std::nullopt},
        {"inside the time", u"1A2B    5A", 0x1A2B, 0x5A, 0, std::nullopt, std::nullopt},
        {"inside the type and state", u"1A2B    5A3C1   4", 0x1A2B, 0x5A3C1, 4, std::nullopt, std::nullopt},
        {"inside the subject length", u"1A2B    5A3C1   422", 0x1A2B, 0x5A3C1, 0x42, std::nullopt, std::nullopt},
        {"subject length past the end", u"1A2B    5A3C1   429 Hi", 0x1A2B, 0x5A3C1, 0x42, std::nullopt, std::nullopt},
        {"subject one past the end", u"1A2B    5A3C1   423 Hi", 0x1A2B, 0x5A3C1, 0x42, std::nullopt, std::nullopt},
        {"subject up to the end", u"1A2B    5A3C1   422 Hi", 0x1A2B, 0x5A3C1, 0x42, u"Hi", std::nullopt},
        {"inside the address length", u"1A2B    5A3C1   422 Hi3", 0x1A2B, 0x5A3C1, 0x42, u"Hi", std::nullopt},
        {"address one past the end", u"1A2B    5A3C1   422 Hi3 ab", 0x1A2B, 0x5A3C1, 0x42, u"Hi", std::nullopt},
        {"address length past the end", u"1A2B    5A3C1   422 Hi37ab", 0x1A2B, 0x5A3C1, 0x42, u"Hi", std::nullopt},
        {"address up to the end", u"1A2B    5A3C1   422 Hi2 ab", 0x1A2B, 0x5A3C1, 0x42, u"Hi", u"ab"},
        {"characters after the address", u"1A2B    5A3C1   422 Hi2 abcd", 0x1A2B, 0x5A3C1, 0x42, u"Hi", u"ab"},
        {"spaces and other characters", u"  1A    xyz     Z 0 0 ", 0, 0, 0, std::nullopt, std::nullopt},
        {"lower-case digits", u"1a2b    5a3c1   c3", 0x1A2B, 0x5A3C1, 0xC3, std::nullopt, std::nullopt},
    };
    // Every name here yields attributes, even the empty one, with 0 for fields it does not hold. A
    // number stops at the first character that is no hex digit, so a field that starts with spaces
    // or "xyz" is 0.
    for (const Case& c : cases) {
        const Attributes a = Decode(c.name);
        ASSERT_TRUE(a) << c.what;
        EXPECT_EQ(a->key.message_number, c.number) << c.what;
        EXPECT_EQ(a->time, c.time) << c.what;
        // The two digits are read as one number. A name that ends after the type digit "4"
        // therefore gives 0x04, which is type 0 and state 4, not type 4.
        EXPECT_EQ(a->type << 4 | a->state, c.byte) << c.what;
        EXPECT_EQ(Text(a->Subject()), c.subject) << c.what;
        EXPECT_EQ(Text(a->Address()), c.address) << c.what;
        // The static readers get a block of exact size as well, since they take the raw name and
        // do not go through the Decode helper.
        std::unique_ptr<ucs2_char[]> exact(new ucs2_char[c.name.size() + 1]);
        std::copy(c.name.begin(), c.name.end(), exact.get());
        exact[c.name.size()] = 0;
        EXPECT_EQ(MessageNameCodec::MessageNumberOf(exact.get()), c.number) << c.what;
        EXPECT_EQ(MessageNameCodec::TypeAndStateOf(exact.get()), c.byte) << c.what;
    }
    // Null is the one input here that gives no attributes, unlike an empty name.
    EXPECT_EQ(MessageNameCodec::Decode(nullptr), nullptr);
}

TEST_F(MessageName, AttributesCopyCompareAndOwnTheirTexts) {
    MessageAttributes fresh;
    EXPECT_EQ(fresh.key.file_id, 0u);
    EXPECT_EQ(fresh.key.message_number, 0u);
    EXPECT_EQ(fresh.size, 0u);
    // Fresh attributes start as type 6, not 0.
    EXPECT_EQ(fresh.type, 6u);
    EXPECT_EQ(fresh.time, 0u);
    EXPECT_EQ(fresh.state, 0u);
    EXPECT_EQ(fresh.Subject(), nullptr);
    EXPECT_EQ(fresh.Address(), nullptr);
    EXPECT_TRUE(fresh.HasType(6));
    EXPECT_FALSE(fresh.HasType(4));

    MessageAttributes a;
    // The file id comes first and the message number second.
    a.key = {0x1000D, 77};
    a.size = 1234;
    a.type = 4;
    a.time = 500;
    a.state = 2;
    ASSERT_TRUE(a.SetSubject(U(u"Subject")));
    ASSERT_TRUE(a.SetAddress(U(u"+358401234567")));
    MessageAttributes b;
    // An earlier address, so that the copy has to replace a text and not just fill an empty place.
    ASSERT_TRUE(b.SetAddress(U(u"old")));
    ASSERT_TRUE(b.CopyFrom(a));
    EXPECT_EQ(b.key.file_id, a.key.file_id);
    EXPECT_EQ(b.key.message_number, 77u);
    EXPECT_EQ(b.size, 1234u);
    EXPECT_EQ(b.type, 4u);
    EXPECT_EQ(b.time, 500u);
    EXPECT_EQ(b.state, 2u);
    // Equal text at another address: each object holds a copy of its own.
    EXPECT_NE(b.Subject(), a.Subject());
    EXPECT_EQ(Text(b.Subject()), u"Subject");
    EXPECT_EQ(Text(b.Address()), u"+358401234567");
    // Copying from attributes without texts clears the ones b had.
    ASSERT_TRUE(b.CopyFrom(fresh));
    EXPECT_EQ(b.Subject(), nullptr);
    EXPECT_EQ(b.Address(), nullptr);

    MessageAttributes older, same;
    older.time = 499;
    same.time = 500;
    // Newer means strictly later: 500 against 499 is newer, equal times are not, and null compares
    // as not newer.
    EXPECT_TRUE(a.IsNewerThan(&older));
    EXPECT_FALSE(a.IsNewerThan(&same));
    EXPECT_FALSE(older.IsNewerThan(&a));
    EXPECT_FALSE(a.IsNewerThan(nullptr));

    // The attributes written as a name and read back.
    const Attributes back = Decode(TakeName(MessageNameCodec::Name(a)));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->key.message_number, 77u);
    EXPECT_EQ(back->time, 500u);
    EXPECT_EQ(back->type, 4u);
    EXPECT_EQ(Text(back->Subject()), u"Subject");
    EXPECT_EQ(Text(back->Address()), u"+358401234567");
}

// ---- Names for MMS messages ----

struct MessageDelete {
    void operator()(MmsMessage* m) const { delete m; }
};
using Message = std::unique_ptr<MmsMessage, MessageDelete>;

// A null charset leaves the entry without one. Callers pass the entry straight to a field's Append
// and do not delete it.
MmsAddress* Entry(const char* address, const char* charset, std::uint8_t kind = 0) {
    auto* entry = new MmsAddress(kind);
    EXPECT_NE(entry, nullptr);
    EXPECT_TRUE(entry->SetAddress(address));
    if (charset) EXPECT_TRUE(entry->SetCharset(charset));
    return entry;
}

// Two recipients, to show that the first is taken, and a sender and subject in UTF-8 with
// characters of two bytes, to show that the text is converted before it is cut.
Message NewMessage() {
    Message m(mms_message_new());
    EXPECT_TRUE(m);
    auto* to = new MmsAddressField();
    EXPECT_TRUE(to->Append(Entry("+358401234567/TYPE=PLMN", nullptr)));
    EXPECT_TRUE(to->Append(Entry("second@example.com", nullptr)));
    EXPECT_TRUE(m->SetHeaderObject("To", to));
    auto* from = new MmsFromField();
    // The literal is split because a hex escape takes in every hex digit that follows: "\x9Fe"
    // would be read as a single escape.
    EXPECT_TRUE(from->Append(Entry("Gr\xC3\xBC\xC3\x9F" "e@example.com", "utf-8")));
    EXPECT_TRUE(m->SetHeaderObject("From", from));
    EXPECT_TRUE(m->SetSubject("Gr\xC3\xBC\xC3\x9F" "e aus dem Norden, mit vielen W\xC3\xB6rtern dazu", "utf-8"));
    return m;
}

TEST_F(MessageName, AMessageIsNamedAfterItsSubjectAndFirstAddress) {
    const Message m = NewMessage();
    ASSERT_TRUE(m);
    const Units subject = u"Grüße aus dem Norden, mit vielen Wörtern dazu";
    struct Case {
        std::uint32_t type;
        // With a key the name carries the key's message number; without one the time serves as the
        // number too.
        bool keyed;
        std::optional<Units> address;
    };
    const std::vector<Case> cases = {
        {6, false, u"+358401234567/TYPE=PLMN"},
        {1, true, u"+358401234567/TYPE=PLMN"},
        {4, true, u"Grüße@example.com"},
        {5, false, u"Grüße@example.com"},
    };
    for (const Case& c : cases) {
        const MessageKey key{0x1000D, 0x1234};
        // Types 6 and 1 are named after the first To entry, types 4 and 5 after the From entry.
        const Units name = TakeName(MessageNameCodec::NameForMessage(*m, c.type, 0x5000, c.keyed ? &key : nullptr));
        const Attributes a = Decode(name);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->key.message_number, c.keyed ? 0x1234u : 0x5000u);
        EXPECT_EQ(a->time, 0x5000u);
        EXPECT_EQ(a->type, c.type);
        EXPECT_EQ(a->state, MMS_KIND_NEW);
        // The subject has 45 characters in 48 bytes of UTF-8. The cut counts characters, so the
        // name keeps 39 and ends at "Wörter".
        EXPECT_EQ(Text(a->Subject()), subject.substr(0, 39));
        EXPECT_EQ(Text(a->Address()), c.address) << c.type;
    }
    // The kind of the message becomes the state in the name.
    m->SetKind(MMS_KIND_DELIVERY_REPORT);
    const Attributes report = Decode(TakeName(MessageNameCodec::NameForMessage(*m, 4, 1, nullptr)));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->state, 4u);
}

TEST_F(MessageName, AMessageWithoutUsableTextsIsNamedWithoutThem) {
    Message m(mms_message_new());
    ASSERT_TRUE(m);
    // No headers at all.
    EXPECT_EQ(TakeName(MessageNameCodec::NameForMessage(*m, 6, 0x10, nullptr)), u"10      10      620 0 ");
    // The engine's own first recipient gives no address; a charset the
    // conversion does not know gives no subject.
    auto* to = new MmsAddressField();
    // Only the first entry counts: when it is the engine's own, the real number after it does not
    // take its place.
    ASSERT_TRUE(to->Append(Entry("engine", nullptr, 1)));
    ASSERT_TRUE(to->Append(Entry("+358401234567", nullptr)));
    ASSERT_TRUE(m->SetHeaderObject("To", to));
    // The message still gets a name when its subject cannot be converted, just with length 0.
    ASSERT_TRUE(m->SetSubject("Hi", "UNKNOWN"));
    EXPECT_EQ(TakeName(MessageNameCodec::NameForMessage(*m, 6, 0x10, nullptr)), u"10      10      620 0 ");
    // Without a From field an inbox message has no address.
    ASSERT_TRUE(m->SetSubject("Hi", nullptr));
    // Type 4 looks at From and does not fall back on the To field set above. The subject, now
    // without a charset, is back.
    EXPECT_EQ(TakeName(MessageNameCodec::NameForMessage(*m, 4, 0x10, nullptr)), u"10      10      422 Hi0 ");
}

}  // namespace

}  // namespace message_name_codec_test
