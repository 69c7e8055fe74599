// The DER element reader as the certificate library calls it, over a
// cursor: length forms, tags asked for, and elements that do not fit.
#include <gtest/gtest.h>

#include <vector>

#include "der_reader.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(DerCursor, LengthFormsAndElementsThatDoNotFit) {
    const struct {
        Bytes data;
        int status;
        std::uint16_t contents;  // the content length read
        std::uint16_t total;
    } cases[] = {
        {{0x04, 0x02, 0xAA, 0xBB}, DER_OK, 2, 4},
        {{0x04, 0x00}, DER_OK, 0, 2},
        {{0x04, 0x03, 0xAA, 0xBB}, DER_OUT_OF_DATA, 0, 0},          // past the data
        {{0x04}, DER_OUT_OF_DATA, 0, 0},                            // no length
        {{}, DER_OUT_OF_DATA, 0, 0},                                // nothing left
        {{0x04, 0x80, 1, 2, 3}, DER_OK, 3, 5},              // the rest of the data
        {{0x04, 0x82}, DER_OUT_OF_DATA, 0, 0},                      // length bytes missing
        {{0x04, 0x83, 0x01, 0x00}, DER_OUT_OF_DATA, 0, 0},          // length bytes missing
        {{0x04, 0x84, 0x00, 0x01, 0x00, 0x02}, DER_OUT_OF_DATA, 0, 0},
        {{0x04, 0x83, 0x01, 0x00, 0x01, 0xCC}, DER_OUT_OF_DATA, 0, 0},  // 65537, not cut to 1
        {{0x04, 0x83, 0x00, 0x00, 0x01, 0xCC}, DER_OK, 1, 6},
    };
    for (const auto& c : cases) {
        Bytes data = c.data;
        data.reserve(1);  // a place even for no bytes
        DerCursor cursor, element;
        ASSERT_EQ(der_open(&cursor, data.data(), static_cast<std::uint16_t>(data.size())), DER_OK);
        EXPECT_EQ(der_next(&cursor, &element, 0), c.status) << ::testing::PrintToString(c.data);
        EXPECT_EQ(element.remaining, c.contents);
        EXPECT_EQ(element.total, c.total);
    }

    // 0x81 0xC8 and 0x82 0x01 0x2C: 200 and 300 bytes.
    for (std::uint16_t n : {200, 300}) {
        Bytes data = {0x04};
        if (n < 256) {
            data.insert(data.end(), {0x81, static_cast<std::uint8_t>(n)});
        } else {
            data.insert(data.end(), {0x82, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
        }
        data.resize(data.size() + n, 0x5A);
        DerCursor cursor, element;
        der_open(&cursor, data.data(), static_cast<std::uint16_t>(data.size()));
        ASSERT_EQ(der_next(&cursor, &element, 0x04), DER_OK);
        EXPECT_EQ(element.remaining, n);
        EXPECT_EQ(element.current, data.data() + data.size() - n);
        EXPECT_EQ(cursor.remaining, 0);
        data.pop_back();  // one byte short
        der_open(&cursor, data.data(), static_cast<std::uint16_t>(data.size()));
        EXPECT_EQ(der_next(&cursor, &element, 0x04), DER_OUT_OF_DATA);
    }
}

TEST(DerCursor, AnotherTagIsLeftUnread) {
    const Bytes data = {0x02, 0x01, 0x07, 0x30, 0x00};
    DerCursor cursor, element;
    EXPECT_EQ(der_open(&cursor, nullptr, 3), DER_NO_BUFFER);
    der_open(&cursor, data.data(), static_cast<std::uint16_t>(data.size()));
    EXPECT_EQ(cursor.tag, 0x02);
    EXPECT_EQ(der_next(&cursor, &element, 0x30), DER_UNEXPECTED_TAG);
    EXPECT_EQ(cursor.current, data.data());
    std::uint8_t byte = 0;
    EXPECT_EQ(der_get_byte(&cursor, &byte, 0x02), DER_OK);
    EXPECT_EQ(byte, 7);
    EXPECT_EQ(der_next(&cursor, &element, 0x30), DER_OK);
    EXPECT_EQ(element.tag, 0x30);
    EXPECT_EQ(element.start, data.data() + 3);
    // At the end an expected tag gives the end, not another tag.
    EXPECT_EQ(der_next(&cursor, &element, 0x30), DER_OUT_OF_DATA);
}

}  // namespace
