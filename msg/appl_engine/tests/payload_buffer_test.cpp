// The payload buffer: its number reader, its trace dump, its copies and the
// pointers it carries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine_test_support.h"
#include "engine_trace.h"
#include "payload_buffer.h"

namespace payload_buffer_test {
namespace {

// Checks the payload buffer through small buffers that mostly come from BufferOf, which puts a
// text on the engine heap and gives it to the buffer. The number reader runs over a table of texts
// and bases, and the dump tests swap the engine's trace for a recorder and compare format and text
// pairs. The remaining tests settle who frees the bytes and when a payload counts as a pointer.
// Buffers made with new are deleted in each test, because the engine heap fixture underneath
// watches for blocks that don't come back.
class PayloadBufferTest : public engine_test::EngineHeapCase {};

// A buffer that owns a copy of the text.
PayloadBuffer* BufferOf(const std::string& text) {
    // The bytes must come from engine_alloc, since the buffer is built as their owner and gives
    // them back when it is deleted. The caller deletes only the buffer.
    auto* bytes = static_cast<std::uint8_t*>(engine_alloc(text.size()));
    std::memcpy(bytes, text.data(), text.size());
    return new PayloadBuffer(static_cast<std::uint32_t>(text.size()), bytes, true);
}

TEST_F(PayloadBufferTest, ParseNumberReadsTheWholeBufferInTheBase) {
    struct Case {
        std::string text;
        std::uint32_t base;
        std::uint32_t error;
        std::uint32_t value;  // when error is 0
    };
    // The limit is 32 bits, so 4294967295 (2^32 - 1) passes and 4294967296 fails. In base 2 the
    // same border lies between 32 ones and a one with 32 zeros. Leading zeros don't count towards
    // it: the 22-digit text ending in 4294967295 still reads as the limit. An empty text is 0 in
    // base 10 but an error in base 0.
    const Case cases[] = {
        {"FF", 16, 0, 255},
        {"ff", 16, 1, 0},  // upper-case letters only
        {"4294967295", 10, 0, 0xFFFFFFFF},
        {"4294967296", 10, 1, 0},
        {"4294967290", 10, 0, 4294967290u},  // the value before the last digit equals the limit
        {"42949672950", 10, 1, 0},           // above the limit before the last digit
        {"FFFFFFFF", 16, 0, 0xFFFFFFFF},
        {"100000000", 16, 1, 0},
        {"0000000000004294967295", 10, 0, 0xFFFFFFFF},
        {"11111111111111111111111111111111", 2, 0, 0xFFFFFFFF},
        {"100000000000000000000000000000000", 2, 1, 0},
        {"9", 10, 0, 9},
        {"A", 10, 1, 0},  // a digit not below the base
        {"9", 9, 1, 0},
        {"8", 9, 0, 8},
        {"F", 16, 0, 15},
        {"G", 17, 1, 0},   // letters end at F
        {"Z", 36, 1, 0},
        {"F", 17, 0, 15},
        {"0", 1, 0, 0},
        {"1", 1, 1, 0},
        {"1", 0, 1, 0},    // no base
        {"", 0, 1, 0},
        {"", 10, 0, 0},
        {"-1", 10, 1, 0},
        {" 1", 10, 1, 0},
        {"12 ", 10, 1, 0},
        {std::string("1\0", 2), 10, 1, 0},
        {"@", 16, 1, 0},   // the characters around the digits and letters
        {"/", 16, 1, 0},
        {":", 16, 1, 0},
        {"12AB", 16, 0, 0x12AB},
        {"777", 8, 0, 0777},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" base " << c.base);
        PayloadBuffer* buffer = BufferOf(c.text);
        // Neither preset is an expected result: a 9 left in error would show that the reader
        // didn't set it, and the pattern in value shows whether a failed read wrote to it.
        std::uint32_t value = 0x5A5A5A5A, error = 9;
        buffer->parse_number(value, error, c.base);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(value, c.error ? 0x5A5A5A5Au : c.value);  // left alone on an error
        delete buffer;
    }
}

// Shared by the dump tests and filled by Record. It has to be cleared before each dump, or the
// comparison would also see the earlier entries.
std::vector<std::pair<std::string, std::string>> g_trace;

// Both texts are copied into strings, so an entry stays valid after the dump has reused or dropped
// its own text.
void Record(const char* format, const char* text) { g_trace.emplace_back(format, text); }

class DumpTest : public PayloadBufferTest {
protected:
    void SetUp() override {
        PayloadBufferTest::SetUp();
        g_trace.clear();
        engine_trace_hook_set(Record);
    }
    void TearDown() override {
        // The hook goes first, so nothing traced during the base teardown reaches the recorder.
        engine_trace_hook_set(nullptr);
        PayloadBufferTest::TearDown();
    }
};

using Trace = std::vector<std::pair<std::string, std::string>>;

TEST_F(DumpTest, PrintableBytesAsCharactersAndTheOthersAsNumbers) {
    PayloadBuffer* buffer = BufferOf("A\n");
    buffer->dump(false);
    EXPECT_EQ(g_trace, (Trace{{"%c", "A"}, {"<%i>", "<10>"}}));
    g_trace.clear();
    buffer->dump(true);
    // With true every byte is printed in hex, printable or not, padded to three places: 'A' is
    // 0x41 and the newline 0x0a.
    EXPECT_EQ(g_trace, (Trace{{"%3x", " 41"}, {"%3x", "  a"}}));
    delete buffer;

    g_trace.clear();
    // The explicit length of 6 keeps the final zero byte. The values sit on both sides of the
    // printable range 0x20 to 0x7E, and 0xFF must come out as 255, not as a negative number.
    buffer = BufferOf(std::string("\x1F\x20\x7E\x7F\xFF\0", 6));
    buffer->dump(false);
    EXPECT_EQ(g_trace, (Trace{{"<%i>", "<31>"}, {"%c", " "}, {"%c", "~"}, {"<%i>", "<127>"}, {"<%i>", "<255>"},
                              {"<%i>", "<0>"}}));
    delete buffer;

    g_trace.clear();
    PayloadBuffer empty;
    empty.dump(false);
    EXPECT_TRUE(g_trace.empty());
}

TEST_F(PayloadBufferTest, OwnedDataGoesWithTheBufferAndLentDataStays) {
    std::uint8_t lent[3] = {1, 2, 3};
    {
        PayloadBuffer buffer(3, lent, false);
        EXPECT_EQ(buffer.length(), 3u);
        EXPECT_EQ(buffer.data(), lent);
        EXPECT_FALSE(buffer.owned());
    }
    EXPECT_EQ(lent[2], 3);
    auto* owned = static_cast<std::uint8_t*>(engine_alloc(3));
    { PayloadBuffer buffer(3, owned, true); }  // the fixture sees the block back
    // A null pointer overrides the given length: 5 becomes 0, so a length above 0 isn't reported
    // without data.
    PayloadBuffer none(5, nullptr, true);
    EXPECT_EQ(none.length(), 0u);
    EXPECT_EQ(none.data(), nullptr);
    PayloadBuffer empty;
    EXPECT_EQ(empty.length(), 0u);
    EXPECT_FALSE(empty.owned());
}

TEST_F(PayloadBufferTest, ByteAtAndCopy) {
    PayloadBuffer* buffer = BufferOf("xyz");
    EXPECT_EQ(buffer->byte_at(0), 'x');
    EXPECT_EQ(buffer->byte_at(2), 'z');
    EXPECT_EQ(buffer->byte_at(3), 0);  // past the end
    std::uint8_t* copy = buffer->copy();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, buffer->data());
    EXPECT_EQ(std::memcmp(copy, "xyz", 3), 0);
    delete buffer;
    EXPECT_EQ(copy[1], 'y');  // the copy outlives the buffer
    engine_free(copy);
    PayloadBuffer empty;
    EXPECT_EQ(empty.copy(), nullptr);
}

TEST_F(PayloadBufferTest, APointerTravelsInPointerSizedPayloads) {
    int object = 0;
    // Null and the all-ones address are carried like any other pointer. A null result from
    // as_pointer is therefore ambiguous: it stands for a carried null as well as for a payload of
    // the wrong size.
    for (const void* p : {static_cast<const void*>(&object), static_cast<const void*>(nullptr),
                          reinterpret_cast<const void*>(~std::uintptr_t{0})}) {
        PayloadBuffer* buffer = PayloadBuffer::of_pointer(p);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->length(), sizeof(void*));
        EXPECT_EQ(buffer->length(), 8u);
        EXPECT_EQ(buffer->as_pointer(), p);
        delete buffer;
    }
    // A payload of another size carries no pointer: 4 bytes (a 32-bit
    // address) and 9.
    for (const std::string& text : {std::string("abcd"), std::string("abcdefghi"), std::string()}) {
        PayloadBuffer* buffer = BufferOf(text);
        EXPECT_EQ(buffer->as_pointer(), nullptr);
        delete buffer;
    }
}

}  // namespace

}  // namespace payload_buffer_test
