/*
 * Converts between the packed forms that a SIM or the network uses and the text the phone works
 * with: BCD numbers, 7-bit and UCS-2 text, SIM alpha identifiers and PLMN identities, with helpers
 * for bit fields and random numbers. The address decoders share one header parser and the address
 * encoders one nibble packer. The alpha identifier code first chooses a coding from the
 * characters, then measures or writes by it. State that outlives a call is the alphabet table
 * pointer, the random seed with its reseed count, and the home PLMN source. The alphabet table
 * must be loaded or set before gsm_alphabet_convert can translate, and the home source before
 * gsm_plmn_is_home can answer yes.
 */
#include "gsm_lib.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "coding.h"
#include "cs_radio_stubs.h"
#include "gsm_alphabet.h"
#include "host/fatal.h"
#include "hw_mdi.h"
#include "language_pack.h"
#include "os.h"
#include "os_mem.h"

namespace {

// ---- Tables ----

constexpr char kPlainDigits[16] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 0, 0, 0, 0, 0, 0};
// Indexed by nibble. The last entry is never looked up, because the decoders take nibble 0xF as
// the filler that ends a number.
constexpr char kExtendedDigits[16] = {'0', '1', '2', '3', '4', '5', '6', '7',
                                      '8', '9', '*', '#', 'a', 'b', 'c', 0};
constexpr gsm_ucs2 kExtendedDigits16[16] = {'0', '1', '2', '3', '4', '5', '6', '7',
                                            '8', '9', '*', '#', 'a', 'b', 'c', 0};
// Dial strings name nibbles 0xC to 0xE differently from address text. The index is the nibble, so
// the order must not change; DialNibble searches the same table backwards.
constexpr gsm_ucs2 kDialDigits[16] = {'0', '1', '2', '3', '4', '5', '6', '7',
                                      '8', '9', '*', '#', 'p', '?', 'e', 0};

// The meaning of code depends on the table: the code after an escape in kExtension, the same with
// bit 7 set in kCombined, and a plain default code in kLookAlike.
struct CodePair {
    std::uint8_t code;
    gsm_ucs2 ucs2;
};

// Extension table: {extension code, character}.
constexpr CodePair kExtension[10] = {
    {0x65, 0x20AC}, {0x14, '^'}, {0x1B, ' '}, {0x28, '{'}, {0x29, '}'},
    {0x2F, '\\'},   {0x3C, '['}, {0x3D, '~'}, {0x3E, ']'}, {0x40, '|'},
};

// Combined table: the default characters by code (no escape), then the
// extension characters with bit 7 on their code; ended by a zero character.
constexpr std::array<CodePair, 138> MakeCombined() {
    // 127 default characters, 10 extension characters and the end entry make 138; a change to
    // either set must change this size as well.
    std::array<CodePair, 138> t{};
    std::size_t n = 0;
    for (std::size_t code = 0; code < 128; ++code) {
        if (code == GSM_ESCAPE) continue;
        t[n++] = {static_cast<std::uint8_t>(code), gsm_default_alphabet[code]};
    }
    // Each code is the extension code with bit 7 set, so 0x14 becomes 0x94. These entries must
    // follow the default ones: a search for a space then meets the one-byte code 0x20 before 0x9B.
    constexpr CodePair ext[10] = {{0x94, '^'}, {0x9B, ' '}, {0xA8, '{'}, {0xA9, '}'}, {0xAF, '\\'},
                                  {0xBD, '~'}, {0xBC, '['}, {0xBE, ']'}, {0xC0, '|'}, {0xE5, 0x20AC}};
    for (const CodePair& p : ext) t[n++] = p;
    // Searches stop at the zero character, so a real entry must not hold one.
    t[n] = {0, 0};
    return t;
}
constexpr std::array<CodePair, 138> kCombined = MakeCombined();

// Characters outside the alphabet and the GSM character that looks like them.
constexpr CodePair kLookAlike[216] = {
    {0x10, 0x03B4}, {0x2A, 0x00D7}, {0x41, 0x00C0}, {0x41, 0x00C1}, {0x41, 0x00C2}, {0x41, 0x00C3},
    {0x45, 0x00C8}, {0x45, 0x00CA}, {0x45, 0x00CB}, {0x49, 0x00CC}, {0x49, 0x00CD}, {0x49, 0x00CE},
    {0x49, 0x00CF}, {0x4F, 0x00D2}, {0x4F, 0x00D3}, {0x4F, 0x00D4}, {0x4F, 0x00D5}, {0x55, 0x00D9},
    {0x55, 0x00DA}, {0x55, 0x00DB}, {0x59, 0x00DD}, {0x61, 0x00E1}, {0x61, 0x00E2}, {0x61, 0x00E3},
    {0x63, 0x00E7}, {0x65, 0x00EA}, {0x65, 0x00EB}, {0x69, 0x00ED}, {0x69, 0x00EE}, {0x69, 0x00EF},
    {0x6F, 0x00F3}, {0x6F, 0x00F4}, {0x6F, 0x00F5}, {0x75, 0x00FA}, {0x75, 0x00FB}, {0x79, 0x00FD},
    {0x79, 0x00FF}, {0x41, 0x0100}, {0x61, 0x0101}, {0x41, 0x0102}, {0x61, 0x0103}, {0x41, 0x0104},
    {0x61, 0x0105}, {0x43, 0x0106}, {0x63, 0x0107}, {0x43, 0x010C}, {0x63, 0x010D}, {0x44, 0x010E},
    {0x64, 0x010F}, {0x45, 0x0112}, {0x65, 0x0113}, {0x45, 0x0118}, {0x65, 0x0119}, {0x45, 0x011A},
    {0x65, 0x011B}, {0x47, 0x011E}, {0x67, 0x011F}, {0x47, 0x0122}, {0x67, 0x0123}, {0x49, 0x012E},
    {0x69, 0x012F}, {0x49, 0x0130}, {0x4B, 0x0136}, {0x6B, 0x0137}, {0x4C, 0x0139}, {0x6C, 0x013A},
    {0x4C, 0x013B}, {0x6C, 0x013C}, {0x4C, 0x013D}, {0x6C, 0x013E}, {0x4E, 0x0143}, {0x6E, 0x0144},
    {0x4E, 0x0145}, {0x6E, 0x0146}, {0x4E, 0x0147}, {0x6E, 0x0148}, {0x4F, 0x014C}, {0x6F, 0x014D},
    {0x4F, 0x0150}, {0x6F, 0x0151}, {0x52, 0x0154}, {0x72, 0x0155}, {0x52, 0x0156}, {0x72, 0x0157},
    {0x52, 0x0158}, {0x72, 0x0159}, {0x53, 0x015A}, {0x73, 0x015B}, {0x53, 0x015C}, {0x73, 0x015D},
    {0x53, 0x015E}, {0x73, 0x015F}, {0x53, 0x0160}, {0x73, 0x0161}, {0x54, 0x0162}, {0x74, 0x0163},
    {0x54, 0x0164}, {0x74, 0x0165}, {0x55, 0x0168}, {0x75, 0x0169}, {0x55, 0x016A}, {0x75, 0x016B},
    {0x55, 0x016C}, {0x75, 0x016D}, {0x55, 0x016E}, {0x75, 0x016F}, {0x55, 0x0170}, {0x75, 0x0171},
    {0x55, 0x0172}, {0x75, 0x0173}, {0x57, 0x0174}, {0x77, 0x0175}, {0x59, 0x0176}, {0x79, 0x0177},
    {0x59, 0x0178}, {0x5A, 0x0179}, {0x7A, 0x017A}, {0x5A, 0x017B}, {0x7A, 0x017C}, {0x5A, 0x017D},
    {0x7A, 0x017E}, {0x20, 0x00A0}, {0x63, 0x00A2}, {0x43, 0x00A9}, {0x3C, 0x00AB}, {0x2D, 0x00AD},
    {0x52, 0x00AE}, {0x32, 0x00B2}, {0x33, 0x00B3}, {0x27, 0x00B4}, {0x2E, 0x00B7}, {0x31, 0x00B9},
    {0x3E, 0x00BB}, {0x2F, 0x00F7}, {0x44, 0x00D0}, {0x64, 0x00F0}, {0x44, 0x0110}, {0x64, 0x0111},
    {0x48, 0x0126}, {0x68, 0x0127}, {0x69, 0x0131}, {0x4C, 0x0141}, {0x6C, 0x0142}, {0x54, 0x0166},
    {0x74, 0x0167}, {0x79, 0x00FE}, {0x27, 0x2018}, {0x27, 0x2019}, {0x2C, 0x201A}, {0x22, 0x201C},
    {0x22, 0x201D}, {0x22, 0x201E}, {0x2D, 0x2013}, {0x2D, 0x2014}, {0x2E, 0x2026}, {0x2E, 0x2022},
    {0x27, 0x2032}, {0x22, 0x2033}, {0x41, 0x0386}, {0x45, 0x0388}, {0x48, 0x0389}, {0x49, 0x038A},
    {0x4F, 0x038C}, {0x59, 0x038E}, {0x15, 0x038F}, {0x49, 0x0390}, {0x41, 0x0391}, {0x42, 0x0392},
    {0x45, 0x0395}, {0x5A, 0x0396}, {0x48, 0x0397}, {0x49, 0x0399}, {0x4B, 0x039A}, {0x4D, 0x039C},
    {0x4E, 0x039D}, {0x4F, 0x039F}, {0x50, 0x03A1}, {0x54, 0x03A4}, {0x59, 0x03A5}, {0x58, 0x03A7},
    {0x49, 0x03AA}, {0x59, 0x03AB}, {0x41, 0x03AC}, {0x45, 0x03AD}, {0x48, 0x03AE}, {0x49, 0x03AF},
    {0x59, 0x03B0}, {0x41, 0x03B1}, {0x42, 0x03B2}, {0x13, 0x03B3}, {0x45, 0x03B5}, {0x5A, 0x03B6},
    {0x48, 0x03B7}, {0x19, 0x03B8}, {0x49, 0x03B9}, {0x4B, 0x03BA}, {0x14, 0x03BB}, {0x4D, 0x03BC},
    {0x4E, 0x03BD}, {0x1A, 0x03BE}, {0x4F, 0x03BF}, {0x16, 0x03C0}, {0x50, 0x03C1}, {0x18, 0x03C2},
    {0x18, 0x03C3}, {0x54, 0x03C4}, {0x59, 0x03C5}, {0x12, 0x03C6}, {0x58, 0x03C7}, {0x17, 0x03C8},
    {0x15, 0x03C9}, {0x49, 0x03CA}, {0x59, 0x03CB}, {0x4F, 0x03CC}, {0x59, 0x03CD}, {0x15, 0x03CE},
};

// Name cleaning: control codes and the characters a name must not hold.
constexpr std::array<std::pair<std::uint8_t, std::uint8_t>, 41> MakeNameClean() {
    // 32 control codes, 7 characters that turn into a space and 2 with codes of their own fill the
    // 41 entries exactly.
    std::array<std::pair<std::uint8_t, std::uint8_t>, 41> t{};
    std::size_t n = 0;
    for (std::uint8_t c = 0; c < 0x20; ++c) t[n++] = {c, 0x20};
    for (std::uint8_t c : {0x27, 0x5C, 0x5E, 0x7B, 0x7C, 0x7D, 0x7E}) t[n++] = {c, 0x20};
    t[n++] = {0x5B, 0x06};
    t[n++] = {0x5D, 0x07};
    return t;
}
constexpr auto kNameClean = MakeNameClean();

// Borrowed, not owned: it points into the loaded chunk or at a caller's table, which must outlive
// its use. Null means no table, and conversion then gives fixed bytes.
const std::uint8_t* g_alphabet = nullptr;
// Carries the generator's state from one gsm_random call to the next.
std::uint32_t g_seed = 0;
// Raised each time a zero seed is found, so that successive restarts begin from different values:
// 1, then 2.
std::uint8_t g_reseeds = 0;
constexpr os_sem_id kSeedSemaphore = 33;

// The default code of a character, or -1.
int DefaultCode(gsm_ucs2 c) {
    // The escape code is passed over, so whatever the alphabet holds in that position is never
    // returned as an ordinary character.
    for (std::size_t code = 0; code < 128; ++code)
        if (code != GSM_ESCAPE && gsm_default_alphabet[code] == c) return static_cast<int>(code);
    return -1;
}

// The combined table's first entry for a character, or null.
const CodePair* CombinedByChar(gsm_ucs2 c) {
    // Bit 7 of the entry found tells the callers that the character takes two bytes, an escape and
    // a code.
    for (const CodePair& p : kCombined) {
        if (p.ucs2 == 0) break;
        if (p.ucs2 == c) return &p;
    }
    return nullptr;
}

// A code (an extension code with bit 7) as its character: an unknown
// extension as the default character, anything else unknown as a space.
gsm_ucs2 CombinedByCode(std::uint8_t code) {
    // The second round is for unknown extensions: 0xC1 is not in the table, so bit 7 is dropped
    // and 0x41 gives 'A'.
    for (int round = 0; round < 2; ++round) {
        for (const CodePair& p : kCombined) {
            if (p.ucs2 == 0) break;
            if (p.code == code) return p.ucs2;
        }
        // A plain code gains nothing from a second round. 0x80 stops here too and gives a space,
        // not the character of code 0.
        if (code <= 0x80) break;
        code = static_cast<std::uint8_t>(code & 0x7F);
    }
    return ' ';
}

bool IsDigit(gsm_ucs2 c) { return c >= '0' && c <= '9'; }
bool IsStarHash(gsm_ucs2 c) { return c == '*' || c == '#'; }

// The address nibble of a character, or -1.
int AddressNibble(unsigned c) {
    // Never returns 0xF, so text cannot produce a filler nibble in the middle of a number.
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    switch (c) {
    case '*': return 0xA;
    case '#': return 0xB;
    case 'a': return 0xC;
    case 'b': return 0xD;
    case 'c': return 0xE;
    default: return -1;
    }
}

int DialNibble(gsm_ucs2 c) {
    // The search ends before entry 15, since 0xF is the filler and its zero entry stands for no
    // character.
    for (int i = 0; i < 15; ++i)
        if (kDialDigits[i] == c) return i;
    return -1;
}

// The shared body of both address encoders over `count` characters.
template <typename Char>
std::uint8_t EncodeAddress(const Char* text, std::size_t count, std::uint8_t* number, std::uint8_t ton,
                           std::uint8_t size, std::uint8_t mode) {
    // The layout is length octet, type octet, then two digits per octet. The type goes in before
    // any room check, so number must have at least two octets whatever size says.
    number[1] = ton;
    std::size_t digits = 0;
    for (std::size_t i = 0; i < count; i += 2) {
        const std::size_t octet = i / 2;
        // The first digit octet needs a size of 3, the second a size of 4. On this failure the
        // length octet is not yet written, and number is left incomplete.
        if (static_cast<std::size_t>(size) < 3 + octet) return GSM_ADDR_NO_ROOM;
        const int low = AddressNibble(static_cast<unsigned>(text[i]));
        if (low < 0) return GSM_ADDR_BAD_CHAR;
        // Stays in the high nibble when the count is odd.
        int high = 0xF;
        if (i + 1 < count) {
            high = AddressNibble(static_cast<unsigned>(text[i + 1]));
            if (high < 0) return GSM_ADDR_BAD_CHAR;
            digits += 2;
        } else {
            digits += 1;
        }
        // The earlier digit takes the low nibble: "123" is stored as 0x21 0xF3.
        number[2 + octet] = static_cast<std::uint8_t>(low | high << 4);
    }
    // For "12345" there are 3 digit octets. The digit mode stores 5, the octet modes store 4
    // because they count the type octet, and the result is 5 octets used.
    const std::size_t octets = (digits + 1) / 2;
    if (mode == GSM_LEN_DIGITS)
        number[0] = static_cast<std::uint8_t>(digits);
    else if (mode == GSM_LEN_OCTETS_EMPTY && digits == 0)
        number[0] = 0;
    else
        number[0] = static_cast<std::uint8_t>(octets + 1);
    // Only the length octet is in use here. An empty number in the other modes still counts its
    // type octet and returns 2.
    if (mode == GSM_LEN_OCTETS_EMPTY && digits == 0) return 1;
    return static_cast<std::uint8_t>(octets + 2);
}

// The octet-3a group of a digit-count number: stepped over without counting,
// up to the octet with bit 7 set; never further than an address field's
// ten value octets.
const std::uint8_t* SkipOctet3aUncounted(const std::uint8_t* p) {
    // The octet with bit 7 set is the last of the group and is stepped over as well, leaving p on
    // the first digit octet.
    for (int i = 0; i < 10; ++i)
        if (*p++ & 0x80) break;
    return p;
}

// The parsed start of an address, filled by ReadAddressHead. digits points into the caller's
// number, so the result is valid only as long as that buffer. With present false the other fields
// keep their defaults.
struct AddressHead {
    bool present = false;  // a length above 0
    std::size_t octets = 0;  // digit octets left
    const std::uint8_t* digits = nullptr;
    bool international = false;
    bool has_3a = false;
    std::uint8_t octet3a = 0;
};

AddressHead ReadAddressHead(const std::uint8_t* number, std::uint8_t mode) {
    AddressHead h;
    std::uint8_t length = number[0];
    // Turns a digit count into the octet form, type octet included: 5 digits give (5 + 3) / 2 = 4.
    // A count of 0 gives 1, so in this mode even an empty number counts as present and its type is
    // read.
    if (mode == GSM_LEN_DIGITS) length = static_cast<std::uint8_t>((length + 3) / 2);
    if (length == 0) return h;
    h.present = true;
    const std::uint8_t ton = number[1];
    h.international = gsm_ton_is_international(ton);
    // Takes off the type octet, leaving the octets after it.
    length = static_cast<std::uint8_t>(length - 1);
    const std::uint8_t* p = number + 2;
    // Bit 7 clear in the type octet says that an octet 3a group comes before the digits.
    if (!(ton & 0x80)) {
        h.has_3a = true;
        h.octet3a = *p;
        // A digit count does not include octet 3a, so length must stay as it is. An octet count
        // does include it and has to shrink with each octet skipped.
        if (mode == GSM_LEN_DIGITS)
            p = SkipOctet3aUncounted(p);
        else
            p = gsm_bcd_skip_octet3a(p, &length);
    }
    h.octets = length;
    h.digits = p;
    return h;
}

// Tells whether user data under this coding scheme is counted in octets or in septets. 0x00 and
// 0xF0 mean septets; 0x04, 0x08, 0x20, 0xE0 and 0xF4 mean octets. The mask 0xEC ignores bits 4, 1
// and 0, so 0x15 is treated like 0x04.
bool DcsCountsOctets(std::uint8_t dcs) {
    return (dcs & 0xF4) == 0xF4 || (dcs & 0xE0) == 0x20 || (dcs & 0xF0) == 0xE0 || (dcs & 0xEC) == 0x04 ||
           (dcs & 0xEC) == 0x08;
}

}  // namespace

// ---- Numbers ----

void gsm_bcd_digits_to_ascii(char* text, const std::uint8_t* number) {
    int n = number[0];
    if (n > GSM_NUMBER_MAX_DIGITS) n = GSM_NUMBER_MAX_DIGITS;
    // A number without digits gives an empty string, not a lone plus sign.
    if (gsm_ton_is_international(number[1]) && n > 0) *text++ = '+';
    for (int i = 0; i < n; ++i) {
        const std::uint8_t octet = number[2 + i / 2];
        *text++ = kPlainDigits[i % 2 ? octet >> 4 : octet & 0xF];
    }
    *text = 0;
}

// The variant for a length octet that counts the type octet and the digit octets: length 4 allows
// 2 * (4 - 1) = 6 digits. The same limit and the same room for text apply.
void gsm_bcd_octets_to_ascii(char* text, const std::uint8_t* number) {
    if (number[0] == 0) {
        *text = 0;
        return;
    }
    int n = 2 * (number[0] - 1);
    if (n > GSM_NUMBER_MAX_DIGITS) n = GSM_NUMBER_MAX_DIGITS;
    if (gsm_ton_is_international(number[1]) && n > 0) *text++ = '+';
    for (int i = 0; i < n; i += 2) {
        const std::uint8_t octet = number[2 + i / 2];
        *text++ = kPlainDigits[octet & 0xF];
        // A filler in the high nibble marks an odd count of digits and ends the number.
        if ((octet >> 4) == 0xF) break;
        *text++ = kPlainDigits[octet >> 4];
    }
    *text = 0;
}

// The reverse of gsm_bcd_octets_to_ascii; returns the octets written. "+123" gives length 3, the
// international type, 0x21 and 0xF3, and the result is 4. Null or empty text writes a zero length
// and nothing else.
std::uint8_t gsm_ascii_to_bcd_octets(std::uint8_t* number, const char* text) {
    if (!text || !*text) {
        number[0] = 0;
        return 1;
    }
    const bool plus = text[0] == '+';
    const char* digits = plus ? text + 1 : text;
    std::size_t d = 0;
    while (d < 21 - (plus ? 1u : 0u) && digits[d]) ++d;
    // Digits beyond the limit are dropped without an error.
    if (d > GSM_NUMBER_MAX_DIGITS) d = GSM_NUMBER_MAX_DIGITS;
    number[0] = static_cast<std::uint8_t>((d + 1) / 2 + 1);
    number[1] = plus ? GSM_TON_INTERNATIONAL : GSM_TON_UNKNOWN;
    for (std::size_t i = 0; i < d; i += 2) {
        const int first = digits[i] - '0';
        // Characters are reduced to their low four bits and not checked, so the text after a
        // leading plus must consist of digits.
        const int second = i + 1 < d ? (digits[i + 1] & 0xF) : 0xF;
        number[2 + i / 2] = static_cast<std::uint8_t>((first & 0xF) | second << 4);
    }
    return static_cast<std::uint8_t>((d + 1) / 2 + 2);
}

std::uint8_t gsm_ascii_to_bcd_address(const char* text, std::uint8_t* number, std::uint8_t plan,
                                      std::uint8_t size, std::uint8_t mode) {
    // Bit 7 announces that no octet 3a follows. Bit 4, added below for a leading plus, makes the
    // type international: plan 1 gives 0x81 or 0x91.
    std::uint8_t ton = static_cast<std::uint8_t>(plan | 0x80);
    if (text[0] == '+') {
        ton = static_cast<std::uint8_t>(plan | 0x90);
        ++text;
    }
    return EncodeAddress(text, std::strlen(text), number, ton, size, mode);
}

// Decodes an address into at most size characters, ending zero included. Apart from
// GSM_ADDR_NO_ROOM the result comes from octet 3a: 0 when there is none, otherwise its bits 6 and
// 5. An absent number gives empty text and 0.
std::uint8_t gsm_bcd_address_to_ascii(const std::uint8_t* number, char* text, std::uint8_t size,
                                      std::uint8_t mode) {
    if (size == 0) return GSM_ADDR_NO_ROOM;
    char* const start = text;
    *text = 0;
    const AddressHead h = ReadAddressHead(number, mode);
    if (!h.present) return 0;
    std::uint8_t result = 0;
    bool plus = false;
    // With a size of 1 only the ending zero fits, so the sign is left out.
    if (h.international && size >= 2) {
        *text++ = '+';
        *text = 0;
        plus = true;
    }
    if (h.has_3a) {
        // An octet 3a of 0xA0 gives 1, which is returned along with the decoded digits. The value
        // 3 is reported as 2, and the digits are then not decoded.
        const std::uint8_t pi = (h.octet3a >> 5) & 3;
        if (pi == 3) return 2;
        result = pi;
    }
    // Takes back a plus sign that no digit would follow.
    if (h.octets == 0) {
        *start = 0;
        return result;
    }
    // The ending zero and the sign come out of size first: size 8 with a plus leaves 6 digits.
    const std::size_t room = size - 1u - (plus ? 1u : 0u);
    std::size_t written = 0;
    for (std::size_t i = 0; i < 2 * h.octets; ++i) {
        const std::uint8_t octet = h.digits[i / 2];
        const std::uint8_t nibble = i % 2 ? octet >> 4 : octet & 0xF;
        // Tested before the room, so a number that exactly fills text and then ends in a filler is
        // no error.
        if (nibble == 0xF) break;
        // The digits that fitted stay in text, properly ended, although the result reports the
        // lack of room.
        if (written == room) {
            *text = 0;
            return GSM_ADDR_NO_ROOM;
        }
        *text++ = kExtendedDigits[nibble];
        ++written;
    }
    *text = 0;
    return result;
}

// Steps over octets up to and including the first with bit 7 set, lowering the count for each:
// 0x00 0x80 with 5 remaining leaves 3. If none has the bit, it stops at 0 remaining, and the
// returned pointer is then past the field.
const std::uint8_t* gsm_bcd_skip_octet3a(const std::uint8_t* p, std::uint8_t* remaining) {
    while (*remaining > 0 && !(*p & 0x80)) {
        ++p;
        --*remaining;
    }
    if (*remaining > 0) {
        ++p;
        --*remaining;
    }
    return p;
}

// size is the capacity on entry and the octets used on success; a failure leaves it unchanged.
// Setting bit 7 of the type tells a decoder that digits follow directly, without octet 3a.
std::uint8_t gsm_ucs2_to_bcd_address(GSM_UCS2_TO_BCD_PARAMS* params) {
    const std::uint8_t result = EncodeAddress(params->source, params->char_count, params->number,
                                              static_cast<std::uint8_t>(params->ton_npi | 0x80),
                                              *params->size, params->mode);
    if (result == GSM_ADDR_NO_ROOM || result == GSM_ADDR_BAD_CHAR) return result;
    *params->size = result;
    return 1;
}

// count is the capacity on entry and the characters written on success; without enough room it
// keeps its old value. The text gets no ending zero, so the caller must go by count. The type
// octet is read before the length is looked at, so number needs two octets even when empty.
std::uint8_t gsm_bcd_address_to_ucs2(GSM_BCD_TO_UCS2_PARAMS* params) {
    const std::uint8_t* number = params->number;
    *params->ton_npi = static_cast<std::uint8_t>(number[1] & 0x7F);
    *params->indicator = 0;
    const AddressHead h = ReadAddressHead(number, params->mode);
    // Bits 6 and 5 of octet 3a move to bits 1 and 0, and its bits 1 and 0 move to bits 5 and 4:
    // 0xA3 becomes 0x31.
    if (h.has_3a)
        *params->indicator = static_cast<std::uint8_t>(((h.octet3a >> 5) & 3) | (h.octet3a & 3) << 4);
    const std::uint8_t maximum = *params->count;
    std::uint8_t written = 0;
    for (std::size_t i = 0; i < h.octets; ++i) {
        const std::uint8_t octet = h.digits[i];
        const std::uint8_t low = octet & 0xF;
        const std::uint8_t high = octet >> 4;
        // The filler test precedes the room test, so text that is exactly full is still a success
        // when the number ends here.
        if (low == 0xF) break;
        if (written == maximum) return GSM_ADDR_NO_ROOM;
        params->text[written++] = kExtendedDigits16[low];
        if (high == 0xF) break;
        if (written == maximum) return GSM_ADDR_NO_ROOM;
        params->text[written++] = kExtendedDigits16[high];
    }
    *params->count = written;
    return 1;
}

// Works in two passes: the first chooses the type from the start of the string, the second packs
// the characters. The output has no length octet; its size is returned. "*31#+49123" becomes the
// international type followed by 0x3A 0xB1 0x94 0x21 0xF3, 6 octets. An empty string returns 0
// without an error, so callers need error to tell the cases apart.
std::uint8_t gsm_dial_string_to_bcd(std::uint8_t* out, std::uint16_t capacity, const gsm_ucs2* dial,
                                    std::uint8_t* error) {
    *error = GSM_DIAL_OK;
    if (!dial || !dial[0]) return 0;
    std::uint8_t ton = GSM_TON_UNKNOWN;
    // Index of the one plus sign that the first pass accepts. It is expressed by the type and
    // skipped while packing; SIZE_MAX matches no index.
    std::size_t plus_at = SIZE_MAX;
    const gsm_ucs2 c0 = dial[0];
    if (IsStarHash(c0)) {
        std::size_t i = 0;
        while (IsStarHash(dial[i])) ++i;
        const gsm_ucs2 c = dial[i];
        // Nothing but stars and hashes before the end, 'e' or 'p': a plain code, not a number with
        // a type.
        if (c == 0 || c == 'e' || c == 'p') {
            ton = GSM_TON_NONE;
        } else if (c == '+') {
            *error = GSM_DIAL_BAD_PLUS;
            return 0;
        } else {
            while (IsDigit(dial[i]) || dial[i] == '?') ++i;
            // A second run of stars or hashes closes the service code, and what follows it decides
            // the type: "*100#" gets GSM_TON_NONE, "*31#0123" gets GSM_TON_UNKNOWN.
            if (IsStarHash(dial[i])) {
                const gsm_ucs2 next = dial[i + 1];
                if (next == 0 || next == '*' || next == 'e' || next == 'p') {
                    ton = GSM_TON_NONE;
                } else if (next == '+') {
                    // Index 19 is the last position where a plus after a service code is accepted.
                    if (i + 1 > 19) {
                        *error = GSM_DIAL_BAD_PLUS;
                        return 0;
                    }
                    ton = GSM_TON_INTERNATIONAL;
                    plus_at = i + 1;
                } else {
                    ton = GSM_TON_UNKNOWN;
                }
            } else if (dial[i] == '+') {
                *error = GSM_DIAL_BAD_PLUS;
                return 0;
            } else {
                ton = GSM_TON_NONE;
            }
        }
    } else if (c0 == '+') {
        // A leading plus must be followed by the number itself, not by a service code or another
        // plus.
        if (IsStarHash(dial[1]) || dial[1] == '+') {
            *error = GSM_DIAL_BAD_PLUS;
            return 0;
        }
        ton = GSM_TON_INTERNATIONAL;
        plus_at = 0;
    } else if (c0 == '?' || c0 == 'e' || c0 == 'p') {
        ton = GSM_TON_NONE;
    }
    // Checked after the type has been chosen, so a misplaced plus found there is reported first.
    // Lack of room shares the error code of a bad character.
    if (capacity < 1) {
        *error = GSM_DIAL_BAD_CHAR;
        return 0;
    }
    out[0] = ton;
    std::size_t nibbles = 0;
    for (std::size_t i = 0; dial[i]; ++i) {
        if (i == plus_at) continue;
        // Any plus other than the accepted one is an error. The output may be partly written by
        // then and must be ignored.
        if (dial[i] == '+') {
            *error = GSM_DIAL_BAD_PLUS;
            return 0;
        }
        const int nibble = DialNibble(dial[i]);
        if (nibble < 0) {
            *error = GSM_DIAL_BAD_CHAR;
            return 0;
        }
        // The type octet takes index 0, so a capacity of 11 holds 20 characters. The limit 0xFE
        // keeps the returned size within one byte.
        const std::size_t octet = 1 + nibbles / 2;
        if (octet >= capacity || octet > 0xFE) {
            *error = GSM_DIAL_BAD_CHAR;
            return 0;
        }
        // The first nibble of a pair brings a filler in the high half, which the second one
        // replaces. An odd count therefore ends correctly without a closing step.
        if (nibbles % 2 == 0)
            out[octet] = static_cast<std::uint8_t>(0xF0 | nibble);
        else
            out[octet] = static_cast<std::uint8_t>((out[octet] & 0x0F) | nibble << 4);
        ++nibbles;
    }
    return static_cast<std::uint8_t>(1 + (nibbles + 1) / 2);
}

// The reverse of gsm_dial_string_to_bcd, but with a length octet in front that counts the type
// octet. Returns the characters written without the ending zero; text that does not fit is cut,
// not refused.
std::uint16_t gsm_bcd_to_dial_string(const std::uint8_t* number, gsm_ucs2* text, std::uint16_t capacity) {
    if (capacity == 0) return 0;
    text[0] = 0;
    const std::uint8_t length = number[0];
    // Both 0 and 0xFF stand for no number. The longest length left, 254, gives 506 characters and
    // a plus sign, which chars can hold.
    if (length == 0 || length == 0xFF) return 0;
    gsm_ucs2 chars[2 * 255 + 2];
    std::size_t n = 0;
    bool service_plus = false;
    const std::uint8_t ton = number[1];
    if (ton != GSM_TON_NONE && gsm_ton_is_international(ton)) {
        // With a star or hash in front, the plus belongs behind the service code, so its place can
        // only be found once the characters are decoded.
        const std::uint8_t first = length >= 2 ? number[2] & 0xF : 0;
        if (first != 0xA && first != 0xB)
            chars[n++] = '+';
        else
            service_plus = true;
    }
    for (std::size_t i = 0; i + 1 < length; ++i) {
        const std::uint8_t octet = number[2 + i];
        const std::uint8_t low = octet & 0xF;
        if (low == 0xF) break;
        chars[n++] = kDialDigits[low];
        const std::uint8_t high = octet >> 4;
        if (high == 0xF) break;
        chars[n++] = kDialDigits[high];
    }
    // Walks over the leading stars and hashes (state 0), the digits (1) and the closing stars and
    // hashes (2). The first character after them gets the plus in front: "*31#49" becomes
    // "*31#+49". If the number breaks this pattern or ends earlier, no plus is shown.
    if (service_plus) {
        int state = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const gsm_ucs2 c = chars[i];
            const bool digit = IsDigit(c) || c == '?';
            if (state == 0) {
                if (digit)
                    state = 1;
                else if (!IsStarHash(c))
                    break;
            } else if (state == 1) {
                if (IsStarHash(c))
                    state = 2;
                else if (!digit)
                    break;
            } else if (!IsStarHash(c)) {
                // Moves the rest up by one place; the areas overlap, so memcpy would not do.
                std::memmove(chars + i + 1, chars + i, (n - i) * sizeof(gsm_ucs2));
                chars[i] = '+';
                ++n;
                break;
            }
        }
    }
    if (n > static_cast<std::size_t>(capacity - 1)) n = capacity - 1u;
    std::memcpy(text, chars, n * sizeof(gsm_ucs2));
    text[n] = 0;
    return static_cast<std::uint16_t>(n);
}

// ---- Alphabet and user data ----

std::uint16_t gsm_pack_7bit(std::uint8_t* octets, const std::uint8_t* codes, std::uint16_t septets) {
    return static_cast<std::uint16_t>(code_gsm7_pack(octets, codes, septets));
}

void gsm_unpack_7bit(std::uint8_t* codes, const std::uint8_t* octets, std::uint16_t septets) {
    code_gsm7_unpack(codes, octets, septets);
}

void gsm_alphabet_table_load() {
    PPM_CURSOR cursor;
    const std::uint8_t* section = nullptr;
    // Only a pointer into the chunk is kept, so the chunk must stay where it is. When none is
    // found the table becomes null and replaces an earlier one.
    const std::uint8_t* chunk = ppm_find_chunk(&cursor, &section, GSM_PPM_SECTION_GSMC, nullptr, PPM_ID_NEXT, 0);
    g_alphabet = chunk ? chunk + GSM_ALPHABET_TABLE_OFFSET : nullptr;
}

const std::uint8_t* gsm_alphabet_table() { return g_alphabet; }
void gsm_alphabet_table_set(const std::uint8_t* table) { g_alphabet = table; }

// Translates in place. The table's first 256 bytes serve the direction away from the phone, the
// next 256 the direction to it. Without a table the bytes become 0 or 0xFF, the end mark of the
// target form.
void gsm_alphabet_convert(std::uint8_t mode, std::uint8_t* bytes, std::uint16_t count) {
    for (std::uint16_t i = 0; i < count; ++i) {
        if (mode == GSM_CONVERT_TO_PHONE) {
            // The end mark 0xFF becomes the ending zero and stops the work, leaving later bytes
            // untouched. The other direction turns each zero into 0xFF and goes on for the whole
            // count.
            if (bytes[i] == 0xFF) {
                bytes[i] = 0;
                return;
            }
            bytes[i] = g_alphabet ? g_alphabet[256 + bytes[i]] : 0;
        } else {
            bytes[i] = bytes[i] == 0 ? 0xFF : g_alphabet ? g_alphabet[bytes[i]] : 0xFF;
        }
    }
}

// Returns a new block that the caller must give back with os_block_dealloc, and sets count to the
// characters in it. There is no ending zero. Null means empty input or no memory, and count is
// then unchanged.
gsm_ucs2* gsm_default_to_ucs2(const std::uint8_t* codes, std::uint16_t* count) {
    if (!codes || !count || *count == 0) return nullptr;
    // One character per code is the most that can come out, since an escape pair gives a single
    // character.
    auto* out = static_cast<gsm_ucs2*>(os_block_alloc(2u * *count));
    if (!out) return nullptr;
    std::uint16_t n = 0;
    for (std::uint16_t i = 0; i < *count; ++i) {
        std::uint8_t code = codes[i] & 0x7F;
        if (code == GSM_ESCAPE) {
            // An escape with no code after it is dropped.
            if (i + 1 == *count) break;
            const std::uint8_t next = codes[i + 1] & 0x7F;
            ++i;
            if (next == GSM_ESCAPE) {
                out[n++] = ' ';
                continue;
            }
            gsm_ucs2 extension = 0;
            for (const CodePair& p : kExtension)
                if (p.code == next) extension = p.ucs2;
            if (extension) {
                out[n++] = extension;
                continue;
            }
            // An unknown extension falls back to the default character: 0x1B 0x41 gives 'A'.
            code = next;
        }
        out[n++] = gsm_default_alphabet[code];
    }
    *count = n;
    return out;
}

// Returns the number of codes and hands a block of that size to the caller, who must free it. With
// a null result the call only counts. If the second allocation fails the count is still returned,
// so result has to be tested as well.
std::uint16_t gsm_ucs2_to_default(const gsm_ucs2* text, std::uint16_t count, std::uint8_t** result) {
    if (result) *result = nullptr;
    if (!text || count == 0) return 0;
    // Sized for the worst case, in which each character needs an escape and a code.
    auto* temp = static_cast<std::uint8_t*>(os_block_alloc(2u * count));
    if (!temp) return 0;
    std::uint16_t n = 0;
    for (std::uint16_t i = 0; i < count; ++i) {
        const gsm_ucs2 c = text[i];
        int code = DefaultCode(c);
        // A character outside the alphabet is tried as a look-alike, so U+0391 becomes 0x41, then
        // as an extension, so U+20AC becomes 0x1B 0x65. Anything else ends as a space.
        if (code < 0) {
            for (const CodePair& p : kLookAlike) {
                if (p.ucs2 == c) {
                    code = p.code;
                    break;
                }
            }
        }
        if (code >= 0) {
            temp[n++] = static_cast<std::uint8_t>(code);
            continue;
        }
        bool extension = false;
        for (const CodePair& p : kExtension) {
            if (p.ucs2 == c) {
                temp[n++] = GSM_ESCAPE;
                temp[n++] = p.code;
                extension = true;
                break;
            }
        }
        if (!extension) temp[n++] = 0x20;
    }
    if (result) {
        *result = static_cast<std::uint8_t*>(os_block_alloc(n));
        if (*result) std::memcpy(*result, temp, n);
    }
    os_block_dealloc(temp);
    return n;
}

void gsm_name_clean(std::uint8_t* bytes, std::uint8_t count) {
    for (std::uint8_t i = 0; i < count; ++i) {
        for (const auto& [from, to] : kNameClean) {
            if (bytes[i] == from) {
                bytes[i] = to;
                // The stop matters: 0x5B turns into 0x06, which is itself in the table and would
                // become a space if the search began again.
                break;
            }
        }
    }
}

// Converts a length given in the scheme's own unit into octets. Returns 1 when it fits; otherwise
// out is set to max_octets and the result is 0.
int gsm_ud_length_by_dcs(std::uint8_t dcs, std::uint16_t length, std::uint16_t max_octets, std::uint8_t* out) {
    if (DcsCountsOctets(dcs)) {
        if (length <= max_octets) {
            *out = static_cast<std::uint8_t>(length);
            return 1;
        }
        *out = static_cast<std::uint8_t>(max_octets);
        return 0;
    }
    // Eight septets fit in seven octets, so 140 octets allow 160 septets. The formula below rounds
    // up: 160 septets give 161 * 7 / 8 = 140 octets, and 1 septet gives 1.
    if (length > (max_octets * 8u) / 7u) {
        *out = static_cast<std::uint8_t>(max_octets);
        return 0;
    }
    *out = static_cast<std::uint8_t>(((length + 1u) * 7u) / 8u);
    return 1;
}

// Gives the most units that the octets can hold. This may exceed what was packed: 7 octets yield 8
// septets, even if only 7 were stored in them.
void gsm_ud_septets_by_dcs(std::uint8_t dcs, std::uint16_t octets, std::uint8_t* out) {
    *out = static_cast<std::uint8_t>(DcsCountsOctets(dcs) ? octets : (octets * 8u) / 7u);
}

// ---- SIM alpha identifiers ----

std::uint8_t gsm_alpha_id_coding(const gsm_ucs2* text) {
    if (!text) return GSM_ALPHA_DEFAULT;
    bool all_known = true;
    for (const gsm_ucs2* p = text; *p; ++p)
        if (!CombinedByChar(*p)) all_known = false;
    if (all_known) return GSM_ALPHA_DEFAULT;
    bool have_base = false;
    gsm_ucs2 base = 0;
    std::uint8_t coding = GSM_ALPHA_DEFAULT;
    for (const gsm_ucs2* p = text; *p; ++p) {
        // Characters with a default code are stored as that code under either base, so they do not
        // limit the choice. Extension characters do: U+20AC counts as block 0x2080.
        if (DefaultCode(*p) >= 0) continue;
        const gsm_ucs2 block = static_cast<gsm_ucs2>(*p & 0xFF80);
        if (!have_base) {
            have_base = true;
            base = block;
            // The one-byte base holds bits 14 to 7, so bit 15 must be clear. Higher blocks take
            // the two-byte base, one octet more.
            coding = block < 0x8000 ? GSM_ALPHA_BASE8 : GSM_ALPHA_BASE16;
        } else if (block != base) {
            return GSM_ALPHA_UCS2;
        }
    }
    return coding;
}

namespace {

// Octets the text needs in the given coding, without an end mark. The based codings add a head of
// 3 or 4 octets: the coding, the count and the base. In the default coding an extension character
// takes two.
std::uint32_t AlphaIdNeed(const gsm_ucs2* text, std::uint8_t coding) {
    const std::uint32_t chars = gsm_ucs2_length(text);
    switch (coding) {
    case GSM_ALPHA_UCS2: return 2 * chars + 1;
    case GSM_ALPHA_BASE8: return chars + 3;
    case GSM_ALPHA_BASE16: return chars + 4;
    default: {
        std::uint32_t need = 0;
        for (const gsm_ucs2* p = text; *p; ++p) {
            const CodePair* e = CombinedByChar(*p);
            need += e && (e->code & 0x80) ? 2 : 1;
        }
        return need;
    }
    }
}

// Content bytes of a stored identifier, without its end mark.
std::uint32_t AlphaIdContent(const std::uint8_t* id) {
    switch (id[0]) {
    case GSM_ALPHA_UCS2: {
        // Moves in whole characters from octet 1, so an 0xFF that ends one character and an 0xFF
        // that starts the next are not taken for the end mark. The identifier must have its mark,
        // as nothing else stops the loop.
        std::uint32_t i = 1;
        while (!(id[i] == 0xFF && id[i + 1] == 0xFF)) i += 2;
        return i;
    }
    case GSM_ALPHA_BASE8: return id[1] + 3u;
    case GSM_ALPHA_BASE16: return id[1] + 4u;
    default: {
        std::uint32_t i = 0;
        while (id[i] != 0xFF) ++i;
        return i;
    }
    }
}

}  // namespace

// Returns 1 with the octets left over, or 0 with the octets that are lacking. The end mark is not
// counted, so text that fills the field exactly fits. Null text returns 0 and leaves both outputs
// alone.
int gsm_alpha_id_space(std::uint16_t field_size, const gsm_ucs2* text, std::uint16_t* difference,
                       std::uint8_t* coding) {
    if (!text) return 0;
    *coding = gsm_alpha_id_coding(text);
    const std::uint32_t need = AlphaIdNeed(text, *coding);
    if (need <= field_size) {
        *difference = static_cast<std::uint16_t>(field_size - need);
        return 1;
    }
    *difference = static_cast<std::uint16_t>(need - field_size);
    return 0;
}

// The same answer for an identifier that is already coded. It is measured by its own count or end
// mark, so one of them must be valid.
int gsm_alpha_id_fits(std::uint16_t field_size, const std::uint8_t* alpha_id, std::uint16_t* difference) {
    if (!alpha_id) return 0;
    const std::uint32_t content = AlphaIdContent(alpha_id);
    if (content <= field_size) {
        *difference = static_cast<std::uint16_t>(field_size - content);
        return 1;
    }
    *difference = static_cast<std::uint16_t>(content - field_size);
    return 0;
}

std::uint16_t gsm_alpha_id_size(const std::uint8_t* alpha_id) {
    if (!alpha_id) return 0;
    const std::uint32_t content = AlphaIdContent(alpha_id);
    // Adds the end mark: two octets for UCS-2, one for the default coding, none for the based
    // codings, which carry a count instead.
    switch (alpha_id[0]) {
    case GSM_ALPHA_UCS2: return static_cast<std::uint16_t>(content + 2);
    case GSM_ALPHA_BASE8:
    case GSM_ALPHA_BASE16: return static_cast<std::uint16_t>(content);
    default: return static_cast<std::uint16_t>(content + 1);
    }
}

// dst must hold gsm_alpha_id_size octets, end mark included. A null identifier leaves dst
// unchanged.
void gsm_alpha_id_copy_all(std::uint8_t* dst, const std::uint8_t* alpha_id) {
    if (!alpha_id) return;
    std::memcpy(dst, alpha_id, gsm_alpha_id_size(alpha_id));
}

// Copies at most max_size octets of content and shortens what does not fit. The end mark is not
// part of that limit, so dst needs up to two octets more than max_size.
void gsm_alpha_id_copy(std::uint8_t* dst, const std::uint8_t* alpha_id, std::uint16_t max_size) {
    if (!alpha_id) return;
    if (max_size == 0) {
        dst[0] = 0xFF;
        return;
    }
    switch (alpha_id[0]) {
    case GSM_ALPHA_UCS2: {
        std::uint32_t i = 1;
        dst[0] = GSM_ALPHA_UCS2;
        // Copies whole characters only, so a shortened text never ends in half of one.
        while (i + 1 < max_size && !(alpha_id[i] == 0xFF && alpha_id[i + 1] == 0xFF)) {
            dst[i] = alpha_id[i];
            dst[i + 1] = alpha_id[i + 1];
            i += 2;
        }
        dst[i] = 0xFF;
        dst[i + 1] = 0xFF;
        return;
    }
    case GSM_ALPHA_BASE8:
    case GSM_ALPHA_BASE16: {
        const std::uint32_t head = alpha_id[0] == GSM_ALPHA_BASE8 ? 3 : 4;
        if (alpha_id[1] + head <= max_size) {
            std::memcpy(dst, alpha_id, alpha_id[1] + head);
        } else if (max_size >= head) {
            dst[0] = alpha_id[0];
            dst[1] = static_cast<std::uint8_t>(max_size - head);
            std::memcpy(dst + 2, alpha_id + 2, max_size - 2u);
        } else {
            // Not even the head fits, so an empty identifier is stored.
            dst[0] = 0xFF;
        }
        return;
    }
    default: {
        std::uint32_t i = 0;
        while (i < max_size && alpha_id[i] != 0xFF) {
            dst[i] = alpha_id[i];
            ++i;
        }
        dst[i] = 0xFF;
        return;
    }
    }
}

// Writes the identifier in the coding gsm_alpha_id_coding picks and sets length to the octets
// written, end mark included. Nothing limits the output, so the caller must provide the room, for
// which gsm_alpha_id_space gives the content size.
void gsm_ucs2_to_alpha_id(const gsm_ucs2* text, std::uint8_t* dst, std::uint16_t* length) {
    const std::uint8_t coding = gsm_alpha_id_coding(text);
    std::uint32_t n = 0;
    const std::uint32_t chars = gsm_ucs2_length(text);
    switch (coding) {
    case GSM_ALPHA_DEFAULT:
        for (const gsm_ucs2* p = text; *p; ++p) {
            const CodePair* e = CombinedByChar(*p);
            if (!e) continue;
            // Bit 7 marks an extension entry: U+20AC has code 0xE5 and is written as 0x1B 0x65.
            if (e->code & 0x80) {
                dst[n++] = GSM_ESCAPE;
                dst[n++] = static_cast<std::uint8_t>(e->code & 0x7F);
            } else {
                dst[n++] = e->code;
            }
        }
        dst[n++] = 0xFF;
        break;
    case GSM_ALPHA_UCS2:
        dst[n++] = GSM_ALPHA_UCS2;
        for (const gsm_ucs2* p = text; *p; ++p) {
            dst[n++] = static_cast<std::uint8_t>(*p >> 8);
            dst[n++] = static_cast<std::uint8_t>(*p);
        }
        dst[n++] = 0xFF;
        dst[n++] = 0xFF;
        break;
    default: {
        gsm_ucs2 base = 0;
        // The first character without a default code supplies the base. The coding choice has
        // already made sure that the others like it share its block.
        for (const gsm_ucs2* p = text; *p; ++p) {
            if (DefaultCode(*p) < 0) {
                base = static_cast<gsm_ucs2>(*p & 0xFF80);
                break;
            }
        }
        dst[n++] = coding;
        // The count is a single octet, so text is cut at 255 characters; the loop below keeps the
        // same limit.
        dst[n++] = chars >= 256 ? 0xFF : static_cast<std::uint8_t>(chars);
        if (coding == GSM_ALPHA_BASE8) {
            // U+0430 has base 0x0400, which is stored as 0x08, and the character itself becomes
            // 0xB0. Reading shifts 0x08 back by 7 and adds 0x30.
            dst[n++] = static_cast<std::uint8_t>(base >> 7);
        } else {
            dst[n++] = static_cast<std::uint8_t>(base >> 8);
            dst[n++] = static_cast<std::uint8_t>(base);
        }
        std::uint32_t written = 0;
        for (const gsm_ucs2* p = text; *p && written < 255; ++p, ++written) {
            const int code = DefaultCode(*p);
            // Bit 7 separates the two kinds: clear for a default code, set for an offset from the
            // base.
            dst[n++] = code >= 0 ? static_cast<std::uint8_t>(code) : static_cast<std::uint8_t>((*p & 0xFF) | 0x80);
        }
        break;
    }
    }
    *length = static_cast<std::uint16_t>(n);
}

// Reads any of the codings and stops at the end of the field even when the end mark is missing.
// text needs field_size + 1 characters, since the default coding can give one per octet. A null or
// empty field gives empty text.
void gsm_alpha_id_to_ucs2(const std::uint8_t* alpha_id, std::uint16_t field_size, gsm_ucs2* text) {
    std::uint32_t n = 0;
    text[0] = 0;
    if (!alpha_id || field_size == 0) return;
    const std::uint8_t coding = alpha_id[0];
    if (coding == GSM_ALPHA_UCS2) {
        if (field_size > 2) {
            // An odd octet at the end of the field is ignored.
            for (std::uint32_t i = 1; i + 1 < field_size; i += 2) {
                if (alpha_id[i] == 0xFF && alpha_id[i + 1] == 0xFF) break;
                text[n++] = static_cast<gsm_ucs2>(alpha_id[i] << 8 | alpha_id[i + 1]);
            }
        }
    } else if (coding == GSM_ALPHA_BASE8 || coding == GSM_ALPHA_BASE16) {
        const std::uint32_t head = coding == GSM_ALPHA_BASE8 ? 3 : 4;
        if (field_size > head) {
            std::uint32_t count = alpha_id[1];
            // The count comes from stored data, so it is cut to the octets the field really has
            // behind the head.
            if (count > field_size - head) count = field_size - head;
            const gsm_ucs2 base = coding == GSM_ALPHA_BASE8 ? static_cast<gsm_ucs2>(alpha_id[2] << 7)
                                                             : static_cast<gsm_ucs2>(alpha_id[2] << 8 | alpha_id[3]);
            const std::uint8_t* bytes = alpha_id + head;
            for (std::uint32_t i = 0; i < count; ++i) {
                const std::uint8_t b = bytes[i];
                // An octet with bit 7 is an offset from the base. An escape joins the next octet
                // to one character; as the very last octet it has no partner and shows as a space.
                if (b & 0x80)
                    text[n++] = static_cast<gsm_ucs2>(base + (b & 0x7F));
                else if (b == GSM_ESCAPE && i + 1 < count)
                    text[n++] = CombinedByCode(static_cast<std::uint8_t>(bytes[++i] | 0x80));
                else
                    text[n++] = CombinedByCode(b);
            }
        }
    } else {
        for (std::uint32_t i = 0; i < field_size && alpha_id[i] != 0xFF; ++i) {
            const std::uint8_t b = alpha_id[i];
            if (b == GSM_ESCAPE) {
                // In the default coding an escape before the end mark or the field's end is
                // dropped and ends the text.
                if (i + 1 >= field_size || alpha_id[i + 1] == 0xFF) break;
                text[n++] = CombinedByCode(static_cast<std::uint8_t>(alpha_id[++i] | 0x80));
            } else {
                text[n++] = CombinedByCode(b);
            }
        }
    }
    text[n] = 0;
}

// ---- PLMN ----

int gsm_plmn_equal(const std::uint8_t* a, const std::uint8_t* b) {
    if (a[2] != b[2] || a[0] != b[0] || (a[1] & 0xF) != (b[1] & 0xF)) return 0;
    if (a[1] == b[1]) return 1;
    const std::uint8_t da = a[1] >> 4, db = b[1] >> 4;
    return (da == 0xF && db == 0) || (da == 0 && db == 0xF);
}

int gsm_plmn_compare(const std::uint8_t* first_mcc_mnc, const std::uint8_t* second_mcc_mnc) {
    HOST_ASSERT((first_mcc_mnc != NULL) && (second_mcc_mnc != NULL));
    return gsm_plmn_equal(first_mcc_mnc, second_mcc_mnc);
}

// The three PLMN octets are compared with that tolerance, the two octets behind them exactly.
int gsm_lai_equal(const std::uint8_t* a, const std::uint8_t* b) {
    return gsm_plmn_equal(a, b) && a[3] == b[3] && a[4] == b[4];
}

// For these country codes gsm_plmn_to_mcc_mnc always reports a three-digit MNC.
int gsm_mcc_is_pcs1900(std::uint16_t mcc) { return mcc == 302 || (mcc >= 310 && mcc <= 316); }

// Digits are stored low nibble first: 0x62 0xF2 0x10 gives country 262, network 1 and the result
// 2. The digit count is needed to tell network 01 from 001.
std::uint8_t gsm_plmn_to_mcc_mnc(const std::uint8_t* plmn, std::uint16_t* country_code,
                                 std::uint16_t* network_code) {
    HOST_ASSERT((plmn != NULL) && (country_code != NULL) && (network_code != NULL));
    const unsigned mcc = (plmn[0] & 0xF) * 100u + (plmn[0] >> 4) * 10u + (plmn[1] & 0xF);
    const unsigned m1 = plmn[2] & 0xF, m2 = plmn[2] >> 4, m3 = plmn[1] >> 4;
    unsigned mnc;
    std::uint8_t digits;
    if (m3 == 0xF && !gsm_mcc_is_pcs1900(static_cast<std::uint16_t>(mcc))) {
        mnc = m1 * 10 + m2;
        digits = 2;
    } else {
        // A missing third digit reads as 0 here: 0x13 0xF0 0x14 gives country 310 and network 410
        // with three digits.
        mnc = m1 * 100 + m2 * 10 + (m3 > 9 ? 0 : m3);
        digits = 3;
    }
    // Nibbles above 9 are not refused one by one; once either total exceeds 999, both codes become
    // 999. Octets of 0xFF give 1665 and end here.
    if (mcc > 999 || mnc > 999) {
        *country_code = 999;
        *network_code = 999;
    } else {
        *country_code = static_cast<std::uint16_t>(mcc);
        *network_code = static_cast<std::uint16_t>(mnc);
    }
    return digits;
}

int gsm_plmn_same_country(const std::uint8_t* a, const std::uint8_t* b) {
    std::uint16_t mcc_a = 0, mcc_b = 0, mnc = 0;
    gsm_plmn_to_mcc_mnc(a, &mcc_a, &mnc);
    gsm_plmn_to_mcc_mnc(b, &mcc_b, &mnc);
    // The codes 310 to 316 are treated as a single country; 302 is not among them.
    return mcc_a == mcc_b || (mcc_a >= 310 && mcc_a <= 316 && mcc_b >= 310 && mcc_b <= 316);
}

namespace {
// Named by the SIM card server's task, read by the network server's.
std::atomic<gsm_home_plmn_source> g_home_plmn{nullptr};
}  // namespace

void gsm_home_plmn_source_set(gsm_home_plmn_source source) { g_home_plmn.store(source); }

// Asks the registered source for the home PLMN and compares p with it. Without a source, or when
// the source has no answer, the result is 0. The pointer is loaded once, so the test and the call
// use the same source.
int gsm_plmn_is_home(const std::uint8_t* p) {
    std::uint8_t h[3];
    const gsm_home_plmn_source source = g_home_plmn.load();
    if (!source || !source(h)) return 0;
    if (p[2] != h[2] || p[0] != h[0] || (p[1] & 0xF) != (h[1] & 0xF)) return 0;
    // A missing third digit in p matches any home network with the same first digits, except for
    // countries 302 and 310 to 316, where the home digit must be 0.
    if ((p[1] >> 4) == 0xF) {
        // Tests the raw nibbles: 0x13 with a low nibble of 0 to 6 is 310 to 316, and 0x03 with 2
        // is 302.
        const bool pcs = (p[0] == 0x13 && (p[1] & 0xF) <= 6) || (p[0] == 0x03 && (p[1] & 0xF) == 2);
        return pcs ? (h[1] >> 4) == 0 : 1;
    }
    // Stricter than gsm_plmn_equal: a third digit of 0 in p does not match a home PLMN that has
    // none.
    return p[1] == h[1];
}

// ---- Other helpers ----

void gsm_uint16_swap(std::uint16_t* uint16_buffer, std::uint16_t count) {
    HOST_ASSERT(uint16_buffer != NULL);
    for (std::uint16_t i = 0; i < count; ++i)
        uint16_buffer[i] = static_cast<std::uint16_t>(uint16_buffer[i] << 8 | uint16_buffer[i] >> 8);
}

std::uint16_t gsm_ucs2_length(const gsm_ucs2* text) {
    std::uint16_t n = 0;
    while (text[n]) ++n;
    return n;
}

// Size in octets with the ending zero: 3 characters give 8.
std::uint16_t gsm_ucs2_size(const gsm_ucs2* text) {
    return static_cast<std::uint16_t>(2 * gsm_ucs2_length(text) + 2);
}

gsm_ucs2* gsm_ucs2_copy(gsm_ucs2* dst, const gsm_ucs2* src) {
    std::size_t i = 0;
    // The test follows the copy, so the ending zero is copied too.
    do dst[i] = src[i];
    while (src[i++]);
    return dst;
}

// Fills the rest of the n places with zeros. If src has n or more characters, dst gets no ending
// zero.
gsm_ucs2* gsm_ucs2_ncopy(gsm_ucs2* dst, const gsm_ucs2* src, std::uint16_t n) {
    std::uint16_t i = 0;
    for (; i < n && src[i]; ++i) dst[i] = src[i];
    for (; i < n; ++i) dst[i] = 0;
    return dst;
}

// Unlike gsm_ucs2_ncopy this always ends the text, so dst needs its present length plus n + 1
// places.
gsm_ucs2* gsm_ucs2_ncat(gsm_ucs2* dst, const gsm_ucs2* src, std::uint16_t n) {
    gsm_ucs2* p = dst + gsm_ucs2_length(dst);
    for (std::uint16_t i = 0; i < n && src[i]; ++i) *p++ = src[i];
    *p = 0;
    return dst;
}

int gsm_bit_count(std::uint32_t value) {
    int n = 0;
    // Each step clears the lowest set bit, so the loop runs once per set bit: 12 goes to 8, then
    // to 0, and gives 2.
    for (; value; value &= value - 1) ++n;
    return n;
}

// Reads count bits, at most 8, highest bit first, and moves the cursor on. position is the number
// of bits not yet read in the current octet, 8 for a fresh one. Each octet is combined with mask
// by exclusive or before its bits are taken.
std::uint8_t gsm_bits_get(const std::uint8_t** octet, std::uint8_t* position, std::uint8_t count,
                          std::uint8_t mask) {
    const unsigned b = (**octet ^ mask) & 0xFFu;
    const int d = static_cast<int>(*position) - count;
    unsigned value;
    if (d >= 0) {
        value = (b >> d) & ((1u << count) - 1);
    } else {
        const unsigned next = ((*octet)[1] ^ mask) & 0xFFu;
        // The field runs into the next octet: with position 3 and count 5, the low 3 bits move up
        // by 2 and the top 2 bits of the next octet fill in below.
        value = ((b & ((1u << *position) - 1)) << -d) + ((next >> (8 + d)) & ((1u << -d) - 1));
    }
    int pos = d;
    // Keeps position within 1 to 8: a used-up octet moves the cursor to the next one at 8.
    if (pos <= 0) {
        pos += 8;
        ++*octet;
    }
    *position = static_cast<std::uint8_t>(pos);
    return static_cast<std::uint8_t>(value);
}

// Writes with the same cursor as gsm_bits_get. value must have no bits above count, as they would
// be mixed into the bits already there. The result is 1 when this call began a new octet, which
// lets a caller count the octets used.
int gsm_bits_put(std::uint8_t** octet, std::uint8_t* position, std::uint8_t value, std::uint8_t count) {
    const int d = static_cast<int>(*position) - count;
    const bool fresh = *position == 8;
    // Keeps the bits written earlier and clears the rest: position 3 keeps the upper 5 bits, and a
    // fresh octet is cleared completely.
    const unsigned keep = *position >= 8 ? 0u : (0xFFu << *position) & 0xFFu;
    unsigned b = **octet & keep;
    bool spilled = false;
    if (d >= 0) {
        b |= (static_cast<unsigned>(value) << d) & 0xFFu;
        **octet = static_cast<std::uint8_t>(b);
    } else {
        // With position 3 and count 5, the upper 3 bits of value go here and its lower 2 bits to
        // the top of the next octet, whose old content is lost.
        b |= static_cast<unsigned>(value) >> -d;
        **octet = static_cast<std::uint8_t>(b);
        (*octet)[1] = static_cast<std::uint8_t>(static_cast<unsigned>(value) << (8 + d));
        spilled = true;
    }
    int pos = d;
    if (pos <= 0) {
        pos += 8;
        ++*octet;
    }
    *position = static_cast<std::uint8_t>(pos);
    return fresh || spilled;
}

// Returns a value from 0 to n - 1; n = 0 gives 0 and avoids a division by zero. Each call advances
// the seed by one multiply-and-add step.
std::uint32_t gsm_random(std::uint32_t n) {
    if (n == 0) return 0;
    // Held from loading the seed to taking the result, so tasks calling at the same time do not
    // work from the same seed. A return added in between would have to release it.
    os_sem_reserve(kSeedSemaphore);
    gsm_seed_load(&g_seed, 2);
    // A zero seed would cancel the multiplier, and the next seed would be 0x3039 whatever the
    // frame number.
    if (g_seed == 0) g_seed = ++g_reseeds;
    const std::uint32_t frames = hw_mdi_frame_number_get();
    // The frame number is the multiplier, so the sequence depends on when the calls come. A
    // reading of all ones is replaced by a fixed multiplier.
    const std::uint32_t multiplier = frames == 0xFFFFFFFFu ? 0x41C64E6Du : frames;
    g_seed = g_seed * multiplier + 0x3039u;
    gsm_seed_store(&g_seed, 2);
    const std::uint32_t result = g_seed % n;
    os_sem_release(kSeedSemaphore);
    return result;
}

void gsm_random_seed_set(std::uint32_t seed) { g_seed = seed; }
