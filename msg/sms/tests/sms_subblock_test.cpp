// The message sub-block codec: the chains it builds, the records it reads
// back, the user data, user data header and time stamp readers, and the
// readers of the servers' replies, on well-formed and on damaged input.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "gsm_lib.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "sms_alphabet.h"
#include "sms_msg.h"
#include "sms_server_msg.h"
#include "sms_subblock.h"
#include "sms_tpdu.h"

namespace sms_subblock_test {

namespace {

using Bytes = std::vector<std::uint8_t>;
using Text = std::u16string;

Text AsText(const ucs2_char* p) {
    Text t;
    if (p)
        for (; *p; ++p) t.push_back(static_cast<char16_t>(*p));
    return t;
}

ucs2_char* NewText(const Text& t) {
    auto* p = static_cast<ucs2_char*>(sms_buf_alloc((t.size() + 1) * sizeof(ucs2_char)));
    for (std::size_t i = 0; i < t.size(); ++i) p[i] = t[i];
    p[t.size()] = 0;
    return p;
}

void SetText(ucs2_char* field, const Text& t) {
    for (std::size_t i = 0; i < t.size(); ++i) field[i] = t[i];
    field[t.size()] = 0;
}

// `n` letters A to Z, over and over.
Text Letters(std::size_t n, char16_t first = u'A') {
    Text t;
    for (std::size_t i = 0; i < n; ++i) t.push_back(static_cast<char16_t>(first + i % 26));
    return t;
}

// `n` Cyrillic letters (UCS-2 only).
Text Cyrillic(std::size_t n) {
    Text t;
    for (std::size_t i = 0; i < n; ++i) t.push_back(static_cast<char16_t>(0x0410 + i % 32));
    return t;
}

struct MsgDeleter {
    void operator()(SmsMessage* m) const { sms_msg_free(m); }
};
using Msg = std::unique_ptr<SmsMessage, MsgDeleter>;

// An own message with `text` to +4917012345.
Msg Submit(const Text& text) {
    Msg m(sms_msg_new());
    m->kind = SMS_KIND_SUBMIT;
    m->dcs = sms_text_needs_ucs2(reinterpret_cast<const ucs2_char*>(text.c_str()));
    SetText(m->address, u"+4917012345");
    SetText(m->smsc_address, u"+491770610000");
    if (!text.empty()) m->text = NewText(text);
    return m;
}

Bytes Build(const SmsMessage* m, std::uint8_t mode, std::uint8_t part = 0, std::uint8_t validity = 0) {
    std::uint16_t length = 0;
    std::uint8_t* buffer = nullptr;
    if (!sms_msg_build_subblocks(m, validity, &length, &buffer, mode, part)) return {};
    Bytes b(buffer, buffer + length);
    sms_buf_free(buffer);
    return b;
}

Msg Parse(const Bytes& chain, std::uint8_t count, std::size_t length = SIZE_MAX) {
    // An exact copy, so that a read past the length the decoder is given is
    // caught.
    const std::size_t n = std::min(length, chain.size());
    std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[n ? n : 1]);
    std::memcpy(exact.get(), chain.data(), n);
    return Msg(sms_msg_parse_subblocks(exact.get(), static_cast<std::uint32_t>(n), count));
}

// The user-data sub-block 0x80 of a memory-form chain (header 0x02 or 0x00
// first).
Bytes UserData(const Bytes& chain) {
    const std::uint8_t* ud = sms_sb_find_nested(chain.data(), static_cast<std::uint32_t>(chain.size()),
                                                SMS_SB_USER_DATA, 0);
    if (!ud) return {};
    return Bytes(ud, ud + ud[1]);
}

// ---- User data of concatenated parts ----

TEST(SmsSubBlockBuild, UserDataLengthsOfAConcatenatedPartByCoding) {
    Text euros = Letters(SMS_GSM7_PART);
    for (int i = 0; i < 10; ++i) euros[i * 3] = u'\u20AC';
    const struct {
        const char* name;
        Text text;
        std::uint8_t octets;  // [2]
        std::uint8_t chars;   // [3]
    } cases[] = {
        // 153 septets: 7 x 153 / 8 + 1 = 134 octets behind the 6-octet header.
        {"153 septets", Letters(3 * SMS_GSM7_PART), 140, 160},
        // Ten euro signs take two septets each: 163 septets.
        {"163 septets", euros + Letters(2 * SMS_GSM7_PART), 6 + 7 * 163 / 8 + 1, 170},
        // 67 UCS-2 characters: 134 octets; the count is the octet count.
        {"67 UCS-2 characters", Cyrillic(3 * SMS_UCS2_PART), 140, 140},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Msg m = Submit(c.text);
        ASSERT_TRUE(sms_msg_parts_split(m.get()));
        ASSERT_EQ(m->part_count, 3);
        m->concat_ref = 0x1A7;
        const Bytes chain = Build(m.get(), SMS_BUILD_STORE, 1);
        ASSERT_FALSE(chain.empty());
        EXPECT_EQ(chain[0], SMS_SB_SUBMIT);
        EXPECT_EQ(chain[1], chain.size());
        EXPECT_EQ(chain[2] & SMS_FO_UDHI, SMS_FO_UDHI);
        EXPECT_EQ(chain[3], 0xA7);  // the reference's low byte
        const Bytes ud = UserData(chain);
        ASSERT_FALSE(ud.empty());
        EXPECT_EQ(ud[2], c.octets);
        EXPECT_EQ(ud[3], c.chars);
        EXPECT_EQ(ud[1], (c.octets + 4 + 3) & ~3);
        // The concatenation header: UDHL 5, element 0, reference, total,
        // sequence.
        EXPECT_EQ(Bytes(ud.begin() + 4, ud.begin() + 10), (Bytes{5, 0, 3, 0xA7, 3, 1}));
    }
}

// A message given whole, or in parts, reads back as its text with the part
// count and the reference of its parts.
TEST(SmsSubBlockBuild, ConcatenatedTextsBuiltPartByPartReadBackWhole) {
    Text euros = Letters(3 * SMS_GSM7_PART);
    for (int i = 0; i < 10; ++i) euros[i * 7] = u'\u20AC';
    const struct {
        const char* name;
        Text text;
    } cases[] = {
        {"459 GSM characters", Letters(3 * SMS_GSM7_PART)},
        {"201 UCS-2 characters", Cyrillic(3 * SMS_UCS2_PART)},
        {"ten euro signs in the first part", euros},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Msg m = Submit(c.text);
        ASSERT_TRUE(sms_msg_parts_split(m.get()));
        m->concat_ref = 0x42;
        Bytes chain;
        for (std::uint8_t part = 1; part <= 3; ++part) {
            const Bytes one = Build(m.get(), SMS_BUILD_STORE, part);
            ASSERT_FALSE(one.empty());
            chain.insert(chain.end(), one.begin(), one.end());
        }
        const Msg back = Parse(chain, 3);
        EXPECT_EQ(back->kind, SMS_KIND_SUBMIT);
        EXPECT_EQ(back->part_count, 3);
        EXPECT_EQ(back->concat_ref, 0x42);
        EXPECT_EQ(back->part_group, 0);
        EXPECT_EQ(back->ud_count, 3);
        EXPECT_EQ(AsText(back->text), c.text);
        EXPECT_EQ(AsText(back->address), u"+4917012345");
        EXPECT_EQ(AsText(back->smsc_address), u"+491770610000");
        ASSERT_NE(back->udh, nullptr);
        EXPECT_EQ(Bytes(back->udh, back->udh + back->udh_length), (Bytes{5, 0, 3, 0x42, 3, 1}));
    }
}

// The 8-bit lengths of the memory form cannot hold a whole long text: it is
// cut where the chain still fits, and reads back as the start of the text.
TEST(SmsSubBlockBuild, AWholeTextLongerThanTheMemoryFormHoldsIsCutWhereItFits) {
    for (const Text& text : {Letters(3 * SMS_GSM7_PART), Cyrillic(3 * SMS_UCS2_PART)}) {
        Msg m = Submit(text);
        const Bytes chain = Build(m.get(), SMS_BUILD_STORE, 0, 167);
        ASSERT_FALSE(chain.empty());
        ASSERT_LE(chain.size(), 255u);
        EXPECT_EQ(chain[1], chain.size());
        const Bytes ud = UserData(chain);
        ASSERT_FALSE(ud.empty());
        EXPECT_LE(ud.size(), 252u);
        // The validity still follows the user data.
        EXPECT_NE(sms_sb_find_nested(chain.data(), static_cast<std::uint32_t>(chain.size()), SMS_SB_VALIDITY, 0),
                  nullptr);
        const Msg back = Parse(chain, 1);
        const Text read = AsText(back->text);
        EXPECT_GT(read.size(), 100u);
        EXPECT_LT(read.size(), text.size());
        EXPECT_EQ(read, text.substr(0, read.size()));
    }
    // A text that fits is not cut: 160 characters in 140 octets.
    Msg m = Submit(Letters(SMS_GSM7_SINGLE));
    const Bytes ud = UserData(Build(m.get(), SMS_BUILD_STORE));
    ASSERT_FALSE(ud.empty());
    EXPECT_EQ(ud[2], 140);
    EXPECT_EQ(ud[3], 160);
}

// ---- The chain's forms ----

TEST(SmsSubBlockBuild, TheSendFormCarriesTheWholeTextInLongUserData) {
    const Text text = Letters(3 * SMS_GSM7_PART);
    Msg m = Submit(text);
    ASSERT_TRUE(sms_msg_parts_split(m.get()));
    m->concat_ref = 0x305;
    const Bytes chain = Build(m.get(), SMS_BUILD_SEND, 0, 167);
    ASSERT_GE(chain.size(), 12u);
    EXPECT_EQ(chain[0], SMS_SB_LONG_SUBMIT);
    EXPECT_EQ(sms_be16(&chain[2]), chain.size());
    EXPECT_EQ(chain[4], SMS_FO_SUBMIT | SMS_FO_VP_RELATIVE);
    EXPECT_EQ(chain[5], 0x05);
    EXPECT_EQ(chain[7], SMS_DCS_GSM7);
    EXPECT_EQ(chain[11], 4);  // two addresses, the user data, the validity
    std::size_t pos = 12;
    pos += chain[pos + 1];
    pos += chain[pos + 1];
    ASSERT_EQ(chain[pos], SMS_SB_LONG_USER_DATA);
    EXPECT_EQ(sms_be16(&chain[pos + 4]), (7 * 459 + 7) / 8);
    EXPECT_EQ(sms_be16(&chain[pos + 6]), 459);
    EXPECT_EQ(sms_be16(&chain[pos + 2]), (sms_be16(&chain[pos + 4]) + 8 + 3) & ~3);
    pos += sms_be16(&chain[pos + 2]);
    EXPECT_EQ(Bytes(chain.begin() + static_cast<std::ptrdiff_t>(pos), chain.end()), (Bytes{SMS_SB_VALIDITY, 4, 1, 167}));
}

TEST(SmsSubBlockBuild, AddressesValidityAndTimeOfTheMemoryForm) {
    Msg m = Submit(u"Hi");
    m->address[0] = 0;  // no destination
    m->year = 2009;
    m->month = 7;
    m->day = 14;
    m->hour = 9;
    m->minute = 30;
    m->second = 5;
    const Bytes chain = Build(m.get(), SMS_BUILD_STORE, 0, 11);
    ASSERT_GE(chain.size(), 8u);
    EXPECT_EQ(chain[2], SMS_FO_SUBMIT | SMS_FO_VP_RELATIVE);
    EXPECT_EQ(chain[7], 5);
    // An empty destination still takes 8 bytes.
    EXPECT_EQ(Bytes(chain.begin() + 8, chain.begin() + 16), (Bytes{SMS_SB_ADDRESS, 8, 1, 0, 0, 0, 0, 0}));
    const std::uint8_t* vp =
        sms_sb_find_nested(chain.data(), static_cast<std::uint32_t>(chain.size()), SMS_SB_VALIDITY, 0);
    ASSERT_NE(vp, nullptr);
    EXPECT_EQ(Bytes(vp, vp + 4), (Bytes{SMS_SB_VALIDITY, 4, 1, 11}));
    const std::uint8_t* time = sms_sb_submit_timestamp(chain.data(), static_cast<std::uint32_t>(chain.size()));
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(Bytes(time, time + 12), (Bytes{SMS_SB_TIMESTAMP_RECORD, 12, 0x07, 0xD9, 7, 14, 9, 30, 5, 0, 0, 0}));
    const Msg back = Parse(chain, 1);
    EXPECT_EQ(AsText(back->text), u"Hi");
    EXPECT_EQ(AsText(back->address), u"");
    EXPECT_EQ(back->year, 2009);
    EXPECT_EQ(back->month, 7);
    EXPECT_EQ(back->day, 14);
    EXPECT_EQ(back->hour, 9);
    EXPECT_EQ(back->minute, 30);
    EXPECT_EQ(back->second, 5);
    // The send form carries no time.
    const Bytes send = Build(m.get(), SMS_BUILD_SEND);
    EXPECT_EQ(send[11], 3);
}

TEST(SmsSubBlockBuild, ADeliverCarriesItsTimeStampAndAStatusReportBuildsNothing) {
    Msg m = Submit(u"Hello");
    m->kind = SMS_KIND_DELIVER;
    m->first_octet = 0x04 | SMS_FO_UDHI;
    m->pid = 0x3F;
    m->year = 2031;
    m->month = 12;
    m->day = 31;
    m->hour = 23;
    m->minute = 59;
    m->second = 58;
    const Bytes chain = Build(m.get(), SMS_BUILD_STORE);
    ASSERT_GE(chain.size(), 16u);
    EXPECT_EQ(Bytes(chain.begin(), chain.begin() + 16),
              (Bytes{SMS_SB_DELIVER, static_cast<std::uint8_t>(chain.size()), 0x04, 0x3F, 0, 0x13, 0x21, 0x13, 0x32,
                     0x95, 0x85, 0, 0, 0, 0, 3}));
    const Msg back = Parse(chain, 1);
    EXPECT_EQ(back->kind, SMS_KIND_DELIVER);
    EXPECT_EQ(back->pid, 0x3F);
    EXPECT_EQ(AsText(back->text), u"Hello");
    EXPECT_EQ(AsText(back->address), u"+4917012345");
    EXPECT_EQ(back->year, 2031);
    EXPECT_EQ(back->second, 58);

    m->kind = SMS_KIND_STATUS_REPORT;
    std::uint16_t length = 7;
    std::uint8_t* buffer = nullptr;
    EXPECT_FALSE(sms_msg_build_subblocks(m.get(), 0, &length, &buffer, SMS_BUILD_STORE, 0));
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(length, 7);
}

TEST(SmsSubBlockBuild, APictureIsWrappedWithOrWithoutItsMessage) {
    Msg m = Submit(u"");
    m->kind = SMS_KIND_DELIVER;
    const Bytes picture = {0x81, 0x42, 0x24, 0x18, 0x18};
    m->picture = static_cast<std::uint8_t*>(sms_buf_alloc(picture.size()));
    std::memcpy(m->picture, picture.data(), picture.size());
    m->picture_length = static_cast<std::uint16_t>(picture.size());
    m->picture_width = 8;
    m->picture_height = 5;
    m->picture_info[0] = 0x11;
    m->picture_info[1] = 0x22;
    const Bytes expected_picture = {SMS_SB_PICTURE, 0, 0, 20, 1, 0, 0x11, 0x22, 8, 5, 0, 5,
                                    0x81, 0x42, 0x24, 0x18, 0x18, 0, 0, 0};
    for (std::uint8_t mode : {SMS_BUILD_SEND, SMS_BUILD_STORE}) {
        SCOPED_TRACE(mode);
        const Bytes chain = Build(m.get(), mode);
        ASSERT_GT(chain.size(), 24u);
        EXPECT_EQ(Bytes(chain.begin(), chain.begin() + 4),
                  (Bytes{SMS_SB_PICTURE_WRAPPER, 2, 0, static_cast<std::uint8_t>(chain.size())}));
        EXPECT_EQ(Bytes(chain.begin() + 4, chain.begin() + 24), expected_picture);
        EXPECT_EQ(chain[24], SMS_SB_DELIVER);
        EXPECT_EQ(chain[24 + 4], SMS_DCS_8BIT);  // coding 4 without text
        const Msg back = Parse(chain, 1);
        EXPECT_EQ(back->kind, SMS_KIND_DELIVER);
        ASSERT_NE(back->picture, nullptr);
        EXPECT_EQ(Bytes(back->picture, back->picture + back->picture_length), picture);
        EXPECT_EQ(back->picture_width, 8);
        EXPECT_EQ(back->picture_height, 5);
        EXPECT_EQ(back->picture_info[0], 0x11);
        EXPECT_EQ(back->picture_info[1], 0x22);
        EXPECT_EQ(back->dcs, SMS_DCS_GSM7);  // 8-bit with a picture reads as 0
        EXPECT_EQ(back->text, nullptr);
    }
    const Bytes alone = Build(m.get(), SMS_BUILD_PICTURE);
    Bytes expected = {SMS_SB_PICTURE_WRAPPER, 1, 0, 24};
    expected.insert(expected.end(), expected_picture.begin(), expected_picture.end());
    EXPECT_EQ(alone, expected);

    // With a text below 256 the text goes as 8-bit data and reads back.
    m->text = NewText(u"Caf\u00e9");
    const Bytes with_text = Build(m.get(), SMS_BUILD_STORE);
    const Msg back = Parse(with_text, 1);
    EXPECT_EQ(AsText(back->text), u"Caf\u00e9");
    EXPECT_EQ(with_text[24 + 4], SMS_DCS_8BIT);
}

// ---- Reading damaged chains ----

TEST(SmsSubBlockParse, ASubBlockPassingItsParentOrOfLengthZeroEndsTheWalk) {
    Msg m = Submit(u"Text");
    const Bytes chain = Build(m.get(), SMS_BUILD_STORE);
    ASSERT_EQ(chain[7], 3);
    const std::size_t ud_at = 8 + chain[9] + chain[8 + chain[9] + 1];
    ASSERT_EQ(chain[ud_at], SMS_SB_USER_DATA);
    {
        const Msg whole = Parse(chain, 1);
        EXPECT_EQ(AsText(whole->text), u"Text");
        EXPECT_EQ(AsText(whole->address), u"+4917012345");
    }
    {
        // The chain one byte short: its header passes it and nothing is read.
        const Msg cut = Parse(chain, 1, chain.size() - 1);
        EXPECT_EQ(cut->text, nullptr);
        EXPECT_EQ(AsText(cut->address), u"");
    }
    {
        // The user data passing its header by one byte is not read; the
        // addresses before it are.
        Bytes longer = chain;
        longer[ud_at + 1] = static_cast<std::uint8_t>(chain.size() - ud_at + 1);
        const Msg m2 = Parse(longer, 1);
        EXPECT_EQ(m2->text, nullptr);
        EXPECT_EQ(m2->ud_count, 0);
        EXPECT_EQ(AsText(m2->address), u"+4917012345");
        // At its header's end it is.
        longer[ud_at + 1] = static_cast<std::uint8_t>(chain.size() - ud_at);
        EXPECT_EQ(AsText(Parse(longer, 1)->text), u"Text");
    }
    {
        // A nested sub-block of length 0 ends the walk: the service centre
        // address and the user data behind it are not read.
        Bytes zero = chain;
        zero[8 + chain[9] + 1] = 0;
        const Msg m3 = Parse(zero, 1);
        EXPECT_EQ(AsText(m3->address), u"+4917012345");
        EXPECT_EQ(AsText(m3->smsc_address), u"");
        EXPECT_EQ(m3->text, nullptr);
    }
    {
        // A header too short for its fixed part is stepped over.
        const Bytes short_header = {SMS_SB_SUBMIT, 4, 0x41, 0};
        Bytes two = short_header;
        two.insert(two.end(), chain.begin(), chain.end());
        EXPECT_EQ(AsText(Parse(two, 2)->text), u"Text");
    }
}

TEST(SmsSubBlockParse, AddressesAndAPictureAreCopiedOnlyWithinTheirSubBlocks) {
    // An address field claiming more than its sub-block holds gives no
    // address; the service centre field is read.
    const Bytes chain = {SMS_SB_DELIVER, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2,
                         SMS_SB_ADDRESS, 8, 1, 3, 11, 0x91, 0x21, 0x43,  // 11 digits in 3 bytes
                         SMS_SB_ADDRESS, 8, 2, 3, 2, 0x81, 0x21, 0};
    const Msg m = Parse(chain, 1);
    EXPECT_EQ(AsText(m->address), u"");
    EXPECT_EQ(AsText(m->smsc_address), u"12");
    // A picture whose length passes its sub-block is cut to it.
    const Bytes picture = {SMS_SB_PICTURE_WRAPPER, 1, 0, 20, SMS_SB_PICTURE, 0, 0, 16,
                           1, 0, 0, 0, 8, 8, 0, 9, 0xAA, 0xBB, 0xCC, 0xDD};
    const Msg p = Parse(picture, 1);
    ASSERT_NE(p->picture, nullptr);
    EXPECT_EQ(Bytes(p->picture, p->picture + p->picture_length), (Bytes{0xAA, 0xBB, 0xCC, 0xDD}));
    // A wrapper passing the chain is not read.
    const Msg none = Parse(picture, 1, picture.size() - 1);
    EXPECT_EQ(none->picture, nullptr);
}

// ---- Concatenation ----

// The chain of one stored part with the concatenation element {sequence,
// total}, reference 9, text `text`.
Bytes Part(std::uint8_t sequence, std::uint8_t total, const Text& text) {
    Msg m = Submit(Letters(200));
    sms_msg_parts_split(m.get());
    sms_buf_free(m->part_text[0]);
    m->part_text[0] = NewText(text);
    m->concat_ref = 9;
    Bytes chain = Build(m.get(), SMS_BUILD_STORE, 1);
    std::uint8_t* ud = const_cast<std::uint8_t*>(
        sms_sb_find_nested(chain.data(), static_cast<std::uint32_t>(chain.size()), SMS_SB_USER_DATA, 0));
    ud[4 + 4] = total;
    ud[4 + 5] = sequence;
    return chain;
}

TEST(SmsSubBlockParse, ConcatenatedPartsFillTheirSlotsAndOthersAreDropped) {
    const struct {
        const char* name;
        std::vector<std::pair<std::uint8_t, std::uint8_t>> parts;  // sequence, total
        std::uint8_t part_count;
        std::uint8_t part_group;
        const char16_t* slots[3];  // null: empty
        const char16_t* text;
    } cases[] = {
        {"parts 1 and 2 of 3", {{1, 3}, {2, 3}}, 3, 0, {u"P1", u"P2", nullptr}, u"P1P2"},
        {"part 3 of 3, the last", {{1, 3}, {3, 3}}, 3, 0, {u"P1", nullptr, u"P3"}, u"P1P3"},
        {"part 4 of 3 dropped", {{1, 3}, {2, 3}, {4, 3}}, 3, 0, {u"P1", u"P2", nullptr}, u"P1P2"},
        {"part 0 of 3 dropped", {{0, 3}, {2, 3}}, 3, 0, {nullptr, u"P2", nullptr}, u"P2"},
        {"part 0 alone", {{0, 3}}, 0, 0, {nullptr, nullptr, nullptr}, nullptr},
        {"part 1 of 0 dropped", {{1, 0}}, 0, 0, {nullptr, nullptr, nullptr}, nullptr},
        {"a second part 1 dropped", {{1, 3}, {1, 3}, {2, 3}}, 3, 0, {u"P1", u"P2", nullptr}, u"P1P2"},
        {"parts of the second group", {{5, 6}, {4, 6}, {2, 6}}, 6, 1, {u"P4", u"P5", nullptr}, u"P4P5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes chain;
        for (const auto& [sequence, total] : c.parts) {
            const std::string label = "P" + std::to_string(sequence);
            const Bytes one = Part(sequence, total, Text(label.begin(), label.end()));
            chain.insert(chain.end(), one.begin(), one.end());
        }
        const Msg m = Parse(chain, static_cast<std::uint8_t>(c.parts.size()));
        EXPECT_EQ(m->part_count, c.part_count);
        EXPECT_EQ(m->part_group, c.part_group);
        for (int i = 0; i < 3; ++i) {
            if (c.slots[i])
                EXPECT_EQ(AsText(m->part_text[i]), c.slots[i]) << i;
            else
                EXPECT_EQ(m->part_text[i], nullptr) << i;
        }
        if (c.text)
            EXPECT_EQ(AsText(m->text), c.text);
        else
            EXPECT_EQ(m->text, nullptr);
        EXPECT_EQ(m->ud_count, c.parts.size());
    }
}

TEST(SmsSubBlockUdh, TheFirstConcatenationElementWithinUdhl) {
    const struct {
        const char* name;
        Bytes udh;
        bool found;
        std::uint8_t sequence, total;
        std::uint16_t reference;
    } cases[] = {
        {"8-bit reference", {5, 0, 3, 0x77, 3, 2}, true, 2, 3, 0x77},
        {"16-bit reference", {6, 8, 4, 0x12, 0x34, 4, 4}, true, 4, 4, 0x1234},
        {"after another element", {9, 0x0A, 2, 1, 2, 0, 3, 5, 2, 1}, true, 1, 2, 5},
        {"after an empty element", {7, 0x24, 0, 0, 3, 6, 3, 3}, true, 3, 3, 6},
        {"sequence 0", {5, 0, 3, 0x77, 3, 0}, false, 0, 0, 0},
        {"sequence above the total", {5, 0, 3, 0x77, 3, 4}, false, 0, 0, 0},
        {"the first element decides", {10, 0, 3, 1, 3, 0, 0, 3, 2, 3, 1}, false, 0, 0, 0},
        // The element's last field one byte past UDHL is not read.
        {"element passing UDHL", {4, 0, 3, 0x77, 3, 1}, false, 0, 0, 0},
        {"16-bit element passing UDHL", {5, 8, 4, 0x12, 0x34, 4, 4}, false, 0, 0, 0},
        {"no concatenation element", {4, 0x0A, 2, 1, 2}, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Exactly UDHL + 1 bytes.
        std::unique_ptr<std::uint8_t[]> udh(new std::uint8_t[c.udh[0] + 1u]);
        std::memcpy(udh.get(), c.udh.data(), c.udh[0] + 1u);
        std::uint8_t sequence = 0xEE, total = 0xEE;
        std::uint16_t reference = 0xEEEE;
        EXPECT_EQ(sms_udh_concat_info(udh.get(), &sequence, &total, &reference), c.found);
        EXPECT_EQ(sequence, c.sequence);
        EXPECT_EQ(total, c.total);
        EXPECT_EQ(reference, c.reference);
    }
}

// ---- User data to text ----

// A user-data sub-block: [2] octets, [3] count, the data.
Bytes UdSubBlock(std::uint8_t octets, std::uint8_t count, const Bytes& data) {
    Bytes sb = {SMS_SB_USER_DATA, static_cast<std::uint8_t>((data.size() + 4 + 3) & ~3u), octets, count};
    sb.insert(sb.end(), data.begin(), data.end());
    sb.resize(sb[1], 0);
    return sb;
}

Bytes Packed(const Text& text, std::size_t fill_bits_septets = 0) {
    std::vector<std::uint8_t> septets(fill_bits_septets, 0);
    for (char16_t c : text) septets.push_back(static_cast<std::uint8_t>(c));  // ASCII letters and digits
    Bytes out((7 * septets.size() + 7) / 8);
    gsm_pack_7bit(out.data(), septets.data(), static_cast<std::uint16_t>(septets.size()));
    return out;
}

TEST(SmsSubBlockUserData, HeaderSkipsCutsAndEmptyTexts) {
    // 7-bit with UDHL 5: 7 septets (the 6 octets and a fill bit) are
    // skipped.
    Bytes seven = Packed(u"HELLO", 7);
    const Bytes udh = {5, 0, 3, 1, 1, 1};
    std::copy(udh.begin(), udh.end(), seven.begin());
    Bytes ucs2 = {5, 0, 3, 1, 1, 1, 0x04, 0x16, 0x00, 0x41};
    const struct {
        const char* name;
        Bytes sb;
        std::uint8_t dcs, first_octet;
        std::uint16_t max;
        Text text;
    } cases[] = {
        {"7-bit after a header", UdSubBlock(static_cast<std::uint8_t>(seven.size()), 12, seven), 0, 0x44, 50,
         u"HELLO"},
        {"7-bit, at most max", UdSubBlock(static_cast<std::uint8_t>(seven.size()), 12, seven), 0, 0x44, 3, u"HEL"},
        {"UCS-2 after a header", UdSubBlock(10, 10, ucs2), 8, 0x44, 50, u"\u0416A"},
        // 7 octets hold 8 septets: a count of 8 is read whole, 9 is cut to 8.
        {"8 septets in 7 octets", UdSubBlock(7, 8, Packed(u"ABCDEFGH")), 0, 0, 50, u"ABCDEFGH"},
        {"9 septets in 7 octets", UdSubBlock(7, 9, Packed(u"ABCDEFGH")), 0, 0, 50, u"ABCDEFGH"},
        // [2] beyond the sub-block: only the octets inside are read.
        {"octets beyond the sub-block", UdSubBlock(200, 8, Packed(u"ABCDEFGH")), 0, 0, 50, u"ABCDEFGH"},
        // UDHL + 1 equal to the octets: the header is the whole user data.
        {"UCS-2 header of all octets", UdSubBlock(6, 6, {5, 0, 3, 1, 1, 1}), 8, 0x44, 50, u""},
        {"UCS-2 header passing the octets", UdSubBlock(6, 6, {6, 0, 3, 1, 1, 1, 0, 0x41}), 8, 0x44, 50, u""},
        {"7-bit header passing the octets", UdSubBlock(6, 12, {6, 0, 3, 1, 1, 1, 0x41}), 0, 0x44, 50, u""},
        {"no user data", UdSubBlock(0, 0, {}), 0, 0x44, 50, u""},
        {"8-bit data", UdSubBlock(2, 2, {0x41, 0x42}), 4, 0, 50, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[c.sb.size()]);
        std::memcpy(exact.get(), c.sb.data(), c.sb.size());
        std::vector<ucs2_char> out(c.max + 1, 0xEEEE);
        const std::uint16_t n = sms_user_data_to_text(exact.get(), static_cast<std::uint32_t>(c.sb.size()), c.dcs,
                                                      c.first_octet, out.data(), c.max);
        EXPECT_EQ(AsText(out.data()), c.text);
        EXPECT_EQ(n, c.text.size());
    }
}

TEST(SmsSubBlockParse, TheUserDataHeaderIsKeptWhenItLiesInTheUserData) {
    const struct {
        const char* name;
        Bytes data;
        std::uint8_t octets;
        bool kept;
    } cases[] = {
        {"UDHL + 1 = octets", {2, 0x24, 0, 0x41, 0x42}, 3, true},
        {"UDHL + 1 = octets + 1", {3, 0x24, 0, 0x41, 0x42}, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes ud = UdSubBlock(c.octets, c.octets, c.data);
        Bytes chain = {SMS_SB_DELIVER, 0, 0x44, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
        chain.insert(chain.end(), ud.begin(), ud.end());
        chain[1] = static_cast<std::uint8_t>(chain.size());
        const Msg m = Parse(chain, 1);
        EXPECT_EQ(m->ud_count, 1);
        if (c.kept) {
            ASSERT_NE(m->udh, nullptr);
            EXPECT_EQ(Bytes(m->udh, m->udh + m->udh_length), Bytes(c.data.begin(), c.data.begin() + c.octets));
        } else {
            EXPECT_EQ(m->udh, nullptr);
            EXPECT_EQ(m->udh_length, 0);
        }
        EXPECT_EQ(m->text, nullptr);
    }
}

TEST(SmsSubBlockParse, AStatusReportWithItsCodingAndText) {
    const Bytes text = Packed(u"OK");
    Bytes chain = {SMS_SB_STATUS_REPORT, 0, 0x06, 0x21, 0x40, 0x90, 0x30, 0x21, 0x80, 0x55, 0x00, 0x00,
                   0, 0, 0, 0, 0, 0, 0, 2};
    const Bytes address = {SMS_SB_ADDRESS, 8, 1, 4, 3, 0x81, 0x21, 0xF3};
    chain.insert(chain.end(), address.begin(), address.end());
    const Bytes coding = {SMS_SB_CODING, 12, 0x7F, 0, SMS_SB_USER_DATA, 8, 2, 2, text[0], text[1], 0, 0};
    chain.insert(chain.end(), coding.begin(), coding.end());
    chain[1] = static_cast<std::uint8_t>(chain.size());
    const Msg m = Parse(chain, 1);
    EXPECT_EQ(m->kind, SMS_KIND_STATUS_REPORT);
    EXPECT_EQ(m->first_octet, 0x06);
    EXPECT_EQ(m->report_status, 0x40);
    EXPECT_EQ(m->pid, 0x7F);
    EXPECT_EQ(AsText(m->address), u"123");
    EXPECT_EQ(AsText(m->text), u"OK");
    EXPECT_EQ(m->year, 2009);
    EXPECT_EQ(m->month, 3);
    EXPECT_EQ(m->day, 12);
    EXPECT_EQ(m->hour, 8);
    EXPECT_EQ(m->minute, 55);
    EXPECT_EQ(m->ud_count, 0);
}

// ---- Originators ----

TEST(SmsSubBlockOriginator, TheReservedOriginatorIsTheSetting) {
    std::uint8_t data[SIM_SMS_RESERVED_ORIGINATOR_SIZE];
    SimSmsReservedOriginatorGet(data);
    Bytes field = {11, SMS_TOA_ALPHANUMERIC};
    field.insert(field.end(), data, data + sizeof data);
    field.resize(12, 0);
    EXPECT_TRUE(sms_address_is_reserved(field.data()));
    for (const std::size_t at : {0u, 1u, 2u, 7u}) {
        Bytes other = field;
        other[at] ^= 0x01;
        EXPECT_FALSE(sms_address_is_reserved(other.data())) << at;
    }
    // A message from it is marked.
    Bytes chain = {SMS_SB_DELIVER, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, SMS_SB_ADDRESS, 16, 1, 8};
    chain.insert(chain.end(), field.begin(), field.begin() + 8);
    chain.resize(32, 0);
    EXPECT_EQ(Parse(chain, 1)->special_originator, 1);
    // Another setting, another originator.
    SimSmsReservedOriginatorSet("0102030405" "00");
    EXPECT_FALSE(sms_address_is_reserved(field.data()));
    const Bytes set = {11, SMS_TOA_ALPHANUMERIC, 1, 2, 3, 4, 5, 0};
    EXPECT_TRUE(sms_address_is_reserved(set.data()));
    SimSmsReservedOriginatorSet("");
    EXPECT_TRUE(sms_address_is_reserved(field.data()));
}

TEST(SmsSubBlockOriginator, VoiceMailIndications) {
    const struct {
        Bytes field;
        std::uint8_t vm;
    } cases[] = {
        {{4, 0xD0, 0x00, 0}, SMS_VM_PRESENT},
        {{4, 0xD0, 0x01, 0}, SMS_VM_PRESENT | SMS_VM_SET},
        {{4, 0xD0, 0x81, 0}, SMS_VM_PRESENT | SMS_VM_SET | SMS_VM_LINE2},
        {{4, 0xD0, 0x02, 0}, 0},
        {{4, 0xD0, 0x83, 0}, SMS_VM_SET | SMS_VM_LINE2},
        {{5, 0xD0, 0x00, 0}, 0},
        {{4, 0x91, 0x00, 0}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(sms_address_vm_indication(c.field.data()), c.vm);
}

// ---- Time stamps ----

TEST(SmsSubBlockTime, TimeStampsDecodeByTheirYearAndRange) {
    const struct {
        Bytes bcd;
        std::uint16_t year;
        std::uint8_t month, day, hour, minute, second;
    } cases[] = {
        {{0x90, 0x30, 0x21, 0x80, 0x55, 0x10, 0x40}, 2009, 3, 12, 8, 55, 1},
        {{0x19, 0x21, 0x13, 0x32, 0x95, 0x95, 0}, 1991, 12, 31, 23, 59, 59},
        {{0x09, 0x10, 0x10, 0, 0, 0, 0}, 2090, 1, 1, 0, 0, 0},
        {{0x08, 0x10, 0x10, 0, 0, 0, 0}, 2080, 1, 1, 0, 0, 0},
        // Month 13 and day 32 clear the date, not the time.
        {{0x90, 0x31, 0x21, 0x80, 0x55, 0x10, 0}, 0, 0, 0, 8, 55, 1},
        {{0x90, 0x21, 0x23, 0x80, 0x55, 0x10, 0}, 0, 0, 0, 8, 55, 1},
    };
    for (const auto& c : cases) {
        time_date date{1, 1, 1};
        time_of_day time{1, 1, 1};
        sms_timestamp_decode(c.bcd.data(), &date, &time);
        EXPECT_EQ(date.year, c.year);
        EXPECT_EQ(date.month, c.month);
        EXPECT_EQ(date.day, c.day);
        EXPECT_EQ(time.hours, c.hour);
        EXPECT_EQ(time.minutes, c.minute);
        EXPECT_EQ(time.seconds, c.second);
    }
}

TEST(SmsSubBlockTime, EncodingRecordsAndOrderKeys) {
    std::uint8_t bcd[7] = {0, 0, 0, 0, 0, 0, 0x8A};
    const time_date date{2009, 3, 12};
    const time_of_day time{8, 55, 1};
    sms_timestamp_encode(bcd, &date, &time);
    EXPECT_EQ(Bytes(bcd, bcd + 7), (Bytes{0x90, 0x30, 0x21, 0x80, 0x55, 0x10, 0x8A}));

    const Bytes record = {SMS_SB_TIMESTAMP_RECORD, 12, 0x07, 0xCF, 12, 31, 23, 59, 58, 0, 0, 0};
    std::uint8_t* from = sms_timestamp_from_record(record.data());
    ASSERT_NE(from, nullptr);
    EXPECT_EQ(Bytes(from, from + 7), (Bytes{0x99, 0x21, 0x13, 0x32, 0x95, 0x85, 0}));
    sms_buf_free(from);

    // Keys follow time across the century: 1991 < 1999 < 2001 < 2090.
    const Bytes order[] = {
        {0x19, 0x10, 0x10, 0, 0, 0, 0},        // 1991-01-01
        {0x99, 0x21, 0x13, 0x32, 0x95, 0x95},  // 1999-12-31 23:59:59
        {0x10, 0x10, 0x10, 0, 0, 0, 0},        // 2001-01-01
        {0x10, 0x10, 0x10, 0, 0, 0x10, 0},     // one second later
        {0x09, 0x10, 0x10, 0, 0, 0, 0},        // 2090-01-01
    };
    for (std::size_t i = 1; i < std::size(order); ++i)
        EXPECT_LT(sms_timestamp_order_key(order[i - 1].data()), sms_timestamp_order_key(order[i].data())) << i;
    const Bytes none = {0, 0x10, 0x10, 0, 0, 0, 0};
    EXPECT_EQ(sms_timestamp_order_key(none.data()), 0u);
}

// ---- Replies ----

std::unique_ptr<std::uint8_t[]> Exact(const Bytes& b) {
    std::unique_ptr<std::uint8_t[]> p(new std::uint8_t[b.size() ? b.size() : 1]);
    std::memcpy(p.get(), b.data(), b.size());
    return p;
}

TEST(SmsSubBlockReply, AConcatenatedReadReply) {
    Msg m = Submit(u"a@b.cd (Re) Body");
    m->pid = SMS_PID_EMAIL;
    const Bytes chain = Build(m.get(), SMS_BUILD_STORE);
    Bytes reply = {7, 0x23, 0, SMS_STATUS_SENT, 2, 3, 0, 5, 0, 0, 0, 1};
    reply.insert(reply.end(), chain.begin(), chain.end());
    {
        auto r = Exact(reply);
        std::uint8_t status = 0;
        SmsMessage* out = nullptr;
        SmsEmailFields* email = nullptr;
        ASSERT_TRUE(sms_msg_from_cread_reply(r.get(), static_cast<std::uint32_t>(reply.size()), &status, &out, &email));
        EXPECT_EQ(status, SMS_STATUS_SENT);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->status, SMS_STATUS_SENT);
        EXPECT_EQ(AsText(out->text), u"a@b.cd (Re) Body");
        ASSERT_NE(email, nullptr);
        EXPECT_EQ(AsText(email->address), u"a@b.cd");
        sms_email_fields_free(email);
        sms_msg_free(out);
    }
    {
        // Without an output the record is freed.
        auto r = Exact(reply);
        EXPECT_TRUE(sms_msg_from_cread_reply(r.get(), static_cast<std::uint32_t>(reply.size()), nullptr, nullptr,
                                             nullptr));
    }
    const struct {
        const char* name;
        std::size_t at;
        std::uint8_t value;
    } refused[] = {{"another id", 1, 0x03}, {"a failed read", 2, 2}, {"no sub-blocks", 11, 0}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        Bytes other = reply;
        other[c.at] = c.value;
        auto r = Exact(other);
        SmsMessage* out = reinterpret_cast<SmsMessage*>(1);
        EXPECT_FALSE(sms_msg_from_cread_reply(r.get(), static_cast<std::uint32_t>(other.size()), nullptr, &out,
                                              nullptr));
        EXPECT_EQ(out, nullptr);
    }
    auto r = Exact(reply);
    EXPECT_FALSE(sms_msg_from_cread_reply(r.get(), 11, nullptr, nullptr, nullptr));
    EXPECT_TRUE(sms_msg_from_cread_reply(r.get(), 12, nullptr, nullptr, nullptr));
}

TEST(SmsSubBlockReply, AReadHeaderReplyTurnsItsNameIntoHostOrder) {
    Bytes reply(4 + 132, 0);
    reply[3] = 1;
    reply[4 + 1] = 132;
    reply[4 + 44] = 2;
    reply[4 + 46] = 0x04;
    reply[4 + 47] = 0x16;
    reply[4 + 48] = 0x00;
    reply[4 + 49] = 0x41;
    {
        auto r = Exact(reply);
        std::uint8_t* back = nullptr;
        SmsMessageHeader* header = nullptr;
        ASSERT_TRUE(sms_reply_header_get(r.get(), static_cast<std::uint32_t>(reply.size()), &back, &header));
        EXPECT_EQ(back, r.get());
        ASSERT_EQ(reinterpret_cast<std::uint8_t*>(header), r.get() + 4);
        ucs2_char name[2];
        std::memcpy(name, header->text, sizeof name);
        EXPECT_EQ(name[0], 0x0416);
        EXPECT_EQ(name[1], 0x0041);
    }
    {
        // Name kind 1: left as it is.
        Bytes kind1 = reply;
        kind1[4 + 44] = 1;
        auto r = Exact(kind1);
        SmsMessageHeader* header = nullptr;
        ASSERT_TRUE(sms_reply_header_get(r.get(), static_cast<std::uint32_t>(kind1.size()), nullptr, &header));
        EXPECT_EQ(r[4 + 46], 0x04);
    }
    const struct {
        const char* name;
        std::size_t at;
        std::uint8_t value;
    } refused[] = {{"a failed read", 2, 2}, {"no sub-block", 3, 0}, {"not a header", 4, 1}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        Bytes other = reply;
        other[c.at] = c.value;
        auto r = Exact(other);
        std::uint8_t* back = nullptr;
        SmsMessageHeader* header = reinterpret_cast<SmsMessageHeader*>(1);
        EXPECT_FALSE(sms_reply_header_get(r.get(), static_cast<std::uint32_t>(other.size()), &back, &header));
        EXPECT_EQ(back, r.get());
        EXPECT_EQ(header, nullptr);
    }
    // A reply one byte short of its header record.
    auto r = Exact(reply);
    EXPECT_FALSE(sms_reply_header_get(r.get(), static_cast<std::uint32_t>(reply.size() - 1), nullptr, nullptr));
}

TEST(SmsSubBlockReply, FoldersIndicationsTimesAndSettings) {
    Bytes folders(4 + 2 * SMS_FOLDER_ENTRY_SIZE, 0);
    folders[3] = 2;
    folders[4] = 1;
    folders[4 + SMS_FOLDER_ENTRY_SIZE] = 2;
    auto f = Exact(folders);
    const auto flen = static_cast<std::uint32_t>(folders.size());
    EXPECT_EQ(sms_folder_entry_get(f.get(), flen, 0), f.get() + 4);
    EXPECT_EQ(sms_folder_entry_get(f.get(), flen, 1), nullptr);  // its first byte is not 1
    EXPECT_EQ(sms_folder_entry_get(f.get(), flen, 2), nullptr);
    EXPECT_EQ(sms_folder_entry_get(f.get(), 4 + SMS_FOLDER_ENTRY_SIZE - 1, 0), nullptr);

    const Bytes ind = {0, 4, 0, 0, 0, 0, 0, 1, 0x00, 16};
    auto i = Exact(ind);
    EXPECT_EQ(sms_ind_first_subblock(i.get(), static_cast<std::uint32_t>(ind.size())), i.get() + 8);
    EXPECT_EQ(sms_ind_first_subblock(i.get(), 8), nullptr);
    Bytes none = ind;
    none[7] = 0;
    EXPECT_EQ(sms_ind_first_subblock(none.data(), static_cast<std::uint32_t>(none.size())), nullptr);

    const Bytes time = {0, 0, 1, 2, 1, 12, 0, 0, 0x07, 0xD9, 3, 12, 8, 55, 1, 0, 4, 4, 1, 0};
    time_date d{};
    time_of_day t{};
    auto tm = Exact(time);
    EXPECT_TRUE(sms_reply_time_get(tm.get(), static_cast<std::uint32_t>(time.size()), &d, &t));
    EXPECT_EQ(d.year, 2009);
    EXPECT_EQ(d.month, 3);
    EXPECT_EQ(d.day, 12);
    EXPECT_EQ(t.hours, 8);
    EXPECT_EQ(t.minutes, 55);
    EXPECT_EQ(t.seconds, 1);
    Bytes invalid = time;
    invalid[18] = 0;
    EXPECT_FALSE(sms_reply_time_get(invalid.data(), static_cast<std::uint32_t>(invalid.size()), &d, &t));
    EXPECT_EQ(d.year, 0);
    EXPECT_EQ(t.hours, 0);
    // The validity sub-block cut off by the length: no valid time.
    EXPECT_FALSE(sms_reply_time_get(tm.get(), static_cast<std::uint32_t>(time.size() - 1), &d, &t));

    const Bytes setting = {0, 0, 1, 2, 5, 8, 0, 0, 0, 0, 0, 9, 5, 8, 1, 0, 0, 0, 0, 7};
    auto s = Exact(setting);
    EXPECT_EQ(sms_reply_setting_get(s.get(), static_cast<std::uint32_t>(setting.size())), 7);
    const std::uint8_t fallback = sms_reply_setting_get(s.get(), static_cast<std::uint32_t>(setting.size() - 1));
    EXPECT_TRUE(fallback == 2 || fallback == 3);
}

TEST(SmsSubBlockReply, TheKmfSubBlockCheck) {
    for (const std::uint8_t value : {0, 5, 6, 7}) {
        kmf_msg_node* msg = kmf_msg_node_new(8);
        kmf_sb_node* sb = kmf_sb_new(0x15);
        ASSERT_NE(sb, nullptr);
        kmf_sb_bytes(sb)[2] = 8;
        kmf_sb_bytes(sb)[4] = value;
        kmf_sb_append(msg, sb);
        std::uint8_t* payload = nullptr;
        ASSERT_EQ(kmf_msg_build(msg, &payload), 1);
        kmf_msg_node_free(msg);
        EXPECT_EQ(sms_msg_kmf_subblock_check(payload), value != 6) << int{value};
        CM_KMFMes_Free(payload);
    }
    kmf_msg_node* msg = kmf_msg_node_new(8);
    std::uint8_t* payload = nullptr;
    ASSERT_EQ(kmf_msg_build(msg, &payload), 1);
    kmf_msg_node_free(msg);
    EXPECT_FALSE(sms_msg_kmf_subblock_check(payload));
    CM_KMFMes_Free(payload);
}

}  // namespace

}  // namespace sms_subblock_test
