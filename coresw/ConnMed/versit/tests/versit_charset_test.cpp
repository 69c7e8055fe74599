// The versit charsets and transfer encodings: tables of their cases, then
// every charset and encoding row beside Python's codecs (one Python run per
// test), with the rows where this phone reads or writes otherwise listed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "command_output.h"
#include "os_mem.h"
#include "os_mem_ready.h"
#include "versit_buf.h"
#include "versit_charset.h"
#include "versit_template.h"

namespace {

using Bytes = std::string;  // 8-bit text, may hold NULs
using U16 = std::u16string;

// Runs each versit conversion against rows of input and expected output, and compares whole rows
// as strings so that a failure prints readably. Results that come back as phone memory blocks pass
// through take and take16, which copy the text and free the block. The in-place decoders get a
// writable, NUL-terminated vector copy of the input instead. The later tests build on the same
// helpers: Props holds a linked list of property values, one test sends a whole card through the
// parser, and check_rows compares ours, the phone's answer in hex, with oracle, Python's answer in
// the same hex form.
class VersitCharset : public ::testing::Test {
protected:
    // gtest calls this before each test body, so the block allocator has been through its setup
    // call before a conversion asks it for memory.
    void SetUp() override { os_mem_ready_once(); }
};

// The pointer looks into the string and copies nothing, so it is valid only while the string
// lives. A literal argument makes a temporary that lasts to the end of the full expression, which
// is enough for a call but not for a pointer that is kept.
const std::uint8_t* u8(const Bytes& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

// A block's NUL-terminated bytes, the block freed.
Bytes take(std::uint8_t* p) {
    // A null result becomes ordinary text, so a table row can expect a refusal with "<null>" just
    // as it expects any other output.
    if (p == nullptr) return "<null>";
    // The copy ends at the first NUL and has to be made before the block is freed. Results that
    // can hold a NUL need a comparison by length instead.
    Bytes s(reinterpret_cast<char*>(p));
    os_block_dealloc(p);
    return s;
}
Bytes take(char* p) { return take(reinterpret_cast<std::uint8_t*>(p)); }

// The caller supplies the length and has already ruled out null; unlike take, this does not test
// the pointer.
U16 take16(ucs2_char* p, std::size_t n) {
    U16 s(reinterpret_cast<const char16_t*>(p), n);
    os_block_dealloc(p);
    return s;
}

// The loop variable is unsigned char on purpose: with a signed char, 0xE9 would shift to a
// negative index. Here it gives d[14] and d[9], so "e9". The digits are lower case to match what
// Python's hex() prints.
std::string hex(const Bytes& s) {
    static const char* d = "0123456789abcdef";
    std::string h;
    for (unsigned char c : s) {
        h += d[c >> 4];
        h += d[c & 15];
    }
    return h;
}
// The high byte goes first, so U+00E9 gives "00e9", the same digits as Python's utf-16-be encoding
// of the character.
std::string hex16(const U16& s) {
    Bytes b;
    for (char16_t c : s) {
        b += static_cast<char>(c >> 8);
        b += static_cast<char>(c & 0xFF);
    }
    return hex(b);
}

// ---- Quoted-printable ----

TEST_F(VersitCharset, HexDigitsBothWays) {
    // 99 is no hex digit value, so the checks of v show that the call really stored something.
    std::uint8_t v = 99;
    EXPECT_EQ(versit_hex_value('0', &v), 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(versit_hex_value('f', &v), 0);
    EXPECT_EQ(v, 15);
    EXPECT_EQ(versit_hex_value('A', &v), 0);
    EXPECT_EQ(v, 10);
    // These are the neighbours of the three digit ranges: '/' and ':' around 0-9, '@' and 'G'
    // around A-F, '`' and 'g' around a-f. An off-by-one in any range check shows up here.
    for (char c : {'G', 'g', '/', ':', '@', '`', ' '}) EXPECT_EQ(versit_hex_value(c, &v), 1) << c;
    std::uint8_t c = 0;
    EXPECT_EQ(versit_hex_char(9, &c), 0);
    EXPECT_EQ(c, '9');
    // Digits are read in either case but written in upper case: 11 gives 'B', not 'b'.
    EXPECT_EQ(versit_hex_char(11, &c), 0);
    EXPECT_EQ(c, 'B');
    EXPECT_EQ(versit_hex_char(15, &c), 0);
    EXPECT_EQ(c, 'F');
    EXPECT_EQ(versit_hex_char(16, &c), 1);
    EXPECT_EQ(versit_qp_pair('4', '1'), 'A');
    EXPECT_EQ(versit_qp_pair('e', '9'), 0xE9);
    // A bad digit in either half spoils the whole pair, and the caller gets '*' rather than an
    // error code.
    EXPECT_EQ(versit_qp_pair('4', 'G'), '*');
    EXPECT_EQ(versit_qp_pair('G', '4'), '*');
}

TEST_F(VersitCharset, QuotedPrintableDecoding) {
    struct Case {
        Bytes in;
        Bytes out;
    } cases[] = {
        {"=41=42=\r\nC", "ABC"},     // pairs and a soft break
        {"=41=42=\nC", "ABC"},       // soft break on a bare LF
        {"AB=", "AB"},               // a final "=" ends the value
        {"AB=4", "AB"},              // one digit after "=": ends too
        {"=4G", "*"},                // an invalid pair
        {"x=4Gy", "x*y"},
        {"a\r\nb\tc", "ab\tc"},      // control bytes dropped, TAB kept
        {"=0D=0A", "\r\n"},          // but decoded ones kept
        {"=00z", Bytes("\0z", 2)},   // a decoded NUL inside the value
        {"=3d=3D", "=="},
        {"", ""},
    };
    for (const Case& c : cases) {
        // The decoder writes over its input, so each row works on a copy, with a NUL added after
        // the counted bytes.
        std::vector<std::uint8_t> t(c.in.begin(), c.in.end());
        t.push_back(0);
        // A start value that no row produces, so a length that is never stored cannot pass by
        // chance.
        std::uint16_t n = 77;
        ASSERT_EQ(versit_qp_decode(t.data(), static_cast<std::uint16_t>(c.in.size()), &n), 0);
        // Compared by length, because a decoded NUL may lie inside the value: "=00z" gives two
        // bytes, and a C string would show none of them.
        EXPECT_EQ(Bytes(reinterpret_cast<char*>(t.data()), n), c.out) << c.in;
        EXPECT_EQ(t[n], 0) << c.in;
    }
    // Null text is refused with 9, while malformed pairs in the rows above still return 0 and show
    // up only in the text.
    EXPECT_EQ(versit_qp_decode(nullptr, 3), 9);
    // The length bounds the decoding: the pair after it is not read.
    std::uint8_t t[] = "=41=42";
    // Only the first three of six bytes are offered: "=41" becomes 'A' and n becomes 1, although a
    // second valid pair follows in memory.
    std::uint16_t n = 0;
    versit_qp_decode(t, 3, &n);
    EXPECT_EQ(n, 1);
    EXPECT_STREQ(reinterpret_cast<char*>(t), "A");
    std::uint8_t cut[] = "=41=42";
    versit_qp_decode(cut, 5, &n);  // "=4" left: ends the text
    EXPECT_EQ(n, 1);
}

TEST_F(VersitCharset, QuotedPrintableNeeded) {
    // With a width of 76, a text of exactly 76 plain bytes may stay as it is, and one more byte
    // makes the encoding necessary.
    Bytes a76(76, 'a'), a77(77, 'a');
    struct Case {
        Bytes text;
        int needed;
    } cases[] = {
        {a76, 0}, {a77, 1},  // the width, one step inside and outside
        {" a", 1}, {"a ", 1}, {"\ta", 1}, {"a\t", 1},
        {"a\tb c", 0},       // blanks inside are fine
        {"a=b", 1}, {"a\x7F", 1}, {"a\x1F", 1}, {"a\x80", 1}, {"a~}", 0}, {"", 0},
    };
    // Apart from the width, a text needs encoding when a blank stands first or last, when it holds
    // '=', or when it holds a byte outside the printable range; the rows step over both ends of
    // that range with 0x1F, 0x7F and '~' (0x7E). A TAB inside the text is the exception and is
    // left alone.
    for (const Case& c : cases)
        EXPECT_EQ(versit_qp_needed(u8(c.text), static_cast<std::uint16_t>(c.text.size()), 76), c.needed)
            << c.text;
    EXPECT_EQ(versit_qp_needed(nullptr, 4, 76), 0);
}

TEST_F(VersitCharset, QuotedPrintableEncoding) {
    // The run lengths place the next byte just before, at or after column 76. A triplet takes
    // three columns: after 73 letters it ends at 76 and still fits, after 74 or 75 it would pass
    // 76 and so goes to the next line. The "=" of the soft break itself is not counted in the 76.
    Bytes a74(74, 'a'), a75(75, 'a'), a76(76, 'a'), a100(100, 'a');
    struct Case {
        Bytes in;
        Bytes out;
    } cases[] = {
        {a100, a76 + "=\r\n" + Bytes(24, 'a')},
        {a76, a76},
        {a76 + "b", a76 + "=\r\nb"},
        {"end ", "end=20"},
        {"\tstart", "=09start"},
        {"end\t", "end=09"},
        {a76 + " ", a76 + "=\r\n=20"},  // the blank after the break
        {" ", "=20"},
        {"\t", "=09"},
        {"a b", "a b"},
        {"x=y\r\n", "x=3Dy=0D=0A"},
        {"caf\xE9", "caf=E9"},
        // A triplet at the break moves the break before it.
        {a75 + "=", a75 + "=\r\n=3D"},
        {a74 + "\xE9z", a74 + "=\r\n=E9z"},
        {Bytes(73, 'a') + "\xE9z", Bytes(73, 'a') + "=E9=\r\nz"},
        {"", ""},
    };
    // take frees each encoded block. It may read the result as a C string because a NUL byte in
    // the input would be written as "=00".
    for (const Case& c : cases)
        EXPECT_EQ(take(versit_qp_encode(u8(c.in), static_cast<std::uint16_t>(c.in.size()), 76)), c.out) << c.in;
    EXPECT_EQ(versit_qp_encode(nullptr, 3, 76), nullptr);
}

// Encoding then decoding gives the bytes back, at any width, and no soft
// break splits a triplet (each line decodes alone).
TEST_F(VersitCharset, QuotedPrintableRoundTripsAtEveryWidth) {
    // A fixed seed gives the same inputs on each run, so a failing round can be repeated.
    std::mt19937 random(162);
    for (int round = 0; round < 400; ++round) {
        Bytes in(random() % 300, 0);
        // About one byte in four is drawn from the full byte range, which brings in '=', blanks,
        // control bytes and NULs; the others are lower-case letters that pass through unencoded.
        for (auto& c : in) c = static_cast<char>(random() % 4 == 0 ? random() : 'a' + random() % 26);
        // Every tenth round takes a width of 0, 1 or 2, too narrow for a single triplet, to show
        // that the encoder still ends and loses nothing. The other rounds use 3 to 92.
        std::uint16_t width = static_cast<std::uint16_t>(round % 10 == 0 ? round % 3 : 3 + random() % 90);
        Bytes enc = take(versit_qp_encode(u8(in), static_cast<std::uint16_t>(in.size()), width));
        std::size_t lines = 0;
        for (std::size_t start = 0; start <= enc.size(); ++lines) {
            // An "=" from the data is written as "=3D" and a CR as "=0D", so "=\r\n" in the
            // encoded text can only be a soft break.
            std::size_t e = enc.find("=\r\n", start);
            Bytes line = enc.substr(start, e == Bytes::npos ? Bytes::npos : e - start);
            // Each "=" left in a line must have its two digits in the same line. In the unsigned
            // line.size() - 1 nothing wraps, because the loop body runs only for a line that is
            // not empty.
            for (std::size_t i = 0; i < line.size(); ++i)
                if (line[i] == '=') ASSERT_LE(i + 2, line.size() - 1) << "split triplet at width " << width;
            if (e == Bytes::npos) break;
            start = e + 3;
        }
        std::vector<std::uint8_t> t(enc.begin(), enc.end());
        t.push_back(0);
        std::uint16_t n = 0;
        versit_qp_decode(t.data(), static_cast<std::uint16_t>(enc.size()), &n);
        // The comparison uses n because the random input may hold NULs.
        ASSERT_EQ(Bytes(reinterpret_cast<char*>(t.data()), n), in) << "width " << width;
    }
}

// ---- Base64 ----

TEST_F(VersitCharset, Base64Decoding) {
    struct Case {
        Bytes in;
        std::uint16_t length;  // bytes given (the rest not to be read)
        // The number of decoded bytes; 0 means that the decoding failed, and also that there was
        // nothing to decode.
        std::uint16_t result;
        Bytes out;  // the text afterwards
    } cases[] = {
        {"QUJD", 4, 3, "ABC"},
        {"QUI=", 4, 2, "AB"},          // one padding character
        {"QQ==", 4, 1, "A"},
        {"QU*D", 4, 0, "QU*D"},        // outside the alphabet before padding: unchanged
        {"Q", 1, 0, "Q"},              // a single value left over
        {"QUJDREVG", 5, 0, "QUJDREVG"},  // five values: one left over
        {"QUJD\r\nRE\nVG", 11, 6, "ABCDEF"},
        {"QUJ", 3, 2, "AB"},           // no padding needed
        {"QUJDREVG", 4, 3, "ABC"},     // bounded by the length
        {"QUI=garbage", 11, 2, "AB"},  // after the padding nothing counts
        {"", 0, 0, ""},
    };
    // Four characters carry three bytes. With five characters the fifth brings only six bits, no
    // whole byte, and the whole text is refused, not just its tail. Three characters carry 18
    // bits, enough for two bytes, so "QUJ" passes without padding.
    for (const Case& c : cases) {
        std::vector<std::uint8_t> t(c.in.begin(), c.in.end());
        t.push_back(0);
        EXPECT_EQ(versit_b64_decode(t.data(), c.length), c.result) << c.in;
        // On success the count bounds the comparison and a NUL must follow the last byte. On
        // failure the caller has to find its text as it was, which the other branch checks.
        if (c.result > 0) {
            EXPECT_EQ(Bytes(reinterpret_cast<char*>(t.data()), c.result), c.out) << c.in;
            EXPECT_EQ(t[c.result], 0) << c.in;
        } else {
            EXPECT_EQ(Bytes(reinterpret_cast<char*>(t.data())), c.out) << c.in;
        }
    }
    std::uint8_t ok[] = "QUJD", bad[] = "Q", none[] = "";
    // The sense is reversed here: this call answers 0 for a decoded part and 1 for a failure,
    // where versit_b64_decode answers with the byte count. An empty part counts as a failure.
    EXPECT_EQ(versit_b64_decode_part(ok, 4), 0);
    EXPECT_EQ(versit_b64_decode_part(bad, 1), 1);
    EXPECT_EQ(versit_b64_decode_part(none, 0), 1);
    EXPECT_EQ(versit_b64_decode(nullptr, 4), 0);
}

TEST_F(VersitCharset, Base64PairDecoding) {
    struct Case {
        Bytes in;
        int result;
        Bytes out;
    } cases[] = {
        {"QUJD;REVG", 0, "ABC;DEF"},
        {"QU\r\nJD;RE\nVG;R0hJ", 0, "ABC;DEF"},  // CR LF dropped, a third part ignored
        {"QUJD;*", 0, "ABC;*"},                 // one part failing
        {"*;QUJD", 0, "*;ABC"},
        {"*;*", 1, "*;*"},
        {"QUJD", 0, "ABC"},
        {"QUJD;", 0, "ABC;"},
        {";", 1, ";"},
        {"", 1, ""},
    };
    // The result is 0 as soon as one of the two parts decodes, and 1 only if neither does. The
    // text is closed up around the ";": "QUJD;REVG" shrinks from nine bytes to the seven of
    // "ABC;DEF", and a part that fails keeps its characters.
    for (const Case& c : cases) {
        std::vector<std::uint8_t> t(c.in.begin(), c.in.end());
        t.push_back(0);
        EXPECT_EQ(versit_b64_decode_pair(t.data(), static_cast<std::uint16_t>(c.in.size())), c.result) << c.in;
        EXPECT_EQ(Bytes(reinterpret_cast<char*>(t.data())), c.out) << c.in;
    }
}

TEST_F(VersitCharset, Base64Encoding) {
    struct Case {
        Bytes in;
        Bytes out;
    } cases[] = {{"", ""}, {"A", "QQ=="}, {"AB", "QUI="}, {"ABC", "QUJD"}, {"ABCD", "QUJDRA=="},
                 {Bytes("\0\xFF\xFE", 3), "AP/+"}};
    for (const Case& c : cases)
        EXPECT_EQ(take(versit_b64_encode(u8(c.in), static_cast<std::uint16_t>(c.in.size()))), c.out) << c.in;
    // Every length through a decoding and back; the block of n * 4 / 3 + 4
    // bytes always holds the text.
    for (std::uint16_t n = 0; n < 200; ++n) {
        Bytes in(n, 0);
        // The multiplier is odd, so the bytes of one input all differ, and NULs turn up at
        // changing places.
        for (std::uint16_t i = 0; i < n; ++i) in[i] = static_cast<char>(i * 37 + n);
        Bytes enc = take(versit_b64_encode(u8(in), n));
        // The bound is exact when one byte is left over: n = 1 gives 1 + 4 = 5, which is "QQ=="
        // and its NUL, and n = 4 gives 5 + 4 = 9 for eight characters and the NUL. A smaller
        // constant would be too short for these lengths.
        ASSERT_LE(enc.size() + 1, n * 4u / 3u + 4u);
        std::vector<std::uint8_t> t(enc.begin(), enc.end());
        t.push_back(0);
        std::uint16_t got = versit_b64_decode(t.data(), static_cast<std::uint16_t>(enc.size()));
        ASSERT_EQ(Bytes(reinterpret_cast<char*>(t.data()), got), in);
    }
}

// ---- Charsets ----

TEST_F(VersitCharset, ChoosingACharset) {
    struct Case {
        U16 text;
        // The codes stand for charsets as in the name table of the next test; 3 is plain ASCII,
        // and 8, UTF-8, is the answer when no single column holds the whole text.
        std::uint32_t code;
    } cases[] = {
        {u"", 3},
        {u"John Smith", 3},
        {u"Jos\u00E9", 4},
        {u"\u00FF", 4},
        {u"\u00A7 \u00D7", 4},                       // Latin-1 first where it can
        {u"\u0418\u0432\u0430\u043D \u041F\u0435\u0442\u0440\u043E\u0432", 5},  // Cyrillic with a space
        {u"\u2116 5", 5},
        {u"\u05E9\u05DC\u05D5\u05DD", 6},
        {u"\u05D0 \u2017\u200E", 6},
        {u"\u0418\u0432\u0430\u043D \u05E9\u05DC\u05D5\u05DD", 8},  // Cyrillic and Hebrew
        {u"5\u20AC", 8},                             // the euro sign
        {u"\u0100", 8},
        // Characters whose byte an extra pair owns: not written by that column.
        {u"\u040D", 8},
        {u"\u0450", 8},
    };
    // One character outside a column rules the column out for the whole text. U+040D is refused
    // for Cyrillic because counting on from U+0401 at 0xA1 leads to 0xAD, the byte of the soft
    // hyphen; U+0450 would likewise land on 0xF0, which is U+2116.
    for (const Case& c : cases)
        EXPECT_EQ(versit_charset_choose(reinterpret_cast<const ucs2_char*>(c.text.c_str())), c.code)
            << hex16(c.text);
    // Null gives 9, a code for which no charset name exists.
    EXPECT_EQ(versit_charset_choose(nullptr), 9u);
}

TEST_F(VersitCharset, CharsetNames) {
    struct Case {
        std::uint32_t code;
        // "<null>" is what take makes of a null pointer. Code 3 has no name either, which fits the
        // written values below, where plain ASCII carries no CHARSET parameter.
        Bytes name;
    } cases[] = {{1, "ISO-2022-JP"}, {4, "ISO-8859-1"}, {5, "ISO-8859-5"}, {6, "ISO-8859-8"}, {8, "UTF-8"},
                 {0, "<null>"},     {2, "<null>"},     {3, "<null>"},     {7, "<null>"},     {9, "<null>"}};
    for (const Case& c : cases) EXPECT_EQ(take(versit_charset_name(c.code)), c.name) << c.code;
}

// Reads a whole byte string in one charset and turns null into a text, so refusals fit into the
// same tables. The call returns no length, so the characters are counted up to the terminating
// zero.
U16 decode8(std::uint32_t code, const Bytes& in) {
    ucs2_char* t = versit_8bit_decode(code, u8(in), static_cast<std::uint16_t>(in.size()));
    if (t == nullptr) return u"<null>";
    std::size_t n = 0;
    while (t[n] != 0) ++n;
    return take16(t, n);
}

TEST_F(VersitCharset, ReadingTheEightBitColumns) {
    struct Case {
        std::uint32_t code;
        // Some literals are split, as in "\x9F" "b", because a \x escape takes in every hex digit
        // that follows and would swallow the letter.
        Bytes in;
        U16 out;
    } cases[] = {
        {4, "\x80", u"\u20AC"},                    // 0x80 is the euro
        {4, "a\x81\x90\x9F" "b", u"ab"},           // 0x81-0x9F dropped
        {4, "\x7F\xA0\xE9\xFF", u"\u007F\u00A0\u00E9\u00FF"},
        {3, "\x80\xE9", u"\u20AC\u00E9"},          // ASCII and UTF-7 read as ISO-8859-1
        {7, "\x81\xE9", u"\u00E9"},
        {5, "\x80\x9F\xA0\xA1\xAD\xAE\xF0\xFD\xFF",
         u"\u00A0\u0401\u00AD\u040E\u2116\u00A7\u045F"},
        {6, "\x80\xBE\xBF\xDE\xDF\xE0\xFA\xFB\xFC\xFD\xFE\xFF\xAA\xBA",
         u"\u00BE\u2017\u05D0\u05EA\u200E\u200F\u00D7\u00F7"},  // 0xBF-0xDE, 0xFB, 0xFC, 0xFF dropped
        {8, "h\xC3\xA9\xE2\x82\xAC", u"h\u00E9\u20AC"},
        {0, "x", u"<null>"}, {1, "x", u"<null>"}, {2, "x", u"<null>"}, {9, "x", u"<null>"},
        {4, "", u"<null>"},
    };
    // Dropped bytes leave no gap or substitute, so an output may be shorter than its input:
    // fourteen Hebrew bytes give eight characters. An empty input gives null, not an empty text.
    for (const Case& c : cases) EXPECT_EQ(decode8(c.code, c.in), c.out) << c.code << " " << hex(c.in);
    EXPECT_EQ(versit_8bit_decode(4, nullptr, 3), nullptr);
    // Into a caller's buffer: the characters written, terminated.
    ucs2_char d[8];
    // The result counts the characters written, not the bytes read: of three bytes 0x85 is
    // dropped, so it is 2 and the terminator stands in d[2].
    EXPECT_EQ(versit_8bit_to_ucs2(4, u8("a\x85z"), d, 3), 2);
    EXPECT_EQ(d[0], 'a');
    EXPECT_EQ(d[1], 'z');
    EXPECT_EQ(d[2], 0);
}

// The text goes in NUL-terminated, without a length, so it ends at its first zero character. The
// block that comes back is freed by take.
Bytes encode8(std::uint32_t code, const U16& text) {
    return take(versit_ucs2_encode(code, reinterpret_cast<const ucs2_char*>(text.c_str())));
}

TEST_F(VersitCharset, WritingTheEightBitColumns) {
    struct Case {
        std::uint32_t code;
        U16 text;
        Bytes out;
    } cases[] = {
        {4, u"Jos\u00E9 \u00FF", "Jos\xE9 \xFF"},
        {3, u"John", "John"},
        {5, u"\u0401\u045F\u00AD\u2116\u00A7 \u00A0", "\xA1\xFF\xAD\xF0\xFD \xA0"},
        {6, u"\u05D0\u05EA\u00D7\u00F7\u2017\u200E\u200F\u00BE", "\xE0\xFA\xAA\xBA\xDF\xFD\xFE\xBE"},
        {5, u"\u040D\u20AC", "??"},  // not in the column
        {6, u"\u00AA", "?"},         // its byte belongs to U+00D7
        {8, u"A\u00E9\u20AC", "A\xC3\xA9\xE2\x82\xAC"},
        {7, u"x", "<null>"}, {1, u"x", "<null>"}, {9, u"x", "<null>"},
    };
    // A character outside the column costs one '?' and does not stop the writing. U+00AA must not
    // go out as byte 0xAA, because a reader of this column would see U+00D7 there.
    for (const Case& c : cases) EXPECT_EQ(encode8(c.code, c.text), c.out) << c.code << " " << hex16(c.text);
    EXPECT_EQ(versit_ucs2_encode(4, nullptr), nullptr);
    std::uint16_t n = 9;
    // These are the edges of the UTF-8 lengths: one byte up to U+007F, two from U+0080 to U+07FF,
    // three from U+0800. Together they make 1 + 2 + 2 + 3 + 3 = 11 bytes, and n has to report the
    // same number.
    const char16_t t[] = u"\u007F\u0080\u07FF\u0800\uFFFF";
    Bytes u = take(versit_ucs2_to_utf8(reinterpret_cast<const ucs2_char*>(t), 5, &n));
    EXPECT_EQ(u, "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF");
    EXPECT_EQ(n, u.size());
}

// The count pass and the convert pass stop at the same place: before a
// sequence that the end of the bytes cuts off. The input lies in a block of
// exactly its length (the sanitizer sees a read past it), and bytes after
// the given length that would complete the sequence are not read.
TEST_F(VersitCharset, Utf8SequenceCutByTheEndEndsTheText) {
    struct Case {
        Bytes in;
        // How many bytes of the input the converter is given; the rest show what a read past the
        // end would have completed.
        std::size_t given;
        U16 out;
    } cases[] = {
        {"A\xE2\x82\xAC", 4, u"A\u20AC"},
        {"A\xE2\x82\xAC", 3, u"A"},  // three-byte sequence, one byte cut
        {"A\xE2\x82\xAC", 2, u"A"},  // two cut
        {"A\xC3\xA9", 3, u"A\u00E9"},
        {"A\xC3\xA9", 2, u"A"},      // two-byte sequence cut
        {"\xE2", 1, u""},
        {"\xC3\xA9\xC3", 3, u"\u00E9"},
        {"\xF0\x9F\x98\x80", 4, u"\u07D8"},  // beyond the BMP: no such character
    };
    // The U+07D8 of the four-byte row is what its first three bytes give when read as a three-byte
    // sequence: 0x1F << 6 is 0x7C0, and adding 0x18 makes 0x7D8. The final 0x80 adds no character.
    for (const Case& c : cases) {
        std::vector<std::uint8_t> in(c.in.begin(), c.in.begin() + static_cast<long>(c.given));
        std::uint16_t n = 99;
        ucs2_char* t = versit_utf8_to_ucs2(in.data(), static_cast<std::uint16_t>(in.size()), &n);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t[n], 0);
        EXPECT_EQ(take16(t, n), c.out) << hex(c.in) << " " << c.given;
    }
    // Starts at 5 to show that null input also resets the length to 0, so a caller never keeps an
    // old count.
    std::uint16_t n = 5;
    EXPECT_EQ(versit_utf8_to_ucs2(nullptr, 3, &n), nullptr);
    EXPECT_EQ(n, 0);
}

TEST_F(VersitCharset, Utf7EuroSigns) {
    struct Case {
        U16 in;
        U16 out;
    } cases[] = {
        {u"+IKw-5", u"\u20AC" u"5"},
        {u"+IKw-+IKw-", u"\u20AC\u20AC"},
        {u"a+IKw-b+IKw-", u"a\u20ACb\u20AC"},
        {u"+IKw", u"+IKw"},       // cut short
        {u"+AOk-", u"+AOk-"},     // no other UTF-7 decoding
    };
    // "+IKw-" is the UTF-7 form of U+20AC: its three characters carry 18 bits, the 16 of 0x20AC
    // and two zero bits. Five units shrink to one, so "+IKw-5" goes from six units to two.
    for (const Case& c : cases) {
        // The fix works in place, so it gets a copy and the row stays intact for the comparison.
        U16 t = c.in;
        std::uint16_t n = versit_euro_fix(reinterpret_cast<ucs2_char*>(t.data()), static_cast<std::uint16_t>(t.size()));
        EXPECT_EQ(t.substr(0, n), c.out);
        // The string object keeps its old size, so reading through c_str() shows whether a zero
        // was written at the new end.
        EXPECT_EQ(std::u16string(t.c_str()), c.out);  // terminated at the new length
    }
}

// ---- Japanese ----

Bytes to_sjis(const Bytes& in) {
    std::vector<std::uint8_t> t(in.begin(), in.end());
    t.push_back(0);
    // The filler is not zero, so a missing terminator would leave 0xEE bytes in the result instead
    // of passing unnoticed.
    std::vector<std::uint8_t> d(t.size() + 1, 0xEE);
    versit_iso2022jp_to_sjis(d.data(), t.data());
    Bytes a(reinterpret_cast<char*>(d.data()));
    versit_iso2022jp_to_sjis(t.data(), t.data());  // in place gives the same
    EXPECT_EQ(Bytes(reinterpret_cast<char*>(t.data())), a) << hex(in);
    return a;
}

TEST_F(VersitCharset, Iso2022JpToShiftJis) {
    struct Case {
        Bytes in;
        Bytes out;
    } cases[] = {
        {"\x1B$B\x30\x21\x1B(B", "\x88\x9F"},      // ESC $ B, one code, ESC ( B
        {"A\x1B$B\x24\x22\x24\x24\x1B(BZ", "A\x82\xA0\x82\xA2Z"},
        {"\x1B$@\x30\x21", "\x88\x9F"},
        {"\x1B&@\x1B$B\x30\x21\x1B(J!", "\x88\x9F!"},
        {"\x1B(I\x31\x32\x1B(Hx", "\xB1\xB2x"},    // half-width katakana
        {"\x1B$(D\x30\x21\x30\x22" "a", "  "},     // JIS X 0212: a space per code, then its pair
        {"\x1B$B\x30\x21\x15\x30\x21\x14z", "\x88\x9F\x30\x21z"},
        {"\x1BXy", " Xy"},                        // an unknown escape
        {"\x1B", " "},
        {"\x1B$", " $"},                          // cut short: not a sequence
        {"\x1B$B\x30\x21\x30", "\x88\x9F"},       // half a code at the end
    };
    for (const Case& c : cases) EXPECT_EQ(to_sjis(c.in), c.out) << hex(c.in);
}

TEST_F(VersitCharset, ShiftJisAndJisCodes) {
    struct Pair {
        // The pairs sit where the mapping bends. 0x5E7E and 0x5F21 are neighbours, but the lead
        // byte jumps from 0x9F to 0xE0, and 0x2160 gives the second byte 0x80 because 0x7F is
        // skipped. Two JIS rows share one lead byte, so 0x2421 and 0x2422 both start with 0x82.
        std::uint16_t jis, sjis;
    } pairs[] = {{0x2121, 0x8140}, {0x2421, 0x829F}, {0x2422, 0x82A0}, {0x3021, 0x889F},
                 {0x5E7E, 0x9FFC}, {0x5F21, 0xE040}, {0x7E7E, 0xEFFC}, {0x2160, 0x8180}};
    for (const Pair& p : pairs) {
        EXPECT_EQ(versit_jis_to_sjis(p.jis), p.sjis) << std::hex << p.jis;
        EXPECT_EQ(versit_sjis_to_jis(p.sjis), p.jis) << std::hex << p.sjis;
    }
    // Runs through all 94 by 94 codes. The way back must return the same code, so no two JIS codes
    // may share a Shift-JIS code.
    for (unsigned j1 = 0x21; j1 <= 0x7E; ++j1)
        for (unsigned j2 = 0x21; j2 <= 0x7E; ++j2) {
            auto j = static_cast<std::uint16_t>((j1 << 8) | j2);
            std::uint16_t s = versit_jis_to_sjis(j);
            ASSERT_TRUE((s >> 8) >= 0x81 && (s >> 8) <= 0xEF && (s & 0xFF) >= 0x40 && (s & 0xFF) != 0x7F);
            ASSERT_EQ(versit_sjis_to_jis(s), j);
        }
    // To 16-bit text and back; a lead byte at the end ends the text.
    ucs2_char d[16];
    // Traced: 0x88 0x9F gives 0x3021, "A" and the half-width 0xB1 each become one unit with a zero
    // high byte, and the lone lead byte 0x82 ends the text. The units hold JIS codes, not Unicode.
    versit_sjis_to_jis16(d, u8("\x88\x9F" "A\xB1\x82"));
    EXPECT_EQ(U16(reinterpret_cast<char16_t*>(d)), u"\u3021A\u00B1");
    std::uint8_t b[16];
    versit_jis16_to_sjis(b, d);
    // Units with a zero high byte go back to single bytes; the lead byte dropped on the way in
    // does not come back.
    EXPECT_EQ(Bytes(reinterpret_cast<char*>(b)), "\x88\x9F" "A\xB1");
}

// ---- GSM ----

TEST_F(VersitCharset, GsmToLatin1) {
    struct Case {
        std::uint8_t code, byte;
    } cases[] = {{0x00, '@'},  {0x01, 0xA3}, {0x09, 0xE7}, {0x0A, '\n'}, {0x10, 0x10}, {0x11, '_'},
                 {0x12, 0x12}, {0x1A, 0x1A}, {0x1B, '{'},  {0x1F, 0xC9}, {0x24, 0xA4}, {0x40, 0xA1},
                 {0x41, 'A'},  {0x5F, 0xA7}, {0x60, 0xBF}, {0x7F, 0xE0}, {0x80, '?'},  {0xFF, '?'}};
    for (const Case& c : cases) {
        // The second byte is 0x00 on purpose: if the conversion ran past n it would turn into '@',
        // as the first row shows.
        std::uint8_t b[2] = {c.code, 0x00};
        versit_gsm_to_latin1(b, 1);
        EXPECT_EQ(b[0], c.byte) << std::hex << int(c.code);
        EXPECT_EQ(b[1], 0x00);  // beyond n: untouched
    }
}

// ---- Writing ----

Bytes written(const U16* text, int qp, bool charset_line = false) {
    VersitBuffer b;
    versit_buf_init(&b, 2560);
    // A null text is handed on as null, so the tests can tell a missing value from an empty one.
    const ucs2_char* t = text == nullptr ? nullptr : reinterpret_cast<const ucs2_char*>(text->c_str());
    if (charset_line)
        versit_write_charset(&b, t);
    else
        versit_write_value(&b, t, qp);
    // The bytes are copied by the buffer's length, and before the buffer is freed.
    Bytes s(reinterpret_cast<char*>(b.data), b.length);
    versit_buf_free(&b);
    return s;
}

TEST_F(VersitCharset, WritingAValue) {
    U16 a100(100, u'a');
    struct Case {
        U16 text;
        int qp;
        Bytes out;
    } cases[] = {
        {u"John", 1, ":John"},
        {u"", 1, ":"},
        {u"Jos\u00E9", 1, ";CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:Jos=E9"},
        {u"Jos\u00E9", 0, ";CHARSET=ISO-8859-1:Jos\xE9"},
        {u"\u0418\u0432\u0430\u043D", 1, ";CHARSET=ISO-8859-5;ENCODING=QUOTED-PRINTABLE:=B8=D2=D0=DD"},
        {u"\u05E9", 0, ";CHARSET=ISO-8859-8:\xF9"},
        {u"5\u20AC", 1, ";CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:5=E2=82=AC"},
        {u"x ", 1, ";ENCODING=QUOTED-PRINTABLE:x=20"},
        {u"x ", 0, ":x "},
        {a100, 1, ";ENCODING=QUOTED-PRINTABLE:" + Bytes(76, 'a') + "=\r\n" + Bytes(24, 'a')},
    };
    // The flag only permits quoted-printable: "John" stays plain with qp set, and ENCODING appears
    // only when the bytes need it. Without the flag the bytes go out raw, even the blank at the
    // end of "x ".
    for (const Case& c : cases) EXPECT_EQ(written(&c.text, c.qp), c.out) << hex16(c.text);
    // A missing value writes nothing at all, while the empty text in the table still writes its
    // ":".
    EXPECT_EQ(written(nullptr, 1), "");
    U16 latin = u"Jos\u00E9", ascii = u"John", utf = u"\u20AC";
    EXPECT_EQ(written(&latin, 0, true), "CHARSET=ISO-8859-1\r\n");
    EXPECT_EQ(written(&utf, 0, true), "CHARSET=UTF-8\r\n");
    EXPECT_EQ(written(&ascii, 0, true), "");
    EXPECT_EQ(written(nullptr, 0, true), "");
}

// ---- Parsed values ----

struct Props {
    // The next pointers point into this vector, so it must not grow or move after the constructor,
    // and a Props must not be copied, since each copy would free the same blocks.
    std::vector<VersitProperty> p;
    explicit Props(std::size_t n) : p(n) {
        for (std::size_t i = 0; i < n; ++i) {
            p[i] = VersitProperty{};
            // Links the slots in index order; the null in the last one ends the list for the
            // converter.
            p[i].next = i + 1 < n ? &p[i + 1] : nullptr;
            p[i].raw_length = VERSIT_NONE;
            p[i].text_length = VERSIT_NONE;
            p[i].charset = VERSIT_CS_UNSET;
            p[i].maximum = 50;
        }
    }
    // Gives a slot its raw bytes. Call it once per slot: it does not free a block that is already
    // there.
    void fill(std::size_t i, std::uint32_t charset, const Bytes& raw, std::uint16_t maximum = 50) {
        // The bytes have to come from the phone's allocator because the destructor hands them back
        // to it. The extra byte holds the NUL, which raw_length does not count.
        auto* b = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(raw.size() + 1)));
        std::memcpy(b, raw.data(), raw.size());
        b[raw.size()] = 0;
        p[i].raw = b;
        p[i].raw_length = static_cast<std::uint16_t>(raw.size());
        p[i].charset = charset;
        p[i].maximum = maximum;
    }
    U16 text(std::size_t i) const {
        if (p[i].text == nullptr) return u"<null>";
        return U16(reinterpret_cast<const char16_t*>(p[i].text), p[i].text_length);
    }
    // Frees the raw blocks from fill and also the text blocks that the conversion has put into the
    // slots.
    ~Props() {
        for (auto& q : p) {
            if (q.raw != nullptr) os_block_dealloc(q.raw);
            if (q.text != nullptr) os_block_dealloc(q.text);
        }
    }
};

TEST_F(VersitCharset, ConvertingParsedValues) {
    struct Case {
        std::uint32_t charset;
        Bytes raw;
        std::uint16_t maximum;
        U16 text;
        // The raw length stays as it was even when the maximum shortens the text: "abcdefg" keeps
        // 7 and gives six characters. UTF-7 alone changes it, from 6 to 2.
        std::uint16_t raw_length_after;
    } cases[] = {
        {0, "Caf\xE9\x80", 50, u"Caf\u00E9\u20AC", 5},   // no parameter: ISO-8859-1
        {9, "\xE9", 50, u"\u00E9", 1},
        {42, "\xE9", 50, u"\u00E9", 1},
        {3, "John", 50, u"John", 4},
        {5, "\xB8\xD2", 50, u"\u0418\u0432", 2},
        {6, "\xF9", 50, u"\u05E9", 1},
        {8, "\xE2\x82\xAC\xE2\x82", 50, u"\u20AC", 5},  // a cut sequence at the end
        {2, "\x88\x9F" "A", 50, u"\u3021A", 3},
        {1, "\x88\x9F", 50, u"\u3021", 2},
        {7, "+IKw-5", 50, u"\u20AC" u"5", 2},          // the raw length becomes the new one
        {4, "abcdef", 6, u"abcdef", 6},                // the maximum, one step inside and outside
        {4, "abcdefg", 6, u"abcdef", 7},
        {4, "", 50, u"<null>", 0},
    };
    Props props(std::size(cases) + 1);  // the last slot stays empty
    for (std::size_t i = 0; i < std::size(cases); ++i)
        props.fill(i, cases[i].charset, cases[i].raw, cases[i].maximum);
    // One call on the first slot converts the whole linked list, so all the rows are done in this
    // single pass.
    versit_property_values_to_ucs2(&props.p[0]);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(props.text(i), cases[i].text) << i;
        EXPECT_EQ(props.p[i].raw_length, cases[i].raw_length_after) << i;
        // An empty raw value leaves the text null, so there is a terminator to look at only when a
        // text exists.
        if (props.p[i].text != nullptr) {
            EXPECT_EQ(props.p[i].text[props.p[i].text_length], 0) << i;
        }
    }
    // A slot without raw bytes is passed over: its text stays null and its length keeps the unset
    // mark.
    EXPECT_EQ(props.text(std::size(cases)), u"<null>");
    EXPECT_EQ(props.p[std::size(cases)].text_length, VERSIT_NONE);
    // A second conversion replaces the texts (no block is lost).
    versit_property_values_to_ucs2(&props.p[0]);
    // The first value comes out the same again, so its raw bytes have survived the first
    // conversion.
    EXPECT_EQ(props.text(0), u"Caf\u00E9\u20AC");
    versit_values_to_ucs2(0);  // no such template: nothing happens
}

// A whole card through the reader and the parser: each value reaches its
// template slot as UCS-2 in its charset and transfer encoding, and no
// phone memory block is left behind.
TEST_F(VersitCharset, ParsedCardValuesInEveryCharset) {
    versit_template_free_all();
    // Counted after all templates are freed, so blocks left from earlier work do not disturb the
    // comparison at the end.
    const std::size_t live_before = os_live_blocks_for_test().size();
    int slot = versit_template_new("VCARD", 0, 0);
    ASSERT_GE(slot, 1);
    // The order fixes the property index: expected[i] further down belongs to names[i], so a name
    // added here needs its text at the same place there.
    const char* names[] = {"N", "FN", "NOTE", "TITLE", "ORG", "LABEL", "URL", "ROLE", "X-NAME"};
    for (const char* name : names)
        ASSERT_NE(versit_property_add(slot, name, std::strcmp(name, "X-NAME") == 0 ? 4 : 50), VERSIT_NONE);
    const Bytes card =
        "BEGIN:VCARD\r\n"
        "N;CHARSET=ISO-8859-5;ENCODING=QUOTED-PRINTABLE:=B8=D2=D0=DD\r\n"
        "FN;CHARSET=UTF-8:Jos\xC3\xA9\r\n"
        "NOTE;CHARSET=UTF-7:+IKw-5\r\n"
        "TITLE;CHARSET=Shift_JIS:\x88\x9F" "A\r\n"
        "ORG;CHARSET=ISO-2022-JP:\x1B$B\x30\x21\x1B(B\r\n"
        "LABEL;ENCODING=BASE64:QUJD\r\n"
        "URL;CHARSET=ISO-8859-8:\xF9\xEC\r\n"
        "ROLE;CHARSET=KOI8-R:\x80\x81" "a\r\n"   // unknown names read as ISO-8859-1
        "X-NAME:abcdefgh\r\n"                    // cut to the slot's maximum of 4
        "END:VCARD\r\n";
    VersitBuffer b;
    ASSERT_EQ(versit_buf_init(&b, 2560), 0);
    ASSERT_EQ(versit_buf_append(&b, u8(card), static_cast<std::uint32_t>(card.size())), 0);
    ASSERT_EQ(versit_parse(slot, &b, 0), VERSIT_PARSE_DONE);
    // Some traces: the ROLE bytes 0x80 0x81 "a" give the euro sign and "a", because 0x81 is
    // dropped; ORG passes from its escapes over Shift-JIS to the code 0x3021; LABEL is Base64 for
    // "ABC".
    const U16 expected[] = {u"\u0418\u0432\u0430\u043D", u"Jos\u00E9", u"\u20AC" u"5", u"\u3021A",
                            u"\u3021", u"ABC", u"\u05E9\u05DC", u"\u20ACa", u"abcd"};
    for (std::uint16_t i = 0; i < std::size(expected); ++i) {
        ucs2_char* text = nullptr;
        char* params = nullptr;
        // The text is only looked at here and not freed. It goes with the template, which the
        // block count at the end confirms.
        std::uint16_t n = versit_property_text(slot, i, &text, &params);
        ASSERT_NE(n, VERSIT_NONE) << names[i];
        ASSERT_NE(text, nullptr) << names[i];
        EXPECT_EQ(U16(reinterpret_cast<const char16_t*>(text), n), expected[i]) << names[i];
    }
    // Buffer and templates must both be released before the count; either one still alive would
    // look like a leak.
    versit_buf_free(&b);
    versit_template_free_all();
    EXPECT_EQ(os_live_blocks_for_test().size(), live_before) << "phone memory blocks left behind";
}

// ---- Beside Python's codecs ----

// The oracle: reads "op hex" lines, answers one hex line each ("ERR" when
// the codec refuses).
const char* const ORACLE = R"PY(
import sys, quopri, base64, codecs
def u16(s): return s.encode('utf-16-be').hex()
def jis16(s):
    out = b''
    for ch in s:
        if ord(ch) < 0x80: out += bytes([0, ord(ch)])
        elif 0xFF61 <= ord(ch) <= 0xFF9F: out += bytes([0, ord(ch) - 0xFF61 + 0xA1])
        else:
            e = ch.encode('euc_jp')
            out += bytes([e[0] - 0x80, e[1] - 0x80])
    return out.hex()
def from_jis16(b):
    s = ''
    for i in range(0, len(b), 2):
        if b[i] == 0: s += chr(b[i + 1])
        else: s += bytes([b[i] + 0x80, b[i + 1] + 0x80]).decode('euc_jp')
    return s
ops = {
  'latin1': lambda b: u16(b.decode('latin_1')),
  'cyrillic': lambda b: u16(b.decode('iso8859_5')),
  'hebrew': lambda b: u16(b.decode('iso8859_8')),
  'utf8': lambda b: u16(b.decode('utf_8')),
  'utf7': lambda b: u16(b.decode('utf_7')),
  'sjis': lambda b: jis16(b.decode('shift_jis')),
  'iso2022jp': lambda b: b.decode('iso2022_jp').encode('shift_jis').hex(),
  'qp': lambda b: quopri.decodestring(b).hex(),
  'b64': lambda b: base64.b64decode(b).hex(),
  'enc_latin1': lambda b: b.decode('utf-16-be').encode('latin_1', 'replace').hex(),
  'enc_cyrillic': lambda b: b.decode('utf-16-be').encode('iso8859_5', 'replace').hex(),
  'enc_hebrew': lambda b: b.decode('utf-16-be').encode('iso8859_8', 'replace').hex(),
  'enc_utf8': lambda b: b.decode('utf-16-be', 'surrogatepass').encode('utf_8', 'replace').hex(),
  'enc_sjis': lambda b: from_jis16(b).encode('shift_jis').hex(),
  'enc_qp': lambda b: quopri.encodestring(b).hex(),
  'enc_b64': lambda b: base64.b64encode(b).hex(),
}
for line in open(sys.argv[1]):
    op, _, h = line.strip().partition(' ')
    try: print(ops[op](bytes.fromhex(h)))
    except Exception: print('ERR')
)PY";

// One line of work for both sides: Python looks op up in its table and ours goes through its
// branches, so a new op has to be added in both places.
struct OracleRow {
    std::string op;
    Bytes input;            // bytes (UCS-2 big-endian for enc_*, jis16 for enc_sjis)
    const char* deviation;  // why the phone differs; null when it agrees
};

// Gives the phone's answer in the form the script prints: lower-case hex, and "ERR" for Base64
// that fails.
std::string ours(const OracleRow& r) {
    auto len = static_cast<std::uint16_t>(r.input.size());
    auto u16in = [&] {
        U16 t;
        // Joins two bytes to one unit, high byte first: 0x20 0xAC gives 0x20AC. An odd byte at the
        // end is left out.
        for (std::size_t i = 0; i + 1 < r.input.size(); i += 2)
            t += static_cast<char16_t>((static_cast<unsigned char>(r.input[i]) << 8) |
                                       static_cast<unsigned char>(r.input[i + 1]));
        return t;
    };
    // The phone gives null for empty input where Python prints an empty line, so null becomes the
    // empty string here.
    auto dec = [&](std::uint32_t code) {
        U16 t = decode8(code, r.input);
        return t == u"<null>" ? std::string("") : hex16(t);
    };
    if (r.op == "latin1") return dec(4);
    if (r.op == "cyrillic") return dec(5);
    if (r.op == "hebrew") return dec(6);
    if (r.op == "utf8") return dec(8);
    // UTF-7 goes through a property value because versit_8bit_decode reads code 7 as plain
    // ISO-8859-1; the euro sign is restored only in the property conversion. The maximum of 200
    // keeps the rows from being cut.
    if (r.op == "utf7") {
        Props p(1);
        p.fill(0, VERSIT_CS_UTF7, r.input, 200);
        versit_property_values_to_ucs2(&p.p[0]);
        return hex16(p.text(0));
    }
    if (r.op == "sjis") {
        // One byte gives at most one unit, so the input size and one more for the terminator are
        // enough.
        std::vector<ucs2_char> d(r.input.size() + 1);
        versit_sjis_to_jis16(d.data(), u8(r.input));
        return hex16(U16(reinterpret_cast<char16_t*>(d.data())));
    }
    if (r.op == "iso2022jp") return hex(to_sjis(r.input));
    if (r.op == "qp") {
        std::vector<std::uint8_t> t(r.input.begin(), r.input.end());
        t.push_back(0);
        std::uint16_t n = 0;
        versit_qp_decode(t.data(), len, &n);
        return hex(Bytes(reinterpret_cast<char*>(t.data()), n));
    }
    if (r.op == "b64") {
        std::vector<std::uint8_t> t(r.input.begin(), r.input.end());
        t.push_back(0);
        std::uint16_t n = versit_b64_decode(t.data(), len);
        // A count of 0 means failure and is matched with Python's exception. An empty input would
        // also read as "ERR" here while Python prints an empty line, so it does not suit as a
        // plain b64 row.
        return n == 0 ? "ERR" : hex(Bytes(reinterpret_cast<char*>(t.data()), n));
    }
    if (r.op == "enc_latin1") return hex(encode8(4, u16in()));
    if (r.op == "enc_cyrillic") return hex(encode8(5, u16in()));
    if (r.op == "enc_hebrew") return hex(encode8(6, u16in()));
    if (r.op == "enc_utf8") return hex(encode8(8, u16in()));
    if (r.op == "enc_sjis") {
        U16 t = u16in();
        // A unit becomes at most two bytes; the last byte is for the NUL.
        std::vector<std::uint8_t> d(2 * t.size() + 1);
        versit_jis16_to_sjis(d.data(), reinterpret_cast<const ucs2_char*>(t.c_str()));
        return hex(Bytes(reinterpret_cast<char*>(d.data())));
    }
    if (r.op == "enc_qp") return hex(take(versit_qp_encode(u8(r.input), len, VERSIT_QP_WIDTH)));
    if (r.op == "enc_b64") return hex(take(versit_b64_encode(u8(r.input), len)));
    // Python prints "ERR" for an op it does not know, so this different text makes a misspelt op
    // fail in a row without a deviation instead of agreeing.
    return "unknown op";
}

// Python's answers to the rows, one run.
std::vector<std::string> oracle(const std::vector<OracleRow>& rows) {
    // These are arrays, not pointers to literals, because mkstemp writes the chosen name over the
    // X characters.
    char script[] = "/tmp/versit_charset_oracle_XXXXXX";
    char input[] = "/tmp/versit_charset_rows_XXXXXX";
    int fs = mkstemp(script), fi = mkstemp(input);
    EXPECT_GE(fs, 0);
    EXPECT_GE(fi, 0);
    close(fs);
    close(fi);
    // The temporary stream is destroyed at the end of this statement, so the script is complete on
    // disk before Python starts.
    std::ofstream(script) << ORACLE;
    {
        // The inner block closes the stream, and so flushes the rows, before the command reads
        // them.
        std::ofstream in(input);
        // Hex keeps line breaks and NULs in the input from breaking the format of one row per
        // line.
        for (const OracleRow& r : rows) in << r.op << ' ' << hex(r.input) << '\n';
    }
    bool ok = false;
    std::string out = command_output(std::string(R740_DEBIAN_PYTHON) + " " + script + " " + input, &ok);
    std::remove(script);
    std::remove(input);
    EXPECT_TRUE(ok) << out;
    std::vector<std::string> lines;
    std::istringstream s(out);
    // Empty lines are kept, because an empty result is a real answer: dropping one would shift all
    // later answers against their rows.
    for (std::string line; std::getline(s, line);) lines.push_back(line);
    return lines;
}

Bytes be(const U16& t) {
    Bytes b;
    for (char16_t c : t) {
        b += static_cast<char>(c >> 8);
        b += static_cast<char>(c & 0xFF);
    }
    return b;
}

Bytes range(unsigned first, unsigned last) {
    Bytes b;
    // The counter is wider than a byte, so a range up to 0xFF ends; an unsigned char would wrap to
    // 0 and never pass it.
    for (unsigned c = first; c <= last; ++c) b += static_cast<char>(c);
    return b;
}

void check_rows(const std::vector<OracleRow>& rows) {
    std::vector<std::string> py = oracle(rows);
    // Answers and rows are matched by index only, so with a different count nothing further can be
    // compared, and this function returns.
    ASSERT_EQ(py.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const OracleRow& r = rows[i];
        std::string mine = ours(r);
        if (r.deviation == nullptr) {
            EXPECT_EQ(mine, py[i]) << r.op << " " << hex(r.input);
        } else {
            // A listed deviation must really differ, else the list is stale.
            EXPECT_NE(mine, py[i]) << "listed deviation agrees: " << r.deviation;
            // An accepted difference is also printed with both answers, so the test log shows what
            // the phone does in each listed case.
            std::printf("deviation %s %s: phone %s, python %s (%s)\n", r.op.c_str(), hex(r.input).c_str(),
                        mine.c_str(), py[i].c_str(), r.deviation);
        }
    }
}

TEST_F(VersitCharset, ReadingAgreesWithPythonsCodecs) {
    // The full ranges leave out 0x80 to 0x9F, where the phone and Python part ways, and those
    // bytes get deviation rows of their own. The Hebrew range also has gaps at 0xA1, at 0xBF to
    // 0xDE and near the end for the same reason.
    std::vector<OracleRow> rows = {
        {"latin1", "Caf\xE9 au lait", nullptr},
        {"latin1", range(0x20, 0x7F) + range(0xA0, 0xFF), nullptr},
        {"latin1", "\x80", "0x80 reads as the euro sign"},
        {"latin1", "a\x81\x9F" "b", "0x81-0x9F are dropped"},
        {"cyrillic", "\xB8\xD2\xD0\xDD \xBF\xD5\xE2\xE0\xDE\xD2", nullptr},
        {"cyrillic", range(0x20, 0x7F) + range(0xA0, 0xFF), nullptr},
        {"cyrillic", "\x80\x9F", "0x80-0x9F are dropped"},
        {"hebrew", "\xF9\xEC\xE5\xED \xAA\xBA\xDF\xFD\xFE", nullptr},
        {"hebrew", range(0x20, 0x7F) + "\xA0" + range(0xA2, 0xBE) + range(0xDF, 0xFA) + "\xFD\xFE", nullptr},
        {"hebrew", "\x80\x9F", "0x80-0x9F are dropped"},
        {"hebrew", "\xA1", "0xA1 lies in the column's identity range"},
        {"hebrew", "a\xBF\xDE\xFB\xFC\xFF", "bytes without a character in the column are dropped"},
        {"utf8", "h\xC3\xA9 \xE2\x82\xAC \xEF\xBF\xBD \xD7\xA9", nullptr},
        {"utf8", "\xF0\x9F\x98\x80", "BMP only: a four-byte sequence is no character"},
        {"utf8", "A\xE2\x82", "a sequence cut by the end ends the text"},
        {"utf8", "A\xC3", "a sequence cut by the end ends the text"},
        {"utf7", "+IKw-5", nullptr},
        {"utf7", "+IKw-+IKw-", nullptr},
        {"utf7", "plain text", nullptr},
        {"utf7", "+AOk-", "UTF-7: only the euro sign is decoded"},
        {"utf7", "a+-b", "UTF-7: only the euro sign is decoded"},
        {"sjis", "ABC \x82\xA0\x88\x9F\x93\xFA\x96\x7B\xEA\xA4", nullptr},
        {"sjis", "\xB1\xB2\xDF", nullptr},  // half-width katakana as their bytes
        {"sjis", "A\x82", "a lead byte at the end ends the text"},
        {"iso2022jp", "\x1B$B\x30\x21\x1B(B", nullptr},
        {"iso2022jp", "A\x1B$B\x24\x22\x24\x24\x46\x7C\x4B\x5C\x1B(BZ", nullptr},
        {"iso2022jp", "\x1B$@\x30\x21\x1B(B", nullptr},
        {"iso2022jp", "\x1BXy", "an unknown escape becomes a space"},
        {"qp", "=41=42=\r\nC", nullptr},
        {"qp", "caf=E9 =3D=3d", nullptr},
        {"qp", "abc=", nullptr},
        {"qp", "=4G", "an invalid pair reads as '*'"},
        {"qp", "a\r\nb", "line breaks inside the value are dropped"},
        {"b64", "QUJD", nullptr},
        {"b64", "QUI=", nullptr},
        {"b64", "QQ==", nullptr},
        {"b64", "QUJD\r\nREVG", nullptr},
        {"b64", "AP/+", nullptr},
        {"b64", "QU*D", nullptr},   // both refuse
        {"b64", "Q", nullptr},
        {"b64", "QUI", "missing padding is accepted"},
        {"b64", "QUJD*", "a character outside the alphabet fails the decoding (Python skips it)"},
    };
    check_rows(rows);
}

TEST_F(VersitCharset, WritingAgreesWithPythonsCodecs) {
    U16 all_latin1;
    // Unlike the reading rows, this takes in U+0080 to U+009F: the writer gives them as their own
    // bytes, as Python does. So writing is not the mirror of reading, where byte 0x80 comes back
    // as the euro sign.
    for (char16_t c = 0x20; c <= 0xFF; ++c) all_latin1 += c;
    std::vector<OracleRow> rows = {
        {"enc_latin1", be(u"Jos\u00E9 \u00FF"), nullptr},
        {"enc_latin1", be(all_latin1), nullptr},
        {"enc_latin1", be(u"a\u20AC"), nullptr},  // not writable: '?'
        {"enc_cyrillic", be(u"\u0418\u0432\u0430\u043D \u041F\u0435\u0442\u0440\u043E\u0432 \u2116\u00A7\u00AD"), nullptr},
        {"enc_cyrillic", be(u"\u0401\u040C\u040E\u044F\u0451\u045C\u045E\u045F"), nullptr},
        {"enc_cyrillic", be(u"\u040D\u0450\u045D"), nullptr},  // their bytes belong to the extra pairs
        {"enc_hebrew", be(u"\u05E9\u05DC\u05D5\u05DD \u00D7\u00F7\u2017\u200E\u200F\u00BE"), nullptr},
        {"enc_hebrew", be(u"\u00AA\u00BA"), nullptr},
        {"enc_utf8", be(u"h\u00E9llo \u20AC \u05E9 \uFFFD"), nullptr},
        {"enc_utf8", be(U16{char16_t(0xD83D), char16_t(0xDE00)}), "BMP only: each surrogate as three bytes"},
        {"enc_sjis", Bytes("\x30\x21\x00\x41\x24\x22\x46\x7C", 8), nullptr},
        {"enc_qp", "Hello World", nullptr},
        {"enc_qp", "a=b caf\xE9", nullptr},
        {"enc_qp", "end ", nullptr},
        {"enc_qp", "end\t", nullptr},
        {"enc_qp", "\tstart", "a blank at the start is encoded"},
        {"enc_qp", Bytes(100, 'a'), "soft breaks after 76 bytes (Python: 75)"},
        {"enc_qp", "two\r\nlines", "line breaks are encoded as bytes"},
        {"enc_b64", "", nullptr},
        {"enc_b64", "A", nullptr},
        {"enc_b64", "AB", nullptr},
        {"enc_b64", "ABC", nullptr},
        {"enc_b64", range(0, 0xFF), nullptr},
    };
    check_rows(rows);
    // Python reads every quoted-printable text the phone writes back to its
    // bytes.
    std::vector<OracleRow> back;
    // Includes the texts whose encoded form differs from Python's above, the blank at the start,
    // the long line and the line breaks, and all 256 byte values. The forms may differ, but each
    // has to decode to the same bytes.
    std::vector<Bytes> texts = {"Hello World", "\tstart", "end ", "end\t", Bytes(100, 'a'), Bytes(75, 'a') + "=x",
                                Bytes(74, 'b') + "\xE9\xE9", "two\r\nlines", range(0, 0xFF)};
    for (const Bytes& t : texts)
        back.push_back({"qp", take(versit_qp_encode(u8(t), static_cast<std::uint16_t>(t.size()), 76)), nullptr});
    // Only Python's side is needed here, so the rows go straight to oracle and its answers are
    // compared with the hex of the original texts, not with the phone's decoder.
    std::vector<std::string> py = oracle(back);
    ASSERT_EQ(py.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(py[i], hex(texts[i])) << hex(back[i].input);
}

}  // namespace
