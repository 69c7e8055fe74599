/*
 * Converts single WSP header values between text, numbers and their byte forms. The writers append
 * to an HC_Area and return nothing: a byte that finds no room sets the area's overflow flag, so a
 * caller can chain writes and test the flag once at the end. The readers move an HC_Reader forward
 * and return HC_OK or an error code, leaning on one another: integers fall back to the long form,
 * and value lengths use the uintvar reader. Quality, version, date and Base64 helpers turn text
 * into a value or back, and dates take their month and weekday names from the shared tables.
 */
#include "hc_prim.h"

#include <cstdio>
#include <cstring>

#include "hc_tables.h"
#include "hcodec.h"

// Only `limit` guards the array, so it must not exceed HC_AREA_BYTES. The overflow flag is not
// cleared here, and Truncate leaves it set even though it makes room again.
void HC_Area::Put(std::uint8_t b) {
    if (count < limit) {
        bytes[count++] = b;
    } else {
        overflow = true;
    }
}

// Goes byte by byte, so a block that does not fit is stored up to the limit and the rest is
// dropped.
void HC_Area::Put(const void* data, unsigned length) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    for (unsigned i = 0; i < length; ++i) Put(p[i]);
}

void HC_Area::PutText(const char* text) { Put(text, static_cast<unsigned>(std::strlen(text))); }

// ---- Writing ----

void hc_put_uintvar(HC_Area& out, std::uint32_t value) {
    // Five groups of 7 bits give 35 bits, enough for a 32-bit value. The groups are gathered
    // lowest first and written highest first: 300 gives 0x2C and 0x02, sent as 82 2C.
    std::uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = value & 0x7F;
        value >>= 7;
    } while (value);
    while (n > 1) out.Put(static_cast<std::uint8_t>(groups[--n] | 0x80));
    // The last byte goes out without the high bit; that is how hc_read_uintvar knows the number
    // ends here.
    out.Put(groups[0]);
}

// Bytes are collected lowest first and sent highest first, so 1000 (0x03E8) becomes 02 03 E8. The
// count is 1 to 8, within the 1 to 31 that hc_read_long_integer accepts.
void hc_put_long_integer(HC_Area& out, std::uint64_t value) {
    std::uint8_t bytes[8];
    int n = 0;
    do {
        bytes[n++] = static_cast<std::uint8_t>(value);
        value >>= 8;
    } while (value);
    out.Put(static_cast<std::uint8_t>(n));
    while (n) out.Put(bytes[--n]);
}

void hc_put_integer(HC_Area& out, std::uint64_t value) {
    if (value < 128) {
        // The high bit tells a short integer from the count byte of a long one: 127 is the single
        // byte FF, while 128 becomes 01 80.
        out.Put(static_cast<std::uint8_t>(0x80 | value));
    } else {
        hc_put_long_integer(out, value);
    }
}

void hc_put_value_length(HC_Area& out, std::uint32_t length) {
    if (length <= 30) {
        out.Put(static_cast<std::uint8_t>(length));
    } else {
        // 31 is the mark for "a uintvar follows", so a length of exactly 31 must also take this
        // branch. A length of 200 is written as 1F 81 48.
        out.Put(31);
        hc_put_uintvar(out, length);
    }
}

void hc_put_text(HC_Area& out, const char* text, unsigned length) {
    // A first byte of 0x80 or more would be taken for a short integer by hc_measure_value; the
    // 0x7F in front keeps the value in the text range. The cast matters where char is signed,
    // since such bytes would compare as negative.
    if (length && static_cast<std::uint8_t>(text[0]) >= 0x80) out.Put(0x7F);
    out.Put(text, length);
    out.Put(0);
}

void hc_put_quoted_text(HC_Area& out, const char* text, unsigned length) {
    // The minimum of 2 keeps a lone quote from serving as both opening and closing mark. The
    // closing quote is left out because the NUL ends the string: "abc" in quotes is sent as the
    // opening quote, abc and NUL.
    if (length >= 2 && text[0] == '"' && text[length - 1] == '"') {
        out.Put(text, length - 1);  // the opening quote is the quoted string's mark
        out.Put(0);
        return;
    }
    hc_put_text(out, text, length);
}

void hc_put_with_length(HC_Area& out, const HC_Area& inner) {
    hc_put_value_length(out, inner.count);
    out.Put(inner.bytes, inner.count);
    // An overflowed inner area still has a count that matches its stored bytes, so the result
    // would look complete; the flag is passed on to show that data was lost.
    if (inner.overflow) out.overflow = true;
}

namespace {

bool Digit(char c) { return c >= '0' && c <= '9'; }
bool Letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

// Up to two decimals are sent as hundredths plus 1, three decimals as thousandths plus 100. So "0"
// gives 1, "0.5" gives 51, "0.25" gives 26 and "0.333" gives 433.
std::uint32_t hc_quality_encode(const char* text, unsigned length, std::uint32_t* value, bool* nothing) {
    *nothing = false;
    *value = 0;
    unsigned i = 0;
    std::uint32_t whole = 0;
    unsigned wholeDigits = 0;
    for (; i < length && Digit(text[i]); ++i, ++wholeDigits) {
        // Stops growing once it reaches 1000, so a long run of digits cannot wrap round to 0 or 1.
        // Later code only asks whether it is 0, 1 or more.
        if (whole < 1000) whole = whole * 10 + static_cast<std::uint32_t>(text[i] - '0');
    }
    unsigned fracStart = i, fracEnd = i;
    if (i < length && text[i] == '.') {
        fracStart = ++i;
        while (i < length && Digit(text[i])) ++i;
        fracEnd = i;
    }
    // Leftover characters and texts without a digit, such as "." or an empty one, end here. Digits
    // on one side of the point are enough, so ".5" and "1." pass.
    if (i != length || (wholeDigits == 0 && fracEnd == fracStart)) return HC_ERR_QUALITY_TEXT;
    if (whole == 1) {
        *nothing = true;
        return HC_OK;
    }
    if (whole > 1) return HC_ERR_QUALITY;
    while (fracEnd > fracStart && text[fracEnd - 1] == '0') --fracEnd;  // trailing zeros
    // Counted after the zeros are stripped, so "0.500" is treated as "0.5" and gives 51, and
    // "0.2500" is not refused for having four decimals.
    const unsigned digits = fracEnd - fracStart;
    if (digits > 3) return HC_ERR_QUALITY;
    std::uint32_t fraction = 0;
    for (unsigned k = fracStart; k < fracEnd; ++k) fraction = fraction * 10 + static_cast<std::uint32_t>(text[k] - '0');
    // The two ranges cannot meet: two decimals reach at most 99 + 1 = 100, and the smallest
    // three-decimal value, 0.001, gives 101.
    if (digits == 3) {
        *value = fraction + 100;
    } else {
        *value = (digits == 1 ? fraction * 10 : fraction) + 1;
    }
    return HC_OK;
}

// Packs the major number into bits 4 to 6 and the minor into the low four bits: "1.4" gives 0x14
// and "7.14" gives 0x7E. The result stays below 0x80, so the high bit of a short integer is not
// yet in it.
bool hc_version_encode(const char* text, unsigned length, std::uint8_t* value) {
    if (length == 0 || !Digit(text[0]) || text[0] < '1' || text[0] > '7') return false;
    // 15 stands for "no minor number", so "2" becomes 0x2F. This is why a written minor number may
    // not exceed 14.
    unsigned minor = 15;
    if (length > 1) {
        if (text[1] != '.' || length < 3 || length > 4) return false;
        minor = 0;
        for (unsigned i = 2; i < length; ++i) {
            if (!Digit(text[i])) return false;
            minor = minor * 10 + static_cast<unsigned>(text[i] - '0');
        }
        if (minor > 14) return false;
    }
    *value = static_cast<std::uint8_t>((text[0] - '0') << 4 | minor);
    return true;
}

namespace {

// A cursor over a date text.
struct DateScan {
    const char* s;
    unsigned n;
    unsigned i = 0;

    // Each matcher below calls this first, so blanks may stand between any two parts of a date.
    void Blanks() {
        while (i < n && (s[i] == ' ' || s[i] == '\t')) ++i;
    }
    bool Word(unsigned* start, unsigned* length) {
        Blanks();
        *start = i;
        while (i < n && Letter(s[i])) ++i;
        *length = i - *start;
        return *length > 0;
    }
    bool Number(std::uint32_t* value, unsigned* digits = nullptr) {
        Blanks();
        unsigned start = i;
        std::uint32_t v = 0;
        while (i < n && Digit(s[i])) {
            // The value stops growing at six digits, which prevents wrapping. A longer year
            // therefore still lands above 99999 and fails the range check in hc_date_parse.
            if (v < 100000) v = v * 10 + static_cast<std::uint32_t>(s[i] - '0');
            ++i;
        }
        if (digits) *digits = i - start;
        *value = v;
        return i > start;
    }
    // Consumes the character only on a match, so it can also test for an optional separator.
    bool Char(char c) {
        Blanks();
        if (i < n && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    }
    // hour ":" minute ":" second
    bool Time(std::uint32_t t[3]) { return Number(&t[0]) && Char(':') && Number(&t[1]) && Char(':') && Number(&t[2]); }
};

// The month of a word: 0 to 11, or -1.
int Month(const char* s, unsigned start, unsigned length) {
    // The word must equal the three-letter name in full, apart from case; "January" is not found.
    for (int m = 0; m < 12; ++m) {
        if (hc_equal_nocase(s + start, length, hc_months[m])) return m;
    }
    return -1;
}

bool Leap(std::uint32_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// `month` counts from 0, so 1 is February. It indexes the array directly: the -1 of an unknown
// month must be ruled out before the call.
std::uint32_t DaysIn(int month, std::uint32_t year) {
    static const std::uint8_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 1 && Leap(year) ? 29 : kDays[month];
}

// Days from 1970-01-01 to the date.
std::uint64_t DaysSince1970(std::uint32_t year, int month, std::uint32_t day) {
    std::uint64_t days = 0;
    // Whole years are added first, then the whole months of the last year. For 2000-01-01 that is
    // 30 * 365 + 7 leap days = 10957.
    for (std::uint32_t y = 1970; y < year; ++y) days += Leap(y) ? 366 : 365;
    for (int m = 0; m < month; ++m) days += DaysIn(m, year);
    // The day counts from 1 and the first day adds nothing, hence the minus 1; a day of 0 must not
    // get here.
    return days + day - 1;
}

struct DateFields {
    std::uint32_t day, year, time[3];
    int month;
};

// 0 when the text has the form (fields filled), 4155 when only its month is
// unknown, 4153 otherwise.
std::uint32_t Rfc1123Or850(const char* s, unsigned n, DateFields* f) {
    DateScan d{s, n};
    unsigned ws, wl, ms, ml;
    if (!d.Word(&ws, &wl) || !d.Char(',') || !d.Number(&f->day)) return HC_ERR_NOT_DATE;
    // A dash after the day selects the RFC 850 form, which then needs a second dash after the
    // month.
    const bool dashes = d.Char('-');
    if (!d.Word(&ms, &ml)) return HC_ERR_NOT_DATE;
    if (dashes && !d.Char('-')) return HC_ERR_NOT_DATE;
    unsigned digits = 0;
    if (!d.Number(&f->year, &digits) || !d.Time(f->time)) return HC_ERR_NOT_DATE;
    // Two-digit years split at 50: 49 becomes 2049 and 94 becomes 1994. Years in the form without
    // dashes are taken as written.
    if (dashes && f->year <= 1900) f->year += f->year < 50 ? 2000 : 1900;
    f->month = Month(s, ms, ml);
    return f->month < 0 ? HC_ERR_MONTH : HC_OK;
}

std::uint32_t Asctime(const char* s, unsigned n, DateFields* f) {
    DateScan d{s, n};
    unsigned ws, wl, ms, ml;
    // Here the month precedes the day and the year comes last, after the time, as in "Sat Jan  1
    // 00:00:00 2000".
    if (!d.Word(&ws, &wl) || !d.Word(&ms, &ml) || !d.Number(&f->day) || !d.Time(f->time) || !d.Number(&f->year)) {
        return HC_ERR_NOT_DATE;
    }
    f->month = Month(s, ms, ml);
    return f->month < 0 ? HC_ERR_MONTH : HC_OK;
}

}  // namespace

std::uint32_t hc_date_parse(const char* text, unsigned length, std::uint64_t* seconds) {
    DateFields f{};
    std::uint32_t r = Rfc1123Or850(text, length, &f);
    // The second form is tried only if the first did not fit. An unknown month means the form did
    // fit, so that more exact error is kept.
    if (r == HC_ERR_NOT_DATE) r = Asctime(text, length, &f);
    if (r != HC_OK) return r;
    // DaysIn is reached only with a known month, as the errors above have returned. The upper year
    // limit also bounds the year loop in DaysSince1970.
    if (f.year < 1970 || f.year > 99999 || f.day < 1 || f.day > DaysIn(f.month, f.year)) return HC_ERR_DATE_RANGE;
    *seconds = DaysSince1970(f.year, f.month, f.day) * 86400 + std::uint64_t{f.time[0]} * 3600 +
               std::uint64_t{f.time[1]} * 60 + f.time[2];
    return HC_OK;
}

namespace {

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

bool hc_base64_decode(const char* text, unsigned length, std::uint8_t* out, unsigned capacity, unsigned* written) {
    std::uint32_t bits = 0;
    int held = 0;
    unsigned n = 0;
    for (unsigned i = 0; i < length && text[i] != '='; ++i) {
        const int v = Base64Value(text[i]);
        if (v < 0) return false;
        // Older bits may fall off the top, as only the lowest `held` bits are still wanted. For
        // "TWFu", T and W give 19 and 22: 12 bits, of which the upper 8 are 0x4D and 4 stay for
        // the next byte.
        bits = (bits << 6) | static_cast<std::uint32_t>(v);
        held += 6;
        if (held >= 8) {
            held -= 8;
            if (n == capacity) return false;
            out[n++] = static_cast<std::uint8_t>(bits >> held);
        }
    }
    *written = n;
    return true;
}

void hc_base64_put(HC_Area& out, const std::uint8_t* data, unsigned length) {
    for (unsigned i = 0; i < length; i += 3) {
        // Three bytes form one 24-bit group, with missing ones as zero. The single byte 0x4D gives
        // the indexes 19 and 16 and then padding: "TQ==".
        const std::uint32_t b = std::uint32_t{data[i]} << 16 | (i + 1 < length ? std::uint32_t{data[i + 1]} << 8 : 0) |
                                (i + 2 < length ? data[i + 2] : 0);
        out.Put(static_cast<std::uint8_t>(kBase64[b >> 18 & 63]));
        out.Put(static_cast<std::uint8_t>(kBase64[b >> 12 & 63]));
        out.Put(static_cast<std::uint8_t>(i + 1 < length ? kBase64[b >> 6 & 63] : '='));
        out.Put(static_cast<std::uint8_t>(i + 2 < length ? kBase64[b & 63] : '='));
    }
}

// ---- Reading ----

std::uint32_t hc_read_uintvar(HC_Reader& in, std::uint32_t* value) {
    std::uint32_t v = 0;
    for (int i = 0; i < 5 && !in.AtEnd(); ++i) {
        const std::uint8_t b = in.data[in.pos++];
        v = (v << 7) | (b & 0x7F);
        if (!(b & 0x80)) {
            *value = v;
            return HC_OK;
        }
    }
    // Reached both when the input ends early and when a fifth byte still announces another.
    return HC_ERR_OVERFLOW;
}

std::uint32_t hc_read_long_integer(HC_Reader& in, std::uint32_t* value, bool* overflow) {
    if (in.AtEnd()) return HC_ERR_PAST_END;
    const std::uint8_t n = in.Peek();
    if (n == 0 || n >= 32) return HC_ERR_INTEGER;
    // The AtEnd test above keeps this subtraction from going below zero. The position moves only
    // after the checks, so on an error the reader still stands on the length byte.
    if (in.end - in.pos - 1 < n) return HC_ERR_PAST_END;
    ++in.pos;
    std::uint64_t v = 0;
    bool big = false;
    for (unsigned i = 0; i < n; ++i) {
        v = (v << 8) | in.data[in.pos++];
        // Noted at each step because bits can later be shifted out of the 64-bit value. Leading
        // zero bytes do no harm: 05 00 00 00 01 00 reads as 256.
        if (v > 0xFFFFFFFFu) big = true;
    }
    *value = big ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v);
    // The flag is only set, never cleared, so the caller must start it as false and may share it
    // between several reads.
    if (big) *overflow = true;
    return HC_OK;
}

std::uint32_t hc_read_integer(HC_Reader& in, std::uint32_t* value, bool* overflow) {
    if (in.AtEnd()) return HC_ERR_PAST_END;
    if (in.Peek() & 0x80) {
        *value = in.data[in.pos++] & 0x7F;
        return HC_OK;
    }
    return hc_read_long_integer(in, value, overflow);
}

std::uint32_t hc_read_value_length(HC_Reader& in, unsigned* end) {
    if (in.AtEnd()) return HC_ERR_PAST_END;
    const std::uint8_t b = in.data[in.pos++];
    std::uint32_t length = b;
    if (b == 31) {
        if (const std::uint32_t r = hc_read_uintvar(in, &length)) return r;
    } else if (b > 31) {
        return HC_ERR_VALUE_LENGTH;
    }
    if (length == 0) return HC_ERR_VALUE_LENGTH;
    // Compared with the bytes that remain, because adding a huge length to the position could
    // wrap. On success the reader stands on the first data byte, not behind the data.
    if (length > in.end - in.pos) return HC_ERR_PAST_END;
    *end = in.pos + length;
    return HC_OK;
}

std::uint32_t hc_read_text(HC_Reader& in, const char** text, unsigned* length, bool* quoted) {
    if (in.AtEnd()) return HC_ERR_PAST_END;
    // The result points into the input and is not copied, so it lasts only as long as that buffer.
    const auto* start = in.data + in.pos;
    const void* nul = std::memchr(start, 0, in.end - in.pos);
    if (!nul) return HC_ERR_PAST_END;
    const unsigned n = static_cast<unsigned>(static_cast<const std::uint8_t*>(nul) - start);
    in.pos += n + 1;
    unsigned skip = n && start[0] == 0x7F ? 1 : 0;
    *text = reinterpret_cast<const char*>(start + skip);
    *length = n - skip;
    // Text behind the 0x7F byte is not reported as quoted, even if a double quote follows.
    if (quoted) *quoted = !skip && n && start[0] == '"';
    return HC_OK;
}

// The first byte decides: 0x80 and up is a single byte, 0x20 to 0x7F is text counted with its NUL,
// and anything lower is a length with its data. 1F 81 48 therefore measures 3 + 200 = 203.
std::uint32_t hc_measure_value(const std::uint8_t* data, unsigned pos, unsigned end, unsigned* length) {
    *length = 0;
    if (pos >= end) return HC_ERR_PAST_END;
    const std::uint8_t b = data[pos];
    unsigned n;
    if (b >= 0x80) {
        n = 1;
    } else if (b >= 0x20) {
        const void* nul = std::memchr(data + pos, 0, end - pos);
        if (!nul) return HC_ERR_PAST_END;
        n = static_cast<unsigned>(static_cast<const std::uint8_t*>(nul) - (data + pos)) + 1;
    } else {
        // A separate reader is used so that the size of the length prefix can be taken from how
        // far it moved.
        HC_Reader in{data, pos + 1, end};
        std::uint32_t l = b;
        if (b == 31 && hc_read_uintvar(in, &l) != HC_OK) return HC_ERR_PAST_END;
        if (l > end - in.pos) return HC_ERR_PAST_END;
        n = in.pos - pos + l;
    }
    *length = n;
    return HC_OK;
}

std::uint32_t hc_quality_text(std::uint32_t value, char out[8]) {
    if (value == 0 || value >= 1200) return HC_ERR_QUALITY;
    if (value == 1) {
        std::snprintf(out, 8, "0");
    } else if (value <= 100) {
        // Undoes the hundredths form of hc_quality_encode: 51 gives "0.5", 26 gives "0.25", and 6
        // gives "0.05" thanks to the padded format.
        const std::uint32_t h = value - 1;
        if (h % 10 == 0) {
            std::snprintf(out, 8, "0.%u", static_cast<unsigned>(h / 10));
        } else {
            std::snprintf(out, 8, "0.%02u", static_cast<unsigned>(h));
        }
    } else {
        std::snprintf(out, 8, "0.%03u", static_cast<unsigned>(value - 100));
    }
    return HC_OK;
}

void hc_version_text(std::uint8_t value, char out[8]) {
    // The mask with 7 drops the high bit, so 0x14 and 0x94 both give "1.4".
    const unsigned major = value >> 4 & 7, minor = value & 0x0F;
    if (minor == 15) {
        std::snprintf(out, 8, "%u", major);
    } else {
        std::snprintf(out, 8, "%u.%u", major, minor);
    }
}

void hc_date_text(std::uint64_t seconds, char out[40]) {
    std::uint64_t days = seconds / 86400;
    const std::uint32_t rest = static_cast<std::uint32_t>(seconds % 86400);
    // Day 0 was a Thursday, entry 4 of hc_weekdays. Day 10957 gives 10961 % 7 = 6, a Saturday.
    const int weekday = static_cast<int>((days + 4) % 7);
    std::uint32_t year = 1970;
    while (days >= (Leap(year) ? 366u : 365u)) days -= Leap(year++) ? 366 : 365;
    // What remains of `days` is a day of the year, from 0; after the months are taken off it is a
    // day of the month from 0, hence the plus 1 when printing.
    int month = 0;
    while (days >= DaysIn(month, year)) days -= DaysIn(month++, year);
    std::snprintf(out, 40, "%s, %02u %s %04u %02u:%02u:%02u GMT", hc_weekdays[weekday],
                  static_cast<unsigned>(days + 1), hc_months[month], static_cast<unsigned>(year),
                  static_cast<unsigned>(rest / 3600), static_cast<unsigned>(rest / 60 % 60),
                  static_cast<unsigned>(rest % 60));
}
