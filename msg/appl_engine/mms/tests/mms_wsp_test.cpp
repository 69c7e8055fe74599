// The WSP value forms: every encoder and decoder at and around its limits,
// as tables of cases. Each encoder case is run in measure mode and in write
// mode (into exactly the measured room and into one octet less); each
// decoder case is read from a block of exactly its octets.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine_heap.h"
#include "engine_test_support.h"
#include "mms_wsp.h"

namespace mms_wsp_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Text(const std::string& s, bool zero = true) {
    Bytes b(s.begin(), s.end());
    if (zero) b.push_back(0);
    return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A block of exactly the octets, so that a read past them is caught.
struct Source {
    explicit Source(const Bytes& b) : n(static_cast<std::uint32_t>(b.size())), data(new std::uint8_t[b.size() + 0]) {
        if (!b.empty()) std::memcpy(data.get(), b.data(), b.size());
    }
    std::uint32_t n;
    std::unique_ptr<std::uint8_t[]> data;
};

// ---- Encoders ----

using Encode = std::function<MmsResult(std::uint8_t*, std::uint32_t, std::uint32_t&, bool)>;

struct EncodeCase {
    const char* what;
    Encode encode;
    MmsResult result;
    Bytes octets;
};

Encode PutNumber(MmsResult (*put)(std::uint8_t*, std::uint32_t, std::uint32_t, std::uint32_t&, bool),
                 std::uint32_t value) {
    return [put, value](std::uint8_t* d, std::uint32_t c, std::uint32_t& l, bool m) { return put(d, c, value, l, m); };
}

Encode PutText(MmsResult (*put)(std::uint8_t*, std::uint32_t, const char*, std::uint32_t&, bool),
               const char* text) {
    return [put, text](std::uint8_t* d, std::uint32_t c, std::uint32_t& l, bool m) { return put(d, c, text, l, m); };
}

Encode PutOctet(std::uint8_t value) {
    return [value](std::uint8_t* d, std::uint32_t c, std::uint32_t& l, bool m) {
        return mms_put_octet(d, c, value, l, m);
    };
}

Encode PutEncoded(const char* charset, const char* text) {
    return [charset, text](std::uint8_t* d, std::uint32_t c, std::uint32_t& l, bool m) {
        return mms_put_encoded_string(d, c, charset, text, l, m);
    };
}

Encode PutParameter(const char* name, const char* value) {
    return [name, value](std::uint8_t* d, std::uint32_t c, std::uint32_t& l, bool m) {
        return mms_put_parameter(d, c, name, value, l, m);
    };
}

// Texts that outlive the cases' encoders.
const std::string kX27(27, 'x'), kX28(28, 'x'), kX29(29, 'x');

std::vector<EncodeCase> EncodeCases() {
    return {
        {"octet 0x00", PutOctet(0x00), MMS_OK, {0x00}},
        {"octet 0xFF", PutOctet(0xFF), MMS_OK, {0xFF}},
        {"short integer 0", PutNumber(mms_put_short_integer, 0), MMS_OK, {0x80}},
        {"short integer 127", PutNumber(mms_put_short_integer, 127), MMS_OK, {0xFF}},
        {"short integer 128", PutNumber(mms_put_short_integer, 128), MMS_ERR_FORM, {}},
        {"short length 30", PutNumber(mms_put_short_length, 30), MMS_OK, {0x1E}},
        {"short length 31", PutNumber(mms_put_short_length, 31), MMS_ERR_FORM, {}},
        {"uintvar 0", PutNumber(mms_put_uintvar, 0), MMS_OK, {0x00}},
        {"uintvar 127", PutNumber(mms_put_uintvar, 127), MMS_OK, {0x7F}},
        {"uintvar 128", PutNumber(mms_put_uintvar, 128), MMS_OK, {0x81, 0x00}},
        {"uintvar 16383", PutNumber(mms_put_uintvar, 16383), MMS_OK, {0xFF, 0x7F}},
        {"uintvar 16384", PutNumber(mms_put_uintvar, 16384), MMS_OK, {0x81, 0x80, 0x00}},
        {"uintvar 0x0FFFFFFF", PutNumber(mms_put_uintvar, 0x0FFFFFFF), MMS_OK, {0xFF, 0xFF, 0xFF, 0x7F}},
        {"uintvar 0x10000000", PutNumber(mms_put_uintvar, 0x10000000), MMS_OK, {0x81, 0x80, 0x80, 0x80, 0x00}},
        {"uintvar 0xFFFFFFFF", PutNumber(mms_put_uintvar, 0xFFFFFFFF), MMS_OK, {0x8F, 0xFF, 0xFF, 0xFF, 0x7F}},
        {"value length 0", PutNumber(mms_put_value_length, 0), MMS_OK, {0x00}},
        {"value length 30", PutNumber(mms_put_value_length, 30), MMS_OK, {0x1E}},
        {"value length 31", PutNumber(mms_put_value_length, 31), MMS_OK, {0x1F, 0x1F}},
        {"value length 200", PutNumber(mms_put_value_length, 200), MMS_OK, {0x1F, 0x81, 0x48}},
        {"value length 0xFFFFFFFF", PutNumber(mms_put_value_length, 0xFFFFFFFF), MMS_OK,
         {0x1F, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F}},
        {"long integer 0", PutNumber(mms_put_long_integer, 0), MMS_OK, {0x01, 0x00}},
        {"long integer 255", PutNumber(mms_put_long_integer, 255), MMS_OK, {0x01, 0xFF}},
        {"long integer 256", PutNumber(mms_put_long_integer, 256), MMS_OK, {0x02, 0x01, 0x00}},
        {"long integer 0xFFFFFF", PutNumber(mms_put_long_integer, 0xFFFFFF), MMS_OK, {0x03, 0xFF, 0xFF, 0xFF}},
        {"long integer 0x1000000", PutNumber(mms_put_long_integer, 0x1000000), MMS_OK,
         {0x04, 0x01, 0x00, 0x00, 0x00}},
        {"long integer 0xFFFFFFFF", PutNumber(mms_put_long_integer, 0xFFFFFFFF), MMS_OK,
         {0x04, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"integer value 0", PutNumber(mms_put_integer_value, 0), MMS_OK, {0x80}},
        {"integer value 127", PutNumber(mms_put_integer_value, 127), MMS_OK, {0xFF}},
        {"integer value 128", PutNumber(mms_put_integer_value, 128), MMS_OK, {0x01, 0x80}},
        {"integer value 256", PutNumber(mms_put_integer_value, 256), MMS_OK, {0x02, 0x01, 0x00}},
        {"text absent", PutText(mms_put_text_string, nullptr), MMS_OK, {0x00}},
        {"text empty", PutText(mms_put_text_string, ""), MMS_OK, {0x00}},
        {"text abc", PutText(mms_put_text_string, "abc"), MMS_OK, {0x61, 0x62, 0x63, 0x00}},
        {"text starting 0xE9", PutText(mms_put_text_string, "\xE9t\xE9"), MMS_OK, {0x7F, 0xE9, 0x74, 0xE9, 0x00}},
        {"text starting 0x80", PutText(mms_put_text_string, "\x80"), MMS_OK, {0x7F, 0x80, 0x00}},
        {"text starting 0x7E", PutText(mms_put_text_string, "~"), MMS_OK, {0x7E, 0x00}},
        {"text starting 0x7F", PutText(mms_put_text_string, "\x7F"), MMS_ERR_FORM, {}},
        {"text starting 0x20", PutText(mms_put_text_string, " a"), MMS_OK, {0x20, 0x61, 0x00}},
        {"text starting 0x1F", PutText(mms_put_text_string, "\x1F"), MMS_ERR_FORM, {}},
        {"text starting 0x01", PutText(mms_put_text_string, "\x01"), MMS_ERR_FORM, {}},
        {"text with a control inside", PutText(mms_put_text_string, "a\x01"), MMS_OK, {0x61, 0x01, 0x00}},
        {"quoted id", PutText(mms_put_quoted_string, "id"), MMS_OK, {0x22, 0x69, 0x64, 0x00}},
        {"quoted starting 0xE9", PutText(mms_put_quoted_string, "\xE9"), MMS_OK, {0x22, 0x7F, 0xE9, 0x00}},
        {"quoted starting 0x05", PutText(mms_put_quoted_string, "\x05"), MMS_ERR_FORM, {}},
        {"token abc", PutText(mms_put_token_text, "abc"), MMS_OK, {0x61, 0x62, 0x63, 0x00}},
        {"token with 0xE9", PutText(mms_put_token_text, "a\xE9"), MMS_OK, {0x61, 0xE9, 0x00}},
        {"token with a space", PutText(mms_put_token_text, "a b"), MMS_ERR_FORM, {}},
        {"token with a slash", PutText(mms_put_token_text, "a/b"), MMS_ERR_FORM, {}},
        {"token with a tab", PutText(mms_put_token_text, "a\tb"), MMS_ERR_FORM, {}},
        {"token with 0x7F", PutText(mms_put_token_text, "a\x7F"), MMS_ERR_FORM, {}},
        {"token with a quote", PutText(mms_put_token_text, "a\""), MMS_ERR_FORM, {}},
        {"encoded Hi in utf-8", PutEncoded("utf-8", "Hi"), MMS_OK, {0x04, 0xEA, 0x48, 0x69, 0x00}},
        {"encoded without charset", PutEncoded(nullptr, "Hi"), MMS_OK, {0x48, 0x69, 0x00}},
        {"encoded with an empty charset", PutEncoded("", "Hi"), MMS_OK, {0x48, 0x69, 0x00}},
        {"encoded with an unknown charset", PutEncoded("KOI8-R", "Hi"), MMS_ERR_UNKNOWN, {}},
        {"encoded in UCS-2 (MIB 1000)", PutEncoded("ISO-10646-UCS-2", "x"), MMS_OK,
         {0x05, 0x02, 0x03, 0xE8, 0x78, 0x00}},
        {"encoded, 29 octets of content", PutEncoded("UTF-8", kX27.c_str()), MMS_OK,
         Cat({{0x1D, 0xEA}, Text(kX27)})},
        {"encoded, 30 octets of content", PutEncoded("UTF-8", kX28.c_str()), MMS_OK,
         Cat({{0x1E, 0xEA}, Text(kX28)})},
        {"encoded, 31 octets of content", PutEncoded("UTF-8", kX29.c_str()), MMS_OK,
         Cat({{0x1F, 0x1F, 0xEA}, Text(kX29)})},
        {"encoded text refused", PutEncoded("UTF-8", "\x02"), MMS_ERR_FORM, {}},
        {"parameter Charset UTF-8", PutParameter("Charset", "UTF-8"), MMS_OK, {0x81, 0xEA}},
        {"parameter charset in lower case", PutParameter("charset", "utf-8"), MMS_OK, {0x81, 0xEA}},
        {"parameter Charset unknown", PutParameter("Charset", "KOI8-R"), MMS_ERR_UNKNOWN, {}},
        {"parameter Type multipart/related", PutParameter("Type", "multipart/related"), MMS_OK, {0x89, 0xB3}},
        {"parameter Type not in the table", PutParameter("Type", "application/smil"), MMS_OK,
         Cat({{0x89}, Text("application/smil")})},
        {"parameter Filename", PutParameter("Filename", "a.jpg"), MMS_OK, Cat({{0x86}, Text("a.jpg")})},
        {"parameter Name without value", PutParameter("Name", nullptr), MMS_OK, {0x85, 0x00}},
        {"parameter Padding 12", PutParameter("Padding", "12"), MMS_OK, {0x88, 0x8C}},
        {"parameter Padding 300", PutParameter("Padding", "300"), MMS_OK, {0x88, 0x02, 0x01, 0x2C}},
        {"parameter Q", PutParameter("Q", "0.5"), MMS_OK, Cat({{0x80}, Text("0.5")})},
        {"parameter Secure (0x10)", PutParameter("Secure", nullptr), MMS_OK, {0x90, 0x00}},
        {"untyped parameter", PutParameter("X-Tag", "v"), MMS_OK, Cat({Text("X-Tag"), Text("v")})},
        {"untyped parameter without value", PutParameter("X-Tag", nullptr), MMS_OK, Cat({Text("X-Tag"), {0x00}})},
        {"parameter without name", PutParameter(nullptr, "v"), MMS_ERR_UNKNOWN, {}},
    };
}

TEST(MmsWspEncoders, MeasureAndWriteGiveTheFormsOrTheFailure) {
    for (const EncodeCase& c : EncodeCases()) {
        SCOPED_TRACE(c.what);
        std::uint32_t measured = 0xA5A5A5A5u;
        ASSERT_EQ(c.encode(nullptr, 0, measured, true), c.result);
        if (c.result != MMS_OK) {
            EXPECT_EQ(measured, 0u);
            Bytes room(64, 0xEE);
            std::uint32_t written = 0xA5A5A5A5u;
            EXPECT_EQ(c.encode(room.data(), static_cast<std::uint32_t>(room.size()), written, false), c.result);
            EXPECT_EQ(written, 0u);
            continue;
        }
        ASSERT_EQ(measured, c.octets.size());
        // Exactly the measured room.
        auto exact = std::make_unique<std::uint8_t[]>(measured);
        std::uint32_t written = 0;
        ASSERT_EQ(c.encode(exact.get(), measured, written, false), MMS_OK);
        ASSERT_EQ(written, measured);
        EXPECT_EQ(Bytes(exact.get(), exact.get() + written), c.octets);
        // One octet less.
        std::uint32_t short_length = 0xA5A5A5A5u;
        EXPECT_EQ(c.encode(exact.get(), measured - 1, short_length, false), MMS_ERR_SPACE);
        EXPECT_EQ(short_length, 0u);
    }
}

// ---- Numeric decoders ----

using NumberGet = std::function<MmsResult(const std::uint8_t*, std::uint32_t, std::uint32_t&, std::uint32_t&)>;

NumberGet Octets(MmsResult (*get)(const std::uint8_t*, std::uint32_t, std::uint8_t&, std::uint32_t&)) {
    return [get](const std::uint8_t* s, std::uint32_t n, std::uint32_t& v, std::uint32_t& c) {
        std::uint8_t octet = 0;
        const MmsResult r = get(s, n, octet, c);
        if (r == MMS_OK) v = octet;
        return r;
    };
}

NumberGet InRange(std::uint8_t low, std::uint8_t high) {
    return [low, high](const std::uint8_t* s, std::uint32_t n, std::uint32_t& v, std::uint32_t& c) {
        std::uint8_t octet = 0;
        const MmsResult r = mms_get_octet_in_range(s, n, low, high, octet, c);
        if (r == MMS_OK) v = octet;
        return r;
    };
}

struct NumberCase {
    const char* what;
    NumberGet get;
    Bytes source;
    MmsResult result;
    std::uint32_t value;
    std::uint32_t consumed;
};

std::vector<NumberCase> NumberCases() {
    const NumberGet uintvar = mms_get_uintvar, value_length = mms_get_value_length,
                    long_integer = mms_get_long_integer, integer_value = mms_get_integer_value;
    return {
        {"octet in range, at the top", InRange(0x80, 0x81), {0x81}, MMS_OK, 0x81, 1},
        {"octet in range, above", InRange(0x80, 0x81), {0x82}, MMS_ERR_RANGE, 0, 0},
        {"octet in range, below", InRange(0x80, 0x81), {0x7F}, MMS_ERR_RANGE, 0, 0},
        {"octet in range, nothing", InRange(0x80, 0x81), {}, MMS_ERR_SPACE, 0, 0},
        {"short integer 0x80", Octets(mms_get_short_integer), {0x80}, MMS_OK, 0, 1},
        {"short integer 0xFF", Octets(mms_get_short_integer), {0xFF}, MMS_OK, 127, 1},
        {"short integer 0x7F", Octets(mms_get_short_integer), {0x7F}, MMS_ERR_FORM, 0, 0},
        {"short integer, nothing", Octets(mms_get_short_integer), {}, MMS_ERR_SPACE, 0, 0},
        {"short length 30", Octets(mms_get_short_length), {0x1E}, MMS_OK, 30, 1},
        {"short length 31", Octets(mms_get_short_length), {0x1F}, MMS_ERR_FORM, 0, 0},
        {"short length, nothing", Octets(mms_get_short_length), {}, MMS_ERR_SPACE, 0, 0},
        {"uintvar 0", uintvar, {0x00}, MMS_OK, 0, 1},
        {"uintvar 127", uintvar, {0x7F, 0x55}, MMS_OK, 127, 1},
        {"uintvar 128", uintvar, {0x81, 0x00}, MMS_OK, 128, 2},
        {"uintvar 0xFFFFFFFF", uintvar, {0x8F, 0xFF, 0xFF, 0xFF, 0x7F}, MMS_OK, 0xFFFFFFFF, 5},
        {"uintvar of five octets, first 0x90", uintvar, {0x90, 0x80, 0x80, 0x80, 0x00}, MMS_ERR_FORM, 0, 0},
        {"uintvar of five octets, leading zero groups", uintvar, {0x80, 0x80, 0x80, 0x80, 0x01}, MMS_OK, 1, 5},
        {"uintvar with a sixth octet", uintvar, {0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, MMS_ERR_FORM, 0, 0},
        {"uintvar cut short", uintvar, {0x81}, MMS_ERR_SPACE, 0, 0},
        {"uintvar, nothing", uintvar, {}, MMS_ERR_SPACE, 0, 0},
        {"value length 0", value_length, {0x00}, MMS_OK, 0, 1},
        {"value length 30", value_length, {0x1E}, MMS_OK, 30, 1},
        {"value length 31", value_length, {0x1F, 0x1F}, MMS_OK, 31, 2},
        {"value length 200", value_length, {0x1F, 0x81, 0x48}, MMS_OK, 200, 3},
        {"value length 0x20", value_length, {0x20}, MMS_ERR_FORM, 0, 0},
        {"value length without its uintvar", value_length, {0x1F}, MMS_ERR_SPACE, 0, 0},
        {"value length with a long uintvar", value_length, {0x1F, 0x90, 0x80, 0x80, 0x80, 0x00}, MMS_ERR_FORM, 0, 0},
        {"value length, nothing", value_length, {}, MMS_ERR_SPACE, 0, 0},
        {"long integer 0", long_integer, {0x01, 0x00}, MMS_OK, 0, 2},
        {"long integer 256", long_integer, {0x02, 0x01, 0x00}, MMS_OK, 256, 3},
        {"long integer of 4 octets", long_integer, {0x04, 0xFF, 0xFF, 0xFF, 0xFF}, MMS_OK, 0xFFFFFFFF, 5},
        {"long integer of 5 octets", long_integer, {0x05, 0x01, 0x02, 0x03, 0x04, 0x05}, MMS_ERR_RANGE, 0, 0},
        {"long integer of 30 octets", long_integer, {0x1E}, MMS_ERR_RANGE, 0, 0},
        {"long integer, length 31", long_integer, {0x1F, 0x01}, MMS_ERR_FORM, 0, 0},
        {"long integer cut short", long_integer, {0x02, 0x01}, MMS_ERR_SPACE, 0, 0},
        {"long integer, nothing", long_integer, {}, MMS_ERR_SPACE, 0, 0},
        {"integer value 127", integer_value, {0xFF}, MMS_OK, 127, 1},
        {"integer value 128", integer_value, {0x01, 0x80}, MMS_OK, 128, 2},
        {"integer value 256", integer_value, {0x02, 0x01, 0x00}, MMS_OK, 256, 3},
        {"integer value of 5 octets", integer_value, {0x05, 1, 2, 3, 4, 5}, MMS_ERR_RANGE, 0, 0},
        {"integer value, a text", integer_value, {0x61, 0x00}, MMS_ERR_FORM, 0, 0},
        {"integer value cut short", integer_value, {0x02, 0x01}, MMS_ERR_SPACE, 0, 0},
        {"integer value, nothing", integer_value, {}, MMS_ERR_SPACE, 0, 0},
    };
}

TEST(MmsWspDecoders, NumbersAreReadWithinTheAvailableOctets) {
    for (const NumberCase& c : NumberCases()) {
        SCOPED_TRACE(c.what);
        const Source src(c.source);
        std::uint32_t value = 0xA5A5A5A5u, consumed = 0xA5A5A5A5u;
        ASSERT_EQ(c.get(src.data.get(), src.n, value, consumed), c.result);
        EXPECT_EQ(consumed, c.consumed);
        if (c.result == MMS_OK) EXPECT_EQ(value, c.value);
    }
}

// ---- String decoders ----

struct StringCase {
    const char* what;
    MmsResult (*get)(const std::uint8_t*, std::uint32_t, const char*&, std::uint32_t&);
    Bytes source;
    MmsResult result;
    std::string value;
    std::uint32_t consumed;
};

TEST(MmsWspDecoders, TextAndQuotedStringsPointIntoTheSource) {
    const auto text = mms_get_text_string;
    const auto quoted = mms_get_quoted_string;
    const std::vector<StringCase> cases = {
        {"text empty", text, {0x00}, MMS_OK, "", 1},
        {"text abc", text, {0x61, 0x62, 0x63, 0x00, 0x64}, MMS_OK, "abc", 4},
        {"text after the quote", text, {0x7F, 0xE9, 0x00}, MMS_OK, "\xE9", 3},
        {"text quote and nothing", text, {0x7F}, MMS_ERR_SPACE, "", 0},
        {"text without its zero", text, {0x61, 0x62, 0x63}, MMS_ERR_SPACE, "", 0},
        {"text starting 0x01", text, {0x01, 0x00}, MMS_ERR_FORM, "", 0},
        {"text starting 0x1F", text, {0x1F, 0x00}, MMS_ERR_FORM, "", 0},
        {"text starting 0x20", text, {0x20, 0x00}, MMS_OK, " ", 2},
        {"text starting 0x80", text, {0x80, 0x00}, MMS_ERR_FORM, "", 0},
        {"text, nothing", text, {}, MMS_ERR_SPACE, "", 0},
        {"quoted id", quoted, {0x22, 0x69, 0x64, 0x00}, MMS_OK, "id", 4},
        {"quoted without its quote", quoted, {0x69, 0x64, 0x00}, MMS_OK, "id", 3},
        {"quoted, the quote alone", quoted, {0x22}, MMS_ERR_SPACE, "", 0},
        {"quoted before 0x80", quoted, {0x22, 0x80, 0x00}, MMS_ERR_FORM, "", 0},
        {"quoted, nothing", quoted, {}, MMS_ERR_SPACE, "", 0},
    };
    for (const StringCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Source src(c.source);
        const char* value = nullptr;
        std::uint32_t consumed = 0xA5A5A5A5u;
        ASSERT_EQ(c.get(src.data.get(), src.n, value, consumed), c.result);
        EXPECT_EQ(consumed, c.consumed);
        if (c.result != MMS_OK) continue;
        EXPECT_EQ(std::string(value), c.value);
        const auto* at = reinterpret_cast<const std::uint8_t*>(value);
        EXPECT_TRUE(at >= src.data.get() && at < src.data.get() + src.n) << "not borrowed from the source";
    }
}

TEST(MmsWspDecoders, EncodedStringsGiveTheirCharsetName) {
    struct Case {
        const char* what;
        Bytes source;
        MmsResult result;
        const char* charset;
        std::string text;
        std::uint32_t consumed;
    };
    const std::vector<Case> cases = {
        {"plain text", {0x48, 0x69, 0x00}, MMS_OK, nullptr, "Hi", 3},
        {"utf-8", {0x04, 0xEA, 0x48, 0x69, 0x00}, MMS_OK, "UTF-8", "Hi", 5},
        {"MIB 17 not in the table", {0x04, 0x91, 0x48, 0x69, 0x00}, MMS_OK, "UNKNOWN", "Hi", 5},
        {"MIB 1000", {0x05, 0x02, 0x03, 0xE8, 0x78, 0x00}, MMS_OK, "ISO-10646-UCS-2", "x", 6},
        {"by the low 16 bits of the number", {0x06, 0x03, 0x01, 0x00, 0x6A, 0x41, 0x00}, MMS_OK, "UTF-8", "A", 7},
        {"long length form", {0x1F, 0x04, 0xEA, 0x48, 0x69, 0x00}, MMS_OK, "UTF-8", "Hi", 6},
        {"length past the octets", {0x05, 0xEA, 0x48, 0x69, 0x00}, MMS_ERR_SPACE, nullptr, "", 0},
        {"length longer than its content", {0x05, 0xEA, 0x48, 0x69, 0x00, 0x00}, MMS_ERR_SPACE, nullptr, "", 0},
        {"text past the length", {0x03, 0xEA, 0x48, 0x69, 0x00}, MMS_ERR_SPACE, nullptr, "", 0},
        {"charset number of 5 octets", {0x07, 0x05, 1, 2, 3, 4, 5, 0x00}, MMS_ERR_RANGE, nullptr, "", 0},
        {"neither form", {0x80}, MMS_ERR_FORM, nullptr, "", 0},
        {"text without its zero", {0x48, 0x69}, MMS_ERR_SPACE, nullptr, "", 0},
        {"nothing", {}, MMS_ERR_SPACE, nullptr, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Source src(c.source);
        const char* charset = "untouched";
        const char* text = nullptr;
        std::uint32_t consumed = 0xA5A5A5A5u;
        ASSERT_EQ(mms_get_encoded_string(src.data.get(), src.n, charset, text, consumed), c.result);
        EXPECT_EQ(consumed, c.consumed);
        if (c.result != MMS_OK) continue;
        EXPECT_EQ(text, std::string(c.text));
        if (c.charset) {
            ASSERT_NE(charset, nullptr);
            EXPECT_STREQ(charset, c.charset);
        } else {
            EXPECT_EQ(charset, nullptr);
        }
    }
}

// ---- Parameters ----

class MmsWspParameters : public engine_test::EngineHeapCase {};

TEST_F(MmsWspParameters, ParametersAreReadTypedUntypedOrPassedOver) {
    struct Case {
        const char* what;
        Bytes source;
        MmsResult result;
        const char* name;   // null: passed over
        const char* value;  // null: none
        bool allocated;
        std::uint32_t consumed;
    };
    const std::vector<Case> cases = {
        {"Charset UTF-8", {0x81, 0xEA}, MMS_OK, "Charset", "UTF-8", false, 2},
        {"Charset 17", {0x81, 0x91}, MMS_OK, "Charset", "UNKNOWN", false, 2},
        {"Charset 1000", {0x81, 0x02, 0x03, 0xE8}, MMS_OK, "Charset", "ISO-10646-UCS-2", false, 4},
        {"Type multipart/related", {0x89, 0xB3}, MMS_OK, "Type", "multipart/related", false, 2},
        {"Type under its old code", {0x83, 0xB3}, MMS_OK, "Type", "multipart/related", false, 2},
        {"Type 0x0C", {0x89, 0x8C}, MMS_OK, "Type", "multipart/mixed", false, 2},
        {"Type code not in the table", {0x89, 0xF7}, MMS_OK, "Type", "119", true, 2},
        {"Filename", Cat({{0x86}, Text("a.jpg")}), MMS_OK, "Filename", "a.jpg", false, 7},
        {"Filename quoted", {0x86, 0x22, 0x61, 0x00}, MMS_OK, "Filename", "a", false, 4},
        {"Name without value", {0x85, 0x00}, MMS_OK, "Name", nullptr, false, 2},
        {"Padding 300", {0x88, 0x02, 0x01, 0x2C}, MMS_OK, "Padding", "300", true, 4},
        {"Secure (0x10)", {0x90, 0x00}, MMS_OK, "Secure", nullptr, false, 2},
        {"code 0x04 with a one-octet value", {0x84, 0x83, 0x85}, MMS_OK, nullptr, nullptr, false, 2},
        {"code 0x04 with a text value", Cat({{0x84}, Text("x")}), MMS_OK, nullptr, nullptr, false, 3},
        {"code 0x04 with a length value", {0x84, 0x03, 0x01, 0x02, 0x03}, MMS_OK, nullptr, nullptr, false, 5},
        {"code 0x11 (past the table)", {0x91, 0x00}, MMS_OK, nullptr, nullptr, false, 2},
        {"code 0x04 with its value cut short", {0x84, 0x03, 0x01}, MMS_ERR_SPACE, nullptr, nullptr, false, 0},
        {"untyped without value", Cat({Text("name"), {0x00}}), MMS_OK, "name", nullptr, false, 6},
        {"untyped text", Cat({Text("n"), Text("v")}), MMS_OK, "n", "v", false, 4},
        {"untyped number", Cat({Text("n"), {0x81}}), MMS_OK, "n", "1", true, 3},
        {"untyped charset number stays digits", Cat({Text("charset"), {0xEA}}), MMS_OK, "charset", "106", true, 9},
        {"untyped long number", Cat({Text("n"), {0x02, 0x01, 0x00}}), MMS_OK, "n", "256", true, 5},
        {"value of no form", {0x81, 0x05, 1, 2, 3, 4, 5}, MMS_OK, nullptr, nullptr, false, 7},
        {"name of no form: two values passed over", {0x1F, 0x02, 0xAA, 0xBB, 0x81}, MMS_OK, nullptr, nullptr, false,
         5},
        {"typed without its value", {0x81}, MMS_ERR_SPACE, nullptr, nullptr, false, 0},
        {"untyped name without its zero", Text("na", false), MMS_ERR_SPACE, nullptr, nullptr, false, 0},
        {"value text without its zero", Cat({{0x86}, Text("a", false)}), MMS_ERR_SPACE, nullptr, nullptr, false, 0},
        {"nothing", {}, MMS_ERR_SPACE, nullptr, nullptr, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Source src(c.source);
        const char* name = "untouched";
        const char* value = "untouched";
        bool allocated = false;
        std::uint32_t consumed = 0xA5A5A5A5u;
        ASSERT_EQ(mms_get_parameter(src.data.get(), src.n, name, value, allocated, consumed), c.result);
        EXPECT_EQ(consumed, c.consumed);
        if (c.result != MMS_OK) continue;
        EXPECT_EQ(allocated, c.allocated);
        if (c.name) {
            ASSERT_NE(name, nullptr);
            EXPECT_STREQ(name, c.name);
        } else {
            EXPECT_EQ(name, nullptr);
        }
        if (c.value) {
            ASSERT_NE(value, nullptr);
            EXPECT_STREQ(value, c.value);
        } else {
            EXPECT_EQ(value, nullptr);
        }
        if (allocated) engine_free(const_cast<char*>(value));
    }
}

TEST(MmsWspDecoders, ValueSizeCountsTheNextValue) {
    struct Case {
        const char* what;
        Bytes source;
        MmsResult result;
        std::uint32_t size;
    };
    Bytes long_value = {0x1F, 0x81, 0x00};
    long_value.resize(3 + 128, 0x41);
    Bytes long_value_short = long_value;
    long_value_short.pop_back();
    const std::vector<Case> cases = {
        {"length 0", {0x00}, MMS_OK, 1},
        {"length 5 with its content", {0x05, 1, 2, 3, 4, 5, 6}, MMS_OK, 6},
        {"length 5 past the octets", {0x05, 1, 2, 3, 4}, MMS_ERR_SPACE, 0},
        {"long length 128", long_value, MMS_OK, 131},
        {"long length 128 one octet short", long_value_short, MMS_ERR_SPACE, 0},
        {"long length without its uintvar", {0x1F}, MMS_ERR_SPACE, 0},
        {"long length with a long uintvar", {0x1F, 0x90, 0x80, 0x80, 0x80, 0x00}, MMS_ERR_FORM, 0},
        {"text", Cat({Text("abc"), {0x99}}), MMS_OK, 4},
        {"quoted text", {0x7F, 0xE9, 0x00}, MMS_OK, 3},
        {"text without its zero", Text("abc", false), MMS_ERR_SPACE, 0},
        {"short integer", {0x83, 0x00}, MMS_OK, 1},
        {"nothing", {}, MMS_ERR_SPACE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Source src(c.source);
        std::uint32_t size = 0xA5A5A5A5u;
        ASSERT_EQ(mms_value_size(src.data.get(), src.n, size), c.result);
        EXPECT_EQ(size, c.size);
    }
}

// ---- Tables ----

TEST(MmsWspTables, LookupsTakeTheFirstMatchWithoutRegardToCase) {
    const char* name = nullptr;
    std::uint8_t code = 0;
    ASSERT_TRUE(mms_table_code_by_name(mms_content_type_table, "multipart/mixed", code));
    EXPECT_EQ(code, 0x23);
    ASSERT_TRUE(mms_table_code_by_name(mms_content_type_table, "Multipart/Related", code));
    EXPECT_EQ(code, 0x33);
    ASSERT_TRUE(mms_table_code_by_name(mms_content_type_table, "image/jpeg", code));
    EXPECT_EQ(code, 0x1E);
    for (std::uint8_t c : {0x0C, 0x23}) {
        ASSERT_TRUE(mms_table_name_by_code(mms_content_type_table, c, name));
        EXPECT_STREQ(name, "multipart/mixed");
    }
    EXPECT_FALSE(mms_table_name_by_code(mms_content_type_table, 0x37, name));
    ASSERT_TRUE(mms_table_name_by_code(mms_content_type_table, 0x0A, name));
    EXPECT_STREQ(name, "text/vnd.wap.channel");

    ASSERT_TRUE(mms_table_code_by_name(mms_parameter_table, "type", code));
    EXPECT_EQ(code, 0x09);
    ASSERT_TRUE(mms_table_name_by_code(mms_parameter_table, 0x03, name));
    EXPECT_STREQ(name, "Type");
    EXPECT_FALSE(mms_table_name_by_code(mms_parameter_table, 0x04, name));
    EXPECT_FALSE(mms_table_code_by_name(mms_parameter_table, nullptr, code));
    EXPECT_FALSE(mms_table_code_by_name(mms_parameter_table, "Typ", code));

    ASSERT_TRUE(mms_table_code_by_name(mms_header_table, "x-mms-transaction-id", code));
    EXPECT_EQ(code, 24);
    ASSERT_TRUE(mms_table_name_by_code(mms_part_header_table, 0x40, name));
    EXPECT_STREQ(name, "Content-Id");
    ASSERT_TRUE(mms_table_name_by_code(mms_message_class_table, 0x83, name));
    EXPECT_STREQ(name, "Auto");
    EXPECT_FALSE(mms_table_code_by_name(mms_disposition_table, "inline", code));

    std::uint16_t mib = 0;
    ASSERT_TRUE(mms_charset_mib_by_name("utf-16le", mib));
    EXPECT_EQ(mib, 1014);
    EXPECT_FALSE(mms_charset_mib_by_name("UTF-32", mib));
    EXPECT_FALSE(mms_charset_mib_by_name(nullptr, mib));
    ASSERT_TRUE(mms_charset_name_by_mib(4, name));
    EXPECT_STREQ(name, "ISO-8859-1");
    EXPECT_FALSE(mms_charset_name_by_mib(17, name));
}

}  // namespace

}  // namespace mms_wsp_test
