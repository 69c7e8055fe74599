// The property-line reader: line and property ends in the buffered text
// (plain, folded, quoted-printable soft breaks, base64 blocks), one property
// split into group, name, parameters and value, and its CHARSET and ENCODING
// parameters.
//
// The text is outside input: every read stays inside the [first, last]
// range the caller gives (and the indexes a parse has found in it). Index
// arithmetic is done in 32 bits, so a last index of 0xFFFF cannot wrap.
#include <cstring>

#include "os_fast_trace.h"
#include "os_mem.h"
#include "versit_buf.h"
#include "versit_charset.h"
#include "versit_bytes.h"

namespace {

constexpr std::uint32_t kTraceFindChar = VERSIT_TRACE_TEXT | 0x10;
constexpr std::uint32_t kTraceLineEnd = VERSIT_TRACE_TEXT | 0x11;
constexpr std::uint32_t kTracePropertyEnd = VERSIT_TRACE_TEXT | 0x12;
constexpr std::uint32_t kTraceLineInit = VERSIT_TRACE_TEXT | 0x13;
constexpr std::uint32_t kTraceLineClear = VERSIT_TRACE_TEXT | 0x14;
constexpr std::uint32_t kTraceLineParse = VERSIT_TRACE_TEXT | 0x15;
constexpr std::uint32_t kTraceLineName = VERSIT_TRACE_TEXT | 0x16;
constexpr std::uint32_t kTraceLineValue = VERSIT_TRACE_TEXT | 0x17;
constexpr std::uint32_t kTraceParamCharset = VERSIT_TRACE_TEXT | 0x18;
constexpr std::uint32_t kTraceParamEncoding = VERSIT_TRACE_TEXT | 0x19;

using versit_bytes::kCr;
using versit_bytes::kLf;
using versit_bytes::lower;
using versit_bytes::blank;

std::uint16_t find_char(const std::uint8_t* text, std::uint32_t first, std::uint32_t last, std::uint8_t byte) {
    if (text == nullptr || first > last) return VERSIT_NONE;
    for (std::uint32_t i = first; i <= last; ++i)
        if (text[i] == byte) return static_cast<std::uint16_t>(i);
    return VERSIT_NONE;
}

std::uint16_t line_end(const std::uint8_t* text, std::uint32_t first, std::uint32_t last) {
    if (text == nullptr || first > last) return VERSIT_NONE;
    const std::uint16_t cr = find_char(text, first, last, kCr);
    if (cr == VERSIT_NONE) return find_char(text, first, last, kLf);
    if (cr == last) return VERSIT_NONE;  // its LF may still be on the way
    return text[cr + 1] == kLf ? static_cast<std::uint16_t>(cr + 1) : cr;
}

// The index where the line break that ends at e begins: the CR of CR LF,
// else e itself.
std::uint32_t break_start(const std::uint8_t* text, std::uint32_t first, std::uint32_t e) {
    if (text[e] == kLf && e > first && text[e - 1] == kCr) return e - 1;
    return e;
}

std::uint16_t property_end(const std::uint8_t* text, std::uint32_t first, std::uint32_t last, std::uint32_t mode) {
    if (text == nullptr || first > last) return VERSIT_NONE;
    if (mode == VERSIT_ENC_QP) {
        for (;;) {
            const std::uint16_t e = line_end(text, first, last);
            if (e == VERSIT_NONE || e == 0) return e;
            // A soft line break: "=" right before the break, on this line.
            const std::uint32_t b = break_start(text, first, e);
            if (b == first || text[b - 1] != '=') return e;
            first = e + 1u;
        }
    }
    if (mode == VERSIT_ENC_BASE64) {
        for (;;) {
            const std::uint16_t e = line_end(text, first, last);
            if (e == VERSIT_NONE || e == 0) return e;
            // The next line without a colon (from its second byte) is still
            // part of the base64 block.
            const std::uint16_t lf = find_char(text, e + 1u, last, kLf);
            const std::uint32_t stop = lf != VERSIT_NONE ? lf : last;
            if (find_char(text, e + 2u, stop, ':') != VERSIT_NONE) return e;
            first = e + 1u;
        }
    }
    if (first == last) return VERSIT_NONE;
    for (;;) {
        const std::uint16_t e = line_end(text, first, last);
        if (e == VERSIT_NONE || e == 0) return e;
        // Whether the next line continues this one is known only once a
        // byte after its first is in: the last line in range is never
        // complete.
        if (e + 1u >= last) return VERSIT_NONE;
        if (text[e + 1u] != ' ') return e;
        first = e + 1u;
    }
}

// One ";"-separated parameter in [first, stop): leading blanks skipped,
// the "=" or none.
struct Param {
    std::uint32_t first;
    std::uint32_t stop;
    std::uint32_t equals;  // stop when there is none
};

// Calls visit for every parameter between params and colon until it
// returns true.
template <typename Visit>
void walk_params(const VersitLine* line, Visit visit) {
    const std::uint8_t* text = line->buffer;
    std::uint32_t at = line->params == 0 ? 0u : line->params + 1u;
    const std::uint32_t colon = line->colon;
    while (at < colon) {
        std::uint32_t stop = at;
        while (stop < colon && text[stop] != ';') ++stop;
        std::uint32_t first = at;
        while (first < stop && blank(text[first])) ++first;
        std::uint32_t equals = first;
        while (equals < stop && text[equals] != '=') ++equals;
        if (visit(Param{first, stop, equals})) return;
        at = stop + 1;
    }
}

// The bytes [first, stop) begin with the word, ignoring ASCII case.
bool begins_with(const std::uint8_t* text, std::uint32_t first, std::uint32_t stop, const char* word) {
    const std::size_t n = std::strlen(word);
    if (stop - first < n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (lower(text[first + i]) != lower(static_cast<std::uint8_t>(word[i]))) return false;
    return true;
}

bool equals_word(const std::uint8_t* text, std::uint32_t first, std::uint32_t stop, const char* word) {
    return stop - first == std::strlen(word) && begins_with(text, first, stop, word);
}

// The transfer-encoding word with exactly that length, else 0.
std::uint32_t encoding_word(const std::uint8_t* text, std::uint32_t first, std::uint32_t stop) {
    if (equals_word(text, first, stop, "QUOTED-PRINTABLE")) return VERSIT_ENC_QP;
    if (equals_word(text, first, stop, "8bit")) return VERSIT_ENC_8BIT;
    if (equals_word(text, first, stop, "base64")) return VERSIT_ENC_BASE64;
    if (equals_word(text, first, stop, "7bit")) return VERSIT_ENC_7BIT;
    return VERSIT_ENC_NONE;
}

bool params_readable(const VersitLine* line) {
    return line != nullptr && line->buffer != nullptr && line->params != VERSIT_NONE && line->colon != VERSIT_NONE &&
           line->params <= line->colon;
}

char* copy_text(const std::uint8_t* text, std::uint32_t first, std::uint32_t stop) {
    const std::uint32_t n = stop > first ? stop - first : 0;
    auto* copy = static_cast<char*>(os_block_alloc(n + 1));
    if (copy == nullptr) return nullptr;
    if (n > 0) std::memcpy(copy, text + first, n);
    copy[n] = 0;
    return copy;
}

}  // namespace

// ---- Scanning ----

std::uint16_t versit_find_char(const std::uint8_t* text, std::uint16_t first, std::uint16_t last, std::uint8_t byte) {
    mon_trace_point(kTraceFindChar);
    return find_char(text, first, last, byte);
}

std::uint16_t versit_line_end(const std::uint8_t* text, std::uint16_t first, std::uint16_t last) {
    mon_trace_point(kTraceLineEnd);
    return line_end(text, first, last);
}

std::uint16_t versit_property_end(const std::uint8_t* text, std::uint16_t first, std::uint16_t last,
                                  std::uint32_t mode) {
    mon_trace_point(kTracePropertyEnd);
    return property_end(text, first, last, mode);
}

// ---- Property line ----

void versit_line_init(VersitLine* line) {
    mon_trace_point(kTraceLineInit);
    if (line == nullptr) return;
    line->start = VERSIT_NONE;
    line->dot = VERSIT_NONE;
    line->params = VERSIT_NONE;
    line->colon = VERSIT_NONE;
    line->end = VERSIT_NONE;
    line->encoding = VERSIT_ENC_NONE;
    line->charset = VERSIT_CS_NONE;
    line->buffer = nullptr;
    line->name = nullptr;
    line->value = nullptr;
    line->value_length = 0;
}

void versit_line_clear(VersitLine* line) {
    mon_trace_point(kTraceLineClear);
    if (line == nullptr) return;
    if (line->name != nullptr) os_block_dealloc(line->name);
    if (line->value != nullptr) os_block_dealloc(line->value);
    versit_line_init(line);
}

int versit_line_parse(const std::uint8_t* text, std::uint16_t first, std::uint16_t last, VersitLine* line) {
    mon_trace_point(kTraceLineParse);
    if (text == nullptr || line == nullptr || first > last) return 1;
    versit_line_init(line);
    line->end = property_end(text, first, last, VERSIT_ENC_NONE);
    const std::uint16_t scan_last = line->end != VERSIT_NONE ? line->end : last;
    line->colon = find_char(text, first, scan_last, ':');
    const std::uint16_t param_last = line->colon != VERSIT_NONE ? line->colon : scan_last;
    line->params = find_char(text, first, param_last, ';');
    if (line->params == VERSIT_NONE && line->colon != VERSIT_NONE) {
        line->params = line->colon;
        line->dot = find_char(text, first, line->colon, '.');
    }
    line->start = first;
    line->buffer = text;
    if (line->colon != VERSIT_NONE && versit_param_encoding(line) == 0 && line->end != VERSIT_NONE &&
        (line->encoding == VERSIT_ENC_QP || line->encoding == VERSIT_ENC_BASE64))
        line->end = property_end(text, first, last, line->encoding);
    return 0;
}

int versit_line_name(VersitLine* line) {
    mon_trace_point(kTraceLineName);
    if (line == nullptr) return 1;
    if (line->name != nullptr) {
        os_block_dealloc(line->name);
        line->name = nullptr;
    }
    if (line->buffer == nullptr || line->start == VERSIT_NONE || line->params == VERSIT_NONE ||
        line->params <= line->start)
        return 1;
    const std::uint8_t* text = line->buffer;
    if (text[line->params] != ';' && text[line->params] != ':') return 1;
    // The group prefix ends at the first "." before the parameters.
    if (line->dot == VERSIT_NONE || line->dot >= line->params || line->dot < line->start)
        line->dot = find_char(text, line->start, line->params - 1u, '.');
    const std::uint32_t first = line->dot != VERSIT_NONE ? line->dot + 1u : line->start;
    line->name = copy_text(text, first, line->params);
    return line->name != nullptr ? 0 : 1;
}

int versit_line_value(VersitLine* line) {
    mon_trace_point(kTraceLineValue);
    if (line == nullptr) return 1;
    if (line->value != nullptr) {
        os_block_dealloc(line->value);
        line->value = nullptr;
    }
    line->value_length = 0;
    const std::uint8_t* text = line->buffer;
    if (text == nullptr || line->end == VERSIT_NONE || line->colon == VERSIT_NONE ||
        line->end < line->colon + 1u || text[line->colon] != ':' ||
        (text[line->end] != kLf && text[line->end] != kCr))
        return 1;
    const std::uint32_t first = line->colon + 1u;
    std::uint32_t stop = line->end;  // the break at end is dropped
    if (text[line->end] == kLf && stop > first && text[stop - 1] == kCr) --stop;
    auto* value = reinterpret_cast<std::uint8_t*>(copy_text(text, first, stop));
    if (value == nullptr) return 1;
    std::uint16_t length = static_cast<std::uint16_t>(stop - first);
    if (line->encoding == VERSIT_ENC_QP) {
        std::uint16_t decoded = 0;
        versit_qp_decode(value, length, &decoded);
        length = decoded <= length ? decoded : length;
        value[length] = 0;
    } else if (line->encoding == VERSIT_ENC_BASE64) {
        const std::uint16_t decoded = versit_b64_decode(value, length);
        length = decoded <= length ? decoded : 0;
        value[length] = 0;
    }
    versit_param_charset(line);
    if (line->charset == VERSIT_CS_ISO2022JP) {
        versit_iso2022jp_to_sjis(value, value);
        length = static_cast<std::uint16_t>(strnlen(reinterpret_cast<const char*>(value), length));
        value[length] = 0;
    }
    line->value = value;
    line->value_length = length;
    return 0;
}

int versit_param_charset(VersitLine* line) {
    mon_trace_point(kTraceParamCharset);
    if (!params_readable(line)) return 1;
    line->charset = VERSIT_CS_NONE;
    const std::uint8_t* text = line->buffer;
    walk_params(line, [&](const Param& p) {
        if (p.equals == p.stop || !begins_with(text, p.first, p.equals, "CHARSET")) return false;
        std::uint32_t v = p.equals + 1;
        while (v < p.stop && blank(text[v])) ++v;
        static constexpr struct {
            const char* name;
            std::uint32_t code;
        } kNames[] = {{"ASCII", VERSIT_CS_ASCII},       {"ISO-2022-JP", VERSIT_CS_ISO2022JP},
                      {"Shift_JIS", VERSIT_CS_SJIS},    {"ISO-8859-1", VERSIT_CS_LATIN1},
                      {"ISO-8859-5", VERSIT_CS_CYRILLIC}, {"ISO-8859-8", VERSIT_CS_HEBREW},
                      {"UTF-7", VERSIT_CS_UTF7},        {"UTF-8", VERSIT_CS_UTF8},
                      {"windows-1252", VERSIT_CS_LATIN1}};
        line->charset = VERSIT_CS_LATIN1;  // every unknown name
        for (const auto& entry : kNames)
            if (begins_with(text, v, p.stop, entry.name)) {
                line->charset = entry.code;
                break;
            }
        return true;
    });
    return 0;
}

int versit_param_encoding(VersitLine* line) {
    mon_trace_point(kTraceParamEncoding);
    if (!params_readable(line)) return 1;
    line->encoding = VERSIT_ENC_NONE;
    const std::uint8_t* text = line->buffer;
    walk_params(line, [&](const Param& p) {
        if (p.equals == p.stop) {
            // A bare word, as vCard 2.1 writes it.
            std::uint32_t stop = p.stop;
            while (stop > p.first && blank(text[stop - 1])) --stop;
            const std::uint32_t code = encoding_word(text, p.first, stop);
            if (code == VERSIT_ENC_NONE) return false;
            line->encoding = code;
            return true;
        }
        if (!begins_with(text, p.first, p.equals, "ENCODING")) return false;
        std::uint32_t first = p.equals + 1;
        std::uint32_t stop = p.stop;
        while (first < stop && blank(text[first])) ++first;
        while (stop > first && blank(text[stop - 1])) --stop;
        const std::uint32_t code = encoding_word(text, first, stop);
        line->encoding = code != VERSIT_ENC_NONE ? code : VERSIT_ENC_OTHER;
        return true;
    });
    return 0;
}
