#include "ucs2.h"

#include <cmath>
#include <cstring>

#include "language_pack.h"

// ---- Length, size and search ----

std::uint32_t ucs2_strlen(const ucs2_char* s) {
    std::uint32_t n = 0;
    while (s[n] != 0) ++n;
    return n;
}

std::uint32_t ucs2_strsize(const ucs2_char* s) { return 2 * ucs2_strlen(s) + 2; }

ucs2_char* ucs2_strchr(const ucs2_char* s, ucs2_char c) {
    for (;; ++s) {
        if (*s == c) return const_cast<ucs2_char*>(s);
        if (*s == 0) return nullptr;
    }
}

ucs2_char* ucs2_strrchr(const ucs2_char* s, ucs2_char c) {
    const ucs2_char* found = nullptr;
    for (;; ++s) {
        if (*s == c) found = s;
        if (*s == 0) return const_cast<ucs2_char*>(found);
    }
}

ucs2_char* ucs2_strstr(const ucs2_char* haystack, const ucs2_char* needle) {
    const std::uint32_t n = ucs2_strlen(needle);
    if (n == 0) return const_cast<ucs2_char*>(haystack + ucs2_strlen(haystack));
    for (; *haystack != 0; ++haystack)
        if (ucs2_strncmp(haystack, needle, n) == 0) return const_cast<ucs2_char*>(haystack);
    return nullptr;
}

namespace {
bool InSet(ucs2_char c, const ucs2_char* set) {
    for (; *set != 0; ++set)
        if (*set == c) return true;
    return false;
}
}  // namespace

ucs2_char* ucs2_strpbrk(const ucs2_char* s, const ucs2_char* set) {
    for (; *s != 0; ++s)
        if (InSet(*s, set)) return const_cast<ucs2_char*>(s);
    return nullptr;
}

std::uint32_t ucs2_strspn(const ucs2_char* s, const ucs2_char* set) {
    std::uint32_t n = 0;
    while (s[n] != 0 && InSet(s[n], set)) ++n;
    return n;
}

std::uint32_t ucs2_strcspn(const ucs2_char* s, const ucs2_char* set) {
    std::uint32_t n = 0;
    while (s[n] != 0 && !InSet(s[n], set)) ++n;
    return n;
}

// ---- Copy, concatenate, fill ----

ucs2_char* ucs2_strcpy(ucs2_char* dst, const ucs2_char* src) {
    ucs2_char* d = dst;
    while ((*d++ = *src++) != 0) {
    }
    return dst;
}

ucs2_char* ucs2_strcat(ucs2_char* dst, const ucs2_char* src) {
    ucs2_strcpy(dst + ucs2_strlen(dst), src);
    return dst;
}

ucs2_char* ucs2_strncpy(ucs2_char* dst, const ucs2_char* src, std::uint32_t n) {
    std::uint32_t i = 0;
    for (; i < n && src[i] != 0; ++i) dst[i] = src[i];
    for (; i < n; ++i) dst[i] = 0;
    return dst;
}

ucs2_char* ucs2_strncat(ucs2_char* dst, const ucs2_char* src, std::uint32_t n) {
    ucs2_char* d = dst + ucs2_strlen(dst);
    std::uint32_t i = 0;
    for (; i < n && src[i] != 0; ++i) d[i] = src[i];
    d[i] = 0;
    return dst;
}

ucs2_char* ucs2_memset(ucs2_char* dst, ucs2_char value, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) dst[i] = value;
    return dst;
}

namespace {
// Converts one unit by the byte-order mode.
void ConvertUnit(ucs2_char* dst, const ucs2_char* src, std::uint8_t mode) {
    std::uint8_t in[2];
    std::memcpy(in, src, 2);
    const ucs2_char unit = *src;
    switch (mode) {
    case UCS2_FROM_BIG_ENDIAN:
        *dst = static_cast<ucs2_char>(in[0] << 8 | in[1]);
        break;
    case UCS2_FROM_LITTLE_ENDIAN:
        *dst = static_cast<ucs2_char>(in[1] << 8 | in[0]);
        break;
    case UCS2_TO_BIG_ENDIAN: {
        const std::uint8_t out[2] = {static_cast<std::uint8_t>(unit >> 8),
                                     static_cast<std::uint8_t>(unit & 0xFF)};
        std::memcpy(dst, out, 2);
        break;
    }
    case UCS2_TO_LITTLE_ENDIAN: {
        const std::uint8_t out[2] = {static_cast<std::uint8_t>(unit & 0xFF),
                                     static_cast<std::uint8_t>(unit >> 8)};
        std::memcpy(dst, out, 2);
        break;
    }
    default:
        *dst = unit;
        break;
    }
}
}  // namespace

ucs2_char* ucs2_strcpy_byteorder(ucs2_char* dst, const ucs2_char* src, std::uint8_t mode) {
    std::uint32_t i = 0;
    for (; src[i] != 0; ++i) ConvertUnit(dst + i, src + i, mode);
    dst[i] = 0;
    return dst;
}

ucs2_char* ucs2_strncpy_byteorder(ucs2_char* dst, const ucs2_char* src, std::uint32_t n,
                                  std::uint8_t mode) {
    std::uint32_t i = 0;
    for (; i < n && src[i] != 0; ++i) ConvertUnit(dst + i, src + i, mode);
    for (; i < n; ++i) dst[i] = 0;
    return dst;
}

// ---- Comparison ----

std::int32_t ucs2_strcmp(const ucs2_char* a, const ucs2_char* b) {
    for (;; ++a, ++b) {
        if (*a != *b) return static_cast<std::int32_t>(*a) - static_cast<std::int32_t>(*b);
        if (*a == 0) return 0;
    }
}

std::int32_t ucs2_strncmp(const ucs2_char* a, const ucs2_char* b, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return static_cast<std::int32_t>(a[i]) - static_cast<std::int32_t>(b[i]);
        if (a[i] == 0) return 0;
    }
    return 0;
}

// ---- Numbers ----

std::uint8_t ucs2_digit_value(ucs2_char c) {
    if ((c >= 0x30 && c <= 0x39) || (c >= 0x660 && c <= 0x669) || (c >= 0x6F0 && c <= 0x6F9))
        return static_cast<std::uint8_t>(c & 0x0F);
    return 255;
}

int ucs2_isdigit(ucs2_char c) { return ucs2_digit_value(c) != 255 ? 1 : 0; }

std::int32_t ucs2_atoi(const ucs2_char* s) {
    while (ucs2_isspace(*s)) ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    std::uint32_t value = 0;
    for (std::uint8_t d; (d = ucs2_digit_value(*s)) != 255; ++s) value = value * 10 + d;
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
}

double ucs2_atof(const ucs2_char* s) {
    while (ucs2_isspace(*s)) ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    double value = 0;
    for (std::uint8_t d; (d = ucs2_digit_value(*s)) != 255; ++s) value = value * 10 + d;
    if (*s == '.' || *s == ',') {
        ++s;
        double weight = 0.1;
        for (std::uint8_t d; (d = ucs2_digit_value(*s)) != 255; ++s) {
            value += d * weight;
            weight /= 10;
        }
    }
    if (*s == 'e' || *s == 'E') {
        ++s;
        bool divide = false;
        if (*s == '+' || *s == '-') divide = *s++ == '-';
        std::uint32_t exponent = 0;
        for (std::uint8_t d; (d = ucs2_digit_value(*s)) != 255; ++s) exponent = exponent * 10 + d;
        // Once the value is 0 or infinite further steps change nothing.
        for (std::uint32_t i = 0; i < exponent && value != 0 && std::isfinite(value); ++i)
            value = divide ? value / 10 : value * 10;
    }
    return negative ? -value : value;
}

ucs2_char* ucs2_utoa(std::uint32_t value, ucs2_char* dst) {
    ucs2_char digits[10];
    int n = 0;
    do {
        digits[n++] = static_cast<ucs2_char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    if (n < 2) digits[n++] = '0';
    for (int i = 0; i < n; ++i) dst[i] = digits[n - 1 - i];
    dst[n] = 0;
    return dst;
}

// ---- Classification ----

namespace {
enum : std::uint8_t { ODD = 0, EVEN = 1, ALL = 2 };
constexpr std::uint8_t L = UCS2_BIT_LOWER;
constexpr std::uint8_t U = UCS2_BIT_UPPER;

struct ClassRow {
    ucs2_char first;
    ucs2_char last;
    std::uint8_t parity;
    std::uint8_t bits;
};

constexpr ClassRow kLetters[] = {
    {0x0041, 0x005A, ALL, U},  {0x0061, 0x007A, ALL, L},  {0x00C0, 0x00D6, ALL, U},
    {0x00D8, 0x00DE, ALL, U},  {0x00DF, 0x00F6, ALL, L},  {0x00F8, 0x00FF, ALL, L},
    {0x0100, 0x0137, EVEN, U}, {0x0100, 0x0137, ODD, L},  {0x0138, 0x0148, ODD, U},
    {0x0138, 0x0148, EVEN, L}, {0x0149, 0x0178, EVEN, U}, {0x0149, 0x0178, ODD, L},
    {0x0179, 0x017E, ODD, U},  {0x0179, 0x017E, EVEN, L}, {0x017F, 0x017F, ODD, L},
    {0x01A0, 0x01A0, ALL, U},  {0x01A1, 0x01A1, ALL, L},  {0x01AF, 0x01AF, ALL, U},
    {0x01B0, 0x01B0, ALL, L},  {0x0386, 0x0386, ALL, U},  {0x0388, 0x038F, ALL, U},
    {0x0390, 0x0390, ALL, L},  {0x0391, 0x03AB, ALL, U},  {0x03AC, 0x03B0, ALL, L},
    {0x03B1, 0x03CE, ALL, L},  {0x03CF, 0x03E1, ALL, L},  {0x03E2, 0x03EF, EVEN, U},
    {0x03E2, 0x03EF, ODD, L},  {0x03F0, 0x03F2, ALL, L},  {0x0401, 0x040F, ALL, U},
    {0x0410, 0x042F, ALL, U},  {0x0430, 0x044F, ALL, L},  {0x0450, 0x045F, ALL, L},
    {0x0460, 0x0481, EVEN, U}, {0x0460, 0x0481, ODD, L},  {0x0490, 0x04C0, EVEN, U},
    {0x0490, 0x04C0, ODD, L},  {0x04C1, 0x04CF, ODD, U},  {0x04C1, 0x04CF, EVEN, L},
    {0x04D0, 0x04F9, EVEN, U}, {0x04D0, 0x04F9, ODD, L},  {0x05D0, 0x05EA, ALL, U},
    {0x0621, 0x063A, ALL, U},  {0x0640, 0x064A, ALL, U},
};
constexpr ClassRow kDecPoints[] = {{0x002C, 0x002E, EVEN, UCS2_BIT_SET}};
constexpr ClassRow kSigns[] = {{0x002B, 0x002D, ODD, UCS2_BIT_SET}};
constexpr ClassRow kPunct[] = {
    {0x0021, 0x002F, ALL, UCS2_BIT_SET},
    {0x003A, 0x0040, ALL, UCS2_BIT_SET},
    {0x005B, 0x0060, ALL, UCS2_BIT_SET},
    {0x007B, 0x007E, ALL, UCS2_BIT_SET},
};
constexpr ClassRow kSymbols[] = {
    {0x00A4, 0x00A4, ALL, UCS2_BIT_SET},
    {0x00A1, 0x00A7, ODD, UCS2_BIT_SET},
    {0x00BF, 0x00BF, ALL, UCS2_BIT_SET},
    {0x20A0, 0x20A0, ALL, UCS2_BIT_SET},
};

struct ClassTable {
    const ClassRow* rows;
    std::size_t count;
};
constexpr ClassTable kClasses[] = {
    {kLetters, sizeof kLetters / sizeof kLetters[0]},
    {kDecPoints, 1},
    {kSigns, 1},
    {kPunct, sizeof kPunct / sizeof kPunct[0]},
    {kSymbols, sizeof kSymbols / sizeof kSymbols[0]},
};
}  // namespace

int ucs2_char_class(ucs2_char c, std::uint32_t cls, std::uint8_t wanted) {
    cls &= 0xFF;
    if (cls > UCS2_CLASS_SYMBOL) return 0;
    const ClassTable& table = kClasses[cls];
    for (std::size_t i = 0; i < table.count; ++i) {
        const ClassRow& row = table.rows[i];
        if (c < row.first || c > row.last) continue;
        if (row.parity == ODD && (c & 1) == 0) continue;
        if (row.parity == EVEN && (c & 1) != 0) continue;
        if ((row.bits & wanted) == wanted) return 1;
    }
    return 0;
}

int ucs2_islower(ucs2_char c) { return ucs2_char_class(c, UCS2_CLASS_LETTER, UCS2_BIT_LOWER); }
int ucs2_isupper(ucs2_char c) { return ucs2_char_class(c, UCS2_CLASS_LETTER, UCS2_BIT_UPPER); }
int ucs2_isalpha(ucs2_char c) { return ucs2_isupper(c) || ucs2_islower(c) ? 1 : 0; }
int ucs2_isdecpoint(ucs2_char c) { return ucs2_char_class(c, UCS2_CLASS_DECPOINT, UCS2_BIT_SET); }
int ucs2_issign(ucs2_char c) { return ucs2_char_class(c, UCS2_CLASS_SIGN, UCS2_BIT_SET); }
int ucs2_ispunct(ucs2_char c) { return ucs2_char_class(c, UCS2_CLASS_PUNCT, UCS2_BIT_SET); }
int ucs2_issymbol(ucs2_char c) { return ucs2_char_class(c, UCS2_CLASS_SYMBOL, UCS2_BIT_SET); }

int ucs2_isspace(ucs2_char c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D) ? 1 : 0;
}

int ucs2_isxdigit(ucs2_char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') ? 1 : 0;
}

int ucs2_isgraph_ascii(ucs2_char c) { return c >= 0x21 && c <= 0x7F ? 1 : 0; }

// ---- 8-bit conversions ----

const ucs2_char* text_code_table = nullptr;

namespace {
// The pack is read-only once loaded (its checksums must keep holding), so the
// table is copied out of it before the fixed entries are stored.
ucs2_char g_code_table[256];
}  // namespace

void text_code_table_load() {
    PPM_CURSOR cursor{};
    const std::uint8_t* section = nullptr;
    const std::uint8_t* chunk =
        ppm_find_chunk(&cursor, &section, PPM_ID_LPCS, nullptr, PPM_ID_NEXT, 0);
    if (!chunk || ppm_chunk_length(chunk) < 16 + 512) {
        text_code_table = nullptr;
        return;
    }
    std::memcpy(g_code_table, chunk + 16, sizeof g_code_table);
    for (ucs2_char c = 0x5B; c <= 0x60; ++c) g_code_table[c] = c;
    text_code_table = g_code_table;
}

void text_code_table_init() { text_code_table_load(); }

void text_code_table_set_for_test(const ucs2_char* table) {
    if (!table) {
        text_code_table = nullptr;
        return;
    }
    std::memcpy(g_code_table, table, sizeof g_code_table);
    text_code_table = g_code_table;
}

ucs2_char* ucs2_from_ascii(ucs2_char* dst, const char* src, std::int16_t max) {
    std::int32_t i = 0;
    for (; src[i] != 0 && (max < 0 || i < max); ++i) {
        const std::uint8_t b = static_cast<std::uint8_t>(src[i]);
        dst[i] = text_code_table ? text_code_table[b] : b;
    }
    dst[i] = 0;
    return dst;
}

ucs2_char* ucs2_strcpy_ascii(ucs2_char* dst, const char* src) { return ucs2_from_ascii(dst, src, -1); }

ucs2_char* ucs2_strcat_ascii(ucs2_char* dst, const char* src) {
    ucs2_from_ascii(dst + ucs2_strlen(dst), src, -1);
    return dst;
}

void ucs2_to_ascii(char* dst, const ucs2_char* src, std::int16_t max) {
    std::int32_t i = 0;
    for (; src[i] != 0 && (max < 0 || i < max); ++i) {
        const ucs2_char c = src[i];
        char out = '?';
        if (text_code_table) {
            for (int b = 0; b < 256; ++b)
                if (text_code_table[b] == c) {
                    out = static_cast<char>(b);
                    break;
                }
        } else if (c < 256) {
            out = static_cast<char>(c);
        }
        dst[i] = out;
    }
    dst[i] = 0;
}

// ---- UTF-8 ----

std::uint16_t ucs2_to_utf8(const ucs2_char* src, std::uint32_t src_units, std::uint8_t* dst,
                           std::uint32_t dst_bytes) {
    std::uint32_t in = 0;
    std::uint32_t out = 0;
    for (;;) {
        if (src_units != 0 && in >= src_units) break;
        const ucs2_char c = src[in];
        if (c == 0) break;
        std::uint32_t cp = c;
        std::uint32_t used = 1;
        bool invalid = false;
        if (c >= 0xD800 && c <= 0xDBFF) {
            const bool more = src_units == 0 || in + 1 < src_units;
            const ucs2_char next = more ? src[in + 1] : 0;
            if (next == 0) return UTF_ERR_TRUNCATED;
            if (next >= 0xDC00 && next <= 0xDFFF) {
                cp = ((cp - 0xD800) << 10) + next + 0x2400;
                used = 2;
            } else {
                invalid = true;
            }
        } else if ((c >= 0xDC00 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF) {
            invalid = true;
        }
        std::uint8_t bytes[4];
        std::uint32_t n;
        if (invalid) {
            bytes[0] = 0xFF;
            n = 1;
        } else if (cp < 0x80) {
            bytes[0] = static_cast<std::uint8_t>(cp);
            n = 1;
        } else if (cp < 0x800) {
            bytes[0] = static_cast<std::uint8_t>(0xC0 | cp >> 6);
            bytes[1] = static_cast<std::uint8_t>(0x80 | (cp & 0x3F));
            n = 2;
        } else if (cp < 0x10000) {
            bytes[0] = static_cast<std::uint8_t>(0xE0 | cp >> 12);
            bytes[1] = static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F));
            bytes[2] = static_cast<std::uint8_t>(0x80 | (cp & 0x3F));
            n = 3;
        } else {
            bytes[0] = static_cast<std::uint8_t>(0xF0 | cp >> 18);
            bytes[1] = static_cast<std::uint8_t>(0x80 | ((cp >> 12) & 0x3F));
            bytes[2] = static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F));
            bytes[3] = static_cast<std::uint8_t>(0x80 | (cp & 0x3F));
            n = 4;
        }
        if (out + n > dst_bytes) return UTF_ERR_FULL;
        std::memcpy(dst + out, bytes, n);
        out += n;
        in += used;
    }
    return static_cast<std::uint16_t>(out);
}

std::uint8_t utf8_trail_count(std::uint8_t lead) {
    if (lead >= 0xC0 && lead <= 0xDF) return 1;
    if (lead >= 0xE0 && lead <= 0xEF) return 2;
    if (lead >= 0xF0 && lead <= 0xF7) return 3;
    if (lead >= 0xF8 && lead <= 0xFB) return 4;
    if (lead >= 0xFC && lead <= 0xFD) return 5;
    return 0;
}

std::uint16_t utf8_to_ucs2(const std::uint8_t* src, std::uint32_t src_len, ucs2_char* dst,
                           std::uint32_t dst_units) {
    // Marker bits of the lead and trailing bytes, by the number of trailing bytes.
    static constexpr std::uint32_t kOffsets[6] = {0x00000000u, 0x00003080u, 0x000E2080u,
                                                  0x03C82080u, 0xFA082080u, 0x82082080u};
    const auto skippable = [](std::uint8_t b) { return (b >= 0x80 && b <= 0xBF) || b >= 0xFE; };
    std::uint32_t in = 0;
    std::uint32_t out = 0;
    for (;;) {
        if (src_len != 0 ? in >= src_len : src[in] == 0) break;
        const std::uint8_t lead = src[in];
        const std::uint32_t trail = utf8_trail_count(lead);
        if (out >= dst_units) return UTF_ERR_FULL;
        if (src_len != 0 && in + 1 + trail > src_len) return UTF_ERR_TRUNCATED;
        if ((lead >= 0x80 && lead <= 0xBF) || lead >= 0xFE) {
            dst[out++] = 0xFFFD;
            ++in;
            continue;
        }
        std::uint32_t value = lead;
        ++in;
        bool broken = false;
        bool cut = false;
        for (std::uint32_t t = 0; t < trail; ++t) {
            const std::uint8_t b = src[in];
            if (src_len == 0 && b == 0) {
                // A 0 byte ends the text inside the character.
                cut = true;
                break;
            }
            ++in;
            if (b < 0x80 || b > 0xBF) {
                broken = true;
                break;
            }
            value = value * 64 + b;
        }
        if (cut) {
            dst[out++] = 0xFFFD;
            break;
        }
        if (broken) {
            while ((src_len == 0 || in < src_len) && skippable(src[in])) ++in;
            dst[out++] = 0xFFFD;
            continue;
        }
        value -= kOffsets[trail];
        if (value <= 0xFFFF) {
            dst[out++] = static_cast<ucs2_char>(value);
        } else if (value > 0x10FFFF) {
            dst[out++] = 0xFFFD;
        } else {
            if (out + 2 > dst_units) return UTF_ERR_FULL;
            value -= 0x10000;
            dst[out++] = static_cast<ucs2_char>(0xD800 + (value >> 10));
            dst[out++] = static_cast<ucs2_char>(0xDC00 + (value & 0x3FF));
        }
    }
    return static_cast<std::uint16_t>(out);
}
