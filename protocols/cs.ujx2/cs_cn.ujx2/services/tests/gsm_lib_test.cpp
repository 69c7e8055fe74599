// The GSM helper library: numbers in their layouts, dial strings, packing,
// the alphabet conversions, user-data lengths, alpha identifiers, PLMNs, bit
// fields and the small helpers; and the replay of the decoders' fuzz seeds.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "gsm_lib.h"
#include "gsm_lib_fuzz.h"
#include "language_pack.h"
#include "os_mem.h"
#include "seed_replay.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Goes through unsigned char so that a byte above 0x7F becomes its own value and is not
// sign-extended into 0xFFxx.
std::u16string U(const char* ascii) {
    std::u16string s;
    for (const char* p = ascii; *p; ++p) s.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
    return s;
}

// The pointer reaches into the string and lives only as long as it does. A temporary, as in
// W(U("12")) or W(u"abc"), lasts to the end of the full expression, so it may be passed to a call
// but not kept.
const gsm_ucs2* W(const std::u16string& s) { return reinterpret_cast<const gsm_ucs2*>(s.c_str()); }

// Reads up to the terminating zero, so it suits only outputs the library terminates. Outputs that
// come with a count are built from pointer and count instead.
std::u16string FromW(const gsm_ucs2* p) { return std::u16string(reinterpret_cast<const char16_t*>(p)); }

// ---- Plain numbers ----

TEST(GsmNumbers, PlainDecodersCutAtTwentyDigits) {
    // The length octet claims 25 digits and 13 octets supply 26, so the cut at 20 comes from the
    // decoder's own limit. With the '+' and the terminator the longest text takes 22 bytes, and
    // the '+' does not cost a digit: type 0x81 also gives 20.
    Bytes number = {25, 0x91};
    for (int i = 0; i < 13; ++i) number.push_back(0x21);
    char text[32];
    gsm_bcd_digits_to_ascii(text, number.data());
    EXPECT_STREQ(text, "+12121212121212121212");
    EXPECT_EQ(std::strlen(text) + 1, 22u);
    number[1] = 0x81;
    gsm_bcd_digits_to_ascii(text, number.data());
    EXPECT_EQ(std::strlen(text), 20u);

    // Here the length counts octets after itself: 3 is the type and two digit octets. The low
    // nibble comes first, so 0x21 reads "12", and 0xF3 reads "3" with the filler F in the high
    // nibble.
    const std::uint8_t octets[] = {0x03, 0x91, 0x21, 0xF3};
    gsm_bcd_octets_to_ascii(text, octets);
    EXPECT_STREQ(text, "+123");
    const std::uint8_t empty[] = {0x00, 0x91};
    gsm_bcd_octets_to_ascii(text, empty);
    EXPECT_STREQ(text, "");
    // A nibble above 9 ends the plain text.
    const std::uint8_t star[] = {0x03, 0x81, 0xA1, 0x22};
    // 0xA1 gives '1', then the nibble 0xA stops the text; the 0x22 after it is not reached
    // although the length covers it.
    gsm_bcd_octets_to_ascii(text, star);
    EXPECT_STREQ(text, "1");
}

TEST(GsmNumbers, PlainEncoder) {
    std::uint8_t number[16] = {};
    // Five digits fill three octets, the last with filler F; with the type that makes length 4,
    // and the result 5 counts the length octet too. The '+' is not a digit: it turns the type from
    // 0x81 into 0x91.
    EXPECT_EQ(gsm_ascii_to_bcd_octets(number, "+45678"), 5);
    EXPECT_EQ(Bytes(number, number + 5), (Bytes{0x04, 0x91, 0x54, 0x76, 0xF8}));
    // An empty text writes the length octet 0 alone, without a type.
    EXPECT_EQ(gsm_ascii_to_bcd_octets(number, ""), 1);
    EXPECT_EQ(number[0], 0);
    // 21 digits are cut to 20.
    EXPECT_EQ(gsm_ascii_to_bcd_octets(number, "123456789012345678901"), 12);
    EXPECT_EQ(number[0], 11);
    EXPECT_EQ(number[11], 0x09);
}

// ---- Addresses ----

TEST(GsmNumbers, AddressEncoder) {
    std::uint8_t number[16] = {};
    // In the digit mode the first octet counts digits, here 4, not octets. '#' is coded as 0xB and
    // 'a' as 0xC, and the result is the number of octets written.
    EXPECT_EQ(gsm_ascii_to_bcd_address("12#a", number, 1, sizeof number, GSM_LEN_DIGITS), 4);
    EXPECT_EQ(Bytes(number, number + 4), (Bytes{0x04, 0x81, 0x21, 0xCB}));
    // Room for octet 0, the type and one digit octet: the second fails.
    EXPECT_EQ(gsm_ascii_to_bcd_address("12#a", number, 1, 3, GSM_LEN_DIGITS), GSM_ADDR_NO_ROOM);
    EXPECT_EQ(gsm_ascii_to_bcd_address("12#a", number, 1, 4, GSM_LEN_DIGITS), 4);
    EXPECT_EQ(gsm_ascii_to_bcd_address("12x", number, 1, sizeof number, GSM_LEN_DIGITS), GSM_ADDR_BAD_CHAR);

    struct Case {
        const char* text;
        std::uint8_t mode;
        std::uint8_t result;
        Bytes bytes;
    };
    // "+123" gives 3 in both modes by coincidence: three digits, or the type and two digit octets.
    // The modes part on the empty text, where the length is 0 with one mode and 1, for the type,
    // with the other.
    const Case cases[] = {
        {"+123", GSM_LEN_DIGITS, 4, {0x03, 0x91, 0x21, 0xF3}},
        {"+123", GSM_LEN_OCTETS, 4, {0x03, 0x91, 0x21, 0xF3}},
        {"", GSM_LEN_OCTETS_EMPTY, 1, {0x00, 0x81}},
        {"", GSM_LEN_OCTETS, 2, {0x01, 0x81}},
        {"9*", GSM_LEN_OCTETS_EMPTY, 3, {0x02, 0x81, 0xA9}},
    };
    for (const Case& c : cases) {
        // Cleared for each case so that octets left by the one before cannot satisfy the
        // comparison.
        std::memset(number, 0, sizeof number);
        EXPECT_EQ(gsm_ascii_to_bcd_address(c.text, number, 1, sizeof number, c.mode), c.result) << c.text;
        // Compares as many octets as the case lists, not as many as were returned: for the empty
        // text with result 1 the type octet behind the length is checked as well.
        EXPECT_EQ(Bytes(number, number + c.bytes.size()), c.bytes) << c.text;
    }
}

TEST(GsmNumbers, AddressDecoder) {
    // The size is the room for the text with its '+' and terminator. The result is 0 for a plain
    // number, 1 or 2 by octet 3a, or the no-room code.
    struct Case {
        Bytes number;
        std::uint8_t mode;
        std::uint8_t size;
        std::uint8_t result;
        const char* text;
    };
    // A type octet with its top bit clear, such as 0x11, announces octet 3a. The octet count
    // includes octet 3a and the digit count does not: the same restricted "123" has length 4 in
    // one mode and 3 in the other.
    const Case cases[] = {
        {{0x04, 0x81, 0x21, 0xCB}, GSM_LEN_DIGITS, 20, 0, "12#a"},
        {{0x03, 0x91, 0x21, 0xF3}, GSM_LEN_OCTETS, 20, 0, "+123"},
        // Octet 3a: presentation restricted; the digits still decode.
        {{0x04, 0x11, 0xA0, 0x21, 0xF3}, GSM_LEN_OCTETS, 20, 1, "+123"},
        {{0x03, 0x01, 0xA0, 0x21, 0xF3}, GSM_LEN_DIGITS, 20, 1, "123"},
        // Not available: 2 and the digits.
        {{0x04, 0x01, 0xC0, 0x21, 0xF3}, GSM_LEN_OCTETS, 20, 2, "123"},
        // Reserved: 2, the text ends where it stands.
        {{0x04, 0x01, 0xE0, 0x21, 0xF3}, GSM_LEN_OCTETS, 20, 2, ""},
        {{0x04, 0x11, 0xE0, 0x21, 0xF3}, GSM_LEN_OCTETS, 20, 2, "+"},
        // An octet-3a group of two: both skipped.
        {{0x05, 0x01, 0x20, 0x83, 0x21, 0xF3}, GSM_LEN_OCTETS, 20, 1, "123"},
        // The type only: an empty text, the '+' taken back.
        {{0x01, 0x91}, GSM_LEN_OCTETS, 20, 0, ""},
        {{0x00, 0x91}, GSM_LEN_OCTETS, 20, 0, ""},
        // Room: four bytes hold three digits; "+" costs one.
        {{0x03, 0x81, 0x21, 0xF3}, GSM_LEN_OCTETS, 4, 0, "123"},
        {{0x03, 0x81, 0x21, 0x43}, GSM_LEN_OCTETS, 4, GSM_ADDR_NO_ROOM, "123"},
        {{0x03, 0x91, 0x21, 0xF3}, GSM_LEN_OCTETS, 4, GSM_ADDR_NO_ROOM, "+12"},
        {{0x03, 0x91, 0x21, 0xF3}, GSM_LEN_OCTETS, 5, 0, "+123"},
    };
    for (const Case& c : cases) {
        Bytes number = c.number;
        // Padding behind the number keeps a read past its stated length inside the vector.
        number.resize(number.size() + 16, 0);
        char text[64];
        // The filler makes a missing terminator show, since the text would then run on in 'z'.
        std::memset(text, 'z', sizeof text);
        EXPECT_EQ(gsm_bcd_address_to_ascii(number.data(), text, c.size, c.mode), c.result) << c.text;
        // The text is checked on failure too: without room it is still terminated and keeps the
        // characters that fitted, so "1234" in four bytes leaves "123".
        EXPECT_STREQ(text, c.text);
    }
}

TEST(GsmNumbers, Ucs2AddressConversions) {
    const std::u16string digits = U("+12#");
    std::uint8_t number[8] = {};
    std::uint8_t size = sizeof number;
    // The '+' is stepped over because the type of number comes as its own argument: 0x11 with the
    // top bit added is the 0x91 in the output. The size goes in as the capacity and comes back as
    // the octets written.
    GSM_UCS2_TO_BCD_PARAMS in{W(digits) + 1, number, 0x11, 3, &size, GSM_LEN_DIGITS};
    EXPECT_EQ(gsm_ucs2_to_bcd_address(&in), 1);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(Bytes(number, number + 4), (Bytes{0x03, 0x91, 0x21, 0xFB}));
    // One octet short: the call fails and leaves the size at 3 instead of storing the 4 it would
    // need. The number of the first call remains in the buffer for the decoding below.
    size = 3;
    EXPECT_EQ(gsm_ucs2_to_bcd_address(&in), GSM_ADDR_NO_ROOM);
    EXPECT_EQ(size, 3);

    gsm_ucs2 text[8] = {};
    // The count is the capacity on entry and the digits stored on return. The indicator starts at
    // 0xAA so that the 0 for a number without octet 3a must have been written by the call.
    std::uint8_t ton = 0, count = 8, indicator = 0xAA;
    GSM_BCD_TO_UCS2_PARAMS out{text, number, &ton, &count, GSM_LEN_DIGITS, &indicator};
    EXPECT_EQ(gsm_bcd_address_to_ucs2(&out), 1);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(ton, 0x11);
    EXPECT_EQ(indicator, 0);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(text), 3), U("12#"));
    // Two units cannot hold "12#"; as in the other direction, the failed call leaves the count as
    // it was.
    count = 2;
    EXPECT_EQ(gsm_bcd_address_to_ucs2(&out), GSM_ADDR_NO_ROOM);
    EXPECT_EQ(count, 2);

    // Octet 3a: presentation restricted, screening 3.
    const std::uint8_t screened[] = {0x04, 0x11, 0xA3, 0x21, 0xF3};
    count = 8;
    GSM_BCD_TO_UCS2_PARAMS out3a{text, screened, &ton, &count, GSM_LEN_OCTETS, &indicator};
    EXPECT_EQ(gsm_bcd_address_to_ucs2(&out3a), 1);
    EXPECT_EQ(count, 3);
    // 0xA3 carries presentation 1 in bits 7 and 6 and screening 3 in its lowest two bits. The
    // indicator swaps them: screening in the high nibble, presentation in the low one.
    EXPECT_EQ(indicator, 0x31);
}

// ---- Dial strings ----

TEST(GsmDialStrings, TypeOfNumberAndErrors) {
    struct Case {
        const char* dial;
        std::uint8_t error;
        Bytes bytes;
    };
    // The output starts with the type and has no length octet. A '+' inside a service string sets
    // the type to 0x91 and takes no digit nibble. Without '+' the type is 0x81 for "0123" and for
    // "*21*123#", but 0xFF for "*#06#", "**" and "p12". 'p', '?' and 'e' are coded 0xC, 0xD and
    // 0xE.
    const Case cases[] = {
        {"**21*+123#", 0, {0x91, 0xAA, 0x12, 0x1A, 0x32, 0xFB}},
        {"+4912", 0, {0x91, 0x94, 0x21}},
        {"0123", 0, {0x81, 0x10, 0x32}},
        {"*#06#", 0, {0xFF, 0xBA, 0x60, 0xFB}},
        {"*21*123#", 0, {0x81, 0x2A, 0xA1, 0x21, 0xB3}},
        {"**", 0, {0xFF, 0xAA}},
        {"p12", 0, {0xFF, 0x1C, 0xF2}},
        {"1?e", 0, {0x81, 0xD1, 0xFE}},
        {"+*12", 1, {}},
        {"++1", 1, {}},
        {"*+12", 1, {}},
        {"*21+", 1, {}},
        {"12+3", 1, {}},
        {"12a", 2, {}},
    };
    for (const Case& c : cases) {
        const std::u16string dial = U(c.dial);
        std::uint8_t out[16] = {};
        // Preset to a value no case expects, so a success has to store 0 itself.
        std::uint8_t error = 0xEE;
        const std::uint8_t n = gsm_dial_string_to_bcd(out, sizeof out, W(dial), &error);
        EXPECT_EQ(error, c.error) << c.dial;
        // The refused strings list no bytes, which also requires a result of 0 with each error.
        EXPECT_EQ(Bytes(out, out + n), c.bytes) << c.dial;
    }
    std::uint8_t error = 0xEE;
    std::uint8_t out[4];
    EXPECT_EQ(gsm_dial_string_to_bcd(out, sizeof out, W(U("")), &error), 0);
    EXPECT_EQ(error, 0);
    // The '+' of a service string is taken up to position 19 only.
    const std::u16string late = U("*") + U("1234567890123456") + U("*+1#");
    // The '+' stands at position 21 here and at 19 in the other string. The buffer of four octets
    // is too small as well, yet the '+' error is the one reported.
    EXPECT_EQ(gsm_dial_string_to_bcd(out, sizeof out, W(U("*123456789012345678*+1#")), &error), 0);
    EXPECT_EQ(error, GSM_DIAL_BAD_PLUS);
    std::uint8_t wide[16];
    EXPECT_GT(gsm_dial_string_to_bcd(wide, sizeof wide, W(late), &error), 0);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(wide[0], GSM_TON_INTERNATIONAL);
}

TEST(GsmDialStrings, CapacityIsAnError) {
    std::uint8_t out[4];
    std::uint8_t error = 0;
    // "123456" needs the type octet and three digit octets.
    EXPECT_EQ(gsm_dial_string_to_bcd(out, 4, W(U("123456")), &error), 4);
    EXPECT_EQ(error, 0);
    // Seven digits need four digit octets and the type, five in all. The call returns 0 rather
    // than a shortened number, and the error code is the bad-character one, so a caller can't tell
    // the two causes apart.
    EXPECT_EQ(gsm_dial_string_to_bcd(out, 4, W(U("1234567")), &error), 0);
    EXPECT_EQ(error, GSM_DIAL_BAD_CHAR);
}

TEST(GsmDialStrings, BackToText) {
    const std::uint8_t service[] = {0x06, 0x91, 0xAA, 0x12, 0x1A, 0x32, 0xFB};
    gsm_ucs2 text[32];
    // The length 6 covers the type and five digit octets. The '+' known from type 0x91 goes back
    // behind the '*' that ends the service code, not to the front. The result 10 leaves out the
    // terminator.
    EXPECT_EQ(gsm_bcd_to_dial_string(service, text, 32), 10);
    EXPECT_EQ(FromW(text), U("**21*+123#"));
    const std::uint8_t plain[] = {0x03, 0x91, 0x94, 0x21};
    EXPECT_EQ(gsm_bcd_to_dial_string(plain, text, 32), 5);
    EXPECT_EQ(FromW(text), U("+4912"));
    const std::uint8_t pauses[] = {0x03, 0x81, 0xDC, 0xFE};
    gsm_bcd_to_dial_string(pauses, text, 32);
    EXPECT_EQ(FromW(text), U("p?e"));
    // A length of 0xFF reads as no number: an empty, terminated text.
    const std::uint8_t none[] = {0xFF, 0x81};
    EXPECT_EQ(gsm_bcd_to_dial_string(none, text, 32), 0);
    EXPECT_EQ(text[0], 0);
    // Cut to the capacity, terminated.
    EXPECT_EQ(gsm_bcd_to_dial_string(service, text, 5), 4);
    EXPECT_EQ(FromW(text), U("**21"));
    // Round trip through both directions.
    for (const char* dial : {"**21*+123#", "+4912", "*#06#", "0123p1?e", "*21*123#"}) {
        std::uint8_t bcd[16];
        std::uint8_t error = 0;
        // The encoder writes no length octet but the decoder expects one, so the output starts at
        // the second octet and the returned count is stored in front.
        const std::uint8_t n = gsm_dial_string_to_bcd(bcd + 1, sizeof bcd - 1, W(U(dial)), &error);
        bcd[0] = n;
        gsm_bcd_to_dial_string(bcd, text, 32);
        EXPECT_EQ(FromW(text), U(dial)) << dial;
    }
}

// ---- Packing and the alphabet ----

TEST(GsmAlphabet, PackingTenSeptets) {
    const std::uint8_t codes[10] = {0x48, 0x65, 0x6C, 0x6C, 0x6F, 0x20, 0x77, 0x6F, 0x72, 0x6C};
    std::uint8_t octets[16] = {};
    // Ten septets are 70 bits, which need nine octets with two bits over. Unpacking therefore has
    // to be given the septet count; it can't be had from the octets alone.
    EXPECT_EQ(gsm_pack_7bit(octets, codes, 10), 9);
    std::uint8_t back[10] = {};
    gsm_unpack_7bit(back, octets, 10);
    EXPECT_EQ(Bytes(back, back + 10), Bytes(codes, codes + 10));
}

TEST(GsmAlphabet, DefaultToUcs2AndBack) {
    const std::uint8_t codes[] = {0x00, 0x10, 0x1B, 0x65, 0x1B, 0x1B, 0x1B, 0x41, 0x7F, 0x1B};
    // In and out: ten codes on entry, six characters on return. The text is a block of its own
    // that the caller releases, and it is read by this count.
    std::uint16_t count = sizeof codes;
    gsm_ucs2* text = gsm_default_to_ucs2(codes, &count);
    ASSERT_NE(text, nullptr);
    // '@', 'Δ', '€', escape escape = space, unknown extension read as 'A',
    // 'à', a last escape dropped.
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(text), count), (std::u16string{u'@', u'Δ', u'€', u' ', u'A', u'à'}));
    os_block_dealloc(text);
    count = 0;
    // Nothing to convert gives no block, so there is nothing to release.
    EXPECT_EQ(gsm_default_to_ucs2(codes, &count), nullptr);

    const std::u16string in = u"Aδ×€Ωé\u0416";
    std::uint8_t* result = nullptr;
    // Seven characters become eight codes because the euro sign takes the escape 0x1B and 0x65.
    // The small delta falls back to the capital's 0x10, the multiplication sign to '*', and the
    // Cyrillic letter, which has no look-alike, to a space.
    const std::uint16_t n = gsm_ucs2_to_default(W(in), static_cast<std::uint16_t>(in.size()), &result);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(Bytes(result, result + n), (Bytes{0x41, 0x10, 0x2A, 0x1B, 0x65, 0x15, 0x05, 0x20}));
    os_block_dealloc(result);
    // A null result pointer asks for the length only.
    EXPECT_EQ(gsm_ucs2_to_default(W(in), static_cast<std::uint16_t>(in.size()), nullptr), 8);
    // The given look-alike rows.
    struct LookAlike {
        char16_t c;
        std::uint8_t code;
    };
    const LookAlike rows[] = {{u'\u00C0', 'A'}, {u'\u00C3', 'A'}, {u'\u0100', 'A'}, {u'\u0102', 'A'}, {u'\u0104', 'A'},
                              {u'\u0386', 'A'}, {u'\u0391', 'A'}, {u'\u03AC', 'A'}, {u'\u03B1', 'A'}, {u'\u00FD', 'y'},
                              {u'\u00FE', 'y'}, {u'\u00FF', 'y'}, {u'\u03B4', 0x10}, {u'\u00D7', '*'}};
    for (const LookAlike& row : rows) {
        // The address of a single character, without a terminator: the count of 1 is what bounds
        // the read.
        EXPECT_EQ(gsm_ucs2_to_default(reinterpret_cast<const gsm_ucs2*>(&row.c), 1, &result), 1);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result[0], row.code) << std::hex << int(row.c);
        os_block_dealloc(result);
    }
}

TEST(GsmAlphabet, PhoneCharacterConversion) {
    // The table is shared by the whole process, so the test starts from a known state. Without
    // one, conversion to GSM fills everything with 0xFF; conversion to the phone's characters
    // writes 0 up to and including the first 0xFF and leaves the 0x43 behind it alone.
    gsm_alphabet_table_set(nullptr);
    std::uint8_t bytes[] = {'A', 0, 'B'};
    gsm_alphabet_convert(GSM_CONVERT_TO_GSM, bytes, 3);
    EXPECT_EQ(Bytes(bytes, bytes + 3), (Bytes{0xFF, 0xFF, 0xFF}));
    std::uint8_t codes[] = {0x41, 0x42, 0xFF, 0x43};
    gsm_alphabet_convert(GSM_CONVERT_TO_PHONE, codes, 4);
    EXPECT_EQ(Bytes(codes, codes + 4), (Bytes{0, 0, 0, 0x43}));

    std::uint8_t table[512];
    // The first 256 entries convert to GSM and the next 256 back. Flipping a different bit in each
    // half would expose a mix-up: 'A' becomes 0x40 one way and 0x43 the other.
    for (int i = 0; i < 256; ++i) table[i] = static_cast<std::uint8_t>(i ^ 0x01), table[256 + i] = static_cast<std::uint8_t>(i ^ 0x02);
    gsm_alphabet_table_set(table);
    std::uint8_t phone[] = {'A', 0};
    gsm_alphabet_convert(GSM_CONVERT_TO_GSM, phone, 2);
    EXPECT_EQ(Bytes(phone, phone + 2), (Bytes{'A' ^ 1, 0xFF}));
    // The end mark 0xFF becomes the phone's terminator 0, and 'B' behind it stays unconverted.
    std::uint8_t gsm[] = {'A', 0xFF, 'B'};
    gsm_alphabet_convert(GSM_CONVERT_TO_PHONE, gsm, 3);
    EXPECT_EQ(Bytes(gsm, gsm + 3), (Bytes{'A' ^ 2, 0, 'B'}));
    // Takes the test's local table out of the shared state before the array goes out of scope.
    gsm_alphabet_table_set(nullptr);
}

// The table of the run folder's language pack: its 8-bit characters are
// Latin-1 with the euro sign at 0x80.
TEST(GsmAlphabet, TableFromTheLanguagePack) {
    const char* home = std::getenv("R740_HOME");
    SimConfigSetProperty("rundir", home ? (std::string(home) + "/").c_str() : "");
    SimConfigSetProperty("language_pack", "mos_data.ppm");
    ppm_unload_for_test();
    // Both properties have to be set before this load. The assertion stops the test if no table
    // came, because conversions without one give only 0xFF and 0.
    gsm_alphabet_table_load();
    ASSERT_NE(gsm_alphabet_table(), nullptr);
    // The accented letters are given as Latin-1 bytes: 0xE9 becomes 0x05 and 0xE0 becomes 0x7F.
    // The trailing 0 is part of the converted size and becomes the end mark 0xFF.
    std::uint8_t phone[] = {'@', 'A', 0xE9, '$', 0xE0, 0x80, 0};
    gsm_alphabet_convert(GSM_CONVERT_TO_GSM, phone, sizeof phone);
    // The euro sign is an extension character: no single code.
    EXPECT_EQ(Bytes(phone, phone + sizeof phone), (Bytes{0x00, 0x41, 0x05, 0x02, 0x7F, 0x20, 0xFF}));
    // 0x10 is the capital delta, which Latin-1 lacks, so it comes back as '?'.
    std::uint8_t gsm[] = {0x00, 0x41, 0x05, 0x10, 0x7F, 0xFF, 0x41};
    gsm_alphabet_convert(GSM_CONVERT_TO_PHONE, gsm, sizeof gsm);
    EXPECT_EQ(Bytes(gsm, gsm + sizeof gsm), (Bytes{'@', 'A', 0xE9, '?', 0xE0, 0, 0x41}));
    gsm_alphabet_table_set(nullptr);
    ppm_unload_for_test();
}

TEST(GsmAlphabet, NameCleaning) {
    std::uint8_t name[] = {'a', 0x01, '\'', '[', ']', '~', '{', 'z'};
    // Works in place and keeps the length: each byte is replaced by one byte. The square brackets
    // get the codes 0x06 and 0x07, while the control byte, apostrophe, tilde and brace become
    // spaces.
    gsm_name_clean(name, sizeof name);
    EXPECT_EQ(Bytes(name, name + sizeof name), (Bytes{'a', ' ', ' ', 0x06, 0x07, ' ', ' ', 'z'}));
}

TEST(GsmAlphabet, UserDataLengths) {
    struct Case {
        std::uint8_t dcs;
        std::uint16_t length;
        std::uint8_t out;
        int fits;
    };
    // With 7-bit coding the length counts septets: 160 fill 140 octets, and 8 need 7. The other
    // codings count octets, so 0xE0 keeps 10 as 10 where septets would give 9. A length that
    // doesn't fit returns 0 and stores the limit of 140.
    const Case cases[] = {
        {0x00, 160, 140, 1}, {0x00, 161, 140, 0}, {0x00, 1, 1, 1}, {0x00, 8, 7, 1},
        {0x08, 140, 140, 1}, {0x08, 141, 140, 0}, {0x04, 140, 140, 1}, {0xF4, 141, 140, 0},
        {0xF0, 160, 140, 1}, {0x24, 141, 140, 0}, {0xE0, 10, 10, 1},
    };
    for (const Case& c : cases) {
        std::uint8_t out = 0;
        EXPECT_EQ(gsm_ud_length_by_dcs(c.dcs, c.length, 140, &out), c.fits) << int(c.dcs) << " " << c.length;
        EXPECT_EQ(out, c.out) << int(c.dcs) << " " << c.length;
    }
    std::uint8_t out = 0;
    // The way back: 140 octets are 1120 bits, room for 160 septets, while for UCS2 the figure
    // stays in octets.
    gsm_ud_septets_by_dcs(0x00, 140, &out);
    EXPECT_EQ(out, 160);
    gsm_ud_septets_by_dcs(0x08, 140, &out);
    EXPECT_EQ(out, 140);
}

// ---- Alpha identifiers ----

TEST(GsmAlphaIds, CodingChoice) {
    EXPECT_EQ(gsm_alpha_id_coding(W(u"Hello [€]")), GSM_ALPHA_DEFAULT);
    std::uint16_t diff = 0;
    std::uint8_t coding = 0xEE;
    // Both brackets and the euro sign are extension characters of two octets each, so three
    // characters take six. The end mark isn't counted, and in a field of five the difference
    // reports the one octet missing.
    EXPECT_EQ(gsm_alpha_id_space(6, W(u"[€]"), &diff, &coding), 1);
    EXPECT_EQ(diff, 0);
    EXPECT_EQ(coding, GSM_ALPHA_DEFAULT);
    EXPECT_EQ(gsm_alpha_id_space(5, W(u"[€]"), &diff, &coding), 0);
    EXPECT_EQ(diff, 1);
    EXPECT_EQ(gsm_alpha_id_space(5, nullptr, &diff, &coding), 0);

    const std::u16string cyrillic = u"Tele\u0416";
    EXPECT_EQ(gsm_alpha_id_coding(W(cyrillic)), GSM_ALPHA_BASE8);
    std::uint8_t id[64];
    std::uint16_t length = 0;
    gsm_ucs2_to_alpha_id(W(cyrillic), id, &length);
    EXPECT_EQ(length, 8);
    // 0x81 is followed by the character count and a base in units of 0x80: 0x08 stands for 0x0400.
    // U+0416 lies 0x16 above it and is stored as 0x80 + 0x16 = 0x96, while bytes below 0x80 are
    // default alphabet codes. Three header octets and five characters make 8.
    EXPECT_EQ(Bytes(id, id + 8), (Bytes{0x81, 5, 0x08, 'T', 'e', 'l', 'e', 0x96}));
    EXPECT_EQ(gsm_alpha_id_space(8, W(cyrillic), &diff, &coding), 1);
    EXPECT_EQ(gsm_alpha_id_space(7, W(cyrillic), &diff, &coding), 0);

    // The two letters lie in different blocks of 128, from 0x0400 and from 0x0380, so no single
    // base serves both.
    EXPECT_EQ(gsm_alpha_id_coding(W(u"\u0416\u03B1")), GSM_ALPHA_UCS2);
    // The one-octet base reaches only up to 0x7FFF; U+AC00 lies above it and needs the 16-bit base
    // of coding 0x82.
    EXPECT_EQ(gsm_alpha_id_coding(W(u"a\uAC00\uAC01")), GSM_ALPHA_BASE16);
    gsm_ucs2_to_alpha_id(W(u"a\uAC00\uAC01"), id, &length);
    EXPECT_EQ(Bytes(id, id + length), (Bytes{0x82, 3, 0xAC, 0x00, 'a', 0x80, 0x81}));
    gsm_ucs2_to_alpha_id(W(u"\u0416\u03B1"), id, &length);
    // The plain UCS2 and default codings carry no count, so they end with 0xFF 0xFF and 0xFF. The
    // two base codings have a count and get no end mark.
    EXPECT_EQ(Bytes(id, id + length), (Bytes{0x80, 0x04, 0x16, 0x03, 0xB1, 0xFF, 0xFF}));
    gsm_ucs2_to_alpha_id(W(u"a€"), id, &length);
    EXPECT_EQ(Bytes(id, id + length), (Bytes{'a', 0x1B, 0x65, 0xFF}));
}

TEST(GsmAlphaIds, DecodingEveryCoding) {
    struct Case {
        Bytes id;
        std::uint16_t field;
        std::u16string text;
    };
    // The field length bounds every read: a UCS2 character with only one octet inside is dropped,
    // and a last escape disappears. In the 200-character case a field of 5 less the header of 3
    // leaves two characters. The escape also works under a base, so 0x1B 0x65 counts as two but
    // gives one euro sign.
    const Case cases[] = {
        {{'A', 'b', 0x1B, 0x65, 0xFF, 'x'}, 6, u"Ab€"},
        {{'A', 0x1B, 0xFF}, 3, u"A"},
        {{'A', 'B', 'C'}, 2, u"AB"},
        {{'A', 0x1B, 0x41}, 3, u"AA"},
        {{0x80, 0x04, 0x16, 0x00, 0x41, 0xFF, 0xFF}, 7, u"\u0416A"},
        {{0x80, 0x04, 0x16, 0x00}, 2, u""},
        {{0x80, 0x04, 0x16, 0x00, 0x41}, 4, u"\u0416"},
        {{0x81, 5, 0x08, 'T', 'e', 'l', 'e', 0x96}, 8, u"Tele\u0416"},
        // Byte 1 claims more than the field holds: only what it holds.
        {{0x81, 200, 0x08, 0x96, 0x97, 0, 0, 0}, 5, u"\u0416\u0417"},
        {{0x82, 3, 0xAC, 0x00, 'a', 0x80, 0x81}, 7, u"a\uAC00\uAC01"},
        {{0x82, 3, 0xAC, 0x00}, 4, u""},
        {{0x81, 2, 0x08, 0x1B, 0x65}, 5, u"€"},
    };
    for (const Case& c : cases) {
        // One unit for each octet of the field and one for the terminator. The filler means that
        // the terminator has to come from the decoder.
        std::vector<gsm_ucs2> text(c.field + 1u, 0xEEEE);
        gsm_alpha_id_to_ucs2(c.id.data(), c.field, text.data());
        EXPECT_EQ(FromW(text.data()), c.text);
    }
    gsm_ucs2 t[2] = {0xEEEE, 0xEEEE};
    // A null identifier still yields an empty, terminated text.
    gsm_alpha_id_to_ucs2(nullptr, 4, t);
    EXPECT_EQ(t[0], 0);
}

TEST(GsmAlphaIds, SizesAndCopies) {
    const std::uint8_t gsm[] = {'A', 'B', 0xFF, 0xFF};
    const std::uint8_t ucs2[] = {0x80, 0x00, 0x41, 0x04, 0x16, 0xFF, 0xFF};
    const std::uint8_t base8[] = {0x81, 2, 0x08, 0x96, 'a'};
    // The size includes the end mark, one 0xFF or two for UCS2: 2 + 1, 5 + 2, and 3 + 2 for the
    // counted coding, which has none.
    EXPECT_EQ(gsm_alpha_id_size(gsm), 3);
    EXPECT_EQ(gsm_alpha_id_size(ucs2), 7);
    EXPECT_EQ(gsm_alpha_id_size(base8), 5);
    EXPECT_EQ(gsm_alpha_id_size(nullptr), 0);
    std::uint16_t diff = 0;
    // Unlike the size, the fit leaves the end mark out: two letters fit a field of 2, and the UCS2
    // identifier needs 5, one more than the 4 given.
    EXPECT_EQ(gsm_alpha_id_fits(2, gsm, &diff), 1);
    EXPECT_EQ(diff, 0);
    EXPECT_EQ(gsm_alpha_id_fits(4, ucs2, &diff), 0);
    EXPECT_EQ(diff, 1);
    EXPECT_EQ(gsm_alpha_id_fits(5, base8, &diff), 1);
    EXPECT_EQ(gsm_alpha_id_fits(5, nullptr, &diff), 0);

    std::uint8_t dst[16];
    std::memset(dst, 0xEE, sizeof dst);
    gsm_alpha_id_copy_all(dst, ucs2);
    EXPECT_EQ(Bytes(dst, dst + 8), (Bytes{0x80, 0x00, 0x41, 0x04, 0x16, 0xFF, 0xFF, 0xEE}));
    std::memset(dst, 0xEE, sizeof dst);
    // The limit covers the contents but not the end mark. Of four octets the marker and one whole
    // character are used, then 0xFF 0xFF follows, so five are written. The destination needs that
    // extra room.
    gsm_alpha_id_copy(dst, ucs2, 4);
    EXPECT_EQ(Bytes(dst, dst + 6), (Bytes{0x80, 0x00, 0x41, 0xFF, 0xFF, 0xEE}));
    std::memset(dst, 0xEE, sizeof dst);
    gsm_alpha_id_copy(dst, gsm, 1);
    EXPECT_EQ(Bytes(dst, dst + 3), (Bytes{'A', 0xFF, 0xEE}));
    std::memset(dst, 0xEE, sizeof dst);
    // In the counted coding the count is lowered with the text: four octets hold the header and
    // one character, so 2 becomes 1. Copying the old count would claim a character that isn't
    // there.
    gsm_alpha_id_copy(dst, base8, 4);
    EXPECT_EQ(Bytes(dst, dst + 5), (Bytes{0x81, 1, 0x08, 0x96, 0xEE}));
    std::memset(dst, 0xEE, sizeof dst);
    gsm_alpha_id_copy(dst, base8, 5);
    EXPECT_EQ(Bytes(dst, dst + 6), (Bytes{0x81, 2, 0x08, 0x96, 'a', 0xEE}));
    gsm_alpha_id_copy(dst, gsm, 0);
    EXPECT_EQ(dst[0], 0xFF);
}

// ---- PLMNs ----

TEST(GsmPlmn, EqualityAndNumbers) {
    // The digits are nibble-swapped and the third MNC digit sits in the high nibble of the second
    // octet: 0x13 0xF0 0x21 is 310 with MNC 12 and the filler F. For this PCS MCC the filler
    // equals a third digit 0 but not the 1 of the third PLMN.
    const std::uint8_t pcs2[] = {0x13, 0xF0, 0x21};
    const std::uint8_t pcs3[] = {0x13, 0x00, 0x21};
    const std::uint8_t other[] = {0x13, 0x10, 0x21};
    EXPECT_EQ(gsm_plmn_equal(pcs2, pcs3), 1);
    EXPECT_EQ(gsm_plmn_equal(pcs3, pcs2), 1);
    EXPECT_EQ(gsm_plmn_equal(pcs2, other), 0);
    // The comparison returns 1 for equal, not the 0 of memcmp.
    EXPECT_EQ(gsm_plmn_compare(pcs2, pcs3), 1);
    const std::uint8_t lai_a[] = {0x13, 0xF0, 0x21, 0x12, 0x34};
    const std::uint8_t lai_b[] = {0x13, 0x00, 0x21, 0x12, 0x34};
    const std::uint8_t lai_c[] = {0x13, 0x00, 0x21, 0x12, 0x35};
    EXPECT_EQ(gsm_lai_equal(lai_a, lai_b), 1);
    EXPECT_EQ(gsm_lai_equal(lai_a, lai_c), 0);

    struct Case {
        Bytes plmn;
        std::uint16_t mcc, mnc;
        std::uint8_t digits;
    };
    // The filler F adds a third digit 0 only for a PCS1900 MCC: 310 with 12 gives 120 and three
    // digits, 317 with the same octets stays 12 and two. An unset PLMN of all 0xFF reads as 999
    // and 999 with two digits.
    const Case cases[] = {
        {{0x13, 0xF0, 0x21}, 310, 120, 3}, {{0x62, 0xF2, 0x20}, 262, 2, 2}, {{0x00, 0xF1, 0x10}, 1, 1, 2},
        {{0x13, 0x60, 0x52}, 310, 256, 3}, {{0x03, 0xF2, 0x21}, 302, 120, 3}, {{0x13, 0xF7, 0x21}, 317, 12, 2},
        {{0xFF, 0xFF, 0xFF}, 999, 999, 2},
    };
    for (const Case& c : cases) {
        std::uint16_t mcc = 0, mnc = 0;
        EXPECT_EQ(gsm_plmn_to_mcc_mnc(c.plmn.data(), &mcc, &mnc), c.digits);
        EXPECT_EQ(mcc, c.mcc);
        EXPECT_EQ(mnc, c.mnc);
    }
    for (std::uint16_t mcc : {301, 302, 303, 309, 310, 316, 317}) EXPECT_EQ(gsm_mcc_is_pcs1900(mcc), mcc == 302 || (mcc >= 310 && mcc <= 316)) << mcc;
    const std::uint8_t us310[] = {0x13, 0xF0, 0x21}, us316[] = {0x13, 0xF6, 0x21}, ca302[] = {0x03, 0xF2, 0x21};
    EXPECT_EQ(gsm_plmn_same_country(us310, us316), 1);
    EXPECT_EQ(gsm_plmn_same_country(us310, ca302), 0);
}

// The home PLMN as the SIM side gives it: three MNC digits, digit 6 kept.
Bytes g_home;
// The source is a plain function without a context argument, so the test hands it the PLMN through
// g_home. An empty g_home means no IMSI is known: it returns 0 and leaves the output untouched.
int HomePlmn(std::uint8_t* plmn) {
    if (g_home.empty()) return 0;
    std::memcpy(plmn, g_home.data(), 3);
    return 1;
}

TEST(GsmPlmn, TheHomePlmnFromTheSource) {
    const std::uint8_t home262[] = {0x62, 0x02, 0x20};
    gsm_home_plmn_source_set(nullptr);
    EXPECT_EQ(gsm_plmn_is_home(home262), 0) << "no source: no IMSI known";
    gsm_home_plmn_source_set(HomePlmn);
    g_home.clear();
    EXPECT_EQ(gsm_plmn_is_home(home262), 0) << "the source knows no IMSI";
    struct Case {
        Bytes home, plmn;
        int is_home;
    };
    const Case cases[] = {
        {{0x62, 0x02, 0x20}, {0x62, 0x02, 0x20}, 1},  // 262-020 against itself
        {{0x62, 0x02, 0x20}, {0x62, 0xF2, 0x20}, 1},  // the network's two-digit MNC 02
        {{0x62, 0x12, 0x20}, {0x62, 0xF2, 0x20}, 1},  // a two-digit network matches any digit 6
        {{0x62, 0x02, 0x20}, {0x62, 0x02, 0x21}, 0},  // another MNC
        {{0x62, 0x02, 0x20}, {0x63, 0x02, 0x20}, 0},  // another MCC
        {{0x62, 0x02, 0x20}, {0x62, 0x12, 0x20}, 0},  // three digits, digit 6 differs
        {{0x13, 0x00, 0x21}, {0x13, 0xF0, 0x21}, 1},  // PCS 310: the home's digit 6 must be 0
        {{0x13, 0x10, 0x21}, {0x13, 0xF0, 0x21}, 0},
        {{0x03, 0x02, 0x21}, {0x03, 0xF2, 0x21}, 1},  // PCS 302
        {{0x03, 0x12, 0x21}, {0x03, 0xF2, 0x21}, 0},
    };
    for (const Case& c : cases) {
        g_home = c.home;
        EXPECT_EQ(gsm_plmn_is_home(c.plmn.data()), c.is_home)
            << std::hex << int(c.home[0]) << " " << int(c.home[1]) << " " << int(c.home[2]) << " / "
            << int(c.plmn[0]) << " " << int(c.plmn[1]) << " " << int(c.plmn[2]);
    }
    // The source is shared state as well; removing it keeps later tests from seeing this home
    // PLMN.
    gsm_home_plmn_source_set(nullptr);
    g_home.clear();
}

TEST(GsmPlmnDeathTest, NullPointersAssert) {
    std::uint16_t mcc, mnc;
    const std::uint8_t plmn[3] = {};
    // The pattern is the text of the asserted condition with its parentheses escaped, so renaming
    // a parameter or rewording the check in the library breaks these expectations. Each call
    // passes only one null pointer.
    EXPECT_DEATH(gsm_plmn_to_mcc_mnc(plmn, nullptr, &mnc),
                 "\\(plmn != NULL\\) && \\(country_code != NULL\\) && \\(network_code != NULL\\)");
    EXPECT_DEATH(gsm_plmn_compare(nullptr, plmn), "\\(first_mcc_mnc != NULL\\) && \\(second_mcc_mnc != NULL\\)");
    EXPECT_DEATH(gsm_uint16_swap(nullptr, 1), "uint16_buffer != NULL");
    (void)mcc;
}

// ---- Helpers ----

TEST(GsmHelpers, StringsBitsAndSwaps) {
    std::uint16_t words[] = {0x1234, 0xABCD};
    // The count is in 16-bit words, not in octets.
    gsm_uint16_swap(words, 2);
    EXPECT_EQ(words[0], 0x3412);
    EXPECT_EQ(words[1], 0xCDAB);

    gsm_ucs2 buf[8];
    EXPECT_EQ(gsm_ucs2_length(W(u"abc")), 3);
    // The size is in octets and includes the terminator: four units of two.
    EXPECT_EQ(gsm_ucs2_size(W(u"abc")), 8);
    gsm_ucs2_copy(buf, W(u"abc"));
    EXPECT_EQ(FromW(buf), u"abc");
    std::fill(std::begin(buf), std::end(buf), 0xEEEE);
    // Like strncpy, the rest of the five units is filled with zeros, and the sixth keeps its
    // filler. The append below takes at most two units and then terminates.
    gsm_ucs2_ncopy(buf, W(u"ab"), 5);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(buf), 6), (std::u16string{u'a', u'b', 0, 0, 0, 0xEEEE}));
    gsm_ucs2_ncat(buf, W(u"cdef"), 2);
    EXPECT_EQ(FromW(buf), u"abcd");

    EXPECT_EQ(gsm_bit_count(0), 0);
    EXPECT_EQ(gsm_bit_count(0xF0F00001u), 9);

    // Fields of 3, 7 and 6 bits, the second across an octet boundary.
    std::uint8_t bits[3] = {};
    std::uint8_t* w = bits;
    // The position is the number of bits still free in the current octet, filled from the top.
    // 101, 1101011 and 101010 join to 10111010 11101010, which is 0xBA 0xEA. The third field ends
    // on an octet boundary and returns 0; the first two end inside an octet and return 1.
    std::uint8_t pos = 8;
    EXPECT_EQ(gsm_bits_put(&w, &pos, 0x5, 3), 1);
    EXPECT_EQ(gsm_bits_put(&w, &pos, 0x6B, 7), 1);
    EXPECT_EQ(gsm_bits_put(&w, &pos, 0x2A, 6), 0);
    EXPECT_EQ(Bytes(bits, bits + 3), (Bytes{0xBA, 0xEA, 0x00}));
    const std::uint8_t* r = bits;
    pos = 8;
    EXPECT_EQ(gsm_bits_get(&r, &pos, 3, 0), 0x5);
    EXPECT_EQ(gsm_bits_get(&r, &pos, 7, 0), 0x6B);
    EXPECT_EQ(gsm_bits_get(&r, &pos, 6, 0), 0x2A);
    // After 16 bits the pointer has moved on two octets and the position is back at 8, ready for
    // the next field.
    EXPECT_EQ(r, bits + 2);
    EXPECT_EQ(pos, 8);
    r = bits;
    pos = 8;
    // The last argument is XORed into the field: 0xBA with 0xFF gives 0x45.
    EXPECT_EQ(gsm_bits_get(&r, &pos, 8, 0xFF), 0x45);

    // A bound of 0 gives 0; otherwise the result stays below the bound.
    EXPECT_EQ(gsm_random(0), 0u);
    gsm_random_seed_set(0);
    for (int i = 0; i < 50; ++i) EXPECT_LT(gsm_random(7), 7u);
}

// ---- Fuzz targets' seeds ----

TEST(GsmFuzzSeeds, ReplayThroughTheTargets) {
    const std::vector<Bytes> numbers = {
        {0x00, 25, 0x91, 0x21, 0x43}, {0x01, 0x03, 0x91, 0x21, 0xF3}, {0x12, 0x04, 0x11, 0xA0, 0x21, 0xF3},
        {0x22, 0xFF, 0x01, 0x00, 0x00}, {0x02, 0xFF, 0x01}, {0x13, 0x05, 0x01, 0x20, 0x83, 0x21},
        {0x3F, 0x04, 0x81, 0x21, 0xCB}, {0x04, 0x06, 0x91, 0xAA, 0x12, 0x1A, 0x32, 0xFB}, {0x27, 0xFE, 0x91, 0xBA},
        {0x05},
    };
    // The replay must report more than zero, so that a run without inputs doesn't pass unnoticed.
    EXPECT_GT(fuzz_seeds_replay(numbers, "gsm_number", gsm_number_fuzz_one), 0u);
    // Mostly broken identifiers: a marker alone, a count of 200 with one character behind it, a
    // base cut in half, a lone escape and an empty input.
    const std::vector<Bytes> alphas = {
        {'A', 'b', 0x1B, 0x65, 0xFF}, {0x80, 0x04, 0x16, 0x00}, {0x81, 200, 0x08, 0x96}, {0x82, 3, 0xAC},
        {0x1B}, {0x81}, {0x82, 0xFF}, {}, {0x80},
    };
    EXPECT_GT(fuzz_seeds_replay(alphas, "gsm_alpha", gsm_alpha_fuzz_one), 0u);
}

}  // namespace
