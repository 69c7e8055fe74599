// The conversion of HTML text to WBXML: the bytes written for small pages in
// the four encodings, byte-order marks, line ends, attributes without
// values, CDATA, references kept as written, NUL characters, parse failures
// with their line, and the detection of a text's encoding.
#include <gtest/gtest.h>

#include <string>

#include "cxml_test_support.h"
#include "rz_htmlp_towbxml.h"
#include "rzx_logger_ujx.h"

namespace htmlp_towbxml_test {

namespace {

using cxt::Bytes;
using cxt::Hex;
using cxt::ToHex;

using HtmlToWbxml = cxt::MarkupTest;

struct Result {
    RZ_Status_t status;
    std::string bytes;
    RZ_Uint32 line;
};

Result Convert(Bytes text, RZ_Uint32 encoding, RZ_Uint32 publicId = 0x37, bool wml = false) {
    RZ_Buffer input{static_cast<std::uint32_t>(text.size()), static_cast<std::uint32_t>(text.size()), text.data()};
    RZ_Buffer* out = nullptr;
    Result r{};
    r.line = 99;
    r.status = RZ_HTMLP_ToWbxml(&input, encoding, &out, &r.line, publicId,
                                wml ? RZ_HTMLP_WML_ELEMENT_COUNT : RZ_HTMLP_XHTML_ELEMENT_COUNT,
                                wml ? RZ_HTMLP_WmlElements : RZ_HTMLP_XhtmlElements);
    if (out) {
        EXPECT_EQ(out->length, out->capacity);
        r.bytes = ToHex(out->data, out->length);
        RZ_Buffer_Free(out);
    }
    return r;
}

Bytes Utf8(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Big-endian UCS-2 of a UTF-8 text.
Bytes Ucs2(const std::string& s, bool mark) {
    Bytes out;
    if (mark) out = {0xFE, 0xFF};
    for (char16_t u : bt::U(s)) {
        out.push_back(static_cast<std::uint8_t>(u >> 8));
        out.push_back(static_cast<std::uint8_t>(u & 0xFF));
    }
    return out;
}

TEST_F(HtmlToWbxml, SmallPages) {
    struct Case {
        const char* html;
        const char* wbxml;  // after the header 03 37 6A 00
    } cases[] = {
        {"<p>a</p>", "59 03 61 00 01"},
        {"<br>", "0E"},
        {"<p class=x>", "D9 18 03 78 00 01 01"},
        {"<P CLASS=X>", "D9 18 03 58 00 01 01"},                   // the name in small letters, the value as written
        {"<input checked>", "B2 16 03 63 68 65 63 6B 65 64 00 01"},  // a bare attribute: its name as value
        {"<p align=left>", "D9 0A 86 01 01"},                       // a value token
        {"<object data=x>", "00 01 DA 00 01 05 03 78 00 01 01"},    // zzzunknown for both
        {"<p>a&amp;b &#160;</p>", "59 03 61 26 61 6D 70 3B 62 20 26 23 31 36 30 3B 00 01"},
        {"<p>a\r\nb\rc</p>", "59 03 61 0A 62 0A 63 00 01"},
        {"<p>\r\na</p>", "59 03 61 00 01"},
        {"<![CDATA[x<y]]>", "C3 03 78 3C 79"},
        {"<![CDATA[]]>", ""},
        {"<?xml-stylesheet href=\"a.css\"?>", "43 00 01 06 03 68 72 65 66 3D 22 61 2E 63 73 73 22 00 01"},
        {"<?php?>", "43 00 01 05 01"},
        {"  \r\n ", ""},
        {"<foo>x</foo>", "03 78 00"},
        {"<marquee behavior=slide>", "E5 00 02 05 8B 01 01"},
    };
    for (const Case& c : cases) {
        const Result r = Convert(Utf8(c.html), RZ_CHARSET_UTF_8);
        EXPECT_EQ(r.status, RZ_STAT_SUCCESS) << c.html;
        EXPECT_EQ(r.line, 0u);
        EXPECT_EQ(r.bytes, ToHex(Hex(std::string("03 37 6A 00 ") + c.wbxml))) << c.html;
    }
}

TEST_F(HtmlToWbxml, ByteOrderMarksAndEncodings) {
    const std::string page = "<p title=\"\xC3\xA9t\xC3\xA9\">caf\xC3\xA9</p>";
    const Result plain = Convert(Utf8(page), RZ_CHARSET_UTF_8);
    ASSERT_EQ(plain.status, RZ_STAT_SUCCESS);
    EXPECT_EQ(Convert(Utf8("\xEF\xBB\xBF" + page), RZ_CHARSET_UTF_8).bytes, plain.bytes);

    // Big-endian UCS-2 with or without its mark: the same document, its
    // strings in UCS-2 (big-endian in the WBXML).
    const std::string ucs2 = "03 37 87 68 00 D9 76 03 00 E9 00 74 00 E9 00 00 01 03 00 63 00 61 00 66 00 E9 00 00 01";
    EXPECT_EQ(Convert(Ucs2(page, true), RZ_CHARSET_UCS_2).bytes, ToHex(Hex(ucs2)));
    EXPECT_EQ(Convert(Ucs2(page, false), RZ_CHARSET_UCS_2).bytes, ToHex(Hex(ucs2)));
    Bytes odd = Ucs2(page, false);
    odd.pop_back();
    EXPECT_EQ(Convert(odd, RZ_CHARSET_UCS_2).status, RZ_STAT_FAILURE);

    // ISO-8859-1 and US-ASCII keep their bytes.
    EXPECT_EQ(Convert(Utf8("<p>caf\xE9</p>"), RZ_CHARSET_ISO_8859_1).bytes,
              ToHex(Hex("03 37 04 00 59 03 63 61 66 E9 00 01")));
    EXPECT_EQ(Convert(Utf8("<p>a</p>"), RZ_CHARSET_US_ASCII).bytes, ToHex(Hex("03 37 03 00 59 03 61 00 01")));
    // Text that does not decode in its encoding fails the parse.
    EXPECT_EQ(Convert(Utf8("<p>caf\xE9</p>"), RZ_CHARSET_UTF_8).status, RZ_STAT_FAILURE);
}

// A value the dictionary holds becomes its value token whatever the page's
// encoding; in UCS-2 it is looked up while it stands big-endian for the
// document.
TEST_F(HtmlToWbxml, ValueTokensInEveryEncoding) {
    const std::string page = "<p align=left>";
    struct Case {
        RZ_Uint32 encoding;
        const char* header;
    } cases[] = {
        {RZ_CHARSET_UTF_8, "03 37 6A 00"},
        {RZ_CHARSET_ISO_8859_1, "03 37 04 00"},
        {RZ_CHARSET_US_ASCII, "03 37 03 00"},
        {RZ_CHARSET_UCS_2, "03 37 87 68 00"},
    };
    for (const Case& c : cases) {
        const Bytes text = c.encoding == RZ_CHARSET_UCS_2 ? Ucs2(page, false) : Utf8(page);
        EXPECT_EQ(Convert(text, c.encoding).bytes, ToHex(Hex(std::string(c.header) + " D9 0A 86 01 01")))
            << c.encoding;
    }
    // One unit short of the value and one past it stay strings.
    EXPECT_EQ(Convert(Ucs2("<p align=lef>", false), RZ_CHARSET_UCS_2).bytes,
              ToHex(Hex("03 37 87 68 00 D9 0A 03 00 6C 00 65 00 66 00 00 01 01")));
    EXPECT_EQ(Convert(Ucs2("<p align=lefts>", false), RZ_CHARSET_UCS_2).bytes,
              ToHex(Hex("03 37 87 68 00 D9 0A 03 00 6C 00 65 00 66 00 74 00 73 00 00 01 01")));
}

// A bare attribute in UCS-2: the value is the name, and the name still
// names its token.
TEST_F(HtmlToWbxml, BareAttributesInUcs2) {
    EXPECT_EQ(Convert(Ucs2("<option selected>", false), RZ_CHARSET_UCS_2).bytes,
              ToHex(Hex("03 37 87 68 00 F6 6A 03 00 73 00 65 00 6C 00 65 00 63 00 74 00 65 00 64 00 00 01 01")));
}

// NUL characters would end a WBXML string and let the rest of the text be
// read as tokens: they are left out.
TEST_F(HtmlToWbxml, NulCharactersAreLeftOut) {
    Bytes page = Utf8("<p id=\"x\x01y\">b\x01\x46</p>");
    page[8] = 0;
    page[13] = 0;
    EXPECT_EQ(Convert(page, RZ_CHARSET_UTF_8).bytes, ToHex(Hex("03 37 6A 00 D9 35 03 78 79 00 01 03 62 46 00 01")));
    Bytes wide = Ucs2("<p>a\x01</p>", false);
    wide[9] = 0;  // the unit 0x0001 becomes 0
    EXPECT_EQ(Convert(wide, RZ_CHARSET_UCS_2).bytes, ToHex(Hex("03 37 87 68 00 59 03 00 61 00 00 01")));
}

TEST_F(HtmlToWbxml, FailuresAndTheirLine) {
    RZ_Logger_SetLevel(1);
    bt::DebugOutputCapture capture;
    std::string page = "<html>\n<body>\n";
    for (int i = 0; i < 18; ++i) page += "<div>";
    page += "\n<div>x";
    const Result r = Convert(Utf8(page), RZ_CHARSET_UTF_8);
    EXPECT_EQ(r.status, RZ_STAT_FAILURE);
    EXPECT_EQ(r.line, 4u) << "the line where the 21st start tag ends";
    EXPECT_EQ(r.bytes, "");
    EXPECT_NE(capture.Text().find("HTML Parse error:  line 4 column 6"), std::string::npos) << capture.Text();

    RZ_Buffer empty{0, 0, nullptr};
    RZ_Buffer* out = nullptr;
    RZ_Uint32 line = 7;
    EXPECT_EQ(RZ_HTMLP_ToWbxml(&empty, RZ_CHARSET_UTF_8, &out, &line, 0x37, RZ_HTMLP_XHTML_ELEMENT_COUNT,
                               RZ_HTMLP_XhtmlElements),
              RZ_STAT_FAILURE);
    EXPECT_EQ(line, 0u);
    EXPECT_EQ(Convert(Utf8("\xEF\xBB\xBF"), RZ_CHARSET_UTF_8).status, RZ_STAT_FAILURE) << "nothing after the mark";
    EXPECT_EQ(Convert(Utf8("<p>"), RZ_CHARSET_UTF_8, 0x55).status, RZ_STAT_FAILURE) << "no dictionary for 0x55";
    EXPECT_EQ(Convert(Utf8("<p>x"), 1001).status, RZ_STAT_FAILURE);
}

TEST_F(HtmlToWbxml, WmlDecks) {
    EXPECT_EQ(Convert(Utf8("<wml><card id=\"a\"><p>x<br/></p></card></wml>"), RZ_CHARSET_UTF_8, 0x0A, true).bytes,
              ToHex(Hex("03 0A 6A 00 7F E7 55 03 61 00 01 60 03 78 00 26 01 01 01")));
    // An attribute whose only token would be WML's "zzzunknown" (0x40, the
    // global EXT_I_0) is left out, and so is a processing instruction with
    // such a target; a tag left without attributes has no attribute bit.
    EXPECT_EQ(Convert(Utf8("<?xml version=\"1.0\"?><card id=\"b\" foo=\"a\"/><p foo=x>t</p>"), RZ_CHARSET_UTF_8,
                      0x0A, true)
                  .bytes,
              ToHex(Hex("03 0A 6A 00 A7 55 03 62 00 01 60 03 74 00 01")));
    // "href=http://" is written as the start token "href" and the string.
    EXPECT_EQ(Convert(Utf8("<go href=\"http://a\" method=post/>"), RZ_CHARSET_UTF_8, 0x0A, true).bytes,
              ToHex(Hex("03 0A 6A 00 AB 4A 03 68 74 74 70 3A 2F 2F 61 00 68 03 70 6F 73 74 00 01")));
}

TEST_F(HtmlToWbxml, DetectedEncodings) {
    struct Case {
        const char* bytes;
        RZ_Uint32 encoding;
        RZ_Uint32 order;
    } cases[] = {
        {"00 00 FE FF", 1001, 1}, {"00 00 00 3C", 1001, 1}, {"FF FE 00 00", 1001, 2}, {"3C 00 00 00", 1001, 2},
        {"FE FF 00 3C", 1000, 1}, {"00 3C 00 3F", 1000, 1}, {"FF FE 3C 00", 1000, 2}, {"3C 00 3F 00", 1000, 2},
        {"3C 3F 78 6D", 106, 0},  {"FE FF 00 00", 106, 0},
    };
    for (const Case& c : cases) {
        const Bytes b = Hex(c.bytes);
        RZ_Uint32 encoding = 0, order = 9;
        ASSERT_EQ(RZ_HTMLP_DetectEncoding(4, b.data(), &encoding, &order), RZ_STAT_SUCCESS);
        EXPECT_EQ(encoding, c.encoding) << c.bytes;
        EXPECT_EQ(order, c.order) << c.bytes;
    }
    RZ_Uint32 encoding = 0, order = 0;
    EXPECT_EQ(RZ_HTMLP_DetectEncoding(3, Hex("3C 3F 78").data(), &encoding, &order), RZ_STAT_FAILURE);
}

}  // namespace

}  // namespace htmlp_towbxml_test
