// WSP headers to "Name: value" text.
#include <cstdio>
#include <cstring>

#include "hc_prim.h"
#include "hc_tables.h"
#include "hcodec.h"

namespace {

// Turns a block of binary WSP headers into "Name: value" lines that end in CR LF. HC_DecodeHeaders
// sets up a Decoder, Decode walks the block and measures each header, and Field or Application
// writes its line, with Value handling the well-known fields. Text goes straight into one area as
// it is decoded, so a header that fails halfway is undone by cutting the area back to a mark. Such
// failures collect in status and firstError while the walk goes on, but a bad leading content type
// or a full area ends the decoding without output.
constexpr int kNone = -1;
// Field codes have seven bits, 0 to 127, so the negative marks cannot be mistaken for one.
constexpr int kDropped = -2;
constexpr std::uint32_t kDropSilently = 0xFFFFFFFF;  // a header the decoder always drops

// From 0x80 up the byte is a short integer with its value in the low seven bits, so 0x85 is 5; 1
// to 31 is taken as the length of a longer integer. Zero is left out, because it is an empty text
// or a missing value.
bool IntegerStart(std::uint8_t b) { return b >= 0x80 || (b >= 1 && b <= 31); }

// The state of one decoding run. It points into the caller's input and copies none of it, so the
// input must outlive the run. The members up to text are filled by position in HC_DecodeHeaders,
// so their order matters.
struct Decoder {
    const std::uint8_t* data;
    unsigned total;
    // Needed for Content-Range alone, whose last byte position is not in the header.
    std::uint32_t bodyLength;
    const HC_CodePage* pages;
    std::uint32_t pageCount;
    std::uint32_t flags;
    HC_Area text;
    // Flags of everything that went wrong so far; firstError beside it holds the specific code of
    // the earliest error.
    std::uint32_t status = 0;
    std::uint32_t firstError = 0;
    int last[2] = {kNone, kNone};  // the last two headers written: field code, or the marks above
    // Decoding starts in code page 1, and a shift byte in the input changes it.
    unsigned page = 1;

    void Record(std::uint32_t error) {
        if (!firstError) firstError = error;
    }
    // Called for a header that was written or dropped, since joining depends on this history.
    // Headers of a skipped page do not enter it.
    void Remember(int code) {
        last[1] = last[0];
        last[0] = code;
    }
    void Write(const char* s) { text.PutText(s); }
    void Write(const char* s, unsigned n) { text.Put(s, n); }
    void WriteNumber(std::uint64_t n) {
        // Room for the 20 digits of the largest 64-bit number and the NUL.
        char buffer[24];
        std::snprintf(buffer, sizeof buffer, "%llu", static_cast<unsigned long long>(n));
        Write(buffer);
    }
    // A text value; a quoted string gets its closing double quote back.
    void WriteText(const char* s, unsigned n, bool quoted) {
        Write(s, n);
        if (quoted) Write("\"");
    }

    std::uint32_t Integer(HC_Reader& in, std::uint32_t* value) {
        bool overflow = false;
        const std::uint32_t r = hc_read_integer(in, value, &overflow);
        // A number that is too large does not by itself fail the header; it raises a status flag.
        if (overflow) status |= HC_STATUS_NUMBER;
        return r;
    }
    std::uint32_t Text(HC_Reader& in, bool emptyIsError = false) {
        const char* s;
        unsigned n;
        bool quoted;
        if (const std::uint32_t r = hc_read_text(in, &s, &n, &quoted)) return r;
        // An empty text is accepted unless the field asks for content. The check comes before
        // anything is written.
        if (emptyIsError && n == 0) return HC_ERR_EMPTY_TEXT;
        WriteText(s, n, quoted);
        return HC_OK;
    }
    // An integer written in decimal.
    std::uint32_t Decimal(HC_Reader& in) {
        std::uint32_t v;
        if (const std::uint32_t r = Integer(in, &v)) return r;
        WriteNumber(v);
        return HC_OK;
    }
    // A short-integer token of a table, or text; other tokens give `error`.
    std::uint32_t Token(HC_Reader& in, const HC_Token* table, std::uint32_t error) {
        const std::uint8_t b = in.Peek();
        if (b >= 0x80) {
            // The whole byte with its top bit is looked up, and the reader moves on only if the
            // table has it.
            const char* name = hc_token_text(table, b);
            if (!name) return error;
            ++in.pos;
            Write(name);
            return HC_OK;
        }
        // Below 0x20 the byte is neither a token nor the start of a text.
        return b >= 0x20 ? Text(in) : error;
    }
    // A field name: a well-known code of page 1, or text.
    std::uint32_t FieldName(HC_Reader& in) {
        if (in.AtEnd()) return HC_ERR_PAST_END;
        if (in.Peek() >= 0x80) {
            // The low seven bits are the field code.
            const char* name = hc_field_name(in.data[in.pos++] & 0x7F);
            if (!name) return HC_ERR_FIELD;
            Write(name);
            return HC_OK;
        }
        return Text(in);
    }
    std::uint32_t Date(HC_Reader& in) {
        std::uint32_t seconds;
        if (const std::uint32_t r = Integer(in, &seconds)) return r;
        char t[40];
        hc_date_text(seconds, t);
        Write(t);
        return HC_OK;
    }
    std::uint32_t Quality(HC_Reader& in) {
        std::uint32_t q;
        if (const std::uint32_t r = hc_read_uintvar(in, &q)) return r;
        char t[8];
        if (const std::uint32_t r = hc_quality_text(q, t)) return r;
        Write(t);
        return HC_OK;
    }
    // A looked-up integer (charset, language, content type) or text.
    std::uint32_t Named(HC_Reader& in, const char* (*lookup)(std::uint32_t), std::uint32_t error) {
        if (in.AtEnd()) return HC_ERR_PAST_END;
        // Zero is no integer start, so it goes to Text.
        if (!IntegerStart(in.Peek())) return Text(in);
        std::uint32_t code;
        if (const std::uint32_t r = Integer(in, &code)) return r;
        const char* name = lookup(code);
        if (!name) return error;
        Write(name);
        return HC_OK;
    }

    std::uint32_t Parameter(HC_Reader& in);
    std::uint32_t Parameters(HC_Reader& in, const char* separator = "; ") {
        // Runs to the end of the range it is given, so the reader must cover this one value and
        // nothing after it. Each parameter that succeeds moves the reader on, which ends the loop.
        for (bool first = true; !in.AtEnd(); first = false) {
            Write(first ? separator : "; ");
            if (const std::uint32_t r = Parameter(in)) return r;
        }
        return HC_OK;
    }
    std::uint32_t Value(unsigned field, HC_Reader& in, bool joined);
    void Field(unsigned code, HC_Reader in);
    void Application(const char* name, unsigned nameLength, HC_Reader in);
};

// These give the three lookups the one signature that Named takes as a function pointer.
const char* ContentType(std::uint32_t code) { return hc_content_type_name(code); }
const char* Charset(std::uint32_t mib) { return hc_charset_name(mib); }
const char* Language(std::uint32_t code) { return hc_language_text(code); }

// Writes one parameter and leaves the reader behind it. It does not undo what it wrote on an
// error; the caller cuts the text back or discards it.
std::uint32_t Decoder::Parameter(HC_Reader& in) {
    const std::uint8_t b = in.Peek();
    if (b < 0x20) return HC_ERR_PARAMETER;
    if (b < 0x80) {  // untyped: a text name and a value
        if (const std::uint32_t r = Text(in)) return r;
        // A name at the end of the value, or one followed by a zero byte, stands alone without an
        // equals sign.
        if (in.AtEnd()) return HC_OK;
        if (in.Peek() == 0) {  // no value
            ++in.pos;
            return HC_OK;
        }
        Write("=");
        // The name "foo" followed by 0x85 becomes "foo=5"; any other text is copied.
        return IntegerStart(in.Peek()) ? Decimal(in) : Text(in);
    }
    const std::uint8_t code = b & 0x7F;
    // Here the table is searched by the code without its top bit, whereas Token looks up the whole
    // byte.
    const char* name = hc_token_text(hc_parameters, code);
    if (!name) return HC_ERR_PARAMETER;
    ++in.pos;
    Write(name);
    Write("=");
    // The name and the equals sign are already in the text at this point and go when the header is
    // dropped.
    if (in.AtEnd()) return HC_ERR_PAST_END;
    // The code decides how the value is stored: a quality, a charset number, a version, an
    // integer, a field name or plain text.
    switch (code) {
        case 0x00: return Quality(in);
        case 0x01: return Named(in, Charset, HC_ERR_CHARSET);
        case 0x02:
            if (in.Peek() >= 0x80) {
                char t[8];
                hc_version_text(in.data[in.pos++] & 0x7F, t);
                Write(t);
                return HC_OK;
            }
            return Text(in);
        case 0x03:
        case 0x08: return Decimal(in);
        case 0x07: return FieldName(in);
        default: return Text(in);  // Name, Filename
    }
}

// Writes the value of one well-known field. The reader must span exactly that value, as measured
// by Decode. The first byte tells the form: below 0x20 a length with the value inside it, up to
// 0x7F a text, and from 0x80 a single token or integer. On an error part of the value may already
// be written, and the caller has to remove it. Only Range looks at joined.
std::uint32_t Decoder::Value(unsigned field, HC_Reader& in, bool joined) {
    if (in.AtEnd()) return HC_ERR_PAST_END;
    const std::uint8_t b = in.Peek();
    const bool lengthForm = b < 0x20;
    unsigned end = in.end;
    // The general forms: a value length and the value inside it.
    auto inner = [&](std::uint32_t missing) -> std::uint32_t {
        // The argument is the error for a field that must have the length form but came without
        // it.
        if (!lengthForm) return missing;
        if (const std::uint32_t r = hc_read_value_length(in, &end)) return r;
        return HC_OK;
    };
    // Covers the inside of a length form once open has run; until then it is empty.
    HC_Reader v{in.data, 0, 0};
    // Moves the outer reader past the whole value and confines v to its inside. An empty inside is
    // refused, so the cases below may take v's first byte without testing for the end.
    auto open = [&](std::uint32_t missing) -> std::uint32_t {
        if (const std::uint32_t r = inner(missing)) return r;
        v = HC_Reader{in.data, in.pos, end};
        in.pos = end;
        return v.AtEnd() ? HC_ERR_VALUE_LENGTH : HC_OK;
    };
    switch (field) {
        case HC_ACCEPT:
        case HC_CONTENT_TYPE: {
            if (b >= 0x80) {
                ++in.pos;
                const char* name = hc_content_type_name(b & 0x7F);
                if (!name) return HC_ERR_WELL_KNOWN;
                Write(name);
                return HC_OK;
            }
            if (!lengthForm) return Text(in);
            // The length form is certain here, so the argument cannot be returned.
            if (const std::uint32_t r = open(HC_OK)) return r;
            if (const std::uint32_t r = Named(v, ContentType, HC_ERR_WELL_KNOWN)) return r;
            return Parameters(v);
        }
        case HC_ACCEPT_CHARSET:
        case HC_ACCEPT_LANGUAGE: {
            auto lookup = field == HC_ACCEPT_CHARSET ? Charset : Language;
            const std::uint32_t unknown = field == HC_ACCEPT_CHARSET ? HC_ERR_WELL_KNOWN : HC_ERR_LANGUAGE;
            if (!lengthForm) return Named(in, lookup, unknown);
            if (const std::uint32_t r = open(HC_OK)) return r;
            if (const std::uint32_t r = Named(v, lookup, unknown)) return r;
            // The quality is optional; without it the name stands alone.
            if (v.AtEnd()) return HC_OK;
            Write("; Q=");
            return Quality(v);
        }
        case HC_ACCEPT_ENCODING:
        case HC_CONTENT_ENCODING: return Token(in, hc_encodings, HC_ERR_ENCODING);
        case HC_ACCEPT_RANGES: return Token(in, hc_range_units, HC_ERR_RANGE_UNIT);
        case HC_CONNECTION: {
            // A table of one token and an end entry without text lets Token do the work for this
            // field.
            static const HC_Token kClose[] = {{0x80, "close"}, {0, nullptr}};
            return Token(in, kClose, HC_ERR_CONNECTION);
        }
        case HC_TRANSFER_ENCODING: {
            static const HC_Token kChunked[] = {{0x80, "chunked"}, {0, nullptr}};
            return Token(in, kChunked, HC_ERR_TRANSFER_ENCODING);
        }
        case HC_AGE:
        case HC_CONTENT_LENGTH:
        case HC_MAX_FORWARDS:
        case HC_BEARER_INDICATION:
        case HC_PUSH_FLAG: return Decimal(in);
        case HC_ALLOW:
        case HC_PUBLIC: return lengthForm ? HC_ERR_METHOD : Token(in, hc_methods, HC_ERR_METHOD);
        case HC_AUTHORIZATION:
        case HC_PROXY_AUTHORIZATION: {
            if (const std::uint32_t r = open(HC_ERR_VALUE_LENGTH)) return r;
            // 0x80 marks the Basic scheme, which is followed by two texts, the user and the
            // password.
            if (v.Peek() != 0x80) return Text(v);
            ++v.pos;
            const char *user, *password;
            unsigned userLength, passwordLength;
            if (const std::uint32_t r = hc_read_text(v, &user, &userLength, nullptr)) return r;
            if (const std::uint32_t r = hc_read_text(v, &password, &passwordLength, nullptr)) return r;
            // The two are joined in an area of their own, because base64 works on the whole of
            // "user:password": a and b give "a:b", written as "Basic YTpi".
            HC_Area credentials;
            credentials.Put(user, userLength);
            credentials.Put(':');
            credentials.Put(password, passwordLength);
            Write("Basic ");
            hc_base64_put(text, credentials.bytes, credentials.count);
            return HC_OK;
        }
        case HC_CACHE_CONTROL: {
            if (b >= 0x80) {
                // These two mean nothing without a number, so the one-byte form is refused.
                // max-stale, 0x83, may stand alone.
                if (b == 0x82 || b == 0x84) return HC_ERR_VALUE_LENGTH;  // max-age, min-fresh need seconds
                return Token(in, hc_cache_directives, HC_ERR_CACHE_DIRECTIVE);
            }
            if (!lengthForm) return Text(in);
            if (const std::uint32_t r = open(HC_OK)) return r;
            const std::uint8_t directive = v.Peek();
            // From here the directive decides what follows it. The bytes 02 82 85 are a length of
            // 2, max-age and the integer 5, and give "max-age=5".
            if (directive < 0x80) {  // an extension directive and its parameters
                if (const std::uint32_t r = Text(v)) return r;
                if (const std::uint32_t r = Parameters(v)) return r;
            } else {
                if (const std::uint32_t r = Token(v, hc_cache_directives, HC_ERR_CACHE_DIRECTIVE)) return r;
                if (directive == 0x80 || directive == 0x87) {  // no-cache, private: field names
                    Write("=\"");
                    // The field names fill the rest of the value and are written as one quoted
                    // list with commas.
                    for (bool first = true; !v.AtEnd(); first = false) {
                        if (!first) Write(",");
                        if (const std::uint32_t r = FieldName(v)) return r;
                    }
                    Write("\"");
                } else if (directive >= 0x82 && directive <= 0x84) {  // max-age, max-stale, min-fresh
                    Write("=");
                    if (const std::uint32_t r = Decimal(v)) return r;
                } else if (const std::uint32_t r = Parameters(v)) {
                    return r;
                }
            }
            // Bytes left over after the directive make the whole value invalid.
            return v.AtEnd() ? HC_OK : HC_ERR_VALUE_FILL;
        }
        case HC_CONTENT_LANGUAGE: return Named(in, Language, HC_ERR_LANGUAGE);
        case HC_CONTENT_MD5: {
            // The length byte must be exactly 16, the size of an MD5 digest, because 16 bytes are
            // encoded below without a further look at the length.
            if (!lengthForm || b != 16) return HC_ERR_MD5;
            if (const std::uint32_t r = open(HC_ERR_MD5)) return r;
            hc_base64_put(text, v.data + v.pos, 16);
            return HC_OK;
        }
        case HC_CONTENT_RANGE: {
            if (const std::uint32_t r = open(HC_ERR_VALUE_LENGTH)) return r;
            std::uint32_t first, length;
            if (const std::uint32_t r = hc_read_uintvar(v, &first)) return r;
            if (const std::uint32_t r = hc_read_uintvar(v, &length)) return r;
            if (!v.AtEnd()) return HC_ERR_VALUE_FILL;
            char t[80];
            // The header holds the first position and the full length; the last position follows
            // from the body length. With 100, a body of 32 bytes and a length of 500 the text is
            // "bytes 100-131/500". The sum is made in 64 bits so that it does not wrap.
            std::snprintf(t, sizeof t, "bytes %u-%lld/%u", static_cast<unsigned>(first),
                          static_cast<long long>(first) + bodyLength - 1, static_cast<unsigned>(length));
            Write(t);
            return HC_OK;
        }
        case HC_DATE:
        case HC_EXPIRES:
        case HC_IF_MODIFIED_SINCE:
        case HC_IF_RANGE:
        case HC_IF_UNMODIFIED_SINCE:
        // Text is accepted as well as a number of seconds; If-Range, for one, may hold an entity
        // tag.
        case HC_LAST_MODIFIED: return IntegerStart(b) ? Date(in) : Text(in);
        case HC_RETRY_AFTER: {
            if (const std::uint32_t r = open(HC_ERR_VALUE_LENGTH)) return r;
            // The first byte selects between a date, 0x80, and a number of seconds, 0x81.
            const std::uint8_t selector = v.data[v.pos++];
            if (selector == 0x80) return Date(v);
            if (selector == 0x81) return Decimal(v);
            return HC_ERR_RETRY_AFTER;
        }
        case HC_PRAGMA: {
            if (b == 0x80) {
                ++in.pos;
                Write("no-cache");
                return HC_OK;
            }
            if (b > 0x80) return HC_ERR_WELL_KNOWN;
            if (const std::uint32_t r = open(HC_ERR_VALUE_LENGTH)) return r;
            // The general form holds a parameter, written in the same way as those after a content
            // type.
            return Parameter(v);
        }
        case HC_PROXY_AUTHENTICATE:
        case HC_WWW_AUTHENTICATE: {
            if (const std::uint32_t r = open(HC_ERR_VALUE_LENGTH)) return r;
            // The scheme is either the Basic token or a text; a realm follows in both cases.
            if (v.Peek() == 0x80) {
                ++v.pos;
                Write("Basic");
            } else if (const std::uint32_t r = Text(v)) {
                return r;
            }
            const char* realm;
            unsigned realmLength;
            bool quoted;
            if (const std::uint32_t r = hc_read_text(v, &realm, &realmLength, &quoted)) return r;
            // A quoted text still has its opening quote but no closing one. The opening quote is
            // stepped over because the lines below write both, so "home comes out as realm="home".
            if (quoted) ++realm, --realmLength;
            Write(" realm=\"");
            Write(realm, realmLength);
            Write("\"");
            return Parameters(v);
        }
        case HC_RANGE: {
            if (const std::uint32_t r = open(HC_ERR_VALUE_LENGTH)) return r;
            const std::uint8_t kind = v.data[v.pos++];
            if (kind != 0x80 && kind != 0x81) return HC_ERR_RANGE;
            std::uint32_t first;
            if (const std::uint32_t r = hc_read_uintvar(v, &first)) return r;
            // When Field appends this range to the line before, the unit is already there, so two
            // ranges read "bytes=0-99, 200-299".
            if (!joined) Write("bytes=");
            // The suffix form counts from the end: 500 becomes "-500".
            if (kind == 0x81) {
                Write("-");
                WriteNumber(first);
                return HC_OK;
            }
            WriteNumber(first);
            Write("-");
            // Without a last position the range stays open, as in "200-".
            if (v.AtEnd()) return HC_OK;
            std::uint32_t lastByte;
            if (const std::uint32_t r = hc_read_uintvar(v, &lastByte)) return r;
            WriteNumber(lastByte);
            return HC_OK;
        }
        case HC_VARY: return FieldName(in);
        case HC_WARNING: {
            // The short form is the warning code alone; the long form adds two texts, separated by
            // spaces.
            if (b >= 0x80) return Decimal(in);
            if (const std::uint32_t r = open(HC_ERR_VALUE_LENGTH)) return r;
            if (const std::uint32_t r = Decimal(v)) return r;
            Write(" ");
            if (const std::uint32_t r = Text(v)) return r;
            Write(" ");
            return Text(v);
        }
        case HC_CONTENT_DISPOSITION: {
            if (const std::uint32_t r = open(HC_ERR_VALUE_LENGTH)) return r;
            // Token would also take a text, which is not allowed here, so that is ruled out first.
            if (v.Peek() < 0x80) return HC_ERR_DISPOSITION;
            if (const std::uint32_t r = Token(v, hc_dispositions, HC_ERR_DISPOSITION)) return r;
            return Parameters(v);
        }
        case HC_ACCEPT_APPLICATION:
            // Must be tested before the shared line below, which would read 0x80 as the integer 0
            // and write "0", as it does for the application id.
            if (b == 0x80) {
                ++in.pos;
                Write("*");
                return HC_OK;
            }
            [[fallthrough]];
        case HC_X_WAP_APPLICATION_ID: return IntegerStart(b) ? Decimal(in) : Text(in, true);
        case HC_PROFILE_WARNING: {
            if (b >= 0x80) return Token(in, hc_profile_warnings, HC_ERR_PROFILE_WARNING);
            if (const std::uint32_t r = open(HC_ERR_VALUE_LENGTH)) return r;
            // The index serves two tables, the warnings and their reasons, which therefore have to
            // keep the same order.
            const int index = hc_token_index(hc_profile_warnings, v.Peek());
            if (index < 0) return HC_ERR_PROFILE_WARNING;
            ++v.pos;
            Write(hc_profile_warnings[index].text);
            Write(" ");
            if (const std::uint32_t r = Text(v)) return r;
            Write(" \"");
            Write(hc_profile_warning_reasons[index]);
            Write("\"");
            // The date is optional and gets quotes of its own.
            if (v.AtEnd()) return HC_OK;
            Write(" \"");
            if (const std::uint32_t r = Date(v)) return r;
            Write("\"");
            return HC_OK;
        }
        default:  // the text fields
            // These fields take a text that is not empty; a length form or a token is refused with
            // the same error.
            return lengthForm || b >= 0x80 ? HC_ERR_EMPTY_TEXT : Text(in, true);
    }
}

// Writes one header with a well-known code, or leaves the text as it was. The reader is a copy, so
// how far Value gets has no effect on the walk in Decode.
void Decoder::Field(unsigned code, HC_Reader in) {
    // Names are known for page 1 alone. On another page that the caller listed, a coded header is
    // dropped and noted as unknown.
    const char* name = page == 1 ? hc_field_name(code) : nullptr;
    if (!name) {
        status |= HC_STATUS_UNKNOWN;
        Record(HC_ERR_FIELD);
        Remember(kDropped);
        return;
    }
    const unsigned mark = text.count;
    // A repeated list field continues the line before: two Accept headers give "Accept: a/b, c/d".
    // One dropped header in between does no harm, as it left no text and the earlier line is still
    // the last. After two dropped headers in a row a new line is started.
    const bool join = hc_is_list_field(code) && mark >= 2 &&
                      (last[0] == static_cast<int>(code) || (last[0] == kDropped && last[1] == static_cast<int>(code)));
    if (join) {
        text.Truncate(mark - 2);  // the line before goes on
        Write(", ");
    } else {
        Write(name);
        Write(": ");
    }
    // Profile-Diff is not decoded. Its mark takes the path of a failed value, but no error is
    // recorded, so it does not trigger HC_FLAG_STOP.
    const std::uint32_t r = code == HC_PROFILE_DIFF ? kDropSilently : Value(code, in, join);
    if (r != HC_OK) {
        // For a joined header this also removes the comma, and the line end taken off above is put
        // back, so the earlier line is whole again.
        text.Truncate(join ? mark - 2 : mark);
        if (join) Write("\r\n");
        status |= HC_STATUS_DROPPED;
        if (r != kDropSilently) Record(r);
        Remember(kDropped);
        return;
    }
    Write("\r\n");
    // A joined header is remembered too, so a third one can continue the same line.
    Remember(static_cast<int>(code));
}

// Writes a header whose name is itself text, on whatever known page is current. The value is a
// zero byte for empty, an integer or a text.
void Decoder::Application(const char* name, unsigned nameLength, HC_Reader in) {
    const unsigned mark = text.count;
    Write(name, nameLength);
    Write(": ");
    std::uint32_t r = HC_OK;
    if (in.Peek() == 0) {
        ++in.pos;
    } else if (IntegerStart(in.Peek())) {
        r = Decimal(in);
    } else {
        r = Text(in);
    }
    if (r != HC_OK) {
        // Takes the name away together with what was written of the value.
        text.Truncate(mark);
        status |= HC_STATUS_DROPPED;
        Record(r);
        Remember(kDropped);
        return;
    }
    Write("\r\n");
    // The mark also separates two equal list fields around this header, whose line now stands
    // between them.
    Remember(kNone);  // never joined
}

// Page 1 is known without being listed; other pages count only if the caller passed them.
bool PageKnown(const Decoder& d, unsigned page) {
    if (page == 1) return true;
    for (std::uint32_t i = 0; i < d.pageCount; ++i) {
        if (d.pages[i].page == page) return true;
    }
    return false;
}

// Runs the decoding; 0, or the error that stopped it.
std::uint32_t Decode(Decoder& d) {
    unsigned pos = 0;
    // Unless the caller says there are headers only, the block begins with a content type that has
    // no field code before it.
    if (!(d.flags & HC_FLAG_HEADERS_ONLY) && d.total > 0) {
        // A single zero byte stands for no content type.
        if (d.data[0] == 0) {
            pos = 1;
        } else {
            unsigned length;
            // An error in this first value ends the decoding, unlike one in a later header.
            // Nothing is cut back, because the caller discards the text.
            if (const std::uint32_t r = hc_measure_value(d.data, 0, d.total, &length)) return r;
            d.Write("Content-Type: ");
            HC_Reader in{d.data, 0, length};
            if (const std::uint32_t r = d.Value(HC_CONTENT_TYPE, in, false)) return r;
            d.Write("\r\n");
            d.Remember(HC_CONTENT_TYPE);
            pos = length;
        }
    }
    std::uint32_t skipping = 0;  // the status flag of an unsupported page being skipped
    while (pos < d.total && !d.text.overflow) {
        const std::uint8_t b = d.data[pos];
        // 1 to 31 name a page directly, and 0x7F is followed by a byte with the page number. The
        // page holds until the next shift.
        if (b <= 0x1F || b == 0x7F) {  // a shift
            unsigned page = b;
            if (b == 0x7F) {
                // A shift without its page number ends the walk and is not recorded as an error.
                if (pos + 1 >= d.total) break;
                page = d.data[pos + 1];
                ++pos;
            }
            ++pos;
            // After an unknown page the old page number stays in place, but it is not used while
            // skipping is set. The next shift to a known page clears it.
            if (PageKnown(d, page)) {
                d.page = page;
                skipping = 0;
            } else {
                skipping = page >= 2 && page <= 15 ? HC_STATUS_PAGE_2_15 : HC_STATUS_PAGE_OTHER;
            }
            continue;
        }
        // A coded name takes one byte. A text name runs through its terminator, which is counted
        // here and taken off again for Application. Zero marks a name without a terminator.
        unsigned nameLength = 1;
        if (b < 0x80) {
            const void* nul = std::memchr(d.data + pos, 0, d.total - pos);
            if (!nul) nameLength = 0;
            else nameLength = static_cast<unsigned>(static_cast<const std::uint8_t*>(nul) - (d.data + pos)) + 1;
        }
        unsigned valueLength = 0;
        if (nameLength == 0 || hc_measure_value(d.data, pos + nameLength, d.total, &valueLength) != HC_OK) {
            // The header runs past the input: nothing follows it.
            d.status |= HC_STATUS_DROPPED;
            d.Record(HC_ERR_PAST_END);
            break;
        }
        const unsigned end = pos + nameLength + valueLength;
        // Headers of an unsupported page are still measured, since this is how the next shift is
        // found, but they leave nothing except a flag.
        if (skipping) {
            d.status |= skipping;
        } else if (b >= 0x80) {
            d.Field(b & 0x7F, HC_Reader{d.data, pos + 1, end});
        } else {
            d.Application(reinterpret_cast<const char*>(d.data + pos), nameLength - 1,
                          HC_Reader{d.data, pos + nameLength, end});
        }
        // The next header starts where the measured value ends, however much of it was read, so a
        // bad value does not disturb those after it.
        pos = end;
        // With this flag the first recorded error ends the walk; the lines before it stay in the
        // text.
        if ((d.flags & HC_FLAG_STOP) && d.firstError) break;
    }
    return d.text.overflow ? HC_ERR_OVERFLOW : HC_OK;
}

}  // namespace

// On entry outputLength holds the capacity of output, on return the length of the text without its
// NUL. The result is an error code or the collected status flags, 0 if nothing was wrong.
std::uint32_t HC_DecodeHeaders(const std::uint8_t* input, std::uint16_t inputLength, std::uint32_t bodyLength,
                               const HC_CodePage* pages, std::uint32_t pageCount, std::uint32_t flags, char* output,
                               std::uint32_t* outputLength) {
    if (!input || !output || !outputLength || (!pages && pageCount != 0)) return HC_ERR_ARGUMENT;
    Decoder d{input, inputLength, bodyLength, pages, pageCount, flags, {}};
    d.text.limit = HC_AREA_BYTES - 1;  // room for the NUL
    const std::uint32_t stopped = Decode(d);
    // No partial text is given out when the decoding itself was stopped.
    if (stopped) {
        *outputLength = 0;
        return stopped;
    }
    // Must be read before the same variable receives the text length.
    const std::uint32_t capacity = *outputLength;
    *outputLength = d.text.count;
    // An empty result leaves output untouched, without even a NUL, so the caller has to go by the
    // length.
    if (d.text.count > 0) {
        // The NUL needs a byte as well: 20 characters do not fit in 20 bytes, and the length then
        // returned is 21, the capacity to come back with.
        if (capacity <= d.text.count) {
            *outputLength = d.text.count + 1;
            return HC_ERR_OUTPUT_SMALL;
        }
        std::memcpy(output, d.text.bytes, d.text.count);
        output[d.text.count] = '\0';
    }
    // The text decoded before the error has already been copied, so the caller gets both. Without
    // the flag, dropped headers show up in the status alone.
    if ((flags & HC_FLAG_STOP) && d.firstError) return d.firstError;
    return d.status;
}
