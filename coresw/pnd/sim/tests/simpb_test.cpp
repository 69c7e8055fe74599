// Packing the SIM write-record request and unpacking the read-record
// answer: the exact bytes, the text limits one step inside and outside, and
// answers whose lengths pass their bytes or the text buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fake_sim_server.h"
#include "simpb.h"

namespace simpb_test {
namespace {

using fakesim::Bytes;

// The terminator is added even to u"", so an empty text is a one-unit buffer holding 0 and data()
// points at something readable. The packer gets no length with its texts and can find their end
// only by that zero.
std::vector<ucs2_char> Text(const std::u16string& s) {
    std::vector<ucs2_char> t(s.begin(), s.end());
    t.push_back(0);
    return t;
}
// Reads up to the first zero unit, so the buffer must hold a terminator; units after it don't show
// in the result.
std::u16string Str(const ucs2_char* t) { return std::u16string(reinterpret_cast<const char16_t*>(t)); }

TEST(SimpbWritePack, RecordBytesAreBigEndianWithLengthsAndTerminatorsAndTheRestZero) {
    // Every byte starts as 0xAA, so one that the packer leaves unwritten differs from the zeros
    // expected at the end.
    Bytes payload(SIMPB_RECORD_SIZE, 0xAA);
    payload[0] = 0x11;  // the caller's bytes
    payload[1] = 0x11;
    payload[2] = 7;
    const auto name = Text(u"A\u00E9\u4E2D"), number = Text(u"+4412345");
    ASSERT_EQ(simpb_write_req_pack(payload.data(), 0x0102, name.data(), number.data()), SIMPB_OK);
    // The index 0x0102 and the character 0x4E2D have two different bytes each, so a swapped byte
    // order cannot pass unnoticed.
    Bytes expected = fakesim::Record(0x11, 0x11, 7, 0, 0x0102, u"A\u00E9\u4E2D", u"+4412345");
    // The length bytes count 16-bit units with the terminator: 3 characters give 4, and the 8 of
    // "+4412345" give 9.
    EXPECT_EQ(expected[8], 4);
    EXPECT_EQ(expected[9], 9);
    // The built record ends with its second text. Padding it with zeros to the full request size
    // demands that packing clears the rest of the buffer too.
    expected.resize(SIMPB_RECORD_SIZE, 0);
    EXPECT_EQ(payload, expected);
}

TEST(SimpbWritePack, NullOrEmptyTextsAreWrittenAsTerminatorsOnly) {
    Bytes payload(SIMPB_RECORD_SIZE, 0xAA);
    // Bytes 0 to 2 belong to the caller and packing leaves them alone, so they are set here to
    // what the expected record holds.
    payload[0] = payload[1] = payload[2] = 0;
    const auto empty = Text(u"");
    // One text is null and the other empty: both must come out as length 1 and a single zero unit.
    ASSERT_EQ(simpb_write_req_pack(payload.data(), 4, nullptr, empty.data()), SIMPB_OK);
    Bytes expected = fakesim::Record(0, 0, 0, 0, 4, u"", u"");
    expected.resize(SIMPB_RECORD_SIZE, 0);
    EXPECT_EQ(payload, expected);
}

TEST(SimpbWritePack, NamesAbove50AndNumbersAbove48CharactersAreRefusedWithNothingWritten) {
    struct Case {
        std::size_t name, number;
        std::uint8_t result;
    };
    // Each limit is tried at its last accepted and first refused value, alone and together. A name
    // of 300 needs 301 units, which cut to one byte would be 45 and look acceptable, so the limit
    // has to be checked on the full count.
    const Case cases[] = {
        {50, 48, SIMPB_OK},      {51, 0, SIMPB_TOO_LONG}, {0, 49, SIMPB_TOO_LONG},
        {51, 49, SIMPB_TOO_LONG}, {300, 0, SIMPB_TOO_LONG}, {0, 0, SIMPB_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.number);
        const auto name = Text(std::u16string(c.name, u'n')), number = Text(std::u16string(c.number, u'5'));
        Bytes payload(SIMPB_RECORD_SIZE, 0xAA);
        ASSERT_EQ(simpb_write_req_pack(payload.data(), 1, name.data(), number.data()), c.result);
        if (c.result == SIMPB_OK) {
            EXPECT_EQ(payload[8], c.name + 1);
            EXPECT_EQ(payload[9], c.number + 1);
        } else {
            // Both texts have to be measured before the first write: in the case {0, 49} the name
            // is fine, and writing it before looking at the number would already change the
            // buffer.
            EXPECT_EQ(payload, Bytes(SIMPB_RECORD_SIZE, 0xAA));
        }
    }
}

// The unpacked texts in buffers of exactly the phonebook's sizes, so that a
// text written beyond them is caught.
struct Unpacked {
    std::uint8_t result = 0;
    // The index and the buffers start with values that no answer in these tests carries, so a
    // failed unpack can be shown to have written none of them.
    std::uint16_t index = 0xBEEF;
    std::vector<ucs2_char> name = std::vector<ucs2_char>(SIMPB_NAME_UNITS, 0x7777);
    std::vector<ucs2_char> number = std::vector<ucs2_char>(SIMPB_NUMBER_UNITS, 0x7777);
};
// `length` may be at most answer.size(), since the copy is taken from the answer's own range. With
// 0 the copy is empty and its data() may be null.
Unpacked Unpack(const Bytes& answer, std::size_t length) {
    Unpacked u;
    // A copy of exactly `length` bytes: nothing beyond it may be read.
    std::vector<std::uint8_t> bytes(answer.begin(), answer.begin() + static_cast<std::ptrdiff_t>(length));
    u.result = simpb_read_resp_unpack(bytes.data(), bytes.size(), &u.index, u.name.data(), u.number.data());
    return u;
}

TEST(SimpbReadUnpack, TheIndexAndBothTextsComeOutInHostOrder) {
    const Bytes answer = fakesim::Record(3, 0x10, 7, 1, 0x0105, u"A\u00E9\u4E2D", u"+4412345");
    const Unpacked u = Unpack(answer, answer.size());
    ASSERT_EQ(u.result, SIMPB_OK);
    EXPECT_EQ(u.index, 0x0105);
    EXPECT_EQ(Str(u.name.data()), u"A\u00E9\u4E2D");
    EXPECT_EQ(Str(u.number.data()), u"+4412345");
}

TEST(SimpbReadUnpack, ThePayloadStaysAsReceivedSoASecondUnpackReadsTheSame) {
    const Bytes answer = fakesim::Record(3, 0x10, 7, 1, 2, u"Ann", u"123");
    Bytes bytes = answer;
    ucs2_char name[SIMPB_NAME_UNITS], number[SIMPB_NUMBER_UNITS];
    std::uint16_t index = 0;
    // Turning the units to host order inside the payload would pass once and fail here: 'A'
    // (0x0041) swapped in place would be swapped again by the second pass.
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_EQ(simpb_read_resp_unpack(bytes.data(), bytes.size(), &index, name, number), SIMPB_OK);
        EXPECT_EQ(Str(name), u"Ann");
        EXPECT_EQ(Str(number), u"123");
    }
    EXPECT_EQ(bytes, answer);
    // Without a number buffer the name alone.
    ASSERT_EQ(simpb_read_resp_unpack(bytes.data(), bytes.size(), &index, name, nullptr), SIMPB_OK);
    EXPECT_EQ(Str(name), u"Ann");
}

TEST(SimpbReadUnpack, ATextEndsAtItsFirstZeroUnitAndTheNumberStartsAfterTheNamesLength) {
    // The name's length byte is 6: five units and the terminator. Its text stops at the inner
    // zero, yet the number starts after all six units, at byte 10 + 2 * 6 = 22; searching from the
    // first zero would find "xy" instead of "9".
    const Bytes answer = fakesim::Record(3, 0x10, 7, 1, 0, std::u16string(u"Ab\0xy", 5), u"9");
    const Unpacked u = Unpack(answer, answer.size());
    ASSERT_EQ(u.result, SIMPB_OK);
    EXPECT_EQ(Str(u.name.data()), u"Ab");
    EXPECT_EQ(Str(u.number.data()), u"9");
    // Texts without their terminators: the last unit of each length is taken
    // as the terminator.
    Bytes unterminated = {3, 0x10, 7, 1, 0, 0, 0, 0, 51, 49};
    // 51 units of 'n' and 49 of '5', high byte first, fill exactly the two lengths in the head.
    for (int i = 0; i < 100; ++i) {
        unterminated.push_back(0x00);
        unterminated.push_back(i < 51 ? 'n' : '5');
    }
    const Unpacked full = Unpack(unterminated, unterminated.size());
    ASSERT_EQ(full.result, SIMPB_OK);
    // The 51st 'n' gives way to the terminator, which leaves 50; the number loses its 49th unit in
    // the same way.
    EXPECT_EQ(Str(full.name.data()), std::u16string(50, u'n'));
    EXPECT_EQ(Str(full.number.data()), std::u16string(48, u'5'));
    // Lengths of 0: no texts at all.
    const Bytes bare = {3, 0x10, 7, 1, 0, 9, 0, 0, 0, 0};
    const Unpacked b = Unpack(bare, bare.size());
    ASSERT_EQ(b.result, SIMPB_OK);
    EXPECT_EQ(b.index, 9);
    // The buffers held 0x7777 before, so a zero here shows that a terminator is written even when
    // the answer has no text units.
    EXPECT_EQ(b.name[0], 0);
    EXPECT_EQ(b.number[0], 0);
}

TEST(SimpbReadUnpack, LengthsPassingThePayloadOrTheBuffersFailWithNothingUnpacked) {
    struct Case {
        std::size_t name, number;  // characters without the terminator
        int short_by;              // bytes the payload lacks
        std::uint8_t result;
    };
    // Two separate limits are tried: the text buffers (51 and 49 units) and the bytes received.
    // {3, 3} needs 10 + 2 * (4 + 4) = 26 bytes and fails with 25, although its texts are far below
    // the buffer sizes.
    const Case cases[] = {
        {50, 48, 0, SIMPB_OK},         {51, 0, 0, SIMPB_BAD_ANSWER}, {0, 49, 0, SIMPB_BAD_ANSWER},
        {50, 48, 1, SIMPB_BAD_ANSWER}, {3, 3, 1, SIMPB_BAD_ANSWER},  {3, 3, 0, SIMPB_OK},
        {60, 0, 0, SIMPB_BAD_ANSWER},  {0, 0, 0, SIMPB_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.number << " short by " << c.short_by);
        const Bytes answer =
            fakesim::Record(3, 0x10, 7, 1, 5, std::u16string(c.name, u'n'), std::u16string(c.number, u'5'));
        const Unpacked u = Unpack(answer, answer.size() - c.short_by);
        EXPECT_EQ(u.result, c.result);
        // The check on its own must reach the same verdict as the unpacking for every case.
        EXPECT_EQ(simpb_read_resp_check(answer.data(), answer.size() - c.short_by), c.result);
        if (c.result == SIMPB_OK) {
            EXPECT_EQ(u.index, 5);
            EXPECT_EQ(Str(u.name.data()), std::u16string(c.name, u'n'));
            EXPECT_EQ(Str(u.number.data()), std::u16string(c.number, u'5'));
        } else {
            // Nothing may be written before all lengths are verified, the index included, although
            // its bytes lie in front of the lengths.
            EXPECT_EQ(u.index, 0xBEEF);
            EXPECT_EQ(u.name, std::vector<ucs2_char>(SIMPB_NAME_UNITS, 0x7777));
            EXPECT_EQ(u.number, std::vector<ucs2_char>(SIMPB_NUMBER_UNITS, 0x7777));
        }
    }
    // Shorter than the head, and no payload at all.
    const Bytes head = {3, 0x10, 7, 1, 0, 0, 0, 0, 0, 0};
    // Stops at 9 bytes: a complete head of 10 with both lengths 0 is a valid answer.
    for (std::size_t n = 0; n < head.size(); ++n) EXPECT_EQ(Unpack(head, n).result, SIMPB_BAD_ANSWER) << n;
    // The size has to be tested before the payload or any output pointer is used.
    EXPECT_EQ(simpb_read_resp_unpack(nullptr, 0, nullptr, nullptr, nullptr), SIMPB_BAD_ANSWER);
}

TEST(SimpbRoundTrip, APackedRecordReadsBackWhole) {
    const std::u16string names[] = {u"", u"x", std::u16string(50, u'\u4E2D'), u"\u00BF\u00A1\u00A3$\u00A5"};
    const std::u16string numbers[] = {u"", u"+4412345", std::u16string(48, u'9'), u"*#p"};
    for (const auto& name : names)
        for (const auto& number : numbers) {
            Bytes payload(SIMPB_RECORD_SIZE, 0);
            const auto n = Text(name), d = Text(number);
            ASSERT_EQ(simpb_write_req_pack(payload.data(), 249, n.data(), d.data()), SIMPB_OK);
            // A packed request has the full record size, while an answer ends with its texts. For
            // "x" and "+4412345" that is 10 + 2 * (2 + 9) = 32 bytes.
            payload.resize(SIMPB_HEAD_SIZE + 2 * (payload[8] + payload[9]));
            const Unpacked u = Unpack(payload, payload.size());
            ASSERT_EQ(u.result, SIMPB_OK);
            EXPECT_EQ(u.index, 249);
            EXPECT_EQ(Str(u.name.data()), name);
            EXPECT_EQ(Str(u.number.data()), number);
        }
}

}  // namespace
}  // namespace simpb_test
