// The GSM default alphabet, data coding schemes, address fields, cell
// broadcast page text, number checks and white space.
#include "sms_alphabet.h"

#include <array>
#include <cstring>

#include "gsm_lib.h"
#include "os_mem.h"
#include "sms_trace.h"
#include "text.h"

namespace {

// The basic table, indexed by septet: the GSM 03.38 default alphabet with
// c cedilla (small) at 0x09 and no character for the escape.
constexpr std::array<ucs2_char, 128> kBasic = {
    0x0040, 0x00A3, 0x0024, 0x00A5, 0x00E8, 0x00E9, 0x00F9, 0x00EC,  // 0x00
    0x00F2, 0x00E7, 0x000A, 0x00D8, 0x00F8, 0x000D, 0x00C5, 0x00E5,  // 0x08
    0x0394, 0x005F, 0x03A6, 0x0393, 0x039B, 0x03A9, 0x03A0, 0x03A8,  // 0x10
    0x03A3, 0x0398, 0x039E, 0x0000, 0x00C6, 0x00E6, 0x00DF, 0x00C9,  // 0x18
    0x0020, 0x0021, 0x0022, 0x0023, 0x00A4, 0x0025, 0x0026, 0x0027,  // 0x20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 0x28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 0x30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 0x38
    0x00A1, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 0x40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 0x48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 0x50
    0x0058, 0x0059, 0x005A, 0x00C4, 0x00D6, 0x00D1, 0x00DC, 0x00A7,  // 0x58
    0x00BF, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 0x60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 0x68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 0x70
    0x0078, 0x0079, 0x007A, 0x00E4, 0x00F6, 0x00F1, 0x00FC, 0x00E0,  // 0x78
};

struct Pair {
    std::uint8_t code;
    ucs2_char ch;
};

// The extension table: the septet after the escape and its character.
constexpr std::array<Pair, 10> kExtension = {{
    {0x65, 0x20AC}, {0x14, 0x005E}, {0x1B, 0x0020}, {0x28, 0x007B}, {0x29, 0x007D},
    {0x2F, 0x005C}, {0x3C, 0x005B}, {0x3D, 0x007E}, {0x3E, 0x005D}, {0x40, 0x007C},
}};

// Look-alike characters sent as a basic septet.
constexpr Pair kLookAlike[] = {
    {0x10, 0x03B4},
    {0x12, 0x03C6},
    {0x13, 0x03B3},
    {0x14, 0x03BB},
    {0x15, 0x038F}, {0x15, 0x03C9}, {0x15, 0x03CE},
    {0x16, 0x03C0},
    {0x17, 0x03C8},
    {0x18, 0x03C2}, {0x18, 0x03C3},
    {0x19, 0x03B8},
    {0x1A, 0x03BE},
    {0x2A, 0x00D7},
    {0x41, 0x00C0}, {0x41, 0x00C1}, {0x41, 0x00C2}, {0x41, 0x00C3}, {0x41, 0x0100}, {0x41, 0x0102},
    {0x41, 0x0104}, {0x41, 0x0386}, {0x41, 0x0391}, {0x41, 0x03AC}, {0x41, 0x03B1},
    {0x42, 0x0392}, {0x42, 0x03B2},
    {0x43, 0x00C7}, {0x43, 0x0106}, {0x43, 0x0108}, {0x43, 0x010A}, {0x43, 0x010C},
    {0x44, 0x010E}, {0x44, 0x0110},
    {0x45, 0x00C8}, {0x45, 0x00CA}, {0x45, 0x00CB}, {0x45, 0x00D0}, {0x45, 0x0112}, {0x45, 0x0114},
    {0x45, 0x0116}, {0x45, 0x0118}, {0x45, 0x011A}, {0x45, 0x0388}, {0x45, 0x0395}, {0x45, 0x03AD},
    {0x45, 0x03B5},
    {0x47, 0x011C}, {0x47, 0x011E}, {0x47, 0x0120}, {0x47, 0x0122},
    {0x48, 0x0124}, {0x48, 0x0126}, {0x48, 0x0389}, {0x48, 0x0397}, {0x48, 0x03AE}, {0x48, 0x03B7},
    {0x49, 0x00CC}, {0x49, 0x00CD}, {0x49, 0x00CE}, {0x49, 0x00CF}, {0x49, 0x0128}, {0x49, 0x012A},
    {0x49, 0x012C}, {0x49, 0x012E}, {0x49, 0x0130}, {0x49, 0x038A}, {0x49, 0x0390}, {0x49, 0x0399},
    {0x49, 0x03AA}, {0x49, 0x03AF}, {0x49, 0x03B9}, {0x49, 0x03CA},
    {0x4A, 0x0134},
    {0x4B, 0x0136}, {0x4B, 0x039A}, {0x4B, 0x03BA},
    {0x4C, 0x0139}, {0x4C, 0x013B}, {0x4C, 0x013D}, {0x4C, 0x013F}, {0x4C, 0x0141},
    {0x4D, 0x039C}, {0x4D, 0x03BC},
    {0x4E, 0x0143}, {0x4E, 0x0145}, {0x4E, 0x0147}, {0x4E, 0x039D}, {0x4E, 0x03BD},
    {0x4F, 0x00D2}, {0x4F, 0x00D3}, {0x4F, 0x00D4}, {0x4F, 0x00D5}, {0x4F, 0x014C}, {0x4F, 0x014E},
    {0x4F, 0x038C}, {0x4F, 0x039F}, {0x4F, 0x03BF}, {0x4F, 0x03CC},
    {0x50, 0x03A1}, {0x50, 0x03C1},
    {0x52, 0x0154}, {0x52, 0x0156}, {0x52, 0x0158},
    {0x53, 0x015A}, {0x53, 0x015C}, {0x53, 0x015E}, {0x53, 0x0160},
    {0x54, 0x0162}, {0x54, 0x0164}, {0x54, 0x0166}, {0x54, 0x03A4}, {0x54, 0x03C4},
    {0x55, 0x00D9}, {0x55, 0x00DA}, {0x55, 0x00DB}, {0x55, 0x0168}, {0x55, 0x016A}, {0x55, 0x016C},
    {0x55, 0x016E}, {0x55, 0x0172},
    {0x58, 0x03A7}, {0x58, 0x03C7},
    {0x59, 0x038E}, {0x59, 0x03A5}, {0x59, 0x03AB}, {0x59, 0x03B0}, {0x59, 0x03C5}, {0x59, 0x03CB},
    {0x59, 0x03CD},
    {0x5A, 0x0179}, {0x5A, 0x017B}, {0x5A, 0x017D}, {0x5A, 0x0396}, {0x5A, 0x03B6},
    {0x5C, 0x0150},
    {0x5E, 0x0170},
    {0x61, 0x00E1}, {0x61, 0x00E2}, {0x61, 0x00E3}, {0x61, 0x0101}, {0x61, 0x0103}, {0x61, 0x0105},
    {0x63, 0x0107}, {0x63, 0x0109}, {0x63, 0x010B}, {0x63, 0x010D},
    {0x64, 0x010F}, {0x64, 0x0111},
    {0x65, 0x00EA}, {0x65, 0x00EB}, {0x65, 0x00F0}, {0x65, 0x0113}, {0x65, 0x0115}, {0x65, 0x0117},
    {0x65, 0x0119}, {0x65, 0x011B},
    {0x67, 0x011D}, {0x67, 0x011F}, {0x67, 0x0121}, {0x67, 0x0123},
    {0x68, 0x0125}, {0x68, 0x0127},
    {0x69, 0x00ED}, {0x69, 0x00EE}, {0x69, 0x00EF}, {0x69, 0x0129}, {0x69, 0x012B}, {0x69, 0x012D},
    {0x69, 0x012F}, {0x69, 0x0131},
    {0x6A, 0x0135},
    {0x6B, 0x0137},
    {0x6C, 0x013A}, {0x6C, 0x013C}, {0x6C, 0x013E}, {0x6C, 0x0140}, {0x6C, 0x0142},
    {0x6E, 0x0144}, {0x6E, 0x0146}, {0x6E, 0x0148},
    {0x6F, 0x00F3}, {0x6F, 0x00F4}, {0x6F, 0x00F5}, {0x6F, 0x00F7}, {0x6F, 0x014D}, {0x6F, 0x014F},
    {0x72, 0x0155}, {0x72, 0x0157}, {0x72, 0x0159},
    {0x73, 0x015B}, {0x73, 0x015D}, {0x73, 0x015F}, {0x73, 0x0161},
    {0x74, 0x0163}, {0x74, 0x0165}, {0x74, 0x0167},
    {0x75, 0x00FA}, {0x75, 0x00FB}, {0x75, 0x0169}, {0x75, 0x016B}, {0x75, 0x016D}, {0x75, 0x016F},
    {0x75, 0x0173},
    {0x77, 0x00DE},
    {0x79, 0x00FD}, {0x79, 0x00FE}, {0x79, 0x00FF},
    {0x7A, 0x017A}, {0x7A, 0x017C}, {0x7A, 0x017E},
    {0x7C, 0x0151},
    {0x7E, 0x0171},
};

struct ReverseEntry {
    std::uint8_t code;  // below 0x80 a basic septet, else 0x80 + the extension septet
    ucs2_char ch;
};

// The reverse table in its search order: for each basic septet but the
// escape its own character and its look-alikes, then the extension
// characters.
constexpr std::array<ReverseEntry, GSM7_REVERSE_ENTRIES> BuildReverse() {
    std::array<ReverseEntry, GSM7_REVERSE_ENTRIES> table{};
    std::size_t n = 0, look = 0;
    for (std::uint32_t septet = 0; septet < 128; ++septet) {
        if (septet == GSM7_ESCAPE) continue;
        table[n++] = {static_cast<std::uint8_t>(septet), kBasic[septet]};
        while (look < std::size(kLookAlike) && kLookAlike[look].code == septet)
            table[n++] = {kLookAlike[look].code, kLookAlike[look++].ch};
    }
    for (const Pair& e : kExtension) table[n++] = {static_cast<std::uint8_t>(0x80 + e.code), e.ch};
    return table;
}
constexpr std::size_t ReverseCount() {
    return 127 + std::size(kLookAlike) + kExtension.size();
}
static_assert(ReverseCount() == GSM7_REVERSE_ENTRIES);
constexpr std::array<ReverseEntry, GSM7_REVERSE_ENTRIES> kReverse = BuildReverse();
// The look-alikes are in septet order, so each went behind its septet.
constexpr bool LookAlikesOrdered() {
    for (std::size_t i = 1; i < std::size(kLookAlike); ++i)
        if (kLookAlike[i].code < kLookAlike[i - 1].code || kLookAlike[i].code == GSM7_ESCAPE) return false;
    return true;
}
static_assert(LookAlikesOrdered() && kReverse[GSM7_REVERSE_ENTRIES - 1].code == 0x80 + 0x40);

// The reverse table's first match for every character below kDirectLimit
// (-1 none), so the common characters need no search; above it, the table
// is searched.
constexpr ucs2_char kDirectLimit = 0x0400;
constexpr std::array<std::int16_t, kDirectLimit> BuildDirect() {
    std::array<std::int16_t, kDirectLimit> direct{};
    for (auto& d : direct) d = -1;
    for (const ReverseEntry& e : kReverse)
        if (e.ch < kDirectLimit && direct[e.ch] < 0) direct[e.ch] = e.code;
    return direct;
}
constexpr std::array<std::int16_t, kDirectLimit> kDirect = BuildDirect();

template <typename T>
T* Alloc(std::size_t count) {
    return static_cast<T*>(os_block_alloc(static_cast<std::uint32_t>(count ? count * sizeof(T) : 1)));
}

// Removes trailing CR characters of a terminated text.
template <typename C>
void TrimCr(C* text) {
    std::size_t n = 0;
    while (text[n]) ++n;
    while (n > 0 && text[n - 1] == 0x0D) text[--n] = 0;
}

}  // namespace

ucs2_char gsm7_basic_char(std::uint8_t septet) { return septet < 128 ? kBasic[septet] : 0; }

int gsm7_reverse_code(ucs2_char ch) {
    if (ch < kDirectLimit) return kDirect[ch];
    for (const ReverseEntry& e : kReverse)
        if (e.ch == ch) return e.code;
    return -1;
}

ucs2_char* gsm7_to_ucs2(const std::uint8_t* septets, std::uint16_t count) {
    if (!septets) return nullptr;
    ucs2_char* out = Alloc<ucs2_char>(count + 1u);
    if (!out) return nullptr;
    std::uint32_t n = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t septet = septets[i] & 0x7F;
        if (septet == GSM7_ESCAPE) {
            if (i + 1 == count) break;  // a trailing escape gives nothing
            const std::uint8_t next = septets[i + 1] & 0x7F;
            bool found = false;
            for (const Pair& e : kExtension) {
                if (e.code == next) {
                    out[n++] = e.ch;
                    found = true;
                    break;
                }
            }
            if (found) ++i;  // else the escape is dropped and `next` decoded as basic
            continue;
        }
        out[n++] = kBasic[septet];
    }
    out[n] = 0;
    return out;
}

std::uint16_t ucs2_to_gsm7(const ucs2_char* text, std::uint16_t count, std::uint8_t** out) {
    if (out) *out = nullptr;
    if (!text) count = 0;
    std::uint8_t* work = Alloc<std::uint8_t>(2u * count);
    if (!work) return 0;
    std::uint32_t n = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const int code = gsm7_reverse_code(text[i]);
        if (code >= 0x80) {
            if (n + 2 > 0xFFFF) break;
            work[n++] = GSM7_ESCAPE;
            work[n++] = static_cast<std::uint8_t>(code - 0x80);
        } else {
            if (n + 1 > 0xFFFF) break;
            work[n++] = code < 0 ? GSM7_UNMAPPED : static_cast<std::uint8_t>(code);
        }
    }
    if (out)
        *out = work;
    else
        os_block_dealloc(work);
    return static_cast<std::uint16_t>(n);
}

void sms_ucs2_to_8bit(const ucs2_char* text, std::uint16_t count, std::uint8_t* out) {
    for (std::uint32_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(text[i] & 0xFF);
}

void sms_8bit_to_ucs2(const std::uint8_t* bytes, std::uint16_t count, ucs2_char* out) {
    for (std::uint32_t i = 0; i < count; ++i) out[i] = bytes[i];
}

std::uint16_t sms_septets_convert(std::uint8_t direction, const std::uint8_t* data, std::uint16_t count,
                                  std::uint8_t** out) {
    *out = nullptr;
    if (!data) return 0;
    if (direction == SMS_SEPTETS_TO_8BIT) {
        ucs2_char* text = gsm7_to_ucs2(data, count);
        if (!text) return 0;
        const std::uint32_t length = ucs2_strlen(text);
        char* bytes = Alloc<char>(length + 1);
        if (bytes) ucs2_to_ascii(bytes, text, static_cast<std::int16_t>(length));
        os_block_dealloc(text);
        if (!bytes) return 0;
        *out = reinterpret_cast<std::uint8_t*>(bytes);
        return static_cast<std::uint16_t>(std::strlen(bytes));
    }
    if (direction == SMS_SEPTETS_FROM_8BIT) {
        // The string may lack a terminator: a terminated copy of its count.
        char* narrow = Alloc<char>(count + 1u);
        ucs2_char* text = Alloc<ucs2_char>(count + 1u);
        std::uint16_t septets = 0;
        if (narrow && text) {
            std::memcpy(narrow, data, count);
            narrow[count] = 0;
            ucs2_strcpy_ascii(text, narrow);
            septets = ucs2_to_gsm7(text, static_cast<std::uint16_t>(ucs2_strlen(text)), out);
        }
        os_block_dealloc(narrow);
        os_block_dealloc(text);
        return septets;
    }
    SMS_LIB_TRACE("septet conversion: unknown direction %u", direction);
    return 0;
}

// ---- Data coding schemes ----

bool sms_dcs_is_gsm7(std::uint8_t dcs) {
    return (dcs & 0xEC) == 0 || (dcs >= 0xC0 && dcs <= 0xDF) || (dcs >= 0xF0 && dcs <= 0xF3);
}

bool sms_dcs_is_ucs2(std::uint8_t dcs) { return (dcs & 0xEC) == 8 || (dcs >= 0xE0 && dcs <= 0xEF); }

bool sms_dcs_is_8bit(std::uint8_t dcs) { return (dcs & 0xEC) == 4 || (dcs >= 0xF4 && dcs <= 0xF7); }

std::uint8_t cb_dcs_alphabet(std::uint8_t cb_dcs) {
    if (cb_dcs == 0x10) return CB_ALPHABET_GSM7_LANGUAGE;
    if (cb_dcs == 0x11) return CB_ALPHABET_UCS2_LANGUAGE;
    if (cb_dcs >= 0x40 && cb_dcs <= 0x7F) {
        const bool compressed = (cb_dcs & 0x20) != 0;
        switch ((cb_dcs >> 2) & 3) {
        case 1: return compressed ? CB_ALPHABET_COMPRESSED_8BIT : CB_ALPHABET_8BIT;
        case 2: return compressed ? CB_ALPHABET_COMPRESSED_UCS2 : CB_ALPHABET_UCS2;
        default: return compressed ? CB_ALPHABET_COMPRESSED_GSM7 : CB_ALPHABET_GSM7;
        }
    }
    if (cb_dcs >= 0xF0 && cb_dcs <= 0xF7) return (cb_dcs & 0x04) ? CB_ALPHABET_8BIT : CB_ALPHABET_GSM7;
    return CB_ALPHABET_GSM7;
}

// ---- Addresses ----

namespace {

// The semi-octet of a number's character: the digits, * and # (GSM 04.08
// BCD); 0xFF for a character that has no place in an address.
std::uint8_t Semioctet(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    if (c == '*') return 0xA;
    if (c == '#') return 0xB;
    return 0xFF;
}

// The semi-octets of `number` narrowed to 8-bit (at most 20; characters
// without one, as spaces and dashes, are passed over) and whether it
// starts with +.
struct Digits {
    bool international = false;
    std::uint8_t count = 0;
    std::uint8_t value[SMS_ADDRESS_MAX_DIGITS];
};
Digits NumberDigits(const ucs2_char* number) {
    char narrow[64];
    ucs2_to_ascii(narrow, number, static_cast<std::int16_t>(sizeof narrow - 1));
    Digits d;
    const char* p = narrow;
    if (*p == '+') {
        d.international = true;
        ++p;
    }
    for (; *p && d.count < SMS_ADDRESS_MAX_DIGITS; ++p) {
        const std::uint8_t v = Semioctet(*p);
        if (v != 0xFF) d.value[d.count++] = v;
    }
    return d;
}

// {length, type, swapped semi-octets with an 0xF filler}: a TP address
// counts digits in its length byte (an empty number gives {0, 0x81}), a
// service centre address the octets after it (an empty number gives {0}).
std::uint32_t PackDigits(std::uint8_t* out, const Digits& d, std::uint8_t kind) {
    const std::uint32_t octets = (d.count + 1u) / 2;
    if (kind == SMS_ADDRESS_SERVICE_CENTRE && d.count == 0 && !d.international) {
        out[0] = 0;
        return 1;
    }
    out[0] = static_cast<std::uint8_t>(kind == SMS_ADDRESS_TP ? d.count : octets + 1);
    out[1] = d.international ? SMS_TOA_INTERNATIONAL : SMS_TOA_UNKNOWN;
    for (std::uint32_t i = 0; i < octets; ++i) {
        const std::uint8_t low = d.value[2 * i];
        const std::uint8_t high = 2 * i + 1 < d.count ? d.value[2 * i + 1] : 0xF;
        out[2 + i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return 2 + octets;
}

}  // namespace

std::uint32_t sms_address_pack(std::uint8_t* out, const ucs2_char* number, std::uint8_t kind) {
    out[0] = 0;
    if (!number || number[0] == 0) return 0;
    if (kind != SMS_ADDRESS_TP && kind != SMS_ADDRESS_SERVICE_CENTRE) {
        SMS_LIB_TRACE("address pack: unknown kind %u", kind);
        return 0;
    }
    return PackDigits(out, NumberDigits(number), kind);
}

bool sms_address_unpack(ucs2_char* out, const std::uint8_t* field, std::uint32_t size, std::uint8_t kind) {
    out[0] = 0;
    if (!field || size == 0) {
        SMS_LIB_TRACE("address unpack: no field");
        return false;
    }
    if (kind != SMS_ADDRESS_TP && kind != SMS_ADDRESS_SERVICE_CENTRE) {
        SMS_LIB_TRACE("address unpack: unknown kind %u", kind);
        return false;
    }
    const std::uint32_t length = field[0];
    if (length == 0) return true;
    // The bytes the field takes: length, type and the semi-octets.
    const std::uint32_t need = kind == SMS_ADDRESS_TP ? 2 + (length + 1) / 2 : 1 + length;
    if (need > size) {
        SMS_LIB_TRACE("address unpack: field of %u bytes in %u, dropped", need, size);
        return false;
    }
    const std::uint8_t type = field[1];
    if (type == SMS_TOA_ALPHANUMERIC) {
        // Septets in the data octets: a TP address counts semi-octets, a
        // service centre address octets (its type byte included).
        std::uint32_t septets = kind == SMS_ADDRESS_TP ? length * 4 / 7 : (length - 1) * 8 / 7;
        if (septets > SMS_ADDRESS_CHARS - 1) septets = SMS_ADDRESS_CHARS - 1;
        std::uint8_t codes[SMS_ADDRESS_CHARS];
        gsm_unpack_7bit(codes, field + 2, static_cast<std::uint16_t>(septets));
        gsm_alphabet_convert(GSM_CONVERT_TO_PHONE, codes, static_cast<std::uint16_t>(septets));
        codes[septets] = 0;
        ucs2_from_ascii(out, reinterpret_cast<const char*>(codes), SMS_ADDRESS_CHARS - 1);
        return true;
    }
    char digits[SMS_ADDRESS_MAX_DIGITS + 2];
    if (kind == SMS_ADDRESS_TP)
        gsm_bcd_digits_to_ascii(digits, field);
    else
        gsm_bcd_octets_to_ascii(digits, field);
    ucs2_from_ascii(out, digits, SMS_ADDRESS_CHARS - 1);
    return true;
}

// ---- Numbers ----

namespace {

bool IsDialChar(ucs2_char c) { return c == '*' || c == '#' || c == 'p' || c == 'w'; }

}  // namespace

std::uint8_t sms_number_check(const ucs2_char* number, std::uint16_t max) {
    if (!number || number[0] == 0) return SMS_NUMBER_EMPTY;
    const ucs2_char* p = number[0] == '+' ? number + 1 : number;
    if (*p == 0) return SMS_NUMBER_INVALID;
    std::uint32_t n = 0;
    for (; *p; ++p, ++n) {
        if (!ucs2_isdigit(*p) && !IsDialChar(*p)) return SMS_NUMBER_INVALID;
    }
    return n > max ? SMS_NUMBER_INVALID : SMS_NUMBER_VALID;
}

std::uint8_t sms_number_check_digits(const ucs2_char* number, std::uint16_t max) {
    if (number) {
        for (const ucs2_char* p = number; *p; ++p)
            if (IsDialChar(*p)) return SMS_NUMBER_INVALID;
    }
    return sms_number_check(number, max);
}

std::uint32_t sms_number_extract(ucs2_char* out, const ucs2_char* text, std::uint16_t max) {
    out[0] = 0;
    if (!text || max == 0) return 0;
    std::uint32_t pos = 0, copied = 0;
    bool quoted = false;
    do {
        const std::uint32_t start = pos;
        // Up to the start of a number.
        while (text[pos]) {
            const ucs2_char c = text[pos];
            if (c == '"') {
                quoted = true;
                ++pos;
                break;
            }
            if (ucs2_isdigit(c) || c == '+' || c == '*' || c == '#') break;
            ++pos;
        }
        if (text[pos] == 0) {
            out[0] = 0;
            break;
        }
        copied = 0;
        while (text[pos] && copied < max) {
            const ucs2_char c = text[pos];
            if (c == ' ' || c == '-') {
                ++pos;
                continue;
            }
            if (c == '+' || c == '*' || c == '#' || (c >= '0' && c <= '9')) {
                out[copied++] = c;
                ++pos;
                continue;
            }
            // A digit of another script goes as its plain digit.
            const std::uint8_t value = ucs2_digit_value(c);
            if (value <= 9) {
                out[copied++] = static_cast<ucs2_char>('0' + value);
                ++pos;
                continue;
            }
            if (c == '"' && quoted) ++pos;
            break;
        }
        out[copied] = 0;
        if (pos == start) ++pos;  // every round moves on
    } while (copied < 3 && text[pos]);
    return pos | (quoted ? SMS_NUMBER_QUOTED : 0);
}

// ---- Cell broadcast page text ----

void sms_ucs2_be_copy(ucs2_char* out, const std::uint8_t* data, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i)
        out[i] = static_cast<ucs2_char>(data[2 * i] << 8 | data[2 * i + 1]);
    out[count] = 0;
}

char* cb_page_gsm7_to_8bit(const std::uint8_t* content, std::uint32_t length) {
    if (!content) length = 0;
    if (length > CB_PAGE_CONTENT_SIZE) length = CB_PAGE_CONTENT_SIZE;
    std::uint32_t septets = length * 8 / 7;
    if (septets > CB_PAGE_TEXT_MAX) septets = CB_PAGE_TEXT_MAX;
    std::uint8_t codes[CB_PAGE_TEXT_MAX];
    gsm_unpack_7bit(codes, content, static_cast<std::uint16_t>(septets));
    std::uint8_t* converted = nullptr;
    std::uint16_t n = sms_septets_convert(SMS_SEPTETS_TO_8BIT, codes, static_cast<std::uint16_t>(septets), &converted);
    char* out = Alloc<char>(CB_PAGE_TEXT_MAX + 1);
    if (!out) {
        os_block_dealloc(converted);
        return nullptr;
    }
    if (n > CB_PAGE_TEXT_MAX) n = CB_PAGE_TEXT_MAX;
    if (converted) std::memcpy(out, converted, n);
    out[n] = 0;
    os_block_dealloc(converted);
    TrimCr(out);
    return out;
}

ucs2_char* cb_page_text_decode(const std::uint8_t* content, std::uint32_t length, std::uint8_t cb_dcs,
                               const ucs2_char* fallback_text) {
    ucs2_char* out = Alloc<ucs2_char>(CB_PAGE_TEXT_MAX + 1);
    if (!out) return nullptr;
    out[0] = 0;
    if (!content) length = 0;
    if (length > CB_PAGE_CONTENT_SIZE) length = CB_PAGE_CONTENT_SIZE;
    const std::uint8_t alphabet = cb_dcs_alphabet(cb_dcs);
    switch (alphabet) {
    case CB_ALPHABET_GSM7:
    case CB_ALPHABET_GSM7_LANGUAGE: {
        char* bytes = cb_page_gsm7_to_8bit(content, length);
        if (!bytes) break;
        const char* from = bytes;
        if (alphabet == CB_ALPHABET_GSM7_LANGUAGE) {  // without the language prefix
            for (int i = 0; i < 3 && *from; ++i) ++from;
        }
        ucs2_from_ascii(out, from, CB_PAGE_TEXT_MAX);
        os_block_dealloc(bytes);
        break;
    }
    case CB_ALPHABET_UCS2: {
        std::uint32_t n = length / 2;
        if (n > CB_PAGE_CONTENT_SIZE / 2) n = CB_PAGE_CONTENT_SIZE / 2;
        sms_ucs2_be_copy(out, content, n);
        break;
    }
    case CB_ALPHABET_UCS2_LANGUAGE: {  // after the two-byte language prefix
        std::uint32_t n = length > 2 ? (length - 2) / 2 : 0;
        if (n > CB_PAGE_CONTENT_SIZE / 2 - 1) n = CB_PAGE_CONTENT_SIZE / 2 - 1;
        sms_ucs2_be_copy(out, n ? content + 2 : content, n);
        break;
    }
    default: {
        const ucs2_char* text = text_get(fallback_text, text_current_language);
        if (text) {
            ucs2_strncpy(out, text, CB_PAGE_TEXT_MAX);
            out[CB_PAGE_TEXT_MAX] = 0;
        }
        break;
    }
    }
    TrimCr(out);
    return out;
}

// ---- White space ----

bool sms_is_separator(ucs2_char ch) { return ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t'; }

void sms_text_collapse_separators(ucs2_char* text) {
    if (!text) return;
    std::size_t in = 0, out = 0;
    while (text[in] && sms_is_separator(text[in])) ++in;
    while (text[in]) {
        if (sms_is_separator(text[in])) {
            while (text[in] && sms_is_separator(text[in])) ++in;
            if (text[in]) text[out++] = ' ';
            continue;
        }
        text[out++] = text[in++];
    }
    text[out] = 0;
}
