// The DER element reader over the buffers the certificate screens walk.
#include <gtest/gtest.h>

#include <vector>

#include "der_reader.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(DerReader, Elements) {
    const struct {
        const char* name;
        Bytes buffer;
        std::uint8_t expected_tag;
        std::uint8_t status;
        std::uint8_t tag;
        std::uint16_t value_length;
        std::uint16_t total_size;
        std::uint16_t value_offset;
    } cases[] = {
        {"02 01 05", {0x02, 0x01, 0x05}, 0x02, DER_OK, 0x02, 1, 3, 2},
        {"two length bytes give 256", [] { Bytes b = {0x04, 0x82, 0x01, 0x00}; b.resize(4 + 256, 0xAB); return b; }(),
         0, DER_OK, 0x04, 256, 260, 4},
        {"leading zero length bytes", [] { Bytes b = {0x04, 0x83, 0x00, 0x00, 0x02, 7, 8}; return b; }(), 0, DER_OK,
         0x04, 2, 7, 5},
        {"0x80 takes the rest", {0x30, 0x80, 1, 2, 3, 4, 5}, 0x30, DER_OK, 0x30, 5, 7, 2},
        {"0x80 at the end", {0x30, 0x80}, 0, DER_OK, 0x30, 0, 2, 2},
        {"value past the buffer", {0x02, 0x05, 1, 2}, 0, DER_OUT_OF_DATA, 0x02, 5, 0, 0},
        {"length bytes past the buffer", {0x02, 0x82, 0x01}, 0, DER_OUT_OF_DATA, 0x02, 0, 0, 0},
        {"three-byte length above 0xFFFF", {0x02, 0x83, 0x01, 0x00, 0x00, 0, 0, 0}, 0, DER_OUT_OF_DATA, 0x02, 0, 0, 0},
        {"no length byte", {0x02}, 0, DER_OUT_OF_DATA, 0x02, 0, 0, 0},
        {"unexpected tag", {0x04, 0x01, 0x05}, 0x02, DER_UNEXPECTED_TAG, 0, 0, 0, 0},
        {"empty buffer", {}, 0x02, DER_OUT_OF_DATA, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DerReader reader;
        const std::uint8_t dummy = 0;
        ASSERT_EQ(reader.Init(c.buffer.empty() ? &dummy : c.buffer.data(), static_cast<std::uint16_t>(c.buffer.size())),
                  DER_OK);
        DerElement e;
        EXPECT_EQ(reader.ReadElement(&e, c.expected_tag), c.status);
        EXPECT_EQ(e.tag, c.tag);
        if (c.status == DER_OUT_OF_DATA) continue;
        EXPECT_EQ(e.value_length, c.value_length);
        EXPECT_EQ(e.total_size, c.total_size);
        if (c.status == DER_OK) {
            EXPECT_EQ(e.start, c.buffer.data());
            EXPECT_EQ(e.value, c.buffer.data() + c.value_offset);
            EXPECT_EQ(reader.Remaining(), c.buffer.size() - c.total_size);
        } else {
            EXPECT_EQ(reader.Remaining(), c.buffer.size());  // nothing consumed
        }
    }
}

TEST(DerReader, WalksASequenceAndReadsSmallValues) {
    // SEQUENCE { INTEGER 5, OCTET STRING 'ab', INTEGER (empty) }
    const Bytes buffer = {0x30, 0x09, 0x02, 0x01, 0x05, 0x04, 0x02, 'a', 'b', 0x02, 0x00};
    DerReader reader;
    ASSERT_EQ(reader.Init(buffer.data(), static_cast<std::uint16_t>(buffer.size())), DER_OK);
    DerElement seq;
    ASSERT_EQ(reader.ReadElement(&seq, 0x30), DER_OK);
    DerReader inner;
    ASSERT_EQ(inner.Init(seq.value, seq.value_length), DER_OK);
    std::uint8_t v = 0;
    EXPECT_EQ(inner.ReadSmallValue(0x02, &v), DER_OK);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(inner.ReadSmallValue(0x02, &v), DER_UNEXPECTED_TAG);
    DerElement octets;
    EXPECT_EQ(inner.ReadElement(&octets, 0x04), DER_OK);
    EXPECT_EQ(octets.value_length, 2);
    // An empty value has no first byte.
    EXPECT_EQ(inner.ReadSmallValue(0x02, &v), DER_OUT_OF_DATA);
    EXPECT_EQ(inner.Remaining(), 0);
    EXPECT_EQ(inner.ReadElement(&octets, 0), DER_OUT_OF_DATA);
}

TEST(DerReader, WithoutBuffer) {
    DerReader reader;
    EXPECT_EQ(reader.Init(nullptr, 10), DER_NO_BUFFER);
    std::uint8_t b;
    EXPECT_EQ(reader.ReadByte(&b), DER_OUT_OF_DATA);
    DerElement e;
    EXPECT_EQ(reader.ReadElement(&e, 0x02), DER_OUT_OF_DATA);
    std::uint16_t length;
    EXPECT_EQ(reader.ReadLength(&length), DER_OUT_OF_DATA);
}

}  // namespace
