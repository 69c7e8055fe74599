// The GSM default alphabet both ways, the coding classes, address fields,
// number checks and extraction, white space and cell broadcast page text.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "gsm_lib.h"
#include "sms_alphabet.h"
#include "sms_test_util.h"
#include "text.h"

namespace sms_alphabet_test {

namespace {

using smst::Bytes;
using smst::S;
using smst::T;
using smst::Take;
using smst::TakeBytes;

// Takes one septet per byte. An empty list still gets a one-byte block, so the decoder sees a real
// pointer with count 0; the null pointer is a case of its own in the test below.
std::u16string Decode(const Bytes& septets) {
    // An exact-size copy, so a read past the count is seen.
    auto* block = new std::uint8_t[septets.empty() ? 1 : septets.size()];
    if (!septets.empty()) std::memcpy(block, septets.data(), septets.size());
    std::u16string out = Take(gsm7_to_ucs2(block, static_cast<std::uint16_t>(septets.size())));
    delete[] block;
    return out;
}

// The encoder returns the septet count and hands the block over through its last argument. An
// escape pair counts as two, so the result can be longer than the text.
Bytes Encode(const std::u16string& text) {
    std::uint8_t* out = nullptr;
    const std::uint16_t n = ucs2_to_gsm7(T(text), static_cast<std::uint16_t>(text.size()), &out);
    return TakeBytes(out, n);
}

TEST(Gsm7ToUcs2, EscapesAndTheBasicTable) {
    struct Row {
        Bytes septets;
        std::u16string text;
    };
    // The row with the top bits set, traced: 0xC1, 0x9B, 0x65 become 0x41, 0x1B, 0x65 once bit 7
    // is masked off, which is A and then the escape pair of the euro sign. The mask has to come
    // before the test for the escape, or 0x9B would be missed.
    const Row rows[] = {
        {{0x1B, 0x65}, u"\u20AC"},           // the euro sign
        {{0x1B, 0x1B}, u" "},                // escape, escape: a space
        {{0x1B, 0x41}, u"A"},                // not in the extension table: the escape is dropped
        {{0x41, 0x1B}, u"A"},                // a trailing escape gives nothing
        {{0x1B}, u""},
        {{0x1B, 0x28, 0x1B, 0x29}, u"{}"},
        {{0x09}, u"\u00E7"},                 // c cedilla, small
        {{0x00, 0x7F, 0x10}, u"@\u00E0\u0394"},
        {{0xC1, 0x9B, 0x65}, u"A\u20AC"},    // only the low seven bits count
        {{}, u""},
    };
    for (const Row& r : rows) EXPECT_EQ(Decode(r.septets), r.text) << ::testing::PrintToString(r.septets);
    // A null input gives a null result even with a count above 0, unlike an empty input, which
    // gives an empty text.
    EXPECT_EQ(gsm7_to_ucs2(nullptr, 3), nullptr);
}

TEST(Ucs2ToGsm7, ExtensionsLookAlikesAndCharactersWithoutSeptet) {
    struct Row {
        std::u16string text;
        Bytes septets;
    };
    // A character outside both tables turns into a look-alike septet where one exists and into a
    // space otherwise, so the text keeps its place count. Only characters of the extension table
    // take two septets.
    const Row rows[] = {
        {u"{", {0x1B, 0x28}},
        {u"\u20AC|", {0x1B, 0x65, 0x1B, 0x40}},
        {u"\u03A9\u03C9\u038F", {0x15, 0x15, 0x15}},  // Omega, omega and Omega with tonos
        {u"\u0416", {0x20}},                          // a Cyrillic letter: a space
        {u"\u00C7\u00E7", {0x43, 0x09}},              // C cedilla as C, c cedilla as itself
        {u"\u00C0b", {0x41, 0x62}},                   // A grave as A
        {u" ", {0x20}},                               // never the escape pair
        {u"@\u00E0\n", {0x00, 0x7F, 0x0A}},
        {u"\u000C", {0x20}},                          // no form feed in the extension table
        {u"", {}},
    };
    for (const Row& r : rows) EXPECT_EQ(Encode(r.text), r.septets);
    const std::u16string text = u"a{b";
    // With no output pointer the call just counts: a and b take one septet each and the brace
    // takes two, which makes 4.
    EXPECT_EQ(ucs2_to_gsm7(T(text), 3, nullptr), 4);
}

// Every basic septet but the escape and every extension character comes
// back as itself: the reverse table's first match is the septet's own.
TEST(Ucs2ToGsm7, TheBasicAndExtensionTablesComeBackThroughTheReverseTable) {
    for (unsigned s = 0; s < 128; ++s) {
        // A lone escape decodes to an empty text, so it has no character to send back.
        if (s == GSM7_ESCAPE) continue;
        const std::u16string text = Decode({static_cast<std::uint8_t>(s)});
        ASSERT_EQ(text.size(), 1u) << s;
        EXPECT_EQ(Encode(text), Bytes{static_cast<std::uint8_t>(s)}) << s;
    }
    // These are the second septets of the extension pairs. Another value would not come back: the
    // decoder drops the escape before a septet it has no extension for, and the pair would return
    // as one septet.
    for (std::uint8_t s : {0x65, 0x14, 0x28, 0x29, 0x2F, 0x3C, 0x3D, 0x3E, 0x40}) {
        const std::u16string text = Decode({0x1B, s});
        EXPECT_EQ(Encode(text), (Bytes{0x1B, s})) << int(s);
    }
    // The reverse code packs both tables into one number: a basic character gives its septet, an
    // extension character its second septet plus 0x80, here 0xE5 for the euro. A character without
    // a septet gives -1.
    EXPECT_EQ(gsm7_reverse_code(0x20AC), 0x80 + 0x65);
    EXPECT_EQ(gsm7_reverse_code(0x0416), -1);
}

TEST(SeptetsConvert, BothDirectionsThroughThe8BitSet) {
    const char* text = "Hi{x";
    std::uint8_t* septets = nullptr;
    // Four characters give five septets, as the brace needs the escape in front.
    ASSERT_EQ(sms_septets_convert(SMS_SEPTETS_FROM_8BIT, reinterpret_cast<const std::uint8_t*>(text), 4, &septets), 5);
    EXPECT_EQ(TakeBytes(septets, 5), (Bytes{0x48, 0x69, 0x1B, 0x28, 0x78}));
    const Bytes in = {0x48, 0x10, 0x1B, 0x65, 0x69};  // Delta and the euro have no Latin-1 code
    std::uint8_t* bytes = nullptr;
    // The escape and 0x65 are one character, so five septets give four bytes. The string
    // comparison below also relies on a zero after them, which the returned count leaves out.
    ASSERT_EQ(sms_septets_convert(SMS_SEPTETS_TO_8BIT, in.data(), static_cast<std::uint16_t>(in.size()), &bytes), 4);
    EXPECT_STREQ(reinterpret_cast<char*>(bytes), "H??i");
    os_block_dealloc(bytes);
    // An unknown direction returns 0 and also sets the output pointer to null. The pointer still
    // holds the block released above, so the check proves that the call overwrites it.
    EXPECT_EQ(sms_septets_convert(7, in.data(), 1, &bytes), 0);
    EXPECT_EQ(bytes, nullptr);
}

TEST(CodingClasses, DataCodingSchemes) {
    struct Row {
        std::uint8_t dcs;
        bool gsm7, bit8, ucs2;
    };
    // At most one of the three answers is true for a scheme, and all three can be false. 0x24 has
    // the alphabet bits of 0x04 but also bit 5, which marks compressed text, so no class takes it.
    // The lowest two bits do not matter: 0x10 and 0x13 are both 7-bit.
    const Row rows[] = {
        {0x00, true, false, false}, {0x10, true, false, false}, {0x04, false, true, false},
        {0x08, false, false, true}, {0x18, false, false, true}, {0x0C, false, false, false},
        {0x14, false, true, false}, {0x24, false, false, false}, {0x40, false, false, false},
        {0x13, true, false, false}, {0xC0, true, false, false},
        {0xDF, true, false, false}, {0xE0, false, false, true}, {0xEF, false, false, true},
        {0xF0, true, false, false}, {0xF3, true, false, false}, {0xF4, false, true, false},
        {0xF7, false, true, false}, {0xF8, false, false, false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(sms_dcs_is_gsm7(r.dcs), r.gsm7) << std::hex << int(r.dcs);
        EXPECT_EQ(sms_dcs_is_8bit(r.dcs), r.bit8) << std::hex << int(r.dcs);
        EXPECT_EQ(sms_dcs_is_ucs2(r.dcs), r.ucs2) << std::hex << int(r.dcs);
    }
}

TEST(CodingClasses, CellBroadcastAlphabets) {
    struct Row {
        std::uint8_t dcs, alphabet;
    };
    // The page test below shows what the numbers lead to: 0 is septets, 1 septets behind a
    // three-character prefix, 2 UCS-2, 3 UCS-2 behind two bytes, 4 8-bit data and 6 compressed.
    // From 0x40 to 0x7F, bits 2 and 3 choose within a group: 0x44 gives 4 and 0x48 gives 2, while
    // 0x4C, with both bits set, falls back to 0, and 0x6C likewise to 5.
    const Row rows[] = {{0x00, 0}, {0x0F, 0}, {0x10, 1}, {0x11, 3}, {0x12, 0}, {0x20, 0}, {0x3F, 0},
                        {0x40, 0}, {0x44, 4}, {0x48, 2}, {0x4C, 0}, {0x60, 5}, {0x64, 6}, {0x68, 7},
                        {0x6C, 5}, {0x7F, 5}, {0x80, 0}, {0x94, 0}, {0xE0, 0}, {0xF0, 0}, {0xF4, 4},
                        {0xF7, 4}, {0xF8, 0}, {0xFC, 0}};
    for (const Row& r : rows) EXPECT_EQ(cb_dcs_alphabet(r.dcs), r.alphabet) << std::hex << int(r.dcs);
}

Bytes Pack(const std::u16string& number, std::uint8_t kind) {
    std::uint8_t out[SMS_ADDRESS_MAX + 4];
    // The fill makes a byte that the packer left alone stand out from a zero it wrote.
    std::memset(out, 0xEE, sizeof out);
    const std::uint32_t n = sms_address_pack(out, T(number), kind);
    // When the packer returns 0 the first byte is still kept, so the test can see that a zero
    // length was stored there and not the fill.
    return Bytes(out, out + (n ? n : 1));
}

TEST(AddressPack, TpAndServiceCentreFields) {
    struct Row {
        std::u16string number;
        std::uint8_t kind;
        Bytes field;
    };
    // Kind 1 counts digits in the length byte, kind 2 the octets behind it: 1234 in kind 2 is one
    // type octet and two digit octets, so 3. Digits go low half first, and an odd count is filled
    // with F: 12345 gives 0x21, 0x43, 0xF5. The star is A and the hash B. Both kinds stop after 20
    // digits, so the 21-digit rows equal the 20-digit form.
    const Row rows[] = {
        {u"+358401234567", 1, {12, 0x91, 0x53, 0x48, 0x10, 0x32, 0x54, 0x76}},
        {u"12345", 1, {5, 0x81, 0x21, 0x43, 0xF5}},
        {u"+358405202000", 2, {7, 0x91, 0x53, 0x48, 0x50, 0x02, 0x02, 0x00}},
        {u"1234", 2, {3, 0x81, 0x21, 0x43}},
        {u"", 1, {0}},
        {u"", 2, {0}},
        {u"+", 1, {0, 0x91}},
        {u"040 12-34", 1, {7, 0x81, 0x40, 0x10, 0x32, 0xF4}},  // only the digits are packed
        {u"*#1", 2, {3, 0x81, 0xBA, 0xF1}},
        {u"*100#", 1, {5, 0x81, 0x1A, 0x00, 0xFB}},
        {u"+4412345", 2, {5, 0x91, 0x44, 0x21, 0x43, 0xF5}},
        {u"12345678901234567890", 2, {11, 0x81, 0x21, 0x43, 0x65, 0x87, 0x09, 0x21, 0x43, 0x65, 0x87, 0x09}},
        {u"123456789012345678901", 2, {11, 0x81, 0x21, 0x43, 0x65, 0x87, 0x09, 0x21, 0x43, 0x65, 0x87, 0x09}},
        {u"+", 2, {1, 0x91}},
        {u"12a", 2, {2, 0x81, 0x21}},
        {u"123456789012345678901", 1, {20, 0x81, 0x21, 0x43, 0x65, 0x87, 0x09, 0x21, 0x43, 0x65, 0x87, 0x09}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Pack(r.number, r.kind), r.field) << std::string(r.number.begin(), r.number.end()) << " " << int(r.kind);
    // An unknown kind leaves a zero length byte, the same field as an empty number.
    EXPECT_EQ(Pack(u"123", 3), Bytes{0});
}

// A service centre address of digits is the field of the network
// simulation's own packer.
TEST(AddressPack, ServiceCentreFieldsAsTheNetworkSimulationPacksThem) {
    // Odd and even digit counts, with and without the plus, up to the 20 digits that the packer
    // keeps.
    for (const char* number : {"1", "12", "+358405202000", "0123456789", "+1", "98765432109876543210"}) {
        std::u16string wide(number, number + std::strlen(number));
        std::uint8_t theirs[SMS_ADDRESS_MAX];
        const std::uint8_t n = gsm_ascii_to_bcd_octets(theirs, number);
        // The count from the simulation's packer has to cover the whole field, length byte
        // included, for the two vectors to match.
        EXPECT_EQ(Pack(wide, SMS_ADDRESS_SERVICE_CENTRE), Bytes(theirs, theirs + n)) << number;
    }
}

// The decoder reads the field from an exact-size block: a length byte that
// asks for more than the block holds gives an empty text.
struct Unpacked {
    bool ok;
    std::u16string text;
};
// The size is given apart from the field so that a row can cut it short; it must not exceed the
// field's own length, since that many bytes are copied. The text is read even after a failure, so
// the decoder has to terminate it in that case too.
Unpacked Unpack(const Bytes& field, std::uint8_t kind, std::size_t size) {
    auto* block = new std::uint8_t[size ? size : 1];
    if (size) std::memcpy(block, field.data(), size);
    ucs2_char out[SMS_ADDRESS_CHARS];
    const bool ok = sms_address_unpack(out, block, static_cast<std::uint32_t>(size), kind);
    delete[] block;
    return {ok, S(out)};
}

TEST(AddressUnpack, DigitsAlphanumericAndFieldsLongerThanTheirBytes) {
    // A gsm alphabet table for the alphanumeric form: GSM codes to Latin-1.
    std::array<std::uint8_t, GSM_ALPHABET_TABLE_SIZE> table{};
    for (unsigned s = 0; s < 128; ++s) {
        const ucs2_char c = gsm7_basic_char(static_cast<std::uint8_t>(s));
        // The second half of the table, from 256 on, is filled with one entry per septet. A
        // character that is 0 or does not fit a byte, such as Delta at septet 0x10, becomes a
        // question mark.
        table[256 + s] = c && c < 256 ? static_cast<std::uint8_t>(c) : '?';
    }
    // The alphabet table is shared state of the gsm library. The one in use is remembered here and
    // put back at the end, so that later tests do not run with this one. The checks in between are
    // EXPECTs, so a failed one still reaches the restore.
    const std::uint8_t* before = gsm_alphabet_table();
    gsm_alphabet_table_set(table.data());

    // "ABCDEFGH": 8 septets in 7 octets, 14 semi-octets.
    std::uint8_t septets[8] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
    Bytes alpha = {14, SMS_TOA_ALPHANUMERIC, 0, 0, 0, 0, 0, 0, 0};
    // The packed text starts behind the length and type bytes.
    gsm_pack_7bit(alpha.data() + 2, septets, 8);

    struct Row {
        Bytes field;
        std::uint8_t kind;
        std::size_t size;
        Unpacked expected;
    };
    // A field is accepted when the block holds all that its length byte asks for. Twelve digits
    // need 2 + 6 = 8 bytes, so 7 fail; in kind 2 a length of 7 needs 1 + 7 = 8. A single zero byte
    // is a valid empty address, but a block of no bytes has no length to read and fails.
    const Row rows[] = {
        {{12, 0x91, 0x53, 0x48, 0x10, 0x32, 0x54, 0x76}, 1, 8, {true, u"+358401234567"}},
        {{5, 0x81, 0x21, 0x43, 0xF5}, 1, 5, {true, u"12345"}},
        {{7, 0x91, 0x53, 0x48, 0x50, 0x02, 0x02, 0x00}, 2, 8, {true, u"+358405202000"}},
        {{0}, 1, 1, {true, u""}},
        {alpha, 1, alpha.size(), {true, u"ABCDEFGH"}},
        {{12, 0x91, 0x53, 0x48, 0x10, 0x32, 0x54, 0x76}, 1, 7, {false, u""}},  // one byte short
        {{7, 0x91, 0x53, 0x48, 0x50, 0x02, 0x02, 0x00}, 2, 7, {false, u""}},
        {{5, 0x81}, 1, 2, {false, u""}},
        {{0xFF, 0xD0, 0x41}, 1, 3, {false, u""}},
        {{}, 1, 0, {false, u""}},
    };
    for (const Row& r : rows) {
        const Unpacked got = Unpack(r.field, r.kind, r.size);
        EXPECT_EQ(got.ok, r.expected.ok) << ::testing::PrintToString(r.field) << " in " << r.size;
        EXPECT_EQ(got.text, r.expected.text) << ::testing::PrintToString(r.field) << " in " << r.size;
    }
    // The longest alphanumeric originator: its text ends at 21 characters.
    Bytes longest(2 + 128, 0);
    // A length of 255 semi-octets takes 128 octets, and 255 * 4 / 7 gives 145 whole septets, far
    // more than the output keeps. The field itself is complete, so the result is a cut text and
    // not a failure.
    longest[0] = 255;
    longest[1] = SMS_TOA_ALPHANUMERIC;
    std::uint8_t many[145];
    std::memset(many, 'Z', sizeof many);
    gsm_pack_7bit(longest.data() + 2, many, 145);
    const Unpacked got = Unpack(longest, 1, longest.size());
    EXPECT_TRUE(got.ok);
    EXPECT_EQ(got.text, std::u16string(21, u'Z'));
    gsm_alphabet_table_set(before);
}

TEST(NumberCheck, EmptyValidAndInvalidNumbers) {
    struct Row {
        std::u16string number;
        std::uint16_t max;
        std::uint8_t check, digits;
    };
    // The results are 3 for an empty number, 2 for an accepted one and 1 for a refused one. The
    // digit check also refuses star, hash, p and w, which the plain check takes. A plus is
    // accepted in front of digits, but not alone and not in the middle. The limit counts
    // characters without the plus, so 20 digits pass with or without it.
    const Row rows[] = {
        {u"", 20, 3, 3},
        {u"+", 20, 1, 1},
        {u"*123#", 20, 2, 1},
        {u"+12p3w", 20, 2, 1},
        {u"12345678901234567890", 20, 2, 2},
        {u"123456789012345678901", 20, 1, 1},
        {u"+12345678901234567890", 20, 2, 2},  // the + is not counted
        {u"12a", 20, 1, 1},
        {u"1+2", 20, 1, 1},
        {u"\u0661\u0662\u0663", 20, 2, 2},    // Arabic-Indic digits
    };
    for (const Row& r : rows) {
        EXPECT_EQ(sms_number_check(T(r.number), r.max), r.check) << std::string(r.number.begin(), r.number.end());
        EXPECT_EQ(sms_number_check_digits(T(r.number), r.max), r.digits) << std::string(r.number.begin(), r.number.end());
    }
    // A null number counts as empty and not as invalid.
    EXPECT_EQ(sms_number_check(nullptr, 20), SMS_NUMBER_EMPTY);
}

TEST(NumberExtract, FirstNumberOfThreeCharacters) {
    struct Row {
        std::u16string text;
        std::uint16_t max;
        std::u16string number;
        std::uint32_t result;
    };
    // The result is the index at which the scan stopped, with a flag added for a quoted number. In
    // the first row that is 18, the n of "now", because the space after the last digit is still
    // skipped as a separator. In the quoted row 13 lies just behind the closing quote. In the
    // second row 12 is too short and is passed over, but the same two digits count when the text
    // ends there.
    const Row rows[] = {
        {u"Call 040 123-4567 now", 20, u"0401234567", 18},
        {u"ab 12 cd 345 x", 20, u"345", 13},
        {u"say \"+358 40\" ok", 20, u"+35840", 13 | SMS_NUMBER_QUOTED},
        {u"none here", 20, u"", 9},
        {u"123456", 4, u"1234", 4},
        {u"x \u0660\u0661\u0662\u0663", 20, u"0123", 6},  // digits of another script become plain ones
        {u"12", 20, u"12", 2},  // the text ends before a longer one,
        {u"*100#", 20, u"*100#", 5},
    };
    for (const Row& r : rows) {
        // Exactly the maximum plus a terminator. The row with a maximum of 4 uses all five places,
        // and the fill shows up in the text if the terminator is not written.
        std::vector<ucs2_char> out(r.max + 1u, 0xEEEE);
        EXPECT_EQ(sms_number_extract(out.data(), T(r.text), r.max), r.result)
            << std::string(r.text.begin(), r.text.end());
        EXPECT_EQ(S(out.data()), r.number) << std::string(r.text.begin(), r.text.end());
    }
}

TEST(Separators, CollapseRunsAndEnds) {
    struct Row {
        std::u16string text, collapsed;
    };
    // A run of spaces, tabs, CRs and LFs becomes one space, and runs at either end vanish, so a
    // text of separators alone becomes empty.
    const Row rows[] = {
        {u" a \r\n\tb  ", u"a b"},
        {u"\r\n\t ", u""},
        {u"a", u"a"},
        {u"a\n\nb c", u"a b c"},
        {u"", u""},
    };
    for (const Row& r : rows) {
        std::u16string text = r.text;
        // The call works in place, so each row is copied first. The result is read up to the new
        // terminator, as the string object still has its old length.
        sms_text_collapse_separators(reinterpret_cast<ucs2_char*>(text.data()));
        EXPECT_EQ(S(reinterpret_cast<ucs2_char*>(text.data())), r.collapsed);
    }
    // The vertical tab is not a separator here, although the C library's isspace takes it as white
    // space.
    EXPECT_FALSE(sms_is_separator(0x0B));
}

// A page's content: `text` as 7-bit septets padded with CR to 93.
Bytes Gsm7Page(const std::string& text) {
    // The text may have at most 93 characters, as it is copied over the padding unchecked. Its
    // bytes serve as septets directly, so it has to keep to characters with the same code in ASCII
    // and the GSM alphabet. 93 septets are 651 bits and fill 82 octets.
    std::vector<std::uint8_t> septets(CB_PAGE_TEXT_MAX, 0x0D);
    std::memcpy(septets.data(), text.data(), text.size());
    Bytes content(CB_PAGE_CONTENT_SIZE, 0);
    gsm_pack_7bit(content.data(), septets.data(), CB_PAGE_TEXT_MAX);
    return content;
}
Bytes Ucs2Page(std::size_t offset, const std::u16string& text) {
    Bytes content(CB_PAGE_CONTENT_SIZE, 0);
    // The two language bytes remain when the text starts at offset 2; with offset 0 the first
    // character overwrites them.
    content[0] = 'e';
    content[1] = 'n';
    // A character is stored only if both its bytes fit. In 82 bytes the last index is 39 from
    // offset 2, ending at byte 81, and 40 from offset 0, so 40 or 41 characters go in and the rest
    // is dropped.
    for (std::size_t i = 0; i < text.size() && offset + 2 * i + 1 < content.size(); ++i) {
        content[offset + 2 * i] = static_cast<std::uint8_t>(text[i] >> 8);
        content[offset + 2 * i + 1] = static_cast<std::uint8_t>(text[i]);
    }
    return content;
}
// An exact-size block, as in Unpack: the size can be shorter than the content but not longer.
std::u16string PageText(const Bytes& content, std::uint8_t dcs, std::size_t size, const ucs2_char* fallback = nullptr) {
    auto* block = new std::uint8_t[size ? size : 1];
    if (size) std::memcpy(block, content.data(), size);
    std::u16string out = Take(cb_page_text_decode(block, static_cast<std::uint32_t>(size), dcs, fallback));
    delete[] block;
    return out;
}

TEST(CbPageText, ByTheAlphabetOfThePage) {
    const std::u16string forty(40, u'\u0416'), fortyone = forty + u"\u0417";
    const std::u16string fallback = u"Not shown";
    EXPECT_EQ(PageText(Gsm7Page("Hello world"), 0x0F, 82), u"Hello world");
    // Scheme 0x10 puts a language code and a CR in front of the text, and these three characters
    // are left out of the result.
    EXPECT_EQ(PageText(Gsm7Page("en\rNews"), 0x10, 82), u"News");
    EXPECT_EQ(PageText(Ucs2Page(2, fortyone), 0x11, 82), forty);      // 40 characters from byte 2
    EXPECT_EQ(PageText(Ucs2Page(0, fortyone + u"x"), 0x48, 82), fortyone);  // 41 from byte 0
    EXPECT_EQ(PageText(Ucs2Page(0, u"ab\r\r"), 0x48, 82), u"ab");     // trailing CRs go, and the zeros end it
    EXPECT_EQ(PageText(Gsm7Page("x"), 0x44, 82, T(fallback)), fallback);  // 8-bit data: the fallback text
    EXPECT_EQ(PageText(Gsm7Page("x"), 0x64, 82, T(fallback)), fallback);  // compressed
    // A short content: only its bytes are read.
    EXPECT_EQ(PageText(Gsm7Page("Hello world"), 0x0F, 7), u"Hello wo");  // 8 septets in 7 bytes
    // (5 - 2) / 2 leaves one whole character, and the odd byte is dropped. With 2 bytes there is
    // just the language code, which gives an empty text.
    EXPECT_EQ(PageText(Ucs2Page(2, u"abc"), 0x11, 5), u"a");
    EXPECT_EQ(PageText(Ucs2Page(2, u"abc"), 0x11, 2), u"");
    EXPECT_EQ(PageText(Ucs2Page(0, u"abc"), 0x48, 3), u"a");
    EXPECT_EQ(PageText({}, 0x0F, 0), u"");
}

TEST(CbPageText, SeptetsTo8BitKeepNinetyThreeCharacters) {
    std::vector<std::uint8_t> septets(CB_PAGE_TEXT_MAX, 'a');
    // The last of the 93 septets starts at bit 644, in octet 80, and ends in octet 81. A
    // conversion that stops one octet or one septet early would lose this letter.
    septets[92] = 'z';
    Bytes content(CB_PAGE_CONTENT_SIZE, 0);
    gsm_pack_7bit(content.data(), septets.data(), CB_PAGE_TEXT_MAX);
    char* text = cb_page_gsm7_to_8bit(content.data(), CB_PAGE_CONTENT_SIZE);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::strlen(text), 93u);
    EXPECT_EQ(text[92], 'z');
    os_block_dealloc(text);
}

TEST(Ucs2Bytes, BigEndianAnd8BitCopies) {
    const std::uint8_t be[] = {0x20, 0xAC, 0x00, 0x41};
    ucs2_char out[3] = {1, 1, 1};
    // The count is in characters, not bytes. The third place was set to 1, so the text compares
    // equal only if the copy adds a terminator there.
    sms_ucs2_be_copy(out, be, 2);
    EXPECT_EQ(S(out), u"\u20ACA");
    std::uint8_t low[2];
    // Only the low byte of each character is kept: the euro sign 0x20AC becomes 0xAC, not a
    // question mark as in the septet conversion. The way back therefore gives 0x00AC and not the
    // euro.
    sms_ucs2_to_8bit(out, 2, low);
    EXPECT_EQ(Bytes(low, low + 2), (Bytes{0xAC, 0x41}));
    ucs2_char wide[3] = {9, 9, 9};
    sms_8bit_to_ucs2(low, 2, wide);
    EXPECT_EQ(wide[0], 0xAC);
    EXPECT_EQ(wide[1], 0x41);
    EXPECT_EQ(wide[2], 9);  // no terminator
}

}  // namespace

}  // namespace sms_alphabet_test
