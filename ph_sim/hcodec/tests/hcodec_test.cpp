// The WSP header codec: primitive encodings, the tables both ways, the
// encoder's and the decoder's edge cases, and text that goes to WSP and back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hc_prim.h"
#include "hc_tables.h"
#include "hcodec.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A result code with the bytes that go with it: an even result, warnings included, keeps them,
// while an odd one leaves the vector empty.
struct Encoded {
    std::uint32_t result;
    Bytes bytes;
};

// Runs the encoder with no extra code pages. The text is passed as a C string, so a NUL inside the
// std::string would end the header text early.
Encoded Encode(const std::string& text, std::uint32_t flags) {
    std::uint8_t out[16384];
    std::uint32_t length = sizeof out;
    const std::uint32_t r = HC_EncodeHeaders(text.c_str(), nullptr, 0, flags, out, &length);
    // After HC_ERR_OUTPUT_SMALL the length is the size needed, which can exceed the array, so it
    // counts as a number of bytes only when the result is even.
    return {r, Bytes(out, out + (r & 1 ? 0 : length))};
}

struct Decoded {
    std::uint32_t result;
    std::string text;
};

// Runs the decoder with no extra code pages. bodyLength affects the text of a Content-Range, whose
// last byte position is worked out from it.
Decoded Decode(const Bytes& bytes, std::uint32_t flags, std::uint32_t bodyLength = 32) {
    char out[16384];
    std::uint32_t length = sizeof out;
    // The cast cuts sizes above 65535, so inputs have to stay below that. An empty vector may
    // return a null data(), which the decoder rejects with HC_ERR_ARGUMENT, so a test of empty
    // input needs a real pointer and a length of 0.
    const std::uint32_t r = HC_DecodeHeaders(bytes.data(), static_cast<std::uint16_t>(bytes.size()), bodyLength,
                                             nullptr, 0, flags, out, &length);
    // With no text the decoder leaves the array as it was, here uninitialised, so the string is
    // built from the length and not up to a terminator.
    return {r, std::string(out, length && !(r & 1) ? length : 0)};
}

Bytes Area(const HC_Area& a) { return Bytes(a.bytes, a.bytes + a.count); }

// Checks the building blocks below the header level in both directions, mostly by encoding a
// value, comparing the bytes and reading them back.
TEST(WspPrimitives, UintvarsLongIntegersAndQualities) {
    const struct {
        std::uint32_t value;
        Bytes bytes;
    } uintvars[] = {{0, {0x00}}, {127, {0x7F}}, {128, {0x81, 0x00}}, {16383, {0xFF, 0x7F}}};
    // A uintvar holds seven bits per byte, highest first, with the top bit set on all but the
    // last. 128 is 1 * 128 + 0, so 0x81 0x00; 16383 is the largest value of two bytes, 0xFF 0x7F.
    for (const auto& c : uintvars) {
        HC_Area a;
        hc_put_uintvar(a, c.value);
        EXPECT_EQ(Area(a), c.bytes) << c.value;
        HC_Reader in{c.bytes.data(), 0, static_cast<unsigned>(c.bytes.size())};
        // 99 is not among the expected values, so a reader that returns HC_OK without storing a
        // value fails the comparison.
        std::uint32_t back = 99;
        EXPECT_EQ(hc_read_uintvar(in, &back), HC_OK);
        EXPECT_EQ(back, c.value);
    }
    // A uintvar that runs on past its value.
    const Bytes runs = {0x81, 0x82};
    // Both bytes have the continuation bit set and the input ends there. The reader reports this
    // as HC_ERR_OVERFLOW, not as HC_ERR_PAST_END.
    HC_Reader in{runs.data(), 0, 2};
    std::uint32_t v;
    EXPECT_EQ(hc_read_uintvar(in, &v), HC_ERR_OVERFLOW);

    const struct {
        std::uint64_t value;
        Bytes bytes;
    } longs[] = {{0, {0x01, 0x00}}, {0x1A2B3, {0x03, 0x01, 0xA2, 0xB3}}, {946684800, {0x04, 0x38, 0x6D, 0x43, 0x80}}};
    // A long integer is a length byte and then the value, highest byte first, without leading zero
    // bytes. 0x1A2B3 takes three bytes, 01 A2 B3, and zero still takes one.
    for (const auto& c : longs) {
        HC_Area a;
        hc_put_long_integer(a, c.value);
        EXPECT_EQ(Area(a), c.bytes) << c.value;
    }
    // Length bytes 0 and 32 are errors; more than 32 bits read as the maximum.
    for (const auto& [bytes, result, value] : std::vector<std::tuple<Bytes, std::uint32_t, std::uint32_t>>{
             {{0x00}, HC_ERR_INTEGER, 0},
             {{0x20, 1}, HC_ERR_INTEGER, 0},
             {{0x05, 1, 2, 3, 4, 5}, HC_OK, 0xFFFFFFFF},
             {{0x03, 1, 2}, HC_ERR_PAST_END, 0}}) {
        // The row that declares three bytes but holds two must end in HC_ERR_PAST_END, so the
        // reader's limit has to be the real size of the row.
        HC_Reader r{bytes.data(), 0, static_cast<unsigned>(bytes.size())};
        bool overflow = false;
        std::uint32_t got = 0;
        EXPECT_EQ(hc_read_long_integer(r, &got, &overflow), result);
        // The one row that succeeds is the five-byte value, which is capped at 0xFFFFFFFF and
        // flagged. A new successful row that fits 32 bits would need its own expected overflow
        // flag, since this branch demands true.
        if (result == HC_OK) {
            EXPECT_EQ(got, value);
            EXPECT_TRUE(overflow);
        }
    }

    const struct {
        const char* text;
        std::uint32_t value;
        const char* back;
    } qualities[] = {{"0.5", 51, "0.5"}, {"0.25", 26, "0.25"}, {"0.05", 6, "0.05"},
                     {"0.333", 433, "0.333"}, {"0.500", 51, "0.5"}, {"0", 1, "0"}};
    // Up to two decimals are stored as hundredths plus 1, three decimals as thousandths plus 100:
    // 0.25 gives 25 + 1 = 26 and 0.333 gives 333 + 100 = 433. Trailing zeros go first, so 0.500
    // becomes 51 like 0.5 and comes back in the short form.
    for (const auto& c : qualities) {
        std::uint32_t q = 0;
        // Seeded with the opposite of the expected answer, so the encoder has to write the flag
        // itself.
        bool nothing = true;
        EXPECT_EQ(hc_quality_encode(c.text, static_cast<unsigned>(std::strlen(c.text)), &q, &nothing), HC_OK);
        EXPECT_FALSE(nothing);
        EXPECT_EQ(q, c.value) << c.text;
        char t[8];
        EXPECT_EQ(hc_quality_text(q, t), HC_OK);
        EXPECT_STREQ(t, c.back);
    }
    std::uint32_t q;
    bool nothing = false;
    // A quality of 1 is the default, so the encoder succeeds but reports that there is nothing to
    // write.
    EXPECT_EQ(hc_quality_encode("1", 1, &q, &nothing), HC_OK);
    EXPECT_TRUE(nothing);
    // A fourth decimal has no encoding and text that is not a number has an error of its own, so
    // the two failures can be told apart.
    EXPECT_EQ(hc_quality_encode("0.1234", 6, &q, &nothing), HC_ERR_QUALITY);
    EXPECT_EQ(hc_quality_encode("high", 4, &q, &nothing), HC_ERR_QUALITY_TEXT);
    char t[8];
    // Zero lies below the smallest code, 1 for quality 0, and 1200 lies above the largest, 999 +
    // 100 = 1099.
    EXPECT_EQ(hc_quality_text(0, t), HC_ERR_QUALITY);
    EXPECT_EQ(hc_quality_text(1200, t), HC_ERR_QUALITY);

    // Versions and dates.
    std::uint8_t version;
    // The major number goes into the high four bits and the minor into the low four, with 0xF for
    // a missing minor: 1.3 is 0x13 and 2 is 0x2F. A major of 8 would set the top bit, which this
    // form leaves clear, so 8.1 is refused.
    EXPECT_TRUE(hc_version_encode("1.3", 3, &version));
    EXPECT_EQ(version, 0x13);
    EXPECT_TRUE(hc_version_encode("2", 1, &version));
    EXPECT_EQ(version, 0x2F);
    EXPECT_FALSE(hc_version_encode("8.1", 3, &version));
    hc_version_text(0x2F, t);
    EXPECT_STREQ(t, "2");
    char date[40];
    hc_date_text(946684800, date);
    EXPECT_STREQ(date, "Sat, 01 Jan 2000 00:00:00 GMT");
    std::uint64_t seconds = 0;
    // The first three rows are one instant in the three date forms of HTTP; the two-digit year 00
    // is read as 2000. An unknown month has its own error, while a time before 1970 and 29
    // February of a common year are both range errors.
    const struct {
        const char* text;
        std::uint32_t result;
        std::uint64_t seconds;
    } dates[] = {
        {"Sat, 01 Jan 2000 00:00:00 GMT", HC_OK, 946684800},
        {"Saturday, 01-Jan-00 00:00:00 GMT", HC_OK, 946684800},
        {"Sat Jan  1 00:00:00 2000", HC_OK, 946684800},
        {"Thu, 29 Feb 2024 12:00:00 GMT", HC_OK, 1709208000},
        {"Thu, 01 Foo 2000 00:00:00 GMT", HC_ERR_MONTH, 0},
        {"Wed, 31 Dec 1969 23:59:59 GMT", HC_ERR_DATE_RANGE, 0},
        {"Thu, 29 Feb 2023 12:00:00 GMT", HC_ERR_DATE_RANGE, 0},
        {"tomorrow", HC_ERR_NOT_DATE, 0},
    };
    for (const auto& c : dates) {
        EXPECT_EQ(hc_date_parse(c.text, static_cast<unsigned>(std::strlen(c.text)), &seconds), c.result) << c.text;
        // The seconds are compared on success only, because the variable is shared by the rows and
        // a failed parse promises no value.
        if (c.result == HC_OK) {
            EXPECT_EQ(seconds, c.seconds) << c.text;
        }
    }
}

TEST(WspTables, NamesBothWays) {
    // Character sets: every name of a MIBenum encodes to it; the preferred
    // name comes back.
    for (const char* name : {"ISO-8859-1", "latin1", "iso-8859-1", "l1"}) {
        // Several names share one MIBenum and case is ignored, so these four all give 4, while the
        // way back has a single answer, ISO-8859-1.
        EXPECT_EQ(hc_charset_find(name, static_cast<unsigned>(std::strlen(name))), 4) << name;
    }
    EXPECT_STREQ(hc_charset_name(3), "US-ASCII");
    EXPECT_STREQ(hc_charset_name(4), "ISO-8859-1");
    EXPECT_STREQ(hc_charset_name(106), "UTF-8");
    EXPECT_STREQ(hc_charset_name(1000), "ISO-10646-UCS-2");
    EXPECT_EQ(hc_charset_name(2252), nullptr);  // windows-1252 is not among them
    EXPECT_EQ(hc_charset_find("windows-1252", 12), -1);
    // A lower bound, not an exact count: it catches a generated table that came out cut short but
    // lets names be added.
    EXPECT_GT(hc_charset_count, 700u);

    // Languages: two letters among the short texts, longer ones among the
    // English names and their aliases.
    EXPECT_EQ(hc_language_find("de", 2), 0x16);
    EXPECT_EQ(hc_language_find("German", 6), 0x16);
    EXPECT_EQ(hc_language_find("*", 1), 0x00);
    EXPECT_EQ(hc_language_find("lettish", 7), 0x45);
    EXPECT_EQ(hc_language_find("ar", 2), -1);  // not one of the short texts
    EXPECT_STREQ(hc_language_text(0x16), "de");
    // The text for a code can be a full English name instead of two letters. Code 0x05 has such a
    // text, which is why the two-letter search for ar finds nothing.
    EXPECT_STREQ(hc_language_text(0x05), "Arabic");
    EXPECT_STREQ(hc_language_text(0x8C), "Rhaeto-Romance");
    // The codes have gaps, so a lookup must search for the code and not use it as an index.
    EXPECT_EQ(hc_language_text(0x80), nullptr);
    EXPECT_EQ(hc_language_name_count, 143u);

    // Content types and aliases.
    EXPECT_EQ(hc_content_type_find("TEXT/HTML", 9), 0x02);
    EXPECT_EQ(hc_content_type_find("application/x-wap.wmlc", 22), 0x14);
    EXPECT_STREQ(hc_content_type_name(0x34), "application/vnd.wap.sia");
    EXPECT_EQ(hc_content_type_name(0x35), nullptr);
    EXPECT_STREQ(hc_field_name(0x37), "Profile-Warning");
    // 0x38 equals HC_FIELD_COUNT, the first value after the last field, and so must have no name.
    EXPECT_EQ(hc_field_name(0x38), nullptr);
    // A date has a comma after its weekday, so splitting Date at commas would tear one value in
    // two. Accept holds separate items and may be split.
    EXPECT_FALSE(hc_is_list_field(HC_DATE));
    EXPECT_TRUE(hc_is_list_field(HC_ACCEPT));
}

// Headers whose bytes are fixed both ways.
TEST(WspHeaders, KnownBytesBothWays) {
    // A known field is written as its code with the top bit set, and small values likewise: Accept
    // is 0x00 and text/html is 0x02, giving 0x80 0x82. Larger values start with their length:
    // max-age=3600 is 0x04, then directive 0x82, then the long integer 0x02 0x0E 0x10.
    const struct {
        const char* text;      // as encoded
        // With 1, Content-Type is an ordinary header with field byte 0x91. With 0, its bare value
        // comes first wherever its line stood, which is why the Date and Content-Type row comes
        // back in the other order.
        std::uint32_t flags;
        Bytes bytes;
        const char* decoded;   // null: the same text
    } cases[] = {
        {"Accept: text/html, text/plain\r\n", 1, {0x80, 0x82, 0x80, 0x83}, "Accept: text/html, text/plain\r\n"},
        {"Content-Type: text/html; charset=utf-8\r\n", 1, {0x91, 0x03, 0x82, 0x81, 0xEA},
         "Content-Type: text/html; Charset=UTF-8\r\n"},
        {"Date: Sat, 01 Jan 2000 00:00:00 GMT\r\nContent-Type: text/plain\r\n", 0,
         {0x83, 0x92, 0x04, 0x38, 0x6D, 0x43, 0x80},
         "Content-Type: text/plain\r\nDate: Sat, 01 Jan 2000 00:00:00 GMT\r\n"},
        {"Cache-Control: max-age=3600\r\n", 1, {0x88, 0x04, 0x82, 0x02, 0x0E, 0x10}, nullptr},
        {"Cache-Control: no-cache\r\n", 1, {0x88, 0x80}, nullptr},
        {"Connection: Close\r\n", 1, {0x89, 0x80}, "Connection: close\r\n"},
        {"Connection: keep-alive\r\n", 1,
         {0x89, 'k', 'e', 'e', 'p', '-', 'a', 'l', 'i', 'v', 'e', 0}, nullptr},
        {"X-Custom: a, b\r\n", 1, {'X', '-', 'C', 'u', 's', 't', 'o', 'm', 0, 'a', ',', ' ', 'b', 0}, nullptr},
        {"Expires: 0\r\n", 1, {0x94, 0x01, 0x00}, "Expires: Thu, 01 Jan 1970 00:00:00 GMT\r\n"},
        {"Expires: Thu, 01 Jan 1970 00:00:00 GMT\r\n", 1, {0x94, 0x01, 0x00}, nullptr},
        {"Accept-Charset: utf-8;q=0.5\r\n", 1, {0x81, 0x02, 0xEA, 0x33}, "Accept-Charset: UTF-8; Q=0.5\r\n"},
        {"Accept-Charset: latin1\r\n", 1, {0x81, 0x84}, "Accept-Charset: ISO-8859-1\r\n"},
        {"Accept-Language: German\r\n", 1, {0x83, 0x96}, "Accept-Language: de\r\n"},
        {"X-Wap-Application-Id: 4\r\n", 0, {0x00, 0xAF, 0x84}, nullptr},
    };
    for (const auto& c : cases) {
        const Encoded e = Encode(c.text, c.flags);
        EXPECT_EQ(e.result, 0u) << c.text;
        EXPECT_EQ(e.bytes, c.bytes) << c.text;
        const Decoded d = Decode(c.bytes, c.flags);
        EXPECT_EQ(d.result, 0u) << c.text;
        // Rows without a Content-Type line but with the leading slot start with 0x00, which
        // decodes to no line at all, so the text must return exactly. A decoded text given for
        // such a row would be ignored.
        if (c.flags == 0 && std::string(c.text).find("Content-Type") == std::string::npos) {
            EXPECT_EQ(d.text, c.text);
        } else {
            EXPECT_EQ(d.text, c.decoded ? c.decoded : c.text);
        }
    }
    // Without a Content-Type line the output starts with 0x00.
    EXPECT_EQ(Encode("Age: 5\r\n", 0).bytes, (Bytes{0x00, 0x85, 0x85}));
}

TEST(WspHeaders, EncoderEdgeCases) {
    // A line without ":" is skipped (result 2, error 4149 recorded); with
    // flag bit 1 the result is 4149.
    const Encoded skipped = Encode("Age: 5\r\nno colon here\r\n", 1);
    // Without the stop flag a failed line costs only itself: the Age header before it stays in the
    // output and the error shrinks to a warning bit.
    EXPECT_EQ(skipped.result, HC_STATUS_DROPPED);
    EXPECT_EQ(skipped.bytes, (Bytes{0x85, 0x85}));
    EXPECT_EQ(Encode("Age: 5\r\nno colon here\r\n", 1 | HC_FLAG_STOP).result, HC_ERR_NO_COLON);

    const struct {
        const char* text;
        // The warning bits tell two outcomes apart. HC_STATUS_NUMBER keeps the header with a
        // substitute: Age becomes 0 for a word and 0x80000000 for a number too large,
        // Content-Length 0xFFFFFFFF. HC_STATUS_DROPPED means a value is missing, though earlier
        // items of the same list stay, as in the Accept row with a trailing comma.
        std::uint32_t result;
        // List items become headers of their own, so two ranges repeat the field byte 0xA3; 200 is
        // the uintvar 0x81 0x48, as 1 * 128 + 72. Content-Range stores the first position and the
        // total but not the last position, so 0-9/100 is just 0x00 0x64.
        Bytes bytes;
    } cases[] = {
        {"Profile-Diff: x\r\n", HC_STATUS_UNKNOWN, {}},
        {"Age: soon\r\n", HC_STATUS_NUMBER, {0x85, 0x80}},
        {"Age: 99999999999\r\n", HC_STATUS_NUMBER, {0x85, 0x04, 0x80, 0x00, 0x00, 0x00}},
        {"Content-Length: 99999999999\r\n", HC_STATUS_NUMBER, {0x8D, 0x04, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"Allow: fly\r\n", HC_STATUS_DROPPED, {}},
        {"Allow: get, post\r\n", 0, {0x86, 0xC0, 0x86, 0xE0}},
        {"Date: tomorrow\r\n", HC_STATUS_DROPPED, {}},
        {"Warning: 299 x \"y\"\r\n", HC_STATUS_DROPPED, {}},
        {"Accept: text/html,\r\n", HC_STATUS_DROPPED, {0x80, 0x82}},  // a comma without a continuation
        {"Accept: text/html,\r\n text/plain\r\n", 0, {0x80, 0x82, 0x80, 0x83}},
        {"Age: 1\rX\r\n", HC_STATUS_DROPPED, {}},  // a CR without LF
        {"Content-MD5: AAAA\r\n", HC_STATUS_DROPPED, {}},
        {"Authorization: Basic\r\n", HC_STATUS_DROPPED, {}},
        {"Authorization: Basic dXNlcjpwdw==\r\n", 0, {0x87, 0x09, 0x80, 'u', 's', 'e', 'r', 0, 'p', 'w', 0}},
        {"Range: bytes=0-99, 200-\r\n", 0, {0xA3, 0x03, 0x80, 0x00, 0x63, 0xA3, 0x03, 0x80, 0x81, 0x48}},
        {"Range: bytes=-5\r\n", 0, {0xA3, 0x02, 0x81, 0x05}},
        {"Content-Range: bytes 0-9/100\r\n", 0, {0x90, 0x02, 0x00, 0x64}},
        {"Push-Flag: 200\r\n", HC_STATUS_DROPPED, {}},
        {"X-Wap-Application-Id: x-wap-application:push.sia\r\n", 0,
         {0xAF, 'x', '-', 'w', 'a', 'p', '-', 'a', 'p', 'p', 'l', 'i', 'c', 'a', 't', 'i', 'o', 'n', ':', 'p', 'u',
          's', 'h', '.', 's', 'i', 'a', 0}},
    };
    for (const auto& c : cases) {
        const Encoded e = Encode(c.text, 1);
        EXPECT_EQ(e.result, c.result) << c.text;
        EXPECT_EQ(e.bytes, c.bytes) << c.text;
    }

    // Arguments, and an output too small for the result.
    std::uint8_t out[4];
    std::uint32_t length = sizeof out;
    EXPECT_EQ(HC_EncodeHeaders(nullptr, nullptr, 0, 0, out, &length), HC_ERR_ARGUMENT);
    EXPECT_EQ(HC_EncodeHeaders("Age: 1\r\n", nullptr, 0, 0, nullptr, &length), HC_ERR_ARGUMENT);
    // The capacity is given as smaller than the array, and the needed size must replace it: the
    // name X-Long with its NUL takes 7 bytes and the value abcdef with its NUL another 7.
    length = 2;
    EXPECT_EQ(HC_EncodeHeaders("X-Long: abcdef\r\n", nullptr, 0, 1, out, &length), HC_ERR_OUTPUT_SMALL);
    EXPECT_EQ(length, 14u);
    // A value beyond the working area stops the encoding.
    const std::string huge = "X-Big: " + std::string(5000, 'a') + "\r\n";
    // The output array has room for this value, so the limit met is the 4096-byte working area. It
    // is an error even without the stop flag, unlike a value that merely cannot be converted.
    EXPECT_EQ(Encode(huge, 1).result, HC_ERR_OVERFLOW);
}

TEST(WspHeaders, DecoderEdgeCases) {
    // An unknown field code (0xC0) is dropped, the next header decoded.
    Decoded d = Decode({0xC0, 0x80, 0x85, 0x85}, 1);
    // 0xC0 stands for field 0x40, past the last known code. The decoder still has to measure the
    // value 0x80 to find where the Age header begins.
    EXPECT_EQ(d.result, HC_STATUS_UNKNOWN);
    EXPECT_EQ(d.text, "Age: 5\r\n");
    EXPECT_EQ(Decode({0xC0, 0x80, 0x85, 0x85}, 1 | HC_FLAG_STOP).result, HC_ERR_FIELD);

    // Accept-Charset 0x80 (any charset) is dropped with 4215 recorded.
    d = Decode({0x81, 0x80, 0x85, 0x85}, 1);
    EXPECT_EQ(d.result, HC_STATUS_DROPPED);
    EXPECT_EQ(d.text, "Age: 5\r\n");
    EXPECT_EQ(Decode({0x81, 0x80}, 1 | HC_FLAG_STOP).result, HC_ERR_WELL_KNOWN);

    // Profile-Diff is dropped without an error; with flag bit 1 decoding goes on.
    d = Decode({0xB6, 0x01, 0x00, 0x85, 0x85}, 1 | HC_FLAG_STOP);
    // With no error recorded, the stop flag has nothing to act on. The decoder reports this field
    // as dropped, whereas the encoder answers the same field with HC_STATUS_UNKNOWN.
    EXPECT_EQ(d.result, HC_STATUS_DROPPED);
    EXPECT_EQ(d.text, "Age: 5\r\n");

    // A text value starting with 0x7F loses it; a quoted string gets its
    // closing quote back.
    EXPECT_EQ(Decode({0x96, 0x7F, 0xE9, 'x', 0}, 1).text, "Host: \xE9x\r\n");
    EXPECT_EQ(Decode({0x93, '"', 'a', 'b', 0}, 1).text, "Etag: \"ab\"\r\n");

    // A capacity equal to the text's length: 4099 and the size needed.
    const Bytes age = {0x85, 0x85};  // "Age: 5\r\n", 8 characters
    char out[16] = "untouched";
    // The text has 8 characters and the terminator needs a ninth, so 8 is the largest capacity
    // that must still fail.
    std::uint32_t length = 8;
    EXPECT_EQ(HC_DecodeHeaders(age.data(), 2, 32, nullptr, 0, 1, out, &length), HC_ERR_OUTPUT_SMALL);
    EXPECT_EQ(length, 9u);
    EXPECT_STREQ(out, "untouched");
    length = 9;
    EXPECT_EQ(HC_DecodeHeaders(age.data(), 2, 32, nullptr, 0, 1, out, &length), HC_OK);
    EXPECT_STREQ(out, "Age: 5\r\n");

    // No text: the output untouched, the length 0.
    std::strcpy(out, "untouched");
    length = sizeof out;
    // A length of 0 with a valid pointer is a success with no text. The next call shows that a
    // null input is an argument error even when the length is 0.
    EXPECT_EQ(HC_DecodeHeaders(age.data(), 0, 32, nullptr, 0, 1, out, &length), HC_OK);
    EXPECT_EQ(length, 0u);
    EXPECT_STREQ(out, "untouched");
    EXPECT_EQ(HC_DecodeHeaders(nullptr, 0, 32, nullptr, 0, 1, out, &length), HC_ERR_ARGUMENT);
    // A page count of 1 with a null page list is refused, so the two arguments have to agree.
    EXPECT_EQ(HC_DecodeHeaders(age.data(), 2, 32, nullptr, 1, 1, out, &length), HC_ERR_ARGUMENT);

    const struct {
        Bytes bytes;
        // A value must fill its declared length: the max-age row declares 5 bytes but uses 4, so
        // it is dropped. A page shift lasts until the next one: 0x02 hides the first Age header
        // and 0x01 returns to page 1 for the second.
        std::uint32_t result;
        // Repeated list fields join into one line even when a dropped header stood between them,
        // while the two Date headers stay on separate lines.
        const char* text;
    } cases[] = {
        {{0x92, 0x04, 0x38, 0x6D, 0x43, 0x80, 0x92, 0x01, 0x00}, 0,
         "Date: Sat, 01 Jan 2000 00:00:00 GMT\r\nDate: Thu, 01 Jan 1970 00:00:00 GMT\r\n"},
        {{0x80, 0x82, 0xC0, 0x80, 0x80, 0x83}, HC_STATUS_UNKNOWN, "Accept: text/html, text/plain\r\n"},
        {{0x80, 0x82, 0x80, 0xFF, 0x80, 0x83}, HC_STATUS_DROPPED, "Accept: text/html, text/plain\r\n"},
        {{0x90, 0x02, 0x0A, 0x64}, 0, "Content-Range: bytes 10-41/100\r\n"},
        {{0x88, 0x05, 0x82, 0x02, 0x0E, 0x10, 0x00}, HC_STATUS_DROPPED, ""},  // value not filled
        {{0x88, 0x82}, HC_STATUS_DROPPED, ""},                              // max-age without seconds
        {{0xA3, 0x03, 0x80, 0x00, 0x63, 0xA3, 0x02, 0x81, 0x05}, 0, "Range: bytes=0-99, -5\r\n"},
        {{0x87, 0x09, 0x80, 'u', 's', 'e', 'r', 0, 'p', 'w', 0}, 0, "Authorization: Basic dXNlcjpwdw==\r\n"},
        {{0xAD, 0x04, 0x80, 'a', 'b', 0}, 0, "WWW-Authenticate: Basic realm=\"ab\"\r\n"},
        {{0xB7, 0x03, 0x91, 'x', 0}, 0, "Profile-Warning: 101 x \"Used stale profile\"\r\n"},
        {{0x8F, 0x03, 1, 2, 3}, HC_STATUS_DROPPED, ""},
        {{0x85, 0x1F}, HC_STATUS_DROPPED, ""},  // runs past the input
        {{0x02, 0x85, 0x85, 0x01, 0x85, 0x86}, HC_STATUS_PAGE_2_15, "Age: 6\r\n"},
        {{0x7F, 0x40, 0x85, 0x85}, HC_STATUS_PAGE_OTHER, ""},
        {{'X', '-', 'N', 0, 0x81, 'X', '-', 'T', 0, 0}, 0, "X-N: 1\r\nX-T: \r\n"},
    };
    for (const auto& c : cases) {
        // The Content-Range row depends on the body length 32: it starts at 10, so its last byte
        // is 10 + 32 - 1 = 41.
        d = Decode(c.bytes, 1, 32);
        EXPECT_EQ(d.result, c.result) << c.text;
        EXPECT_EQ(d.text, c.text);
    }
    // A failed leading Content-Type stops the decoding.
    EXPECT_EQ(Decode({0xFF, 0x85, 0x85}, 0).result, HC_ERR_WELL_KNOWN);
}

// Text to WSP and back gives the same headers, up to the codec's names and
// list joining.
TEST(WspHeaders, TextToWspToText) {
    const struct {
        const char* text;
        // The differences come from the codec's own spelling and layout: parameters with a code
        // return under the table's name, such as Charset or Q, and a second accept line is joined
        // to the first. A field without a code, like X-Custom, keeps its commas as plain text.
        const char* back;  // null: the same
    } cases[] = {
        {"Content-Type: application/vnd.wap.sic\r\nX-Wap-Application-Id: 4\r\n", nullptr},
        {"Content-Type: text/vnd.wap.wml; charset=ISO-8859-1\r\nContent-Length: 120\r\n",
         "Content-Type: text/vnd.wap.wml; Charset=ISO-8859-1\r\nContent-Length: 120\r\n"},
        {"Content-Type: application/vnd.wap.mms-message\r\nX-Wap-Content-URI: http://a.b/c\r\n"
         "X-Wap-Initiator-URI: http://d.e/\r\n",
         nullptr},
        {"Content-Type: text/plain\r\nAccept: text/html\r\naccept: image/png\r\nAccept-Language: en;q=0.8, fi\r\n",
         "Content-Type: text/plain\r\nAccept: text/html, image/png\r\nAccept-Language: en; Q=0.8, fi\r\n"},
        {"Content-Type: text/plain\r\nCache-Control: no-cache, max-age=60\r\nPragma: no-cache\r\n"
         "Connection: close\r\nTransfer-Encoding: chunked\r\n",
         nullptr},
        {"Content-Type: image/png\r\nLast-Modified: Mon, 15 Jan 2024 10:20:30 GMT\r\nEtag: \"v1\"\r\n"
         "Content-Language: de\r\nContent-Encoding: gzip\r\nVary: Accept-Language\r\n",
         nullptr},
        {"Content-Type: text/plain\r\nX-Custom: one, two\r\nX-Number: 42\r\nServer: Apache/2.4\r\n", nullptr},
        {"Content-Type: multipart/mixed; boundary=abc\r\nContent-Disposition: attachment; filename=\"a.txt\"\r\n",
         "Content-Type: multipart/mixed; boundary=abc\r\nContent-Disposition: attachment; Filename=\"a.txt\"\r\n"},
        {"Content-Type: text/plain\r\nAccept-Charset: UTF-8, ISO-10646-UCS-2;q=0.25\r\nAge: 300\r\n",
         "Content-Type: text/plain\r\nAccept-Charset: UTF-8, ISO-10646-UCS-2; Q=0.25\r\nAge: 300\r\n"},
    };
    for (const auto& c : cases) {
        // Flags 0 puts the Content-Type value first, so each text opens with that line; otherwise
        // the header order would change on the way back.
        const Encoded e = Encode(c.text, 0);
        // Stops the test here because a failed encoding leaves no bytes to decode. A warning also
        // fails it, since these texts must convert without loss.
        ASSERT_EQ(e.result, 0u) << c.text;
        const Decoded d = Decode(e.bytes, 0);
        EXPECT_EQ(d.result, 0u) << c.text;
        EXPECT_EQ(d.text, c.back ? c.back : c.text);
    }
}

}  // namespace
