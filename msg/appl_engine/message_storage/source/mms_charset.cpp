/*
 * Converts message texts between byte charsets and zero-terminated UCS-2, and offers a few helpers
 * for parsing byte strings. mms_charset_to_ucs2 picks a decoder by charset name or byte order
 * mark. The UTF-8 conversions measure first, allocate exactly that size plus a terminator, and
 * then check the converter's count against the measurement. Converted texts come from the engine
 * heap and belong to the caller; null stands for empty input, bad input and lack of memory alike.
 */
#include "mms_charset.h"

#include <cstring>

#include "engine_heap.h"
#include "mms_strings.h"

namespace {

bool IsHighSurrogate(ucs2_char c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(ucs2_char c) { return c >= 0xDC00 && c <= 0xDFFF; }
// Bytes a broken UTF-8 sequence passes over after the byte that broke it.
bool Skippable(std::uint8_t b) { return (b >= 0x80 && b <= 0xBF) || b >= 0xFE; }

ucs2_char* NewUnits(std::uint64_t units_with_terminator) {
    // Keeps the doubled byte count below 4 GiB, so it cannot wrap even where size_t has 32 bits.
    if (units_with_terminator > 0x7FFFFFFFu) return nullptr;
    return static_cast<ucs2_char*>(engine_alloc(static_cast<std::size_t>(units_with_terminator) * 2));
}

struct Utf8Walk {
    std::int64_t size;  // UCS-2 bytes, -1 for a cut sequence
    std::uint32_t end;  // where the walk stopped (a 0 byte or the length)
};

// The walk of the UTF-8 decoder of the UCS-2 library, counting what it
// writes: the decoder and this count agree on every input they both take.
Utf8Walk WalkUtf8(const std::uint8_t* bytes, std::uint32_t length) {
    // Marker bits of the lead and trailing bytes, by the number of trailing
    // bytes, as the decoder removes them.
    static constexpr std::uint32_t kOffsets[6] = {0x00000000u, 0x00003080u, 0x000E2080u,
                                                  0x03C82080u, 0xFA082080u, 0x82082080u};
    // A length of 0 means that the text runs to its 0 byte.
    const bool bounded = length != 0;
    std::uint32_t i = 0;
    std::int64_t size = 0;
    while (!bounded || i < length) {
        const std::uint8_t lead = bytes[i];
        if (lead == 0) break;
        const std::uint32_t trail = utf8_trail_count(lead);
        // The sequence must fit as a whole, which is what lets the loop below read its trailing
        // bytes without checking the length again. The sum is 64 bits wide so that it cannot wrap.
        if (bounded && static_cast<std::uint64_t>(i) + 1 + trail > length) return {-1, i};
        ++i;
        // A stray trailing byte, or 0xFE or 0xFF, counts as one unit of its own.
        if ((lead >= 0x80 && lead <= 0xBF) || lead >= 0xFE) {
            size += 2;
            continue;
        }
        std::uint32_t value = lead;
        bool broken = false;
        for (std::uint32_t t = 0; t < trail; ++t) {
            const std::uint8_t b = bytes[i];
            if (b == 0) return {-1, i};
            ++i;
            if (b < 0x80 || b > 0xBF) {
                broken = true;
                break;
            }
            // The marker bits are left in while shifting and subtracted once afterwards. For C3 A9
            // this gives 0xC3 * 64 + 0xA9 = 12649, and taking away 0x3080 (12416) leaves 233,
            // which is U+00E9.
            value = value * 64 + b;
        }
        if (broken) {
            while ((!bounded || i < length) && Skippable(bytes[i])) ++i;
            // The whole broken sequence, with the byte that broke it and the skipped ones, counts
            // as a single unit.
            size += 2;
            continue;
        }
        value -= kOffsets[trail];
        // Values above 0xFFFF need a surrogate pair, two units; those beyond 0x10FFFF count as one
        // unit.
        size += (value > 0xFFFF && value <= 0x10FFFF) ? 4 : 2;
    }
    return {size, i};
}

}  // namespace

ucs2_char* mms_charset_to_ucs2(const char* name, const std::uint8_t* bytes, std::uint32_t maximum) {
    // Only the low 16 bits count. A result of 0 is refused here because the UTF-8 decoder would
    // take it as "no limit".
    const std::uint32_t max = maximum & 0xFFFF;
    if (!bytes || max == 0) return nullptr;
    // Without a charset name, a byte order mark decides; failing that, the text is read as
    // Latin-1.
    if (!name && max >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF)))
        return mms_ucs2_bom_to_ucs2(bytes, max);
    if (!name || mms_strcasecmp(name, "US-ASCII") == 0 || mms_strcasecmp(name, "ISO-8859-1") == 0)
        return mms_latin1_to_ucs2(bytes, max);
    if (mms_strcasecmp(name, "UTF-8") == 0) return mms_utf8_to_ucs2(bytes, max);
    if (mms_strcasecmp(name, "ISO-10646-UCS-2") == 0) return mms_ucs2_bom_to_ucs2(bytes, max);
    if (mms_strcasecmp(name, "UTF-7") == 0) return nullptr;
    if (mms_strcasecmp(name, "UTF-16BE") == 0) return mms_utf16_to_ucs2(0, bytes, max);
    if (mms_strcasecmp(name, "UTF-16LE") == 0) return mms_utf16_to_ucs2(1, bytes, max);
    if (mms_strcasecmp(name, "UTF-16") == 0) return mms_ucs2_bom_to_ucs2(bytes, max);
    return nullptr;
}

std::int32_t mms_utf8_ucs2_size(const std::uint8_t* bytes, std::uint32_t length) {
    if (!bytes) return -1;
    const Utf8Walk walk = WalkUtf8(bytes, length);
    // Keeps the size within the signed result. A cut sequence also gives -1, while an empty text
    // gives 0.
    if (walk.size > 0x7FFFFFFF) return -1;
    return static_cast<std::int32_t>(walk.size);
}

ucs2_char* mms_utf8_to_ucs2(const std::uint8_t* bytes, std::uint32_t length) {
    if (!bytes) return nullptr;
    // The length has to exceed 3: taking the mark off a text of exactly 3 bytes would leave 0,
    // which means unbounded.
    if (length > 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        bytes += 3;
        length -= 3;
    }
    const Utf8Walk walk = WalkUtf8(bytes, length);
    // Covers both the -1 of a cut sequence and an empty text.
    if (walk.size < 1 || walk.size > 0x7FFFFFFF) return nullptr;
    const auto units = static_cast<std::uint32_t>(walk.size / 2);
    ucs2_char* out = NewUnits(static_cast<std::uint64_t>(units) + 1);
    if (!out) return nullptr;
    // Bounded, the decoder would read a 0 byte inside the length as a
    // character: it stops there with the buffer full.
    const std::uint16_t written = utf8_to_ucs2(bytes, length, out, units);
    const bool stopped_at_zero = length != 0 && walk.end < length && written == UTF_ERR_FULL;
    // The converter's count is 16 bits wide, so only the low 16 bits of the measured units can be
    // compared.
    if (written != static_cast<std::uint16_t>(units) && !stopped_at_zero) {
        engine_free(out);
        return nullptr;
    }
    out[units] = 0;
    return out;
}

// Counts the bytes before the first zero unit or the end, in whole pairs: 5 bytes without a zero
// unit give 4. As i grows only while 2 bytes remain, length - i cannot wrap.
std::uint32_t mms_utf16_size(const std::uint8_t* bytes, std::uint32_t length) {
    if (!bytes) return 0;
    std::uint32_t i = 0;
    while (length - i >= 2 && (bytes[i] != 0 || bytes[i + 1] != 0)) i += 2;
    return i;
}

ucs2_char* mms_utf16_to_ucs2(int byte_order, const std::uint8_t* bytes, std::uint32_t length) {
    const std::uint32_t size = mms_utf16_size(bytes, length);
    if (size == 0) return nullptr;
    const std::uint32_t units = size / 2;
    ucs2_char* out = NewUnits(static_cast<std::uint64_t>(units) + 1);
    if (!out) return nullptr;
    for (std::uint32_t u = 0; u < units; ++u) {
        const std::uint8_t first = bytes[2 * u], second = bytes[2 * u + 1];
        // Order 1 puts the low byte first, so 41 00 becomes 0x0041; any other value reads the high
        // byte first. Surrogates pass through as they are.
        out[u] = byte_order == 1 ? static_cast<ucs2_char>(first | second << 8)
                                 : static_cast<ucs2_char>(first << 8 | second);
    }
    out[units] = 0;
    return out;
}

// Swaps the bytes of each pair. Both bytes are read before either is written, so dst may equal
// src. An odd last byte is not copied.
void mms_swap16_copy(void* dst, const void* src, std::uint32_t bytes) {
    auto* to = static_cast<std::uint8_t*>(dst);
    const auto* from = static_cast<const std::uint8_t*>(src);
    for (std::uint32_t i = 0; i + 1 < bytes; i += 2) {
        const std::uint8_t first = from[i];
        to[i] = from[i + 1];
        to[i + 1] = first;
    }
}

ucs2_char* mms_ucs2_bom_to_ucs2(const std::uint8_t* bytes, std::uint32_t length) {
    // Two bytes are the mark itself. With 3, one byte is left over, which makes no unit, and the
    // result is null as well.
    if (!bytes || length < 3) return nullptr;
    if (bytes[0] == 0xFE && bytes[1] == 0xFF) return mms_utf16_to_ucs2(0, bytes + 2, length - 2);
    if (bytes[0] == 0xFF && bytes[1] == 0xFE) return mms_utf16_to_ucs2(1, bytes + 2, length - 2);
    return nullptr;
}

ucs2_char* mms_latin1_to_ucs2(const std::uint8_t* bytes, std::uint32_t length) {
    if (!bytes) return nullptr;
    std::uint32_t n = 0;
    while (n < length && bytes[n] != 0) ++n;
    if (n == 0) return nullptr;
    ucs2_char* out = NewUnits(static_cast<std::uint64_t>(n) + 1);
    if (!out) return nullptr;
    // Latin-1 codes equal the first 256 Unicode code points, so widening each byte is the whole
    // conversion.
    for (std::uint32_t i = 0; i < n; ++i) out[i] = bytes[i];
    out[n] = 0;
    return out;
}

// Accepts printable characters only: tabs and line ends make it false. A length of 0 reads up to
// the 0 byte, and an empty text is true.
bool mms_is_ascii(const std::uint8_t* bytes, std::uint32_t length) {
    if (!bytes) return false;
    for (std::uint32_t i = 0; length == 0 || i < length; ++i) {
        const std::uint8_t b = bytes[i];
        if (b == 0) break;
        if (b < 0x20 || b > 0x7E) return false;
    }
    return true;
}

std::int32_t mms_ucs2_utf8_size(const ucs2_char* text, std::uint32_t units) {
    if (!text) return -1;
    std::int64_t size = 0;
    for (std::uint32_t i = 0; (units == 0 || i < units) && text[i] != 0; ++i) {
        const ucs2_char c = text[i];
        if (IsHighSurrogate(c)) {
            // A high surrogate as the last unit is a cut pair and fails the measurement, whether
            // the limit or the terminator ends the text.
            if (units != 0 && i + 1 >= units) return -1;
            const ucs2_char next = text[i + 1];
            if (next == 0) return -1;
            if (IsLowSurrogate(next)) {
                size += 4;
                ++i;
            } else {
                // An unpaired high surrogate counts one byte, and the unit after it is then
                // measured on its own.
                size += 1;
            }
        } else if (IsLowSurrogate(c) || c == 0xFFFE || c == 0xFFFF) {
            size += 1;
        } else {
            // For example, U+0041 takes 1 byte, U+00E9 takes 2 and U+20AC takes 3.
            size += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        }
        if (size > 0x7FFFFFFF) return -1;
    }
    return static_cast<std::int32_t>(size);
}

char* mms_ucs2_to_utf8(const ucs2_char* text, std::uint32_t maximum) {
    // The maximum is given in bytes, so 7 allows 3 units. 0 has to be refused, as the measurement
    // would take it as unbounded.
    const std::uint32_t units = (maximum & 0xFFFF) / 2;
    if (!text || units == 0) return nullptr;
    const std::int32_t size = mms_ucs2_utf8_size(text, units);
    if (size <= 0) return nullptr;
    auto* out = static_cast<std::uint8_t*>(engine_alloc(static_cast<std::size_t>(size) + 1));
    if (!out) return nullptr;
    // The encoder's count is 16 bits wide; the size was measured first, so
    // it is the count's low 16 bits exactly when the encoder wrote it all.
    const std::uint16_t written = ucs2_to_utf8(text, units, out, static_cast<std::uint32_t>(size) + 1);
    if (written != static_cast<std::uint16_t>(size)) {
        engine_free(out);
        return nullptr;
    }
    out[size] = 0;
    return reinterpret_cast<char*>(out);
}

// The destination needs n + 1 bytes, since the rest is zeroed and a terminator always follows.
// Copying "ab" with n = 5 writes 6 bytes and returns destination + 2, the end of the text. A null
// source leaves all zeros.
char* mms_strncpy_term(const char* source, char* destination, std::size_t n) {
    std::size_t i = 0;
    if (source)
        for (; i < n && source[i] != '\0'; ++i) destination[i] = source[i];
    if (i < n) std::memset(destination + i, 0, n - i);
    destination[n] = '\0';
    return destination + i;
}

char* mms_token_next(const char* text, const char* delimiters, const char** rest) {
    if (!text || !delimiters) return nullptr;
    const std::size_t at = std::strcspn(text, delimiters);
    const bool found = text[at] != '\0';
    // Reaching the end of the text counts as a delimiter only if a line feed is among the
    // delimiters, so a last line needs no line end.
    if (!found && !std::strchr(delimiters, '\n')) return nullptr;
    char* token = mms_strndup(text, at);
    if (!token) return nullptr;
    // Steps over one delimiter only: "a=b" split at "=" gives "a" and leaves "b". On failure rest
    // is not changed.
    if (rest) *rest = found ? text + at + 1 : text + at;
    return token;
}

// Moves the caller's own pointer, so a pointer needed for freeing has to be kept separately.
void mms_skip_blanks(const char*& text) {
    if (!text) return;
    while (*text == ' ' || *text == '\t') ++text;
}

// Shortens the text in place; one made up of blanks alone becomes empty.
void mms_trim_right(char* text) {
    if (!text) return;
    std::size_t n = std::strlen(text);
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t')) --n;
    text[n] = '\0';
}
