// The loader's allocator helpers, byte buffers and readers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "http_mem.h"
#include "http_test_support.h"

namespace mem_buffer_test {

namespace {

using namespace http_test;

// Checks the loader's block helpers, byte buffers, readers and growing text on normal, empty and
// failing input. Tests that need an owned buffer take it from Line and delete it themselves. Where
// memory must run out, a BlockBudget replaces the heap for a short scope. Blocks made before that
// scope are freed after it, so that they go back to the heap they came from.
TEST(HttpMem, CopyMoveSetAndCompare) {
    char block[8] = "abcdefg";
    // A size of 0 answers null instead of the destination and leaves the bytes alone.
    EXPECT_EQ(HTTP_Mem_Copy(block, "xyz", 0), nullptr);
    EXPECT_STREQ(block, "abcdefg");
    EXPECT_EQ(HTTP_Mem_Move(block, block + 1, 0), nullptr);

    // Four bytes from offset 0 to offset 2 of the same block.
    char moved[7] = "123456";
    // Source and destination overlap: copying upwards byte by byte would read its own output and
    // give "121212". The move downwards below needs the opposite order.
    EXPECT_EQ(HTTP_Mem_Move(moved + 2, moved, 4), moved + 2);
    EXPECT_STREQ(moved, "121234");
    char down[7] = "123456";
    HTTP_Mem_Move(down, down + 2, 4);
    EXPECT_STREQ(down, "345656");

    EXPECT_EQ(HTTP_Mem_Set(block, 'z', 3), block);
    EXPECT_STREQ(block, "zzzdefg");

    const unsigned char hi[] = {0x01, 0xF0}, lo[] = {0x01, 0x10};
    EXPECT_EQ(HTTP_Mem_Compare(hi, hi, 2), 0);
    EXPECT_EQ(HTTP_Mem_Compare("abc", "abd", 2), 0);
    // The result is the difference of the first unequal bytes, 240 - 16 = 224; signed bytes would
    // give -32.
    EXPECT_EQ(HTTP_Mem_Compare(hi, lo, 2), 0xF0 - 0x10);  // unsigned bytes
    EXPECT_EQ(HTTP_Mem_Compare(lo, hi, 2), 0x10 - 0xF0);
}

TEST(HttpMem, FreeClearsThePlaceAndIgnoresNothing) {
    void* block = HTTP_Mem_Alloc(10);
    ASSERT_NE(block, nullptr);
    HTTP_Mem_Free(&block);
    EXPECT_EQ(block, nullptr);
    // The place is null by now, and the next call has no place at all; both must do nothing.
    HTTP_Mem_Free(&block);
    HTTP_Mem_Free(static_cast<void**>(nullptr));
}

TEST(HttpBuffer, AppendToANonOwnedBufferTakesANewBlockAndLeavesTheDataAlone) {
    char outside[] = "head";
    // The last argument 0 leaves the array with the caller, so appending may neither grow nor free
    // it.
    HTTP_Buffer* b = HTTP_Buffer_New(outside, 4, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(HTTP_Buffer_Append(b, "er", 2), 1u);
    EXPECT_EQ(Text(b), "header");
    EXPECT_EQ(b->owned, 1);
    EXPECT_NE(b->data, reinterpret_cast<std::uint8_t*>(outside));
    EXPECT_STREQ(outside, "head");
    // Nothing to append: nothing happens.
    std::uint8_t* before = b->data;
    // A null source counts as nothing to append even with a length of 3.
    EXPECT_EQ(HTTP_Buffer_Append(b, nullptr, 3), 1u);
    EXPECT_EQ(HTTP_Buffer_Append(b, "x", 0), 1u);
    EXPECT_EQ(b->data, before);
    HTTP_Buffer_Delete(b);
    HTTP_Buffer_Delete(nullptr);
}

TEST(HttpBuffer, AppendOutOfMemoryLeavesTheBufferAsItWas) {
    HTTP_Buffer* b = Line("abc");
    {
        BlockBudget none(0);
        EXPECT_EQ(HTTP_Buffer_Append(b, "def", 3), 3u);
    }
    EXPECT_EQ(Text(b), "abc");
    HTTP_Buffer_Delete(b);
}

TEST(HttpBuffer, CloneCopiesBytesAndKeepsTheLengthOfADatalessBuffer) {
    HTTP_Buffer* line = Line("X: 1");
    HTTP_Buffer* copy = HTTP_Buffer_Clone(line);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Text(copy), "X: 1");
    EXPECT_NE(copy->data, line->data);
    EXPECT_EQ(copy->owned, 1);
    // A length without data is kept as it is, so a length above 0 doesn't prove that there are
    // bytes to read.
    HTTP_Buffer empty{nullptr, 7, 0};
    HTTP_Buffer* none = HTTP_Buffer_Clone(&empty);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->data, nullptr);
    EXPECT_EQ(none->length, 7u);
    HTTP_Buffer_Delete(none);
    HTTP_Buffer_Delete(copy);
    HTTP_Buffer_Delete(line);

    std::string problem;
    HTTP_Buffer* source = Line("Y: 2");
    // The source is made outside the budgets, so just the clone's own blocks are counted. A failed
    // clone that leaves a block behind gives -1.
    EXPECT_GE(EveryBudget([&] { return HTTP_Buffer_Clone(source); }, [](HTTP_Buffer* c) { return c == nullptr; },
                          [](HTTP_Buffer* c) { HTTP_Buffer_Delete(c); }, &problem),
              0)
        << problem;
    HTTP_Buffer_Delete(source);
}

TEST(HttpBufferReader, ReadsEveryByteThenNullAndCopiesWithoutMoving) {
    HTTP_Buffer empty{nullptr, 0, 0};
    HTTP_BufferReader* r = HTTP_BufferReader_New(&empty);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(HTTP_BufferReader_Next(r), nullptr);
    HTTP_BufferReader_Delete(r);

    char text[] = "abcdef";
    HTTP_Buffer b{reinterpret_cast<std::uint8_t*>(text), 6, 0};
    HTTP_BufferReader reader{&b, 0};
    std::string seen;
    while (std::uint8_t* c = HTTP_BufferReader_Next(&reader)) seen += static_cast<char>(*c);
    EXPECT_EQ(seen, "abcdef");
    EXPECT_EQ(HTTP_BufferReader_Next(&reader), nullptr);

    char out[4] = {};
    reader.position = 1;
    // The offset counts from the buffer's start, not from the position: 2 gives "cde" although the
    // reader stands at 1.
    EXPECT_EQ(HTTP_BufferReader_CopyAt(out, &reader, 2, 3), 1u);
    EXPECT_STREQ(out, "cde");
    EXPECT_EQ(reader.position, 1u);
    EXPECT_EQ(HTTP_BufferReader_CopyAt(out, &reader, 4, 3), 5u);  // past the end: nothing

    std::uint8_t* block = nullptr;
    EXPECT_EQ(HTTP_Block_AppendFromReader(&block, 0, &reader, 0, 2), 1u);
    // The second argument is the length the block already has, so "ef" lands behind "ab".
    EXPECT_EQ(HTTP_Block_AppendFromReader(&block, 2, &reader, 4, 2), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 4), "abef");
    // Bytes 5 and 6 are asked for, but the last index is 5; a range that is partly outside is
    // refused as a whole.
    EXPECT_EQ(HTTP_Block_AppendFromReader(&block, 4, &reader, 5, 2), 5u);
    HTTP_Mem_Free(&block);
}

TEST(HttpCharBuf, StartsAtFiftyBytesAndGrowsByFifty) {
    char* text = nullptr;
    std::uint32_t capacity = 0, count = 0;
    for (int i = 0; i < 120; ++i) {
        ASSERT_EQ(HTTP_CharBuf_Append(&text, &capacity, &count, static_cast<std::uint8_t>('a' + i % 26)), 1u);
        // The text grows when a byte no longer fits: i = 49 fills the first 50, and i = 50 raises
        // the capacity to 100. No room is kept for a NUL, so the text is read by its count.
        EXPECT_EQ(capacity, (static_cast<std::uint32_t>(i) / 50 + 1) * 50) << i;
    }
    EXPECT_EQ(count, 120u);
    EXPECT_EQ(std::string(text, 3), "abc");
    EXPECT_EQ(text[119], 'a' + 119 % 26);
    {
        // A full text that cannot grow stays as it was.
        count = capacity;
        BlockBudget none(0);
        // The count was set to the capacity of 150, so this byte needs a larger block, which the
        // budget refuses.
        EXPECT_EQ(HTTP_CharBuf_Append(&text, &capacity, &count, 'x'), 3u);
        EXPECT_EQ(capacity, 150u);
    }
    HTTP_Mem_Free(&text);
}

}  // namespace

}  // namespace mem_buffer_test
