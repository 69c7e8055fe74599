/*
 * Writes and reads the elementary values of the WSP encoding: integers, lengths, text strings,
 * strings with a character set, and parameters. The encoders build on one another and run in two
 * modes: when measuring, they compute the length without touching dst, which may then be null;
 * otherwise they check the capacity before they write. The decoders read at most `available`
 * octets and report how many they consumed, and the text they return points into the source. Their
 * error codes steer control: MMS_ERR_FORM means another form may be tried, while MMS_ERR_SPACE
 * means the data ended too early.
 */
#include "mms_wsp.h"

#include <cstdio>
#include <cstring>

#include "engine_heap.h"
#include "mms_strings.h"

namespace {

// The end of every encoder: with room (or measuring) the octets are copied
// and the length given; otherwise MMS_ERR_SPACE and length 0.
MmsResult PutOctets(std::uint8_t* dst, std::uint32_t capacity, const std::uint8_t* octets, std::uint32_t n,
                    std::uint32_t& length, bool measure) {
    if (!measure) {
        if (capacity < n) {
            length = 0;
            return MMS_ERR_SPACE;
        }
        std::memcpy(dst, octets, n);
    }
    length = n;
    return MMS_OK;
}

// Encoders leave through here on failure, so a caller that adds up lengths never sees a stale one.
MmsResult Fail(MmsResult result, std::uint32_t& length) {
    length = 0;
    return result;
}

// Room for `n` more octets after `used` (always when measuring).
bool Fits(std::uint32_t capacity, std::uint32_t used, std::uint64_t n, bool measure) {
    // Added in 64 bits, since a 32-bit sum of used and n could wrap and seem to fit.
    return measure || static_cast<std::uint64_t>(used) + n <= capacity;
}

// Null when measuring, so that no offset is added to a null dst.
std::uint8_t* At(std::uint8_t* dst, std::uint32_t offset, bool measure) { return measure ? nullptr : dst + offset; }

// Needs used <= capacity, or the subtraction wraps; callers get there by a Fits check or by an
// encoder that has already succeeded within the capacity.
std::uint32_t Room(std::uint32_t capacity, std::uint32_t used, bool measure) {
    return measure ? 0 : capacity - used;
}

bool IsTokenCharacter(std::uint8_t c) {
    if (c >= 0x80) return true;
    if (c <= 0x20 || c == 0x7F) return false;
    // strchr would also find the string's own final zero, but c cannot be 0 here: the line above
    // has turned it away.
    return std::strchr("()<>@,;:\\\"/[]?={}", c) == nullptr;
}

// Decoders' failure.
MmsResult Refuse(MmsResult result, std::uint32_t& consumed) {
    consumed = 0;
    return result;
}

// The decimal digits of a number as a new engine-heap string.
char* NumberText(std::uint32_t number) {
    // Ten digits for 4294967295 and the zero need 11 characters.
    char digits[12];
    std::snprintf(digits, sizeof digits, "%u", number);
    return mms_strdup(digits);
}

}  // namespace

// ---- Lookups ----

bool mms_table_name_by_code(const MmsCodeName* table, std::uint8_t code, const char*& name) {
    // The table ends at a row without a name; a null table has no rows. When a code occurs twice,
    // the first row decides.
    for (const MmsCodeName* row = table; row && row->name; ++row) {
        if (row->code == code) {
            name = row->name;
            return true;
        }
    }
    return false;
}

bool mms_table_code_by_name(const MmsCodeName* table, const char* name, std::uint8_t& code) {
    if (!name) return false;
    for (const MmsCodeName* row = table; row && row->name; ++row) {
        if (mms_strcasecmp(row->name, name) == 0) {
            code = row->code;
            return true;
        }
    }
    return false;
}

bool mms_charset_name_by_mib(std::uint16_t mib, const char*& name) {
    for (const MmsCharsetName& row : mms_charset_table) {
        if (row.mib == mib) {
            name = row.name;
            return true;
        }
    }
    return false;
}

bool mms_charset_mib_by_name(const char* name, std::uint16_t& mib) {
    if (!name) return false;
    for (const MmsCharsetName& row : mms_charset_table) {
        if (mms_strcasecmp(row.name, name) == 0) {
            mib = row.mib;
            return true;
        }
    }
    return false;
}

// ---- Encoders ----

MmsResult mms_put_octet(std::uint8_t* dst, std::uint32_t capacity, std::uint8_t value, std::uint32_t& length,
                        bool measure) {
    return PutOctets(dst, capacity, &value, 1, length, measure);
}

MmsResult mms_put_short_integer(std::uint8_t* dst, std::uint32_t capacity, std::uint32_t value,
                                std::uint32_t& length, bool measure) {
    if (value >= 0x80) return Fail(MMS_ERR_FORM, length);
    // The high bit marks the one-octet form: 5 is written as 0x85.
    const auto octet = static_cast<std::uint8_t>(value | 0x80);
    return PutOctets(dst, capacity, &octet, 1, length, measure);
}

MmsResult mms_put_short_length(std::uint8_t* dst, std::uint32_t capacity, std::uint32_t value,
                               std::uint32_t& length, bool measure) {
    // 30 is the largest length that one octet can hold; greater ones need the length quote of
    // mms_put_value_length.
    if (value > 30) return Fail(MMS_ERR_FORM, length);
    const auto octet = static_cast<std::uint8_t>(value);
    return PutOctets(dst, capacity, &octet, 1, length, measure);
}

// Writes seven bits per octet, highest group first, with the high bit set on each octet but the
// last. The groups come out lowest first and are then reversed: 300 gives 0x2C and 0x02, written
// as 0x82 0x2C. Five groups cover 32 bits, and the loop runs at least once, so 0 becomes a single
// 0x00.
MmsResult mms_put_uintvar(std::uint8_t* dst, std::uint32_t capacity, std::uint32_t value, std::uint32_t& length,
                          bool measure) {
    std::uint8_t groups[5];
    std::uint32_t n = 0;
    do {
        groups[n++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    std::uint8_t octets[5];
    for (std::uint32_t i = 0; i < n; ++i) {
        octets[i] = static_cast<std::uint8_t>(groups[n - 1 - i] | (i + 1 < n ? 0x80 : 0x00));
    }
    return PutOctets(dst, capacity, octets, n, length, measure);
}

// Up to 30 the length is one octet; above that it is the length quote and a uintvar, so 200 takes
// three octets: the quote, 0x81, 0x48.
MmsResult mms_put_value_length(std::uint8_t* dst, std::uint32_t capacity, std::uint32_t value,
                               std::uint32_t& length, bool measure) {
    if (value <= 30) return mms_put_short_length(dst, capacity, value, length, measure);
    // Checked ahead of Room, whose subtraction would wrap for a capacity of 0.
    if (!Fits(capacity, 0, 1, measure)) return Fail(MMS_ERR_SPACE, length);
    if (!measure) dst[0] = MMS_LENGTH_QUOTE;
    std::uint32_t n = 0;
    const MmsResult r = mms_put_uintvar(At(dst, 1, measure), Room(capacity, 1, measure), value, n, measure);
    if (r != MMS_OK) return Fail(r, length);
    length = 1 + n;
    return MMS_OK;
}

// Writes a count octet and then the fewest octets that hold the value, highest first: 1000 (0x3E8)
// becomes 0x02 0x03 0xE8. The count starts at 1, so 0 becomes 0x01 0x00, and it stops at 4 because
// a shift by 32 bits would be undefined.
MmsResult mms_put_long_integer(std::uint8_t* dst, std::uint32_t capacity, std::uint32_t value,
                               std::uint32_t& length, bool measure) {
    std::uint32_t n = 1;
    while (n < 4 && (value >> (8 * n)) != 0) ++n;
    std::uint8_t octets[5];
    octets[0] = static_cast<std::uint8_t>(n);
    for (std::uint32_t i = 0; i < n; ++i) octets[1 + i] = static_cast<std::uint8_t>(value >> (8 * (n - 1 - i)));
    return PutOctets(dst, capacity, octets, n + 1, length, measure);
}

MmsResult mms_put_integer_value(std::uint8_t* dst, std::uint32_t capacity, std::uint32_t value,
                                std::uint32_t& length, bool measure) {
    // 0x7F still fits one octet (0xFF); 0x80 is the first value in the long form (0x01 0x80).
    if (value < 0x80) return mms_put_short_integer(dst, capacity, value, length, measure);
    return mms_put_long_integer(dst, capacity, value, length, measure);
}

// Writes the text with its zero; a null text is written as an empty one. The first octet decides
// how a reader takes the value, so text that starts with 0x80 or above gets a text quote in front,
// or it would be read as a short integer.
MmsResult mms_put_text_string(std::uint8_t* dst, std::uint32_t capacity, const char* text, std::uint32_t& length,
                              bool measure) {
    if (!text) text = "";
    const auto first = static_cast<std::uint8_t>(text[0]);
    // A first octet of 0x01 to 0x1F would be read as a length, and 0x7F as the text quote itself,
    // so such text is refused.
    if ((first >= 0x01 && first <= 0x1F) || first == 0x7F) return Fail(MMS_ERR_FORM, length);
    const std::uint32_t quote = first >= 0x80 ? 1 : 0;
    const std::size_t size = std::strlen(text) + 1;
    if (size + quote > 0xFFFFFFFFu) return Fail(MMS_ERR_SPACE, length);
    const auto total = static_cast<std::uint32_t>(size + quote);
    if (!Fits(capacity, 0, total, measure)) return Fail(MMS_ERR_SPACE, length);
    if (!measure) {
        if (quote) dst[0] = MMS_TEXT_QUOTE;
        std::memcpy(dst + quote, text, size);
    }
    length = total;
    return MMS_OK;
}

// Puts the string quote before the text string; there is no closing quote, the zero ends the
// value. The text goes in first, one octet further on, so the quote is written only once the text
// has been accepted.
MmsResult mms_put_quoted_string(std::uint8_t* dst, std::uint32_t capacity, const char* text,
                                std::uint32_t& length, bool measure) {
    if (!Fits(capacity, 0, 1, measure)) return Fail(MMS_ERR_SPACE, length);
    std::uint32_t n = 0;
    const MmsResult r = mms_put_text_string(At(dst, 1, measure), Room(capacity, 1, measure), text, n, measure);
    if (r != MMS_OK) return Fail(r, length);
    if (n == 0xFFFFFFFFu) return Fail(MMS_ERR_SPACE, length);
    if (!measure) dst[0] = MMS_STRING_QUOTE;
    length = n + 1;
    return MMS_OK;
}

MmsResult mms_put_token_text(std::uint8_t* dst, std::uint32_t capacity, const char* text, std::uint32_t& length,
                             bool measure) {
    // A null text skips the loop and is written as an empty string.
    for (const char* c = text; c && *c; ++c) {
        if (!IsTokenCharacter(static_cast<std::uint8_t>(*c))) return Fail(MMS_ERR_FORM, length);
    }
    return mms_put_text_string(dst, capacity, text, length, measure);
}

// Writes a value length, the charset's number and the text. The length comes first, so both parts
// are measured before anything is written: for charset number 106 and "Hi" they take 1 and 3
// octets, which gives 0x04 0xEA 'H' 'i' 0x00. Without a charset the result is a plain text string.
MmsResult mms_put_encoded_string(std::uint8_t* dst, std::uint32_t capacity, const char* charset,
                                 const char* text, std::uint32_t& length, bool measure) {
    if (!charset || !charset[0]) return mms_put_text_string(dst, capacity, text, length, measure);
    std::uint16_t mib = 0;
    if (!mms_charset_mib_by_name(charset, mib)) return Fail(MMS_ERR_UNKNOWN, length);
    std::uint32_t number = 0, string = 0, prefix = 0;
    MmsResult r = mms_put_integer_value(nullptr, 0, mib, number, true);
    if (r == MMS_OK) r = mms_put_text_string(nullptr, 0, text, string, true);
    if (r != MMS_OK) return Fail(r, length);
    // Keeps the 32-bit sum of the two parts from wrapping.
    if (string > 0xFFFFFFFFu - number) return Fail(MMS_ERR_SPACE, length);
    r = mms_put_value_length(dst, capacity, number + string, prefix, measure);
    if (r != MMS_OK) return Fail(r, length);
    if (!Fits(capacity, prefix, static_cast<std::uint64_t>(number) + string, measure)) {
        return Fail(MMS_ERR_SPACE, length);
    }
    std::uint32_t n = 0;
    r = mms_put_integer_value(At(dst, prefix, measure), Room(capacity, prefix, measure), mib, n, measure);
    if (r == MMS_OK) {
        r = mms_put_text_string(At(dst, prefix + number, measure), Room(capacity, prefix + number, measure), text,
                                n, measure);
    }
    if (r != MMS_OK) return Fail(r, length);
    length = prefix + number + string;
    return MMS_OK;
}

// Writes a name and a value. A name in the parameter table becomes its code, another one is
// written as text. Only a name with a code can have a numeric value: a charset as its number, a
// padding as its decimal value, a type as its content type code.
MmsResult mms_put_parameter(std::uint8_t* dst, std::uint32_t capacity, const char* name, const char* value,
                            std::uint32_t& length, bool measure) {
    if (!name) return Fail(MMS_ERR_UNKNOWN, length);
    std::uint8_t code = 0;
    const bool typed = mms_table_code_by_name(mms_parameter_table, name, code);
    bool numeric = false;
    std::uint32_t number = 0;
    if (typed && value) {
        if (code == MMS_PARAM_CHARSET) {
            std::uint16_t mib = 0;
            // A charset outside the table fails the whole parameter, whereas a type outside its
            // table is written as text below.
            if (!mms_charset_mib_by_name(value, mib)) return Fail(MMS_ERR_UNKNOWN, length);
            number = mib;
            numeric = true;
        } else if (code == MMS_PARAM_PADDING) {
            number = static_cast<std::uint32_t>(mms_decimal_value(value));
            numeric = true;
        } else if (code == MMS_PARAM_TYPE) {
            std::uint8_t type = 0;
            if (mms_table_code_by_name(mms_content_type_table, value, type)) {
                number = type;
                numeric = true;
            }
        }
    }
    std::uint32_t head = 0;
    MmsResult r = typed ? mms_put_integer_value(dst, capacity, code, head, measure)
                        : mms_put_text_string(dst, capacity, name, head, measure);
    if (r != MMS_OK) return Fail(r, length);
    std::uint32_t tail = 0;
    std::uint8_t* at = At(dst, head, measure);
    const std::uint32_t room = Room(capacity, head, measure);
    if (!value) {
        // A missing value is a single zero octet. An empty string encodes to the same octet, so
        // mms_get_parameter returns null for both.
        r = mms_put_octet(at, room, 0x00, tail, measure);
    } else if (numeric) {
        r = mms_put_integer_value(at, room, number, tail, measure);
    } else {
        r = mms_put_text_string(at, room, value, tail, measure);
    }
    if (r != MMS_OK) return Fail(r, length);
    if (tail > 0xFFFFFFFFu - head) return Fail(MMS_ERR_SPACE, length);
    length = head + tail;
    return MMS_OK;
}

// ---- Decoders ----

MmsResult mms_get_octet_in_range(const std::uint8_t* src, std::uint32_t available, std::uint8_t low,
                                 std::uint8_t high, std::uint8_t& value, std::uint32_t& consumed) {
    if (available < 1) return Refuse(MMS_ERR_SPACE, consumed);
    // The caller's value is assigned only on success, so a refused octet leaves it as it was.
    if (src[0] < low || src[0] > high) return Refuse(MMS_ERR_RANGE, consumed);
    value = src[0];
    consumed = 1;
    return MMS_OK;
}

MmsResult mms_get_short_integer(const std::uint8_t* src, std::uint32_t available, std::uint8_t& value,
                                std::uint32_t& consumed) {
    if (available < 1) return Refuse(MMS_ERR_SPACE, consumed);
    // MMS_ERR_FORM, unlike MMS_ERR_SPACE, tells mms_get_integer_value to go on to the long form.
    if (src[0] < 0x80) return Refuse(MMS_ERR_FORM, consumed);
    value = static_cast<std::uint8_t>(src[0] & 0x7F);
    consumed = 1;
    return MMS_OK;
}

MmsResult mms_get_short_length(const std::uint8_t* src, std::uint32_t available, std::uint8_t& value,
                               std::uint32_t& consumed) {
    if (available < 1) return Refuse(MMS_ERR_SPACE, consumed);
    if (src[0] > 30) return Refuse(MMS_ERR_FORM, consumed);
    value = src[0];
    consumed = 1;
    return MMS_OK;
}

// Shifts in seven bits per octet until one has its high bit clear: 0x82 0x2C gives 2 * 128 + 44 =
// 300.
MmsResult mms_get_uintvar(const std::uint8_t* src, std::uint32_t available, std::uint32_t& value,
                          std::uint32_t& consumed) {
    std::uint32_t number = 0;
    for (std::uint32_t i = 0; i < 5; ++i) {
        if (i >= available) return Refuse(MMS_ERR_SPACE, consumed);
        const std::uint8_t octet = src[i];
        // A fifth octet must be the last, and the first may then bring only four bits, since 4 + 4
        // * 7 = 32. The largest number is therefore 0x8F 0xFF 0xFF 0xFF 0x7F; a first octet of
        // 0x90 or more would overflow.
        if (i == 4 && ((octet & 0x80) || src[0] >= 0x90)) return Refuse(MMS_ERR_FORM, consumed);
        number = (number << 7) | (octet & 0x7Fu);
        if (!(octet & 0x80)) {
            value = number;
            consumed = i + 1;
            return MMS_OK;
        }
    }
    return Refuse(MMS_ERR_FORM, consumed);  // not reached: the fifth octet ends the loop
}

// Reads the length but does not compare it with the octets that follow; mms_get_encoded_string and
// mms_value_size do that themselves.
MmsResult mms_get_value_length(const std::uint8_t* src, std::uint32_t available, std::uint32_t& value,
                               std::uint32_t& consumed) {
    if (available < 1) return Refuse(MMS_ERR_SPACE, consumed);
    if (src[0] <= 30) {
        value = src[0];
        consumed = 1;
        return MMS_OK;
    }
    if (src[0] != MMS_LENGTH_QUOTE) return Refuse(MMS_ERR_FORM, consumed);
    std::uint32_t n = 0, number = 0;
    const MmsResult r = mms_get_uintvar(src + 1, available - 1, number, n);
    if (r != MMS_OK) return Refuse(r, consumed);
    value = number;
    consumed = 1 + n;
    return MMS_OK;
}

MmsResult mms_get_long_integer(const std::uint8_t* src, std::uint32_t available, std::uint32_t& value,
                               std::uint32_t& consumed) {
    std::uint8_t n = 0;
    std::uint32_t head = 0;
    const MmsResult r = mms_get_short_length(src, available, n, head);
    if (r != MMS_OK) return Refuse(r, consumed);
    // More than four octets would not fit the result. A count of 0 is accepted and gives the
    // number 0 with one octet consumed.
    if (n > 4) return Refuse(MMS_ERR_RANGE, consumed);
    // The subtraction cannot wrap: the count octet has been read, so available is at least 1.
    if (available - 1 < n) return Refuse(MMS_ERR_SPACE, consumed);
    std::uint32_t number = 0;
    for (std::uint32_t i = 0; i < n; ++i) number = (number << 8) | src[1 + i];
    value = number;
    consumed = 1u + n;
    return MMS_OK;
}

MmsResult mms_get_integer_value(const std::uint8_t* src, std::uint32_t available, std::uint32_t& value,
                                std::uint32_t& consumed) {
    std::uint8_t small = 0;
    const MmsResult r = mms_get_short_integer(src, available, small, consumed);
    if (r == MMS_OK) {
        value = small;
        return MMS_OK;
    }
    // Only an octet below 0x80 leads on to the long form; with no octets at all the error stands.
    if (r != MMS_ERR_FORM) return Refuse(r, consumed);
    return mms_get_long_integer(src, available, value, consumed);
}

// Returns a pointer into src, past a text quote if there is one, so the text lasts only as long as
// the source. "Hi" consumes 3 octets, or 4 with the quote.
MmsResult mms_get_text_string(const std::uint8_t* src, std::uint32_t available, const char*& value,
                              std::uint32_t& consumed) {
    if (available < 1) return Refuse(MMS_ERR_SPACE, consumed);
    const std::uint8_t first = src[0];
    if ((first >= 0x01 && first <= 0x1F) || first >= 0x80) return Refuse(MMS_ERR_FORM, consumed);
    const std::uint32_t start = (first == MMS_TEXT_QUOTE) ? 1 : 0;
    // The zero has to lie within the available octets, which is what lets callers treat the result
    // as a C string. The start test covers a text quote that is the last octet.
    const void* zero = start < available ? std::memchr(src + start, 0, available - start) : nullptr;
    if (!zero) return Refuse(MMS_ERR_SPACE, consumed);
    value = reinterpret_cast<const char*>(src + start);
    consumed = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(zero) - src) + 1;
    return MMS_OK;
}

MmsResult mms_get_quoted_string(const std::uint8_t* src, std::uint32_t available, const char*& value,
                                std::uint32_t& consumed) {
    if (available < 1) return Refuse(MMS_ERR_SPACE, consumed);
    // The quote is optional: text without one is accepted too, and a quote with nothing after it
    // ends as MMS_ERR_SPACE.
    const std::uint32_t quote = (src[0] == MMS_STRING_QUOTE) ? 1 : 0;
    std::uint32_t n = 0;
    const MmsResult r = mms_get_text_string(src + quote, available - quote, value, n);
    if (r != MMS_OK) return Refuse(r, consumed);
    consumed = quote + n;
    return MMS_OK;
}

// Tries plain text first and, only on MMS_ERR_FORM, the form with a charset. 0x04 0xEA 'H' 'i'
// 0x00 has a length of 4, the charset number 106 in one octet and three octets of text, so 5 are
// consumed.
MmsResult mms_get_encoded_string(const std::uint8_t* src, std::uint32_t available, const char*& charset,
                                 const char*& text, std::uint32_t& consumed) {
    const char* plain = nullptr;
    MmsResult r = mms_get_text_string(src, available, plain, consumed);
    if (r == MMS_OK) {
        charset = nullptr;
        text = plain;
        return MMS_OK;
    }
    if (r != MMS_ERR_FORM) return Refuse(r, consumed);
    std::uint32_t length = 0, head = 0;
    r = mms_get_value_length(src, available, length, head);
    if (r != MMS_OK) return Refuse(r, consumed);
    // Once this holds, the inner reads are bounded by length rather than by available, so the text
    // cannot run on into the next field.
    if (length > available - head) return Refuse(MMS_ERR_SPACE, consumed);
    std::uint32_t mib = 0, number = 0;
    r = mms_get_integer_value(src + head, length, mib, number);
    if (r != MMS_OK) return Refuse(r, consumed);
    std::uint32_t string = 0;
    r = mms_get_text_string(src + head + number, length - number, plain, string);
    if (r != MMS_OK) return Refuse(r, consumed);
    // Number and text must fill the stated length exactly; octets left over after the text's zero
    // make the value invalid.
    if (number + string != length) return Refuse(MMS_ERR_SPACE, consumed);
    const char* name = nullptr;
    // A number without a name does not fail the read: the text still comes back, with
    // MMS_CHARSET_UNKNOWN as its charset.
    charset = mms_charset_name_by_mib(static_cast<std::uint16_t>(mib & 0xFFFF), name) ? name : MMS_CHARSET_UNKNOWN;
    text = plain;
    consumed = head + length;
    return MMS_OK;
}

// Finds where a value ends without interpreting it, so unknown fields can be skipped. The first
// octet decides: up to 30, or the length quote, a length and its content; then text up to its
// zero; from 0x80 up a single octet. An octet of 0 is a value of size 1.
MmsResult mms_value_size(const std::uint8_t* src, std::uint32_t available, std::uint32_t& size) {
    std::uint32_t length = 0, head = 0;
    MmsResult r = mms_get_value_length(src, available, length, head);
    if (r == MMS_OK) {
        if (length > available - head) return Refuse(MMS_ERR_SPACE, size);
        size = head + length;
        return MMS_OK;
    }
    if (r != MMS_ERR_FORM) return Refuse(r, size);
    const char* text = nullptr;
    r = mms_get_text_string(src, available, text, size);
    // Success and a missing zero both end here, with size already set by the text decoder.
    if (r != MMS_ERR_FORM) return r;
    std::uint8_t small = 0;
    return mms_get_short_integer(src, available, small, size);
}

// Reads a name and then a value. MMS_OK with a null name means that the parameter was understood
// well enough to be passed over, and consumed still leads to the next one. allocated is true only
// for a number turned into digits, which the caller must release with engine_free; other values
// point into src or into a table.
MmsResult mms_get_parameter(const std::uint8_t* src, std::uint32_t available, const char*& name,
                            const char*& value, bool& allocated, std::uint32_t& consumed) {
    const char* found = nullptr;
    bool typed = false;
    std::uint8_t code = 0;
    std::uint32_t head = 0;
    std::uint32_t number = 0;
    MmsResult r = mms_get_integer_value(src, available, number, head);
    if (r == MMS_OK) {
        code = static_cast<std::uint8_t>(number);
        // Numbers above 0xFF are excluded because code keeps only the low eight bits: 0x101 would
        // otherwise pass for 0x01.
        if (number > 0xFF || !mms_table_name_by_code(mms_parameter_table, code, found)) {
            // A parameter the table does not know: its value is passed over.
            std::uint32_t skip = 0;
            r = mms_value_size(src + head, available - head, skip);
            if (r != MMS_OK) return Refuse(r, consumed);
            name = nullptr;
            value = nullptr;
            allocated = false;
            consumed = head + skip;
            return MMS_OK;
        }
        typed = true;
    } else if (r == MMS_ERR_SPACE) {
        return Refuse(r, consumed);
    } else {
        // The name is no number of up to four octets, so it is tried as text.
        r = mms_get_text_string(src, available, found, head);
        if (r == MMS_ERR_SPACE) return Refuse(r, consumed);
        if (r != MMS_OK) {
            // Neither form: the two values are passed over.
            std::uint32_t first = 0, second = 0;
            // Here the first octet is 5 to 31: a longer number, or a length quote. Name and value
            // are each measured as one value.
            r = mms_value_size(src, available, first);
            if (r == MMS_OK) r = mms_value_size(src + first, available - first, second);
            if (r != MMS_OK) return Refuse(r, consumed);
            name = nullptr;
            value = nullptr;
            allocated = false;
            consumed = first + second;
            return MMS_OK;
        }
    }

    const std::uint8_t* at = src + head;
    const std::uint32_t left = available - head;
    if (left < 1) return Refuse(MMS_ERR_SPACE, consumed);
    if (at[0] == 0x00) {
        name = found;
        value = nullptr;
        allocated = false;
        consumed = head + 1;
        return MMS_OK;
    }
    const char* text = nullptr;
    std::uint32_t tail = 0;
    // Text goes first and returns without its string quote. Only MMS_ERR_FORM, as for a value
    // starting with 0x80 or above, leads on to the number forms.
    r = mms_get_quoted_string(at, left, text, tail);
    if (r == MMS_OK) {
        name = found;
        value = text;
        allocated = false;
        consumed = head + tail;
        return MMS_OK;
    }
    if (r != MMS_ERR_FORM) return Refuse(r, consumed);
    r = mms_get_integer_value(at, left, number, tail);
    if (r == MMS_OK) {
        const char* table_name = nullptr;
        if (typed && code == MMS_PARAM_CHARSET) {
            value = mms_charset_name_by_mib(static_cast<std::uint16_t>(number & 0xFFFF), table_name)
                        ? table_name
                        : MMS_CHARSET_UNKNOWN;
            allocated = false;
        } else if (typed && (code == MMS_PARAM_TYPE || code == MMS_PARAM_TYPE_OLD) && number <= 0xFF &&
                   mms_table_name_by_code(mms_content_type_table, static_cast<std::uint8_t>(number), table_name)) {
            value = table_name;
            allocated = false;
        } else {
            // Numbers without a table name come back as decimal text: a padding of 0x88 gives "8".
            char* digits = NumberText(number);
            if (!digits) return Refuse(MMS_ERR_NOMEM, consumed);
            value = digits;
            allocated = true;
        }
        name = found;
        consumed = head + tail;
        return MMS_OK;
    }
    // Truncated data ends the read; a number of more than four octets (MMS_ERR_RANGE) goes on to
    // be skipped.
    if (r == MMS_ERR_SPACE) return Refuse(r, consumed);
    // A value of no known form: the parameter is passed over without a name.
    r = mms_value_size(at, left, tail);
    if (r != MMS_OK) return Refuse(r, consumed);
    name = nullptr;
    value = nullptr;
    allocated = false;
    consumed = head + tail;
    return MMS_OK;
}
