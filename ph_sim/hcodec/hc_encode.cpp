// "Name: value" text to WSP headers.
#include <cstring>
#include <string_view>

#include "hc_prim.h"
#include "hc_tables.h"
#include "hcodec.h"

namespace {

using Text = std::string_view;

bool Blank(char c) { return c == ' ' || c == '\t'; }
bool Digit(char c) { return c >= '0' && c <= '9'; }

Text Trim(Text t) {
    while (!t.empty() && Blank(t.front())) t.remove_prefix(1);
    while (!t.empty() && Blank(t.back())) t.remove_suffix(1);
    return t;
}

unsigned Len(Text t) { return static_cast<unsigned>(t.size()); }

bool Same(Text t, const char* s) { return hc_equal_nocase(t.data(), Len(t), s); }

// The position of `c` outside double quotes, or npos.
std::size_t FindOutsideQuotes(Text t, char c) {
    bool quoted = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '"') quoted = !quoted;
        else if (t[i] == c && !quoted) return i;
    }
    return Text::npos;
}

// Splits off the part before `c` (outside quotes); `rest` keeps what follows
// it, or is empty with *found false.
Text SplitAt(Text& rest, char c, bool* found = nullptr) {
    const std::size_t at = FindOutsideQuotes(rest, c);
    const Text head = rest.substr(0, at);
    if (found) *found = at != Text::npos;
    rest = at == Text::npos ? Text() : rest.substr(at + 1);
    return head;
}

// The first blank-separated word; `rest` keeps what follows.
Text Word(Text& rest) {
    rest = Trim(rest);
    std::size_t n = 0;
    while (n < rest.size() && !Blank(rest[n])) ++n;
    const Text word = rest.substr(0, n);
    rest = Trim(rest.substr(n));
    return word;
}

bool AllDigits(Text t) {
    if (t.empty()) return false;
    for (char c : t) {
        if (!Digit(c)) return false;
    }
    return true;
}

// Digits as a number; false when not all digits or above `max`.
bool Number(Text t, std::uint64_t max, std::uint64_t* value) {
    if (!AllDigits(t)) return false;
    std::uint64_t v = 0;
    for (char c : t) {
        v = v * 10 + static_cast<unsigned>(c - '0');
        if (v > max) return false;
    }
    *value = v;
    return true;
}

void PutText(HC_Area& out, Text t) { hc_put_quoted_text(out, t.data(), Len(t)); }

// The state of one encoding.
struct Encoder {
    std::uint32_t flags;
    HC_Area out;
    unsigned page = 1;
    bool contentTypePlaced = false;
    std::uint32_t status = 0;
    std::uint32_t firstError = 0;

    void Record(std::uint32_t error) {
        if (!firstError) firstError = error;
    }
    // A number that does not parse is sent as 0, one above `max` as `max`.
    std::uint64_t Count(Text t, std::uint64_t max) {
        std::uint64_t v = 0;
        if (AllDigits(t) && !Number(t, max, &v)) {
            status |= HC_STATUS_NUMBER;
            return max;
        }
        if (!AllDigits(t)) status |= HC_STATUS_NUMBER;
        return v;
    }

    std::uint32_t Parameter(HC_Area& out, Text p, bool tokens);
    std::uint32_t Parameters(HC_Area& out, Text rest, bool tokens) {
        while (!rest.empty()) {
            const Text p = Trim(SplitAt(rest, ';'));
            if (p.empty()) continue;
            if (const std::uint32_t r = Parameter(out, p, tokens)) return r;
        }
        return HC_OK;
    }
    std::uint32_t Value(unsigned field, Text v, bool laterItem, HC_Area& out);
};

constexpr std::uint8_t kQ = 0x00, kCharset = 0x01, kLevel = 0x02, kType = 0x03, kName = 0x05, kFilename = 0x06,
                       kDifferences = 0x07, kPadding = 0x08;

std::uint32_t Encoder::Parameter(HC_Area& out, Text p, bool tokens) {
    bool hasValue;
    Text value = p;
    const Text name = Trim(SplitAt(value, '=', &hasValue));
    value = Trim(value);
    if (!hasValue) {
        PutText(out, name);
        out.Put(0);
        return HC_OK;
    }
    const int code = hc_token_find(hc_parameters, name.data(), Len(name));
    if (code == kQ) {
        std::uint32_t q;
        bool nothing;
        if (const std::uint32_t r = hc_quality_encode(value.data(), Len(value), &q, &nothing)) return r;
        if (nothing) return HC_OK;
        if (tokens) out.Put(0x80);
        hc_put_uintvar(out, q);
        return HC_OK;
    }
    if (code < 0 || !tokens) {  // untyped: the name and an integer or a text
        PutText(out, name);
        std::uint64_t n;
        if (Number(value, 0xFFFFFFFFu, &n)) {
            hc_put_integer(out, n);
        } else {
            PutText(out, value);
        }
        return HC_OK;
    }
    out.Put(static_cast<std::uint8_t>(0x80 | code));
    switch (code) {
        case kCharset: {
            const long mib = hc_charset_find(value.data(), Len(value));
            if (mib >= 0) hc_put_integer(out, static_cast<std::uint64_t>(mib));
            else PutText(out, value);
            return HC_OK;
        }
        case kLevel: {
            std::uint8_t version;
            if (hc_version_encode(value.data(), Len(value), &version)) out.Put(static_cast<std::uint8_t>(0x80 | version));
            else PutText(out, value);
            return HC_OK;
        }
        case kType: {
            std::uint64_t n;
            if (Number(value, 0xFFFFFFFFu, &n)) hc_put_integer(out, n);
            else PutText(out, value);
            return HC_OK;
        }
        case kDifferences: {
            const int field = hc_field_find(value.data(), Len(value));
            if (field >= 0) out.Put(static_cast<std::uint8_t>(0x80 | field));
            else PutText(out, value);
            return HC_OK;
        }
        case kPadding: {
            std::uint64_t n;
            if (!Number(value, 127, &n)) return HC_ERR_SHORT_INTEGER;
            out.Put(static_cast<std::uint8_t>(0x80 | n));
            return HC_OK;
        }
        default:  // Name, Filename
            (void)kName;
            (void)kFilename;
            PutText(out, value);
            return HC_OK;
    }
}

// A token of a table as its byte, else the text.
void TokenOrText(HC_Area& out, const HC_Token* table, Text v) {
    const int code = hc_token_find(table, v.data(), Len(v));
    if (code >= 0) out.Put(static_cast<std::uint8_t>(code));
    else PutText(out, v);
}

// "realm" "=" quoted realm at the start of `rest`; the realm without quotes.
bool Realm(Text& rest, Text* realm) {
    rest = Trim(rest);
    if (rest.size() < 5 || !hc_equal_nocase(rest.data(), 5, "realm")) return false;
    rest = Trim(rest.substr(5));
    if (rest.empty() || rest[0] != '=') return false;
    rest = Trim(rest.substr(1));
    if (rest.empty() || rest[0] != '"') return false;
    const std::size_t close = rest.find('"', 1);
    if (close == Text::npos) return false;
    *realm = rest.substr(1, close - 1);
    rest = rest.substr(close + 1);
    return true;
}

std::uint32_t Encoder::Value(unsigned field, Text v, bool laterItem, HC_Area& out) {
    HC_Area inner;
    switch (field) {
        case HC_ACCEPT:
        case HC_CONTENT_TYPE: {
            Text rest = v;
            const Text type = Trim(SplitAt(rest, ';'));
            const int code = hc_content_type_find(type.data(), Len(type));
            if (code >= 0) hc_put_integer(inner, static_cast<std::uint64_t>(code));
            else PutText(inner, type);
            const unsigned typeBytes = inner.count;
            if (const std::uint32_t r = Parameters(inner, rest, true)) return r;
            if (inner.count == typeBytes && code >= 0 && code < 128) {
                out.Put(inner.bytes, inner.count);
            } else {
                hc_put_with_length(out, inner);
            }
            return HC_OK;
        }
        case HC_ACCEPT_CHARSET:
        case HC_ACCEPT_LANGUAGE: {
            Text rest = v;
            const Text name = Trim(SplitAt(rest, ';'));
            const long code = field == HC_ACCEPT_CHARSET ? hc_charset_find(name.data(), Len(name))
                                                         : hc_language_find(name.data(), Len(name));
            if (code >= 0) hc_put_integer(inner, static_cast<std::uint64_t>(code));
            else PutText(inner, name);
            const unsigned nameBytes = inner.count;
            if (const std::uint32_t r = Parameters(inner, rest, false)) return r;
            if (inner.count == nameBytes && code < 128) {
                out.Put(inner.bytes, inner.count);
            } else {
                hc_put_with_length(out, inner);
            }
            return HC_OK;
        }
        case HC_ACCEPT_ENCODING:
        case HC_CONTENT_ENCODING: TokenOrText(out, hc_encodings, v); return HC_OK;
        case HC_ACCEPT_RANGES: TokenOrText(out, hc_range_units, v); return HC_OK;
        case HC_AGE: hc_put_integer(out, Count(v, 2147483648u)); return HC_OK;
        case HC_CONTENT_LENGTH:
        case HC_MAX_FORWARDS: hc_put_integer(out, Count(v, 0xFFFFFFFFu)); return HC_OK;
        case HC_ALLOW:
        case HC_PUBLIC: {
            const int code = hc_token_find(hc_methods, v.data(), Len(v));
            if (code >= 0) out.Put(static_cast<std::uint8_t>(0x80 | code));
            else if (field == HC_ALLOW) return HC_ERR_METHOD_TEXT;
            else PutText(out, v);
            return HC_OK;
        }
        case HC_AUTHORIZATION:
        case HC_PROXY_AUTHORIZATION: {
            Text rest = v;
            const Text scheme = Word(rest);
            if (!Same(scheme, "Basic")) {
                PutText(inner, v);
                hc_put_with_length(out, inner);
                return HC_OK;
            }
            std::uint8_t decoded[HC_AREA_BYTES];
            unsigned n = 0;
            if (rest.empty() || !hc_base64_decode(rest.data(), Len(rest), decoded, sizeof decoded, &n) || n == 0) {
                return HC_ERR_CREDENTIALS;
            }
            const auto* colon = static_cast<const std::uint8_t*>(std::memchr(decoded, ':', n));
            const unsigned user = colon ? static_cast<unsigned>(colon - decoded) : n;
            inner.Put(0x80);
            hc_put_text(inner, reinterpret_cast<const char*>(decoded), user);
            const unsigned passwordAt = colon ? user + 1 : n;
            hc_put_text(inner, reinterpret_cast<const char*>(decoded + passwordAt), n - passwordAt);
            hc_put_with_length(out, inner);
            return HC_OK;
        }
        case HC_CACHE_CONTROL: {
            Text rest = v;
            Text head = Trim(SplitAt(rest, ';'));  // the directive with any "=" value
            Text argument = head;
            bool assigned;
            const Text name = Trim(SplitAt(argument, '=', &assigned));
            argument = Trim(argument);
            const int code = hc_token_find(hc_cache_directives, name.data(), Len(name));
            if (code >= 0 && !assigned && rest.empty()) {
                out.Put(static_cast<std::uint8_t>(code));
                return HC_OK;
            }
            if (assigned && rest.empty() && (code == 0x80 || code == 0x87) && argument.size() >= 2 &&
                argument.front() == '"' && argument.back() == '"') {
                inner.Put(static_cast<std::uint8_t>(code));
                Text names = argument.substr(1, argument.size() - 2);
                while (!names.empty()) {
                    const Text one = Trim(SplitAt(names, ','));
                    if (one.empty()) continue;
                    const int fieldCode = hc_field_find(one.data(), Len(one));
                    if (fieldCode >= 0) inner.Put(static_cast<std::uint8_t>(0x80 | fieldCode));
                    else PutText(inner, one);
                }
                hc_put_with_length(out, inner);
                return HC_OK;
            }
            if (assigned && rest.empty() && code >= 0x82 && code <= 0x84) {
                inner.Put(static_cast<std::uint8_t>(code));
                hc_put_integer(inner, Count(argument, 0xFFFFFFFFu));
                hc_put_with_length(out, inner);
                return HC_OK;
            }
            PutText(inner, head);
            const unsigned headBytes = inner.count;
            if (const std::uint32_t r = Parameters(inner, rest, true)) return r;
            if (inner.count == headBytes) out.Put(inner.bytes, inner.count);
            else hc_put_with_length(out, inner);
            return HC_OK;
        }
        case HC_CONNECTION: {
            static const HC_Token kClose[] = {{0x80, "close"}, {0, nullptr}};
            TokenOrText(out, kClose, v);
            return HC_OK;
        }
        case HC_TRANSFER_ENCODING: {
            static const HC_Token kChunked[] = {{0x80, "chunked"}, {0, nullptr}};
            TokenOrText(out, kChunked, v);
            return HC_OK;
        }
        case HC_CONTENT_LANGUAGE: {
            const int code = hc_language_find(v.data(), Len(v));
            if (code >= 0) hc_put_integer(out, static_cast<std::uint64_t>(code));
            else PutText(out, v);
            return HC_OK;
        }
        case HC_CONTENT_MD5: {
            std::uint8_t digest[17];
            unsigned n = 0;
            if (!hc_base64_decode(v.data(), Len(v), digest, sizeof digest, &n) || n != 16) return HC_ERR_MD5_TEXT;
            out.Put(16);
            out.Put(digest, 16);
            return HC_OK;
        }
        case HC_CONTENT_RANGE: {
            Text rest = v;
            if (!Same(Word(rest), "bytes")) return HC_ERR_CONTENT_RANGE_TEXT;
            const Text first = Trim(SplitAt(rest, '-'));
            const Text last = Trim(SplitAt(rest, '/'));
            std::uint64_t a, b, length;
            if (!Number(first, 0xFFFFFFFFu, &a) || !Number(last, 0xFFFFFFFFu, &b) ||
                !Number(Trim(rest), 0xFFFFFFFFu, &length)) {
                return HC_ERR_CONTENT_RANGE_TEXT;
            }
            hc_put_uintvar(inner, static_cast<std::uint32_t>(a));
            hc_put_uintvar(inner, static_cast<std::uint32_t>(length));
            hc_put_with_length(out, inner);
            return HC_OK;
        }
        case HC_DATE:
        case HC_IF_MODIFIED_SINCE:
        case HC_IF_UNMODIFIED_SINCE:
        case HC_LAST_MODIFIED:
        case HC_EXPIRES:
        case HC_IF_RANGE: {
            std::uint64_t seconds = 0;
            const std::uint32_t r = hc_date_parse(v.data(), Len(v), &seconds);
            if (r == HC_OK || field == HC_EXPIRES) {
                hc_put_long_integer(out, r == HC_OK ? seconds : 0);
            } else if (field == HC_IF_RANGE) {
                PutText(out, v);  // an entity tag
            } else {
                return r;
            }
            return HC_OK;
        }
        case HC_RETRY_AFTER: {
            std::uint64_t seconds = 0;
            if (hc_date_parse(v.data(), Len(v), &seconds) == HC_OK) {
                inner.Put(0x80);
                hc_put_long_integer(inner, seconds);
            } else {
                inner.Put(0x81);
                hc_put_integer(inner, Count(v, 0xFFFFFFFFu));
            }
            hc_put_with_length(out, inner);
            return HC_OK;
        }
        case HC_PRAGMA:
            if (Same(v, "no-cache")) {
                out.Put(0x80);
                return HC_OK;
            }
            if (const std::uint32_t r = Parameter(inner, v, true)) return r;
            hc_put_with_length(out, inner);
            return HC_OK;
        case HC_PROXY_AUTHENTICATE:
        case HC_WWW_AUTHENTICATE: {
            Text rest = v;
            const Text scheme = Word(rest);
            Text realm;
            if (scheme.empty() || !Realm(rest, &realm)) return HC_ERR_CHALLENGE;
            if (Same(scheme, "Basic")) {
                inner.Put(0x80);
                hc_put_text(inner, realm.data(), Len(realm));
                hc_put_with_length(out, inner);
                return HC_OK;
            }
            hc_put_text(inner, scheme.data(), Len(scheme));
            hc_put_text(inner, realm.data(), Len(realm));
            for (rest = Trim(rest); !rest.empty(); rest = Trim(rest)) {
                if (rest[0] != ',') return HC_ERR_CHALLENGE;
                rest = Trim(rest.substr(1));
                const std::size_t eq = rest.find('=');
                if (eq == Text::npos) return HC_ERR_CHALLENGE;
                const Text name = Trim(rest.substr(0, eq));
                rest = Trim(rest.substr(eq + 1));
                if (name.empty() || rest.empty() || rest[0] != '"') return HC_ERR_CHALLENGE;
                const std::size_t close = rest.find('"', 1);
                if (close == Text::npos) return HC_ERR_CHALLENGE;
                hc_put_text(inner, name.data(), Len(name));
                hc_put_text(inner, rest.data() + 1, static_cast<unsigned>(close - 1));
                rest = rest.substr(close + 1);
            }
            hc_put_with_length(out, inner);
            return HC_OK;
        }
        case HC_RANGE: {
            Text rest = v;
            if (!laterItem) {
                if (rest.size() < 6 || !hc_equal_nocase(rest.data(), 6, "bytes=")) return HC_ERR_RANGE_TEXT;
                rest = Trim(rest.substr(6));
            }
            bool dash;
            const Text first = Trim(SplitAt(rest, '-', &dash));
            const Text last = Trim(rest);
            std::uint64_t a, b;
            if (!dash) return HC_ERR_RANGE_TEXT;
            if (first.empty()) {
                if (!Number(last, 0xFFFFFFFFu, &a)) return HC_ERR_RANGE_TEXT;
                inner.Put(0x81);
                hc_put_uintvar(inner, static_cast<std::uint32_t>(a));
            } else {
                if (!Number(first, 0xFFFFFFFFu, &a)) return HC_ERR_RANGE_TEXT;
                inner.Put(0x80);
                hc_put_uintvar(inner, static_cast<std::uint32_t>(a));
                if (!last.empty()) {
                    if (!Number(last, 0xFFFFFFFFu, &b)) return HC_ERR_RANGE_TEXT;
                    hc_put_uintvar(inner, static_cast<std::uint32_t>(b));
                }
            }
            hc_put_with_length(out, inner);
            return HC_OK;
        }
        case HC_VARY: {
            const int code = hc_field_find(v.data(), Len(v));
            if (code >= 0) out.Put(static_cast<std::uint8_t>(0x80 | code));
            else PutText(out, v);
            return HC_OK;
        }
        case HC_VIA: {
            Text rest = v;
            const Text first = Word(rest);
            const Text second = Word(rest);
            if (second.empty()) {
                hc_put_text(out, first.data(), Len(first));
            } else {
                HC_Area joined;
                joined.Put(first.data(), Len(first));
                joined.Put(' ');
                joined.Put(second.data(), Len(second));
                hc_put_text(out, reinterpret_cast<const char*>(joined.bytes), joined.count);
            }
            return HC_OK;
        }
        case HC_WARNING: {
            Text rest = v;
            const Text code = Word(rest);
            std::uint64_t n;
            if (!AllDigits(code)) return HC_ERR_WARNING_TEXT;
            if (!Number(code, 127, &n)) return HC_ERR_SHORT_INTEGER;
            const Text agent = Word(rest);
            const Text said = Trim(rest);
            if (agent.empty() || said.size() < 2 || said.front() != '"' || said.back() != '"') {
                out.Put(static_cast<std::uint8_t>(0x80 | n));
                return HC_OK;
            }
            inner.Put(static_cast<std::uint8_t>(0x80 | n));
            PutText(inner, agent);
            PutText(inner, said);
            hc_put_with_length(out, inner);
            return HC_OK;
        }
        case HC_CONTENT_DISPOSITION: {
            Text rest = v;
            const Text kind = Trim(SplitAt(rest, ';'));
            const int code = hc_token_find(hc_dispositions, kind.data(), Len(kind));
            if (code < 0) return HC_ERR_DISPOSITION_TEXT;
            inner.Put(static_cast<std::uint8_t>(code));
            if (const std::uint32_t r = Parameters(inner, rest, true)) return r;
            hc_put_with_length(out, inner);
            return HC_OK;
        }
        case HC_ACCEPT_APPLICATION:
            if (v == "*") {
                out.Put(0x80);
                return HC_OK;
            }
            [[fallthrough]];
        case HC_X_WAP_APPLICATION_ID: {
            Text rest = v;
            const Text word = Word(rest);
            std::uint64_t n;
            if (word.empty() || (AllDigits(word) && !Number(word, 0xFFFFFFFFu, &n))) return HC_ERR_MALFORMED;
            if (AllDigits(word)) hc_put_integer(out, n);
            else hc_put_text(out, word.data(), Len(word));
            return HC_OK;
        }
        case HC_BEARER_INDICATION: {
            std::uint64_t n;
            if (!Number(v, 0xFFFFFFFFu, &n)) return HC_ERR_MALFORMED;
            hc_put_integer(out, n);
            return HC_OK;
        }
        case HC_PUSH_FLAG: {
            std::uint64_t n;
            if (!Number(v, 127, &n)) return HC_ERR_MALFORMED;
            out.Put(static_cast<std::uint8_t>(0x80 | n));
            return HC_OK;
        }
        case HC_X_WAP_CONTENT_URI:
        case HC_X_WAP_INITIATOR_URI:
        case HC_PROFILE: {
            Text rest = v;
            const Text word = Word(rest);
            hc_put_text(out, word.data(), Len(word));
            return HC_OK;
        }
        case HC_PROFILE_WARNING: {
            Text rest = v;
            const Text code = Word(rest);
            const int byte = hc_token_find(hc_profile_warnings, code.data(), Len(code));
            if (byte < 0) return HC_ERR_MALFORMED;
            const Text target = Word(rest);
            if (target.empty()) {
                out.Put(static_cast<std::uint8_t>(byte));
                return HC_OK;
            }
            inner.Put(static_cast<std::uint8_t>(byte));
            hc_put_text(inner, target.data(), Len(target));
            Text when = Trim(rest);
            if (when.size() >= 2 && when.front() == '"' && when.back() == '"') when = when.substr(1, when.size() - 2);
            std::uint64_t seconds;
            if (!when.empty() && hc_date_parse(when.data(), Len(when), &seconds) == HC_OK) {
                hc_put_long_integer(inner, seconds);
            }
            hc_put_with_length(out, inner);
            return HC_OK;
        }
        default:  // the text fields
            PutText(out, v);
            return HC_OK;
    }
}

// One logical line: its text (continuations joined with one blank) and the
// error met while reading it.
struct Line {
    HC_Area text;
    std::uint32_t error = 0;
};

// Reads the line at `*at`; false at an empty line or the end of the text.
bool ReadLine(const char* text, std::size_t* at, Line* line) {
    std::size_t i = *at;
    if (text[i] == '\0' || text[i] == '\n' || (text[i] == '\r' && text[i + 1] == '\n')) return false;
    line->text.count = 0;
    line->text.overflow = false;
    line->error = 0;
    for (;;) {
        while (text[i] != '\0' && text[i] != '\n' && text[i] != '\r') line->text.Put(static_cast<std::uint8_t>(text[i++]));
        if (text[i] == '\r') {
            if (text[i + 1] != '\n') line->error = HC_ERR_LINE_END;
            else ++i;
        }
        if (text[i] != '\0') ++i;
        if (!Blank(text[i])) break;
        // A continuation: one blank for the line break and the blanks after it.
        while (Blank(text[i])) ++i;
        line->text.Put(' ');
    }
    *at = i;
    return true;
}

// Encodes every header of the text; the error that stopped it, or 0.
std::uint32_t Encode(Encoder& e, const char* text) {
    std::size_t at = 0;
    Line line;
    while (ReadLine(text, &at, &line)) {
        if (line.text.overflow) return HC_ERR_OVERFLOW;
        const Text all(reinterpret_cast<const char*>(line.text.bytes), line.text.count);
        std::size_t n = 0;
        while (n < all.size() && all[n] != ':' && !Blank(all[n])) ++n;
        if (n >= HC_AREA_BYTES - 1) return HC_ERR_OVERFLOW;
        const Text name = all.substr(0, n);
        Text rest = Trim(all.substr(n));
        const bool nameUsable = !name.empty() && static_cast<unsigned char>(name[0]) >= 0x20 &&
                                static_cast<unsigned char>(name[0]) < 0x7F;
        std::uint32_t error = line.error;
        if (!nameUsable || rest.empty() || rest[0] != ':') error = HC_ERR_NO_COLON;
        rest = Trim(rest.substr(rest.empty() ? 0 : 1));
        const int field = error ? -1 : hc_field_find(name.data(), Len(name));
        const unsigned start = e.out.count;
        if (error == 0 && field < 0) {  // an application header: name and whole value
            hc_put_text(e.out, name.data(), Len(name));
            PutText(e.out, rest);
        } else if (error == 0 && field == HC_PROFILE_DIFF) {
            e.status |= HC_STATUS_UNKNOWN;
        } else if (error == 0) {
            const bool list = hc_is_list_field(static_cast<unsigned>(field));
            Text items = rest;
            for (bool first = true; error == 0; first = false) {
                bool more = false;
                const Text item = list ? Trim(SplitAt(items, ',', &more)) : items;
                if (!item.empty() || !list) {
                    const unsigned itemStart = e.out.count;
                    HC_Area value;
                    error = e.Value(static_cast<unsigned>(field), item, list && !first, value);
                    if (value.overflow) return HC_ERR_OVERFLOW;
                    if (error) {
                        e.out.Truncate(itemStart);
                        break;
                    }
                    if (field == HC_CONTENT_TYPE && !(e.flags & HC_FLAG_HEADERS_ONLY) && !e.contentTypePlaced) {
                        // The value moves to the head of the output.
                        HC_Area moved;
                        moved.Put(value.bytes, value.count);
                        moved.Put(e.out.bytes, e.out.count);
                        if (moved.overflow) return HC_ERR_OVERFLOW;
                        e.out.count = 0;
                        e.out.Put(moved.bytes, moved.count);
                        e.contentTypePlaced = true;
                    } else {
                        if (e.page != 1) {  // the field's page
                            e.out.Put(1);
                            e.page = 1;
                        }
                        e.out.Put(static_cast<std::uint8_t>(0x80 | field));
                        e.out.Put(value.bytes, value.count);
                    }
                }
                if (!more) break;
                if (Trim(items).empty()) error = HC_ERR_LINE_END;  // a comma with nothing after it
            }
        }
        if (error) {
            if (e.out.count > start && field < 0) e.out.Truncate(start);
            e.status |= HC_STATUS_DROPPED;
            e.Record(error);
            if (e.flags & HC_FLAG_STOP) return error;
        }
        if (e.out.overflow) return HC_ERR_OVERFLOW;
    }
    if (!(e.flags & HC_FLAG_HEADERS_ONLY) && !e.contentTypePlaced) {
        HC_Area moved;
        moved.Put(0);
        moved.Put(e.out.bytes, e.out.count);
        if (moved.overflow) return HC_ERR_OVERFLOW;
        e.out.count = 0;
        e.out.Put(moved.bytes, moved.count);
    }
    return HC_OK;
}

}  // namespace

std::uint32_t HC_EncodeHeaders(const char* text, const HC_CodePage* pages, std::uint32_t pageCount,
                               std::uint32_t flags, std::uint8_t* output, std::uint32_t* outputLength) {
    // Extension pages are accepted; every name that page 1 does not know is
    // sent as a text field name.
    (void)pages;
    (void)pageCount;
    if (!text || !output || !outputLength) return HC_ERR_ARGUMENT;
    Encoder e{flags, {}};
    if (const std::uint32_t stopped = Encode(e, text)) {
        *outputLength = 0;
        return stopped;
    }
    const std::uint32_t capacity = *outputLength;
    *outputLength = e.out.count;
    if (capacity < e.out.count) return HC_ERR_OUTPUT_SMALL;
    std::memcpy(output, e.out.bytes, e.out.count);
    return e.status;
}
