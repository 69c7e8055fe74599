// The DER reader on hand-built elements, and the WIM service layer's block
// limit that its users allocate under.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "wim_pemba.h"
#include "wimi_der.h"

namespace wimi_der_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// The view borrows the vector's bytes, so the vector has to outlive it. The size is kept in 16
// bits, which allows at most 0xFFFF bytes.
WimiBuf Buf(const Bytes& bytes) { return {bytes.data(), static_cast<std::uint16_t>(bytes.size())}; }
Bytes Of(WimiBuf view) { return view.data ? Bytes(view.data, view.data + view.length) : Bytes(); }

// For data with at least one byte: wimi_der_open answers WIMI_DER_NO_DATA for an empty buffer,
// which would fail the check here. The cursor points into `bytes`, so the caller keeps them alive.
WimiDerCursor Open(const Bytes& bytes) {
    WimiDerCursor cursor;
    EXPECT_EQ(wimi_der_open(&cursor, Buf(bytes)), 0);
    return cursor;
}

TEST(WimiDerOpen, SetsTheCursorOverTheBufferOrReportsNoData) {
    const Bytes data = {0x30, 0x01, 0x05};
    WimiDerCursor cursor = Open(data);
    EXPECT_EQ(cursor.start, data.data());
    EXPECT_EQ(cursor.position, data.data());
    EXPECT_EQ(cursor.total, 3);
    EXPECT_EQ(cursor.remaining, 3);
    // The tag is the first byte seen ahead of time; position and remaining show that nothing has
    // been consumed.
    EXPECT_EQ(cursor.tag, 0x30);
    EXPECT_EQ(wimi_der_open(&cursor, WimiBuf{nullptr, 3}), WIMI_DER_NO_DATA);
    EXPECT_EQ(wimi_der_open(&cursor, WimiBuf{data.data(), 0}), WIMI_DER_NO_DATA);
}

TEST(WimiDerByte, ReadsUntilNoneIsLeft) {
    const Bytes data = {0xAB};
    WimiDerCursor cursor = Open(data);
    std::uint8_t b = 0;
    EXPECT_EQ(wimi_der_byte(&cursor, &b), 0);
    EXPECT_EQ(b, 0xAB);
    EXPECT_EQ(wimi_der_byte(&cursor, &b), WIMI_DER_NO_MORE);
}

// Lengths in each form, with as many content bytes behind them as the length
// needs unless the row says otherwise. A length that needs more than 16 bits
// or more bytes than remain ends the element: cut to 16 bits, 0x83 01 00 05
// would read as a 5-byte element.
TEST(WimiDerLength, FormsAndLimits) {
    struct Row {
        const char* what;
        Bytes head;
        std::size_t content;  // bytes after the length
        int status;
        std::uint16_t length;
    };
    const Row rows[] = {
        {"short form", {0x05}, 5, 0, 5},
        {"short form zero", {0x00}, 0, 0, 0},
        {"0x81 0xC8 is 200", {0x81, 0xC8}, 200, 0, 200},
        {"0x82 0x01 0x2C is 300", {0x82, 0x01, 0x2C}, 300, 0, 300},
        {"0x80 is all that remains", {0x80}, 7, 0, 7},
        {"0x80 at the end", {0x80}, 0, 0, 0},
        {"leading zero bytes", {0x83, 0x00, 0x01, 0x2C}, 300, 0, 300},
        {"0xFFFF past the bytes left", {0x82, 0xFF, 0xFF}, 65535 - 3, WIMI_DER_NO_MORE, 0},
        {"one past the bytes left", {0x81, 0xC8}, 199, WIMI_DER_NO_MORE, 0},
        {"short form past the bytes left", {0x05}, 4, WIMI_DER_NO_MORE, 0},
        {"beyond 16 bits, cut it would be 5", {0x83, 0x01, 0x00, 0x05}, 5, WIMI_DER_NO_MORE, 0},
        {"beyond 16 bits, cut it would be 0", {0x84, 0x00, 0x01, 0x00, 0x00}, 0, WIMI_DER_NO_MORE, 0},
        {"length bytes cut short", {0x82, 0x01}, 0, WIMI_DER_NO_MORE, 0},
        {"no length byte", {}, 0, WIMI_DER_NO_MORE, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Bytes data = row.head;
        // The filler puts exactly `content` bytes behind the length, so a row can place the end of
        // the data right at the limit or one byte before it. The 0xFFFF row makes 3 + 65532 =
        // 65535 bytes in all, the most that Buf can describe.
        data.resize(data.size() + row.content, 0x5A);
        WimiDerCursor cursor{};
        // The row without bytes cannot go through Open, which expects success, so a zeroed cursor
        // stands for one with nothing left.
        if (!data.empty()) cursor = Open(data);
        std::uint16_t length = 0;
        EXPECT_EQ(wimi_der_length(&cursor, &length), row.status);
        // Refused rows expect 0 here, so a failed call must not leave a partly read length in the
        // output.
        EXPECT_EQ(length, row.length);
        // Only the length bytes are consumed, not the content: 0x82 0x01 0x2C with 300 bytes
        // behind it starts at 303 and leaves 300.
        if (row.status == 0) EXPECT_EQ(cursor.remaining, row.content);
    }
}

// The limit of a 16-bit buffer: 0xFFFF content bytes after the length still
// read when they are there.
TEST(WimiDerLength, LargestLengthReadsWhenItsBytesAreThere) {
    // Three length bytes and 0xFFFC = 65532 content bytes fill the 65535 bytes of the largest
    // buffer exactly.
    Bytes data = {0x82, 0xFF, 0xFC};
    data.resize(0xFFFF, 0);
    WimiDerCursor cursor = Open(data);
    std::uint16_t length = 0;
    EXPECT_EQ(wimi_der_length(&cursor, &length), 0);
    EXPECT_EQ(length, 0xFFFC);
}

TEST(WimiDerElement, SetsTheElementAndMovesThePast) {
    // The first element has a three-byte header (0x30 0x81 0x03) and three content bytes, so its
    // total is 6. The second, 0x05 0x00, is the 2 bytes left in the parent.
    const Bytes data = {0x30, 0x81, 0x03, 0x04, 0x01, 0x07, 0x05, 0x00};
    WimiDerCursor parent = Open(data);
    WimiDerCursor element;
    ASSERT_EQ(wimi_der_element(&parent, &element, 0x30), 0);
    // `start` stays on the tag while `position` is already on the content, so an element can be
    // taken with or without its header.
    EXPECT_EQ(element.start, data.data());
    EXPECT_EQ(element.position, data.data() + 3);
    EXPECT_EQ(element.remaining, 3);
    EXPECT_EQ(element.total, 6);
    EXPECT_EQ(element.tag, 0x30);
    EXPECT_EQ(parent.position, data.data() + 6);
    EXPECT_EQ(parent.remaining, 2);
    // Any tag with 0.
    ASSERT_EQ(wimi_der_element(&parent, &element, 0), 0);
    EXPECT_EQ(element.tag, 0x05);
    EXPECT_EQ(element.total, 2);
    EXPECT_EQ(parent.remaining, 0);
}

// Another tag than expected consumes nothing; at the end of the data the
// same call is "no more"; an element longer than its parent fails and
// leaves the parent where it was.
TEST(WimiDerElement, TagMismatchEndOfDataAndOverlongContent) {
    const Bytes data = {0x0C, 0x01, 'A'};
    WimiDerCursor parent = Open(data);
    // A copy of the cursor, to show that a refused call leaves the parent ready for another try
    // with a different tag.
    const WimiDerCursor before = parent;
    WimiDerCursor element{};
    EXPECT_EQ(wimi_der_element(&parent, &element, 0x04), WIMI_DER_WRONG_TAG);
    EXPECT_EQ(parent.position, before.position);
    EXPECT_EQ(parent.remaining, before.remaining);
    WimiBuf view{};
    EXPECT_EQ(wimi_der_get(&parent, &view, 0x04), WIMI_DER_WRONG_TAG);
    EXPECT_EQ(parent.remaining, 3);
    ASSERT_EQ(wimi_der_get(&parent, &view, 0x0C), 0);
    EXPECT_EQ(Of(view), Bytes{'A'});
    // With nothing left, the end of the data is reported ahead of any tag mismatch. This lets a
    // caller tell an absent optional element from the end of the list.
    EXPECT_EQ(wimi_der_element(&parent, &element, 0x04), WIMI_DER_NO_MORE);
    EXPECT_EQ(wimi_der_element(&parent, &element, 0), WIMI_DER_NO_MORE);

    // The header claims 5 content bytes and only 4 follow. The parent keeps all 6 bytes, so not
    // even the header counts as read.
    const Bytes overlong = {0x30, 0x05, 0x04, 0x03, 0x01, 0x02};
    WimiDerCursor outer = Open(overlong);
    EXPECT_EQ(wimi_der_element(&outer, &element, 0x30), WIMI_DER_NO_MORE);
    EXPECT_EQ(outer.remaining, 6);
    // Inside a parent that is shorter than the buffer: the parent's bound holds.
    const Bytes nested = {0x30, 0x02, 0x04, 0x03, 0x01, 0x02, 0x03};
    WimiDerCursor file = Open(nested);
    WimiDerCursor sequence;
    // The sequence holds two bytes, 0x04 0x03. Once they are read as a header nothing remains in
    // it, although three more bytes lie behind it in the buffer.
    ASSERT_EQ(wimi_der_element(&file, &sequence, 0x30), 0);
    EXPECT_EQ(wimi_der_element(&sequence, &element, 0x04), WIMI_DER_NO_MORE);
}

TEST(WimiDerValues, BitStringsIntegersAndBytes) {
    struct Row {
        const char* what;
        Bytes der;
        std::uint8_t tag;
        int status;
        std::uint16_t value;
    };
    // The first content byte counts the unused bits and is not part of the value. The next two
    // fill the value from the top, so a lone 0x80 gives 0x8000 and not 0x0080, and further bytes
    // are ignored.
    const Row bits[] = {
        {"03 02 07 80", {0x03, 0x02, 0x07, 0x80}, 0x03, 0, 0x8000},
        {"03 03 00 12 34", {0x03, 0x03, 0x00, 0x12, 0x34}, 0x03, 0, 0x1234},
        {"longer, first two bytes", {0x03, 0x04, 0x00, 0x12, 0x34, 0x56}, 0x03, 0, 0x1234},
        {"unused-bits byte only", {0x03, 0x01, 0x00}, 0x03, 0, 0},
        {"empty", {0x03, 0x00}, 0x03, 0, 0},
        {"missing", {0x04, 0x01, 0x00}, 0x03, WIMI_DER_WRONG_TAG, 0},
    };
    for (const Row& row : bits) {
        SCOPED_TRACE(row.what);
        WimiDerCursor cursor = Open(row.der);
        // The odd start value shows that the output is set to 0 even when the element is empty or
        // has another tag.
        std::uint16_t value = 0xEEEE;
        EXPECT_EQ(wimi_der_get_bits(&cursor, &value, row.tag), row.status);
        EXPECT_EQ(value, row.value);
    }
    // Integers keep their last two bytes, where bit strings keep the first two: 01 00 01 is 65537,
    // and its low 16 bits are 1.
    const Row ints[] = {
        {"02 03 01 00 01 kept to 16 bits", {0x02, 0x03, 0x01, 0x00, 0x01}, 0x02, 0, 0x0001},
        {"02 02 04 00", {0x02, 0x02, 0x04, 0x00}, 0x02, 0, 0x0400},
        {"02 01 7F", {0x02, 0x01, 0x7F}, 0x02, 0, 0x7F},
        {"[0] 80 02 01 2C", {0x80, 0x02, 0x01, 0x2C}, 0x80, 0, 300},
        {"empty", {0x02, 0x00}, 0x02, 0, 0},
    };
    for (const Row& row : ints) {
        SCOPED_TRACE(row.what);
        WimiDerCursor cursor = Open(row.der);
        std::uint16_t value = 0xEEEE;
        std::uint16_t header = 0;
        std::uint16_t content = 0;
        EXPECT_EQ(wimi_der_get_int(&cursor, &value, row.tag, &header, &content), row.status);
        EXPECT_EQ(value, row.value);
        // Each row has one tag byte and one length byte, so the rest of the row is content.
        EXPECT_EQ(header, 2);
        EXPECT_EQ(content, row.der.size() - 2);
    }
    // Header length in the long form; no outputs asked.
    Bytes longInt = {0x02, 0x81, 0x81, 0x00};
    // The length 0x81 is 129, so the element is 3 + 129 = 132 bytes. The content is one 0x00 and
    // then 0x11 throughout, which makes the last two bytes 0x1111.
    longInt.resize(3 + 0x81, 0x11);
    WimiDerCursor cursor = Open(longInt);
    std::uint16_t value = 0;
    std::uint16_t header = 0;
    ASSERT_EQ(wimi_der_get_int(&cursor, &value, 0x02, &header, nullptr), 0);
    EXPECT_EQ(header, 3);
    EXPECT_EQ(value, 0x1111);
    // The call before consumed the element, so the cursor is set again before the same read is
    // tried without the header and content outputs.
    cursor = Open(longInt);
    EXPECT_EQ(wimi_der_get_int(&cursor, &value, 0x02, nullptr, nullptr), 0);

    const Bytes bytes = {0x04, 0x02, 0x44, 0x01, 0x04, 0x00};
    cursor = Open(bytes);
    std::uint8_t b = 0;
    // Only the first content byte is returned, but the whole element is passed: the next call
    // finds 0x04 0x00 and not the leftover 0x01.
    EXPECT_EQ(wimi_der_get_byte(&cursor, &b, 0x04), 0);
    EXPECT_EQ(b, 0x44);
    EXPECT_EQ(wimi_der_get_byte(&cursor, &b, 0x04), WIMI_DER_NO_MORE);  // empty content
}

TEST(WimiDerSkip, ReadsOverOneElementOfTheTag) {
    const Bytes data = {0x30, 0x00, 0x04, 0x01, 0x09};
    WimiDerCursor cursor = Open(data);
    // The refused skip leaves the cursor on the 0x30 element, so the next line can still skip it:
    // 2 of 5 bytes go and 3 remain.
    EXPECT_EQ(wimi_der_skip(&cursor, 0x04), WIMI_DER_WRONG_TAG);
    EXPECT_EQ(wimi_der_skip(&cursor, 0x30), 0);
    EXPECT_EQ(cursor.remaining, 3);
    EXPECT_EQ(wimi_der_skip(&cursor, 0x04), 0);
    EXPECT_EQ(wimi_der_skip(&cursor, 0x04), WIMI_DER_NO_MORE);
}

TEST(WimiDerLengthValue, ShortAndLongForms) {
    // The function gets a pointer and no size, so its caller has to know that all the length bytes
    // are there. The last case is 1 * 256 + 44 = 300.
    const std::uint8_t shortForm[] = {0x7F};
    const std::uint8_t oneByte[] = {0x81, 0xC8};
    const std::uint8_t twoBytes[] = {0x82, 0x01, 0x2C};
    EXPECT_EQ(wimi_der_length_value(shortForm), 0x7F);
    EXPECT_EQ(wimi_der_length_value(oneByte), 200);
    EXPECT_EQ(wimi_der_length_value(twoBytes), 300);
}

// The service layer's blocks that the readers' users take: one at the limit,
// none a byte above it.
TEST(WimServiceLayer, BlockAtTheLimitAndNoneAbove) {
    void* block = wim_pemba_malloc(WIM_PEMBA_MAX_BLOCK);
    ASSERT_NE(block, nullptr);
    // Writing the last byte shows that the block is usable over its full size.
    static_cast<std::uint8_t*>(block)[WIM_PEMBA_MAX_BLOCK - 1] = 1;
    // The call takes the pointer's address and sets it to null, so the caller is not left holding
    // a freed block.
    wim_pemba_free_clear(&block);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(wim_pemba_malloc(WIM_PEMBA_MAX_BLOCK + 1), nullptr);
    // The tests above follow the constant wherever it goes; this line pins its value, so a change
    // of the limit has to be made here as well.
    EXPECT_EQ(WIM_PEMBA_MAX_BLOCK, 50000u);
}

}  // namespace

}  // namespace wimi_der_test
