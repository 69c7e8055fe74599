// Codings: semi-octet and BCD numbers, hexadecimal text, the two-way list,
// the picture crop and GSM 7-bit edge cases.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "coding.h"
#include "os_mem.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A number, the field it codes into (and the coder's answer) and the text
// read back from that field.
struct NumberCase {
    const char* text;
    Bytes field;
    int result;
    // Differs from text where the coder cuts or replaces characters: a 21-digit number comes back
    // with 20 digits.
    const char* back;
};

// Codes each case's number and reads the field back. `decode` returns the
// end of the text it wrote, or null when the reader does not give one.
template <class Encode, class Decode>
void CheckNumberFields(const std::vector<NumberCase>& cases, Encode encode, Decode decode) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::uint8_t field[16] = {};
        EXPECT_EQ(encode(field, c.text), c.result);
        EXPECT_EQ(Bytes(field, field + c.field.size()), c.field);
        char back[32];
        const char* end = decode(back, field);
        EXPECT_STREQ(back, c.back);
        // The address cases pass a null end, so these two checks apply to the BCD reader, whose
        // result must point at the terminator.
        if (end) {
            EXPECT_EQ(*end, 0);
            EXPECT_EQ(end - back, static_cast<long>(std::strlen(c.back)));
        }
    }
}

TEST(CodingNumbers, AddressFields) {
    // Byte 0 counts digits and byte 1 is 0x91 with a plus, 0x81 without. Digits go two to an
    // octet, the first in the low half: 9 and 7 give 0x79, 5 and 3 give 0x35, and a lone 1 is
    // filled up to 0xF1. Digits after the twentieth are dropped.
    const std::vector<NumberCase> cases = {
        {"+97531", {0x05, 0x91, 0x79, 0x35, 0xF1}, 5, "+97531"},
        {"", {0x00, 0x81}, 2, ""},
        {"1234", {0x04, 0x81, 0x21, 0x43}, 4, "1234"},
        {"12345678901234567890", {20, 0x81, 0x21, 0x43, 0x65, 0x87, 0x09, 0x21, 0x43, 0x65, 0x87, 0x09}, 12,
         "12345678901234567890"},
        {"123456789012345678901", {20, 0x81, 0x21, 0x43, 0x65, 0x87, 0x09, 0x21, 0x43, 0x65, 0x87, 0x09}, 12,
         "12345678901234567890"},
        {"123456789012345678901234", {20, 0x81, 0x21, 0x43, 0x65, 0x87, 0x09, 0x21, 0x43, 0x65, 0x87, 0x09}, 12,
         "12345678901234567890"},
    };
    CheckNumberFields(cases, code_number_to_address, [](char* back, const std::uint8_t* field) -> const char* {
        code_address_to_number(back, field);
        return nullptr;
    });
    // A count above 20 reads only 20 digits; a type without its top bit still
    // counts as international.
    for (const std::uint8_t count : {20, 21, 25}) {
        std::uint8_t long_field[16] = {count, 0x11};
        // Fourteen octets of 0x11 are 28 digits, so a reader that followed a count of 21 or 25
        // would return more than the expected 20.
        std::memset(long_field + 2, 0x11, 14);
        char text[40];
        code_address_to_number(text, long_field);
        EXPECT_STREQ(text, "+11111111111111111111") << int(count);
    }
}

TEST(CodingNumbers, DialNumberFields) {
    // Here byte 0 counts the octets after it, type included, not the digits: "*#1" gives 3 for
    // 0x81, 0xBA, 0xF1, with * coded as A and # as B. The limit is 0x0B, the type and ten octets,
    // hence 20 digits. An empty number is a single 0 without a type.
    const std::vector<NumberCase> cases = {
        {"*#1", {0x03, 0x81, 0xBA, 0xF1}, 4, "*#1"},
        {"+12", {0x02, 0x91, 0x21}, 3, "+12"},
        {"", {0x00}, 1, ""},
        {"a9x", {0x03, 0x81, 0x9C, 0xFF}, 4, "a9"},  // other characters are fillers
        {"01234567890123456789", {0x0B, 0x81, 0x10, 0x32, 0x54, 0x76, 0x98, 0x10, 0x32, 0x54, 0x76, 0x98}, 12,
         "01234567890123456789"},
        {"012345678901234567890", {0x0B, 0x81, 0x10, 0x32, 0x54, 0x76, 0x98, 0x10, 0x32, 0x54, 0x76, 0x98}, 12,
         "01234567890123456789"},
        {"0123456789012345678901", {0x0B, 0x81, 0x10, 0x32, 0x54, 0x76, 0x98, 0x10, 0x32, 0x54, 0x76, 0x98}, 12,
         "01234567890123456789"},
    };
    CheckNumberFields(cases, code_number_to_bcd, code_bcd_to_number);
    // This array ends with the last digit octet, unlike the 16-byte field above, so reading past
    // the count would leave it.
    const std::uint8_t plus12[] = {0x02, 0x91, 0x21};
    char text[8];
    code_bcd_to_number(text, plus12);
    EXPECT_STREQ(text, "+12");
}

TEST(CodingHex, BothWays) {
    std::uint8_t b[2];
    // The count is in bytes, so 2 takes four characters; both letter cases are accepted.
    ASSERT_TRUE(code_hex_to_bytes("1f1F", b, 2));
    EXPECT_EQ(b[0], 0x1F);
    EXPECT_EQ(b[1], 0x1F);
    // A character that is no hex digit counts as 0 and does not make the call fail.
    ASSERT_TRUE(code_hex_to_bytes("G1", b, 1));
    EXPECT_EQ(b[0], 0x01);
    EXPECT_FALSE(code_hex_to_bytes(nullptr, b, 1));
    EXPECT_FALSE(code_hex_to_bytes("00", b, 0));
    char hex[5] = {};
    const std::uint8_t bytes[] = {0xAB, 0x09};
    ASSERT_TRUE(code_bytes_to_hex(bytes, hex, 2));
    EXPECT_STREQ(hex, "AB09");
    EXPECT_FALSE(code_bytes_to_hex(bytes, nullptr, 2));
}

TEST(CodingGsm7, PackedLengthsAndRoundTrip) {
    const char* text = "abcdefgh";
    std::uint8_t octets[8] = {};
    // Eight septets are 56 bits and fill 7 octets exactly; seven are 49 bits and need 7 octets as
    // well.
    EXPECT_EQ(code_gsm7_pack(octets, reinterpret_cast<const std::uint8_t*>(text), 8), 7);
    std::uint8_t septets[8];
    // The last argument counts septets to produce, not octets to read.
    code_gsm7_unpack(septets, octets, 8);
    EXPECT_EQ(std::memcmp(septets, text, 8), 0);
    EXPECT_EQ(code_gsm7_pack(octets, reinterpret_cast<const std::uint8_t*>(text), 7), 7);
    EXPECT_EQ(code_gsm7_pack(octets, reinterpret_cast<const std::uint8_t*>(text), 0), 0);
}

struct Payload {
    code_dlist_node links;
    std::uint8_t tag;
    std::uint16_t id;
    std::uint32_t key;
};

TEST(CodingList, LinksAndSearches) {
    code_dlist list{};
    Payload a{}, b{}, c{}, d{};
    // b and d share id 2, so that the searches have a first and a second hit to tell apart.
    a.id = 1, b.id = 2, c.id = 3, d.id = 2;
    EXPECT_EQ(code_dlist_remove(&list, &a.links), 0);
    code_dlist_node* out = &a.links;
    EXPECT_EQ(code_list_find(&list, 0, 1, 0, &out), 0);
    EXPECT_EQ(out, &a.links);  // unchanged for an empty list
    ASSERT_EQ(code_dlist_push_back(&list, &b.links), 1);
    ASSERT_EQ(code_dlist_push_front(&list, &a.links), 1);
    EXPECT_EQ(code_dlist_insert_after(&list, &c.links, &d.links), 0);  // anchor not in the list
    ASSERT_EQ(code_dlist_push_back(&list, &c.links), 1);
    // The order is now a, b, c, d; inserting behind the last node must also move list.last.
    ASSERT_EQ(code_dlist_insert_after(&list, &c.links, &d.links), 1);
    EXPECT_EQ(list.first, &a.links);
    EXPECT_EQ(list.last, &d.links);
    // The search offset counts from the end of the links, not from the start of the element, so
    // the links' size is taken off.
    const std::uint32_t id_offset = offsetof(Payload, id) - sizeof(code_dlist_node);
    ASSERT_EQ(code_list_find(&list, id_offset, 2, 2, &out), 1);
    EXPECT_EQ(out, &b.links);
    // A null cursor starts at the head. Each hit stays in the cursor as the place to go on from,
    // and the miss after d sets it back to null.
    code_dlist_node* cursor = nullptr;
    ASSERT_EQ(code_dlist_find_next(&list, id_offset, 2, 2, &cursor), 1);
    EXPECT_EQ(cursor, &b.links);
    ASSERT_EQ(code_dlist_find_next(&list, id_offset, 2, 2, &cursor), 1);
    EXPECT_EQ(cursor, &d.links);
    EXPECT_EQ(code_dlist_find_next(&list, id_offset, 2, 2, &cursor), 0);
    EXPECT_EQ(cursor, nullptr);
    // A miss in a list with nodes clears the result, while the empty list above left it alone.
    EXPECT_EQ(code_list_find(&list, id_offset, 2, 9, &out), 0);
    EXPECT_EQ(out, nullptr);
    // Taking out both ends checks that first and last move inwards to b and c.
    EXPECT_EQ(code_dlist_remove(&list, &a.links), 1);
    EXPECT_EQ(code_dlist_remove(&list, &d.links), 1);
    EXPECT_EQ(list.first, &b.links);
    EXPECT_EQ(list.last, &c.links);
    EXPECT_EQ(code_dlist_remove(&list, &a.links), 0);
    code_dlist_remove(&list, &b.links);
    code_dlist_remove(&list, &c.links);
    EXPECT_EQ(list.first, nullptr);
    EXPECT_EQ(list.last, nullptr);
    EXPECT_EQ(code_dlist_push_back(nullptr, &a.links), 0);
}

// A picture whose pixel (x, y) is set when (x * 7 + y * 3) % 5 == 0.
std::vector<std::uint8_t> Picture(int w, int h) {
    // Rows follow each other without padding: pixel (x, y) is bit y * w + x, counted from the top
    // bit of byte 0. At 75x29 that is 2175 bits in 272 bytes.
    std::vector<std::uint8_t> bits((w * h + 7) / 8, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x * 7 + y * 3) % 5 == 0) bits[(y * w + x) / 8] |= 0x80 >> ((y * w + x) % 8);
    return bits;
}

TEST(CodingPicture, CropTakesTheMiddle) {
    // The pair col, row is the source pixel expected at the output's (0, 0). For 60x40 the width
    // grows to 64 and 12 of the 40 rows go, with row 5 the first one kept; 80x32 loses 8 columns
    // and starts at column 3.
    const struct {
        int w, h, ow, oh, col, row;
    } cases[] = {
        {60, 40, 64, 28, 0, 5},
        {80, 32, 72, 28, 3, 1},
        {72, 28, 72, 28, 0, 0},
        {16, 8, 16, 8, 0, 0},
        {75, 29, 72, 28, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        const std::vector<std::uint8_t> src = Picture(c.w, c.h);
        // The source in a block of exactly its size, so reading past it shows.
        auto* exact = new std::uint8_t[src.size()];
        std::memcpy(exact, src.data(), src.size());
        std::uint8_t ow = 0, oh = 0;
        std::uint8_t* out = nullptr;
        ASSERT_TRUE(code_picture_crop(static_cast<std::uint16_t>(c.w), static_cast<std::uint16_t>(c.h), exact, &ow,
                                      &oh, &out));
        // The source is freed before the output is compared, so the output cannot be a pointer
        // into it.
        delete[] exact;
        EXPECT_EQ(ow, c.ow);
        EXPECT_EQ(oh, c.oh);
        for (int y = 0; y < oh; ++y)
            for (int x = 0; x < ow; ++x) {
                const int sx = c.col + x, sy = c.row + y;
                // Matters for the source 60 wide: output columns 60 to 63 have no source pixel and
                // must be clear.
                const bool want = sx < c.w && (sx * 7 + sy * 3) % 5 == 0;
                const bool got = (out[(y * ow + x) / 8] >> (7 - (y * ow + x) % 8)) & 1;
                ASSERT_EQ(got, want) << x << "," << y;
            }
        // The crop allocates its output, and the caller has to release it.
        os_block_dealloc(out);
    }
}

}  // namespace
