// Versit charsets and transfer encodings. The 8-bit charsets are three
// columns (ISO-8859-1, -5, -8), each an identity range, a shifted range and
// a few extra pairs; the quoted-printable and base64 decoders work in place
// and never read past the length they are given.
#include "versit_charset.h"

#include <cstddef>
#include <cstring>

#include "SimTrace.h"
#include "os_fast_trace.h"
#include "os_mem.h"
#include "versit_template.h"

namespace {

// Trace points of this file (component 0x46, items from 0x0101).
enum : std::uint32_t {
    // The first point is 0x460000 | 0x0101 = 0x460101 and each following name is one higher, up to
    // 0x46011C for the last. A name inserted in the middle would renumber the points behind it, so
    // a new one goes at the end.
    TR_HEX_VALUE = VERSIT_TRACE_TEXT | 0x0101,
    TR_HEX_CHAR,
    TR_QP_PAIR,
    TR_QP_DECODE,
    TR_QP_NEEDED,
    TR_QP_ENCODE,
    TR_B64_DECODE,
    TR_B64_DECODE_PART,
    TR_B64_DECODE_PAIR,
    TR_B64_ENCODE,
    TR_CHARSET_CHOOSE,
    TR_CHARSET_NAME,
    TR_UCS2_ENCODE,
    TR_UCS2_TO_8BIT,
    TR_8BIT_DECODE,
    TR_8BIT_TO_UCS2,
    TR_UTF8_TO_UCS2,
    TR_UCS2_TO_UTF8,
    TR_EURO_FIX,
    TR_ISO2022JP_TO_SJIS,
    TR_SJIS_TO_JIS16,
    TR_JIS16_TO_SJIS,
    TR_SJIS_TO_JIS,
    TR_JIS_TO_SJIS,
    TR_GSM_TO_LATIN1,
    TR_WRITE_VALUE,
    TR_WRITE_CHARSET,
    TR_VALUES_TO_UCS2,
};

// What qp_pair gives for two bytes that are not both hexadecimal digits. The proper pair "2A"
// decodes to the same byte, so a caller that must tell them apart has to look at the digits again.
constexpr std::uint8_t QP_BAD_PAIR = '*';

// Outside input that a decoder had to cut or replace goes to the log (folded:
// a peer may send such values without end).
void log_bad_input(const char* decoder, const char* what, std::size_t length) {
    SimTraceWriteFoldedf("versit_decode", "versit: %s value of %zu bytes: %s", decoder, length, what);
}

// A hexadecimal digit's value, or -1 (the untraced form for the loops).
int hex_digit(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// '4' and '1' give (4 << 4) | 1 = 0x41. Both cases of the letters are accepted, and one bad digit
// is enough to give QP_BAD_PAIR.
std::uint8_t qp_pair(std::uint8_t high, std::uint8_t low) {
    int h = hex_digit(high), l = hex_digit(low);
    return h < 0 || l < 0 ? QP_BAD_PAIR : static_cast<std::uint8_t>((h << 4) | l);
}

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";
// What a character that the charset cannot write becomes.
constexpr std::uint8_t UNWRITABLE = '?';
// The Latin-1 column reads this character from a byte but has no pair to write it, so a text with
// a euro sign ends up in UTF-8.
constexpr ucs2_char EURO = 0x20AC;

// ---- The 8-bit columns ----

struct ExtraPair {
    std::uint8_t byte;
    ucs2_char character;
};

// One 8-bit charset as data for column_read and column_write. The pairs are looked up before the
// ranges in both directions; the shift range maps byte shift_first + k to character
// shift_character + k.
struct Column {
    std::uint8_t identity_last;       // identity bytes 0x00 .. identity_last
    std::uint8_t shift_first;         // shifted bytes shift_first .. shift_last
    std::uint8_t shift_last;
    ucs2_char shift_character;        // the character of shift_first
    std::uint8_t drop_first;          // bytes dropped when reading
    std::uint8_t drop_last;
    const ExtraPair* read_pairs;      // override reading
    std::size_t read_count;
    const ExtraPair* write_pairs;     // override writing; their bytes are
    std::size_t write_count;          // taken from identity and shift
    std::uint8_t covered_last;        // reading: bytes above identity_last
                                      // and outside the shift and pairs are
                                      // dropped (0 when the identity covers
                                      // every byte)
};

// Used for reading only. The identity range would otherwise turn byte 0x80 into character 0x0080.
constexpr ExtraPair LATIN1_READ[] = {{0x80, EURO}};
// These three bytes lie inside the shifted range, where they would read as 0x040D, 0x0450 and
// 0x045D. The pairs replace those characters in both directions.
constexpr ExtraPair CYRILLIC_PAIRS[] = {{0xAD, 0x00AD}, {0xF0, 0x2116}, {0xFD, 0x00A7}};
// 0xAA and 0xBA override the identity range. 0xDF, 0xFD and 0xFE lie outside both ranges, so the
// pairs are the only way to read or write them.
constexpr ExtraPair HEBREW_PAIRS[] = {
    {0xAA, 0x00D7}, {0xBA, 0x00F7}, {0xDF, 0x2017}, {0xFD, 0x200E}, {0xFE, 0x200F}};

// The identity covers every byte, so the shift fields are never reached. Without write pairs this
// column writes exactly the characters 0x0000 to 0x00FF.
constexpr Column LATIN1 = {0xFF, 0x00, 0xFF, 0x0000, 0x81, 0x9F, LATIN1_READ, 1, nullptr, 0, 0};
// Byte 0xB0 reads as 0x0401 + (0xB0 - 0xA1) = 0x0410, and that character writes back as 0xB0.
constexpr Column CYRILLIC = {0xA0, 0xA1, 0xFF, 0x0401, 0x80, 0x9F, CYRILLIC_PAIRS, 3, CYRILLIC_PAIRS, 3, 0};
// ISO-8859-8 bytes 0xBF-0xDE (but 0xDF), 0xFB, 0xFC and 0xFF have no
// character in the column: they are dropped like the C1 bytes.
constexpr Column HEBREW = {0xBE, 0xE0, 0xFA, 0x05D0, 0x80, 0x9F, HEBREW_PAIRS, 5, HEBREW_PAIRS, 5, 1};

// Unknown codes fall back to Latin-1 here; a caller that wants to refuse them checks the code
// beforehand, as decode_8bit and versit_ucs2_encode do.
const Column& column_of(std::uint32_t code) {
    if (code == VERSIT_CS_CYRILLIC) return CYRILLIC;
    if (code == VERSIT_CS_HEBREW) return HEBREW;
    return LATIN1;  // ASCII, ISO-8859-1, UTF-7 and anything else
}

// The character of a byte; false when the byte gives none.
bool column_read(const Column& col, std::uint8_t b, ucs2_char* out) {
    // The pairs come first because their bytes may also lie in the identity or shifted range,
    // which would give another character.
    for (std::size_t i = 0; i < col.read_count; ++i) {
        if (col.read_pairs[i].byte == b) {
            *out = col.read_pairs[i].character;
            return true;
        }
    }
    // This test has to precede the identity test: 0x81 to 0x9F are below identity_last in all
    // three columns and would otherwise be passed through as control characters.
    if (b >= col.drop_first && b <= col.drop_last) return false;
    if (b <= col.identity_last) {
        *out = b;
        return true;
    }
    if (b >= col.shift_first && b <= col.shift_last) {
        *out = static_cast<ucs2_char>(b - col.shift_first + col.shift_character);
        return true;
    }
    return false;
}

bool pair_byte_taken(const Column& col, std::uint8_t b) {
    for (std::size_t i = 0; i < col.write_count; ++i)
        if (col.write_pairs[i].byte == b) return true;
    return false;
}

// The byte of a character; false when the column cannot write it. A byte
// that an extra pair owns is not reached through identity or shift (its
// character there would read back as the pair's).
bool column_write(const Column& col, ucs2_char c, std::uint8_t* out) {
    // Pairs first here too: 0x00A7 is above the Cyrillic identity range and below its shifted one,
    // so only its pair finds byte 0xFD.
    for (std::size_t i = 0; i < col.write_count; ++i) {
        if (col.write_pairs[i].character == c) {
            *out = col.write_pairs[i].byte;
            return true;
        }
    }
    if (c <= col.identity_last) {
        auto b = static_cast<std::uint8_t>(c);
        // In the Hebrew column character 0x00AA would become byte 0xAA, which reads back as
        // 0x00D7. It is reported as unwritable instead.
        if (pair_byte_taken(col, b)) return false;
        *out = b;
        return true;
    }
    // The last character of the shifted range, inclusive: 0x0401 + (0xFF - 0xA1) = 0x045F for
    // Cyrillic and 0x05D0 + (0xFA - 0xE0) = 0x05EA for Hebrew.
    ucs2_char shift_end = static_cast<ucs2_char>(col.shift_character + (col.shift_last - col.shift_first));
    if (c >= col.shift_character && c <= shift_end) {
        auto b = static_cast<std::uint8_t>(c - col.shift_character + col.shift_first);
        if (pair_byte_taken(col, b)) return false;
        *out = b;
        return true;
    }
    return false;
}

// Stops at the first character the column cannot write. An empty text gives true. The byte found
// is discarded; only the answer counts.
bool column_writes_all(const Column& col, const ucs2_char* text) {
    std::uint8_t b;
    for (; *text != 0; ++text)
        if (!column_write(col, *text, &b)) return false;
    return true;
}

std::size_t cstrlen8(const std::uint8_t* s) { return std::strlen(reinterpret_cast<const char*>(s)); }

// The copy includes the terminator and belongs to the caller, who returns it with
// os_block_dealloc. Null when there is no memory.
char* new_cstr(const char* s) {
    std::size_t n = std::strlen(s);
    auto* p = static_cast<char*>(os_block_alloc(static_cast<std::uint32_t>(n + 1)));
    if (p != nullptr) std::memcpy(p, s, n + 1);
    return p;
}

// ---- Base64 ----

int b64_value(std::uint8_t c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

constexpr char B64_ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Decodes text[0 .. length - 1] in place; the decoded bytes, -1 on error
// (text then unchanged). The decoded bytes are followed by a terminator.
long b64_decode_in_place(std::uint8_t* text, std::size_t length) {
    if (text == nullptr) return -1;
    // Validate first, so that a failed decoding leaves the text as it was.
    std::size_t values = 0;
    // Counts the alphabet characters and ignores line breaks. The first "=" ends the count, so
    // whatever follows the padding is neither checked nor decoded.
    for (std::size_t i = 0; i < length; ++i) {
        std::uint8_t c = text[i];
        if (c == '\r' || c == '\n') continue;
        if (b64_value(c) < 0) {
            if (c != '=') {
                log_bad_input("base64", "a byte outside the alphabet, not decoded", length);
                return -1;
            }
            break;
        }
        ++values;
    }
    // One value left over holds 6 bits, too few for a byte, so such a text cannot be complete. Two
    // or three left over are accepted even without "=" padding.
    if (values % 4 == 1) {
        log_bad_input("base64", "a value left over, not decoded", length);
        return -1;
    }
    std::size_t out = 0;
    std::uint32_t acc = 0;
    std::size_t taken = 0;
    // Stopping at the counted number of values keeps "=" and what follows out of b64_value, whose
    // -1 would spoil the accumulator. Writing in place works because three bytes are stored only
    // after four characters were read.
    for (std::size_t i = 0; i < length && taken < values; ++i) {
        std::uint8_t c = text[i];
        if (c == '\r' || c == '\n') continue;
        acc = (acc << 6) | static_cast<std::uint32_t>(b64_value(c));
        ++taken;
        if (taken % 4 == 0) {
            text[out++] = static_cast<std::uint8_t>(acc >> 16);
            text[out++] = static_cast<std::uint8_t>(acc >> 8);
            text[out++] = static_cast<std::uint8_t>(acc);
            acc = 0;
        }
    }
    // The last group keeps only whole bytes. Two values are 12 bits: the upper 8 are stored and 4
    // dropped. Three are 18 bits: two bytes are stored and 2 bits dropped. "QUI=" has the values
    // 16, 20, 8, so acc is 66824, and shifts by 10 and 2 give 0x41 and 0x42, "AB".
    switch (values % 4) {
        case 2:
            text[out++] = static_cast<std::uint8_t>(acc >> 4);
            break;
        case 3:
            text[out++] = static_cast<std::uint8_t>(acc >> 10);
            text[out++] = static_cast<std::uint8_t>(acc >> 2);
            break;
        default:
            break;
    }
    // out < length whenever a value was decoded (4 values give 3 bytes).
    if (out < length) text[out] = 0;
    return static_cast<long>(out);
}

// ---- Shift_JIS ----

bool sjis_lead(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// At most n bytes (and up to a terminator) of Shift_JIS into 16-bit text;
// the characters written.
std::size_t sjis_to_jis16_n(ucs2_char* destination, const std::uint8_t* sjis, std::size_t n) {
    std::size_t out = 0;
    std::size_t i = 0;
    // Each step writes one character for one or two bytes, so the destination needs room for n + 1
    // characters at most. The NUL test ends the text early when the value is shorter than n.
    while (i < n && sjis[i] != 0) {
        std::uint8_t b = sjis[i];
        if (sjis_lead(b)) {
            if (i + 1 >= n || sjis[i + 1] == 0) {  // a lead without its trail ends the text
                log_bad_input("Shift_JIS", "a lead byte at the end, dropped", n);
                break;
            }
            destination[out++] = versit_sjis_to_jis(static_cast<std::uint16_t>((b << 8) | sjis[i + 1]));
            i += 2;
        } else {
            // Single bytes, half-width katakana included, keep their value below 256.
            // versit_jis16_to_sjis relies on this to tell them from two-byte codes.
            destination[out++] = b;
            ++i;
        }
    }
    destination[out] = 0;
    return out;
}

// Length of a UTF-8 sequence from its first byte.
std::size_t utf8_sequence(std::uint8_t b) {
    // Every byte gives a length of at least 1, so the loops that advance by it always come to an
    // end.
    if (b < 0x80) return 1;
    if (b >= 0xE0) return 3;
    return 2;
}

// Decodes n bytes in a charset; the characters written to *out_length. Null
// for null bytes, an unknown code or no memory.
ucs2_char* decode_8bit(std::uint32_t code, const std::uint8_t* bytes, std::uint16_t n, std::uint16_t* out_length) {
    *out_length = 0;
    if (bytes == nullptr) return nullptr;
    // UTF-8 has to be handled before the range test below, because its code is above
    // VERSIT_CS_UTF7 and would be refused there.
    if (code == VERSIT_CS_UTF8) return versit_utf8_to_ucs2(bytes, n, out_length);
    if (code < VERSIT_CS_ASCII || code > VERSIT_CS_UTF7) return nullptr;
    auto* text = static_cast<ucs2_char*>(os_block_alloc(2u * n + 2u));
    if (text == nullptr) return nullptr;
    *out_length = versit_8bit_to_ucs2(code, bytes, text, n);
    return text;
}

}  // namespace

// ---- Quoted-printable ----

int versit_hex_value(std::uint8_t c, std::uint8_t* value) {
    mon_trace_point(TR_HEX_VALUE);
    int v = hex_digit(c);
    // A bad digit leaves *value untouched. With a null value pointer the call only tests the
    // digit.
    if (v < 0) return 1;
    if (value != nullptr) *value = static_cast<std::uint8_t>(v);
    return 0;
}

int versit_hex_char(std::uint8_t value, std::uint8_t* c) {
    mon_trace_point(TR_HEX_CHAR);
    if (value > 15) return 1;
    if (c != nullptr) *c = static_cast<std::uint8_t>(value < 10 ? '0' + value : 'A' + value - 10);
    return 0;
}

std::uint8_t versit_qp_pair(std::uint8_t high, std::uint8_t low) {
    mon_trace_point(TR_QP_PAIR);
    return qp_pair(high, low);
}

// Decodes in place and returns 0, or 9 for null text. If nothing gets shorter the terminator lands
// at text[length], so the block must hold length + 1 bytes. A decoded "=00" puts a NUL into the
// result; out_length is then the only way to know the full size.
int versit_qp_decode(std::uint8_t* text, std::uint16_t length, std::uint16_t* out_length) {
    mon_trace_point(TR_QP_DECODE);
    if (out_length != nullptr) *out_length = 0;
    if (text == nullptr) return 9;
    std::size_t end = 0;
    while (end < length && text[end] != 0) ++end;
    std::size_t out = 0;
    std::size_t i = 0;
    while (i < end) {
        std::uint8_t c = text[i];
        if (c >= ' ' && c < 0x7F && c != '=') {  // printable: no control byte
            text[out++] = c;
            ++i;
            continue;
        }
        // "a=3Db" becomes "a=b". A decoded byte is stored as it is, so "=0D=0A" yields a real CR
        // LF, whereas bare CR and LF in the text are removed by the control rule further down.
        if (c == '=') {
            if (i + 1 < end && (text[i + 1] == '\r' || text[i + 1] == '\n')) {
                i += 2;  // soft line break; the LF of CR LF falls to the control rule
                continue;
            }
            // A triplet needs two bytes after the "=". A lone "=" as the last byte ends the text
            // silently; with one more byte, as in "=4", the loss is logged.
            if (i + 2 >= end) {  // a truncated "=" ends the text
                if (i + 1 < end) log_bad_input("quoted-printable", "cut after '=', the rest dropped", end);
                break;
            }
            std::uint8_t b = qp_pair(text[i + 1], text[i + 2]);
            // The pair "2A" or "2a" properly means "*", so it is kept out of the log although it
            // equals QP_BAD_PAIR.
            if (b == QP_BAD_PAIR && !(text[i + 1] == '2' && (text[i + 2] == 'A' || text[i + 2] == 'a')))
                log_bad_input("quoted-printable", "an invalid pair read as '*'", end);
            text[out++] = b;
            i += 3;
            continue;
        }
        // TAB and bytes from 0x80 on get through here, since versit_is_ctrl is 0 for them. Other
        // control bytes are skipped without a log entry.
        if (versit_is_ctrl(c) == 0) text[out++] = c;
        ++i;
    }
    text[out] = 0;  // out <= end <= length: within the terminated text
    if (out_length != nullptr) *out_length = static_cast<std::uint16_t>(out);
    return 0;
}

// Answers 1 when the value could not stand as plain text on one line: too long, a blank at either
// end, or a byte that versit_qp_encode would write as a triplet. Null and empty text need no
// encoding, even with width 0.
int versit_qp_needed(const std::uint8_t* text, std::uint16_t length, std::uint16_t width) {
    mon_trace_point(TR_QP_NEEDED);
    if (text == nullptr) return 0;
    if (length > width) return 1;
    if (length == 0) return 0;
    auto blank = [](std::uint8_t c) { return c == ' ' || c == '\t'; };
    if (blank(text[0]) || blank(text[length - 1])) return 1;
    for (std::uint16_t i = 0; i < length; ++i) {
        std::uint8_t c = text[i];
        if (versit_is_ctrl(c) != 0 || c == '=' || c > '~') return 1;
    }
    return 0;
}

std::uint8_t* versit_qp_encode(const std::uint8_t* text, std::uint16_t length, std::uint16_t width) {
    mon_trace_point(TR_QP_ENCODE);
    if (text == nullptr) return nullptr;
    // A soft break moves back at most two bytes; below 3 bytes a line could
    // hold nothing and the breaking would not end.
    std::size_t w = width < 3 ? 3 : width;
    // 1-2: every byte as itself or as a triplet.
    auto* enc = static_cast<std::uint8_t*>(os_block_alloc(3u * length + 1u));
    if (enc == nullptr) return nullptr;
    std::size_t n = 0;
    for (std::uint16_t i = 0; i < length; ++i) {
        std::uint8_t c = text[i];
        // A blank is encoded here only at the very start of the value. One at the very end is
        // dealt with after the soft breaks are in place.
        bool triplet = versit_is_ctrl(c) != 0 || c == '=' || c > '~' || (i == 0 && (c == ' ' || c == '\t'));
        if (triplet) {
            enc[n++] = '=';
            enc[n++] = static_cast<std::uint8_t>(HEX_DIGITS[c >> 4]);
            enc[n++] = static_cast<std::uint8_t>(HEX_DIGITS[c & 0x0F]);
        } else {
            enc[n++] = c;
        }
    }
    // 3: the soft breaks, positions counted in the encoded text.
    std::size_t breaks = 0;
    // A dry run that only counts the breaks, to size the output block. "=" occurs in enc only as
    // the start of a triplet, so finding it in the last two places of a line shows that the cut
    // would split one. With w = 5 and "abc=E9" pos is 5, enc[3] is "=", and the cut moves back to
    // 3: "abc", then "=E9".
    for (std::size_t off = 0; n - off > w;) {
        std::size_t pos = off + w;
        if (enc[pos - 1] == '=') {
            pos -= 1;
        } else if (enc[pos - 2] == '=') {
            pos -= 2;
        }
        ++breaks;
        off = pos;
    }
    // 4 may widen the last byte into a triplet.
    auto* out = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(n + 3 * breaks + 3)));
    // The block has room for the encoded text, three bytes for each soft break, two more for
    // widening a final blank, and the terminator.
    if (out == nullptr) {
        os_block_dealloc(enc);
        return nullptr;
    }
    std::size_t o = 0;
    std::size_t off = 0;
    // The same walk as the counting loop, now copying. Both must place their cuts identically, or
    // the output would not fit the block sized from the count.
    while (n - off > w) {
        std::size_t pos = off + w;
        if (enc[pos - 1] == '=') {
            pos -= 1;
        } else if (enc[pos - 2] == '=') {
            pos -= 2;
        }
        std::memcpy(out + o, enc + off, pos - off);
        o += pos - off;
        // The "=" of the soft break comes on top of the w bytes, so a full line is w + 1 bytes
        // long before its CR LF.
        out[o++] = '=';
        out[o++] = '\r';
        out[o++] = '\n';
        off = pos;
    }
    std::memcpy(out + o, enc + off, n - off);
    o += n - off;
    os_block_dealloc(enc);
    // A blank at the end of a line may get lost on the way, so it becomes "=20" or "=09": "a " is
    // written as "a=20". The last line may grow past the width by two bytes.
    if (o > 0 && (out[o - 1] == ' ' || out[o - 1] == '\t')) {
        std::uint8_t c = out[o - 1];
        out[o - 1] = '=';
        out[o++] = c == ' ' ? '2' : '0';
        out[o++] = c == ' ' ? '0' : '9';
    }
    out[o] = 0;
    return out;
}

// ---- Base64 ----

std::uint16_t versit_b64_decode(std::uint8_t* text, std::uint16_t length) {
    mon_trace_point(TR_B64_DECODE);
    long n = b64_decode_in_place(text, length);
    // 0 stands for a failed decoding as well as for an empty result, so the caller cannot tell the
    // two apart from the length.
    return n < 0 ? 0 : static_cast<std::uint16_t>(n);
}

// 0 only when at least one byte was decoded; an empty part counts as failed, like a malformed one.
int versit_b64_decode_part(std::uint8_t* text, std::uint16_t length) {
    mon_trace_point(TR_B64_DECODE_PART);
    return b64_decode_in_place(text, length) > 0 ? 0 : 1;
}

// For a value of two base64 parts separated by ";". "QUI=;Qw==" becomes "AB;C". The parts are
// decoded separately in a scratch block and joined again in text, and 0 is returned when at least
// one of them decoded. Text after a second ";" is dropped.
int versit_b64_decode_pair(std::uint8_t* text, std::uint16_t length) {
    mon_trace_point(TR_B64_DECODE_PAIR);
    if (text == nullptr) return 1;
    std::size_t end = 0;
    while (end < length && text[end] != 0) ++end;
    // Two bytes beyond the text are needed when there is no ";": the first part may then take all
    // end bytes, followed by its own terminator and that of the empty second part.
    auto* parts = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(end + 2)));
    if (parts == nullptr) return 1;
    // Both parts without CR and LF, each terminated: the first at 0, the
    // second at second_at.
    std::size_t o = 0;
    std::size_t i = 0;
    for (; i < end && text[i] != ';'; ++i)
        if (text[i] != '\r' && text[i] != '\n') parts[o++] = text[i];
    std::size_t first_len = o;
    parts[o++] = 0;
    std::size_t second_at = o;
    // Remembers whether there was a ";" at all, so that a single part is written back without
    // gaining one.
    bool split = i < end;
    if (split) {
        for (++i; i < end && text[i] != ';'; ++i)
            if (text[i] != '\r' && text[i] != '\n') parts[o++] = text[i];
    }
    std::size_t second_len = o - second_at;
    parts[o] = 0;
    // A part counts as decoded only when it holds something that decodes;
    // a part that fails is written back as it was (without CR and LF).
    long first = first_len > 0 ? b64_decode_in_place(parts, first_len) : -1;
    long second = second_len > 0 ? b64_decode_in_place(parts + second_at, second_len) : -1;
    // The lengths are used instead of terminators because decoded bytes may contain NULs.
    std::size_t n1 = first > 0 ? static_cast<std::size_t>(first) : first_len;
    std::size_t n2 = second > 0 ? static_cast<std::size_t>(second) : second_len;
    // Never longer than the text: decoding and the dropped CR, LF and tail
    // only shorten the parts.
    std::size_t w = 0;
    std::memcpy(text, parts, n1);
    w += n1;
    if (split) {
        text[w++] = ';';
        std::memcpy(text + w, parts + second_at, n2);
        w += n2;
    }
    text[w] = 0;
    os_block_dealloc(parts);
    return first > 0 || second > 0 ? 0 : 1;
}

char* versit_b64_encode(const std::uint8_t* bytes, std::uint16_t n) {
    mon_trace_point(TR_B64_ENCODE);
    if (bytes == nullptr && n > 0) return nullptr;
    // The whole-number division leaves just enough room. For n = 4 it is 16 / 3 + 4 = 5 + 4 = 9
    // bytes: eight characters and the terminator.
    auto* out = static_cast<char*>(os_block_alloc(n * 4u / 3u + 4u));
    if (out == nullptr) return nullptr;
    std::size_t o = 0;
    std::size_t i = 0;
    // Only full groups of three bytes are handled here. The one or two bytes left over are padded
    // with "=" below, so the output length is always a multiple of four. No line breaks are
    // inserted.
    for (; i + 3 <= n; i += 3) {
        std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out[o++] = B64_ALPHABET[(v >> 18) & 63];
        out[o++] = B64_ALPHABET[(v >> 12) & 63];
        out[o++] = B64_ALPHABET[(v >> 6) & 63];
        out[o++] = B64_ALPHABET[v & 63];
    }
    if (n - i == 1) {
        std::uint32_t v = bytes[i] << 16;
        out[o++] = B64_ALPHABET[(v >> 18) & 63];
        out[o++] = B64_ALPHABET[(v >> 12) & 63];
        out[o++] = '=';
        out[o++] = '=';
    } else if (n - i == 2) {
        std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8);
        out[o++] = B64_ALPHABET[(v >> 18) & 63];
        out[o++] = B64_ALPHABET[(v >> 12) & 63];
        out[o++] = B64_ALPHABET[(v >> 6) & 63];
        out[o++] = '=';
    }
    out[o] = 0;
    return out;
}

// ---- Charsets ----

std::uint32_t versit_charset_choose(const ucs2_char* text) {
    mon_trace_point(TR_CHARSET_CHOOSE);
    if (text == nullptr) return VERSIT_CS_UNSET;
    bool ascii = true;
    for (const ucs2_char* p = text; *p != 0; ++p)
        if (*p >= 0x80) ascii = false;
    if (ascii) return VERSIT_CS_ASCII;
    // The order decides when several columns fit: 0x00D7 can be written by the Latin-1 and Hebrew
    // columns, and Latin-1 wins.
    if (column_writes_all(LATIN1, text)) return VERSIT_CS_LATIN1;
    if (column_writes_all(CYRILLIC, text)) return VERSIT_CS_CYRILLIC;
    if (column_writes_all(HEBREW, text)) return VERSIT_CS_HEBREW;
    return VERSIT_CS_UTF8;
}

// A new text that the caller frees. Null means that the code is written without a parameter or has
// no name here, but also that there was no memory.
char* versit_charset_name(std::uint32_t code) {
    mon_trace_point(TR_CHARSET_NAME);
    switch (code) {
        case VERSIT_CS_ISO2022JP: return new_cstr("ISO-2022-JP");
        case VERSIT_CS_LATIN1: return new_cstr("ISO-8859-1");
        case VERSIT_CS_CYRILLIC: return new_cstr("ISO-8859-5");
        case VERSIT_CS_HEBREW: return new_cstr("ISO-8859-8");
        case VERSIT_CS_UTF8: return new_cstr("UTF-8");
        default: return nullptr;
    }
}

std::uint8_t* versit_ucs2_encode(std::uint32_t code, const ucs2_char* text) {
    mon_trace_point(TR_UCS2_ENCODE);
    if (text == nullptr) return nullptr;
    std::uint32_t n = ucs2_strlen(text);
    if (code == VERSIT_CS_UTF8) {
        std::uint16_t len = 0;
        // The UTF-8 encoder takes a 16-bit count; a longer text is refused rather than cut by the
        // cast.
        if (n > 0xFFFF) return nullptr;
        return versit_ucs2_to_utf8(text, static_cast<std::uint16_t>(n), &len);
    }
    // Only the codes from ASCII to Hebrew have a column to write with. Each character becomes
    // exactly one byte there, which is why n + 1 bytes suffice.
    if (code < VERSIT_CS_ASCII || code > VERSIT_CS_HEBREW) return nullptr;
    auto* bytes = static_cast<std::uint8_t*>(os_block_alloc(n + 1));
    if (bytes == nullptr) return nullptr;
    versit_ucs2_to_8bit(code, bytes, text);
    return bytes;
}

void versit_ucs2_to_8bit(std::uint32_t code, std::uint8_t* destination, const ucs2_char* text) {
    mon_trace_point(TR_UCS2_TO_8BIT);
    if (destination == nullptr) return;
    if (text == nullptr) {
        destination[0] = 0;
        return;
    }
    const Column& col = column_of(code);
    std::size_t o = 0;
    for (; *text != 0; ++text) {
        std::uint8_t b;
        // An unwritable character becomes "?" instead of being left out, so the byte text is as
        // long as the character text. With a code from versit_charset_choose this does not occur.
        destination[o++] = column_write(col, *text, &b) ? b : UNWRITABLE;
    }
    destination[o] = 0;
}

ucs2_char* versit_8bit_decode(std::uint32_t code, const std::uint8_t* bytes, std::uint16_t n) {
    mon_trace_point(TR_8BIT_DECODE);
    // An empty value gives null, not an empty text, so null does not necessarily mean a failure.
    if (bytes == nullptr || n == 0) return nullptr;
    std::uint16_t len;
    return decode_8bit(code, bytes, n, &len);
}

std::uint16_t versit_8bit_to_ucs2(std::uint32_t code, const std::uint8_t* bytes, ucs2_char* destination,
                                  std::uint16_t n) {
    mon_trace_point(TR_8BIT_TO_UCS2);
    if (destination == nullptr) return 0;
    std::uint16_t o = 0;
    if (bytes != nullptr) {
        const Column& col = column_of(code);
        // Bytes without a character are skipped, so the result may be shorter than n; the
        // destination still needs room for n + 1 characters. A NUL byte is converted like any
        // other and does not end the loop.
        for (std::uint16_t i = 0; i < n; ++i) {
            ucs2_char c;
            if (column_read(col, bytes[i], &c)) destination[o++] = c;
        }
    }
    destination[o] = 0;
    return o;
}

ucs2_char* versit_utf8_to_ucs2(const std::uint8_t* bytes, std::uint16_t n, std::uint16_t* out_length) {
    mon_trace_point(TR_UTF8_TO_UCS2);
    if (out_length != nullptr) *out_length = 0;
    if (bytes == nullptr) return nullptr;
    // Both passes stop before a sequence that the end of the bytes cuts off.
    std::size_t count = 0;
    // The first pass counts the characters so that the block fits exactly; the second must step
    // through the bytes by the same lengths.
    for (std::size_t i = 0; i < n;) {
        std::size_t len = utf8_sequence(bytes[i]);
        if (i + len > n) {
            log_bad_input("UTF-8", "a sequence cut off at the end, dropped", n);
            break;
        }
        ++count;
        i += len;
    }
    auto* text = static_cast<ucs2_char*>(os_block_alloc(static_cast<std::uint32_t>(2 * count + 2)));
    if (text == nullptr) return nullptr;
    std::size_t o = 0;
    for (std::size_t i = 0; i < n && o < count;) {
        std::uint8_t b = bytes[i];
        std::size_t len = utf8_sequence(b);
        if (i + len > n) break;
        ucs2_char c;
        if (len == 1) {
            c = b;
        } else if (len == 2) {
            c = static_cast<ucs2_char>(((b & 0x1F) << 6) | (bytes[i + 1] & 0x3F));
        } else {
            // The three bytes E2 82 AC give (2 << 12) | (2 << 6) | 0x2C = 0x20AC, the euro sign.
            c = static_cast<ucs2_char>(((b & 0x0F) << 12) | ((bytes[i + 1] & 0x3F) << 6) | (bytes[i + 2] & 0x3F));
        }
        text[o++] = c;
        i += len;
    }
    text[o] = 0;
    if (out_length != nullptr) *out_length = static_cast<std::uint16_t>(o);
    return text;
}

std::uint8_t* versit_ucs2_to_utf8(const ucs2_char* text, std::uint16_t count, std::uint16_t* out_length) {
    mon_trace_point(TR_UCS2_TO_UTF8);
    if (out_length != nullptr) *out_length = 0;
    if (text == nullptr) return nullptr;
    std::size_t size = 0;
    // Sizes the output exactly, with the same limits 0x80 and 0x800 as the encoding loop. A change
    // to one has to be made in the other.
    for (std::uint16_t i = 0; i < count; ++i) size += text[i] < 0x80 ? 1 : text[i] < 0x800 ? 2 : 3;
    auto* out = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(size + 1)));
    if (out == nullptr) return nullptr;
    std::size_t o = 0;
    for (std::uint16_t i = 0; i < count; ++i) {
        ucs2_char c = text[i];
        if (c < 0x80) {
            out[o++] = static_cast<std::uint8_t>(c);
        } else if (c < 0x800) {
            out[o++] = static_cast<std::uint8_t>(0xC0 | (c >> 6));
            out[o++] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
        } else {
            out[o++] = static_cast<std::uint8_t>(0xE0 | (c >> 12));
            out[o++] = static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F));
            out[o++] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
        }
    }
    out[o] = 0;
    // Up to 65535 characters of three bytes each do not fit 16 bits, so the reported length stops
    // at 0xFFFF while the text itself is complete.
    if (out_length != nullptr) *out_length = static_cast<std::uint16_t>(o > 0xFFFF ? 0xFFFF : o);
    return out;
}

// Replaces each "+IKw-" by one euro character in place and returns the new length: "a+IKw-b" goes
// from 7 characters to 3. The write position never passes the read position.
std::uint16_t versit_euro_fix(ucs2_char* text, std::uint16_t length) {
    mon_trace_point(TR_EURO_FIX);
    if (text == nullptr) return 0;
    static constexpr ucs2_char UTF7_EURO[] = {'+', 'I', 'K', 'w', '-'};
    std::uint16_t o = 0;
    for (std::uint16_t i = 0; i < length;) {
        if (length - i >= 5 && std::memcmp(text + i, UTF7_EURO, sizeof UTF7_EURO) == 0) {
            text[o++] = EURO;
            i = static_cast<std::uint16_t>(i + 5);
        } else {
            text[o++] = text[i++];
        }
    }
    // A terminator is written only when something was replaced, so text needs no room beyond its
    // length. Otherwise whatever follows the text stays as it was.
    if (o < length) text[o] = 0;
    return o;
}

void versit_iso2022jp_to_sjis(std::uint8_t* destination, const std::uint8_t* source) {
    mon_trace_point(TR_ISO2022JP_TO_SJIS);
    if (destination == nullptr) return;
    if (source == nullptr) {
        destination[0] = 0;
        return;
    }
    // The escape sequences and the modes they select; the longest first so
    // that ESC & @ ESC $ B is not taken for an unknown ESC.
    struct Escape {
        const char* bytes;
        int mode;
    };
    // The number is the mode for the bytes that follow: 0 copies them, 2 sets the high bit for
    // half-width katakana, 3 reads two-byte JIS codes, 4 reads two-byte codes and writes a space
    // for each. Mode 1, selected by byte 0x15, copies like mode 0.
    static constexpr Escape ESCAPES[] = {
        {"\x1B&@\x1B$B", 3}, {"\x1B$@", 3}, {"\x1B$B", 3}, {"\x1B$(D", 4},
        {"\x1B(J", 0},       {"\x1B(H", 0}, {"\x1B(B", 0}, {"\x1B(I", 2},
    };
    int mode = 0;
    std::size_t r = 0, w = 0;  // w <= r: the destination may be the source
    while (source[r] != 0) {
        std::uint8_t b = source[r];
        if (b == 0x14 || b == 0x15) {
            mode = b == 0x14 ? 0 : 1;
            ++r;
            continue;
        }
        if (b == 0x1B) {
            std::size_t taken = 0;
            for (const Escape& e : ESCAPES) {
                std::size_t k = 0;
                // A terminator never matches, so the comparison stops at it.
                while (e.bytes[k] != 0 && source[r + k] == static_cast<std::uint8_t>(e.bytes[k])) ++k;
                // Reaching the end of the pattern means that all of it matched. The mode then
                // holds until another escape or one of the bytes 0x14 and 0x15 changes it.
                if (e.bytes[k] == 0) {
                    taken = k;
                    mode = e.mode;
                    break;
                }
            }
            if (taken == 0) {
                log_bad_input("ISO-2022-JP", "an unknown escape written as a space", r + cstrlen8(source + r));
                // Only the ESC itself is replaced and the mode stays. The bytes behind it are then
                // read as ordinary text of that mode.
                destination[w++] = ' ';
                ++r;
            } else {
                r += taken;
            }
            continue;
        }
        if (mode == 2) {
            // Byte 0x31 becomes 0xB1, which lies in the single-byte katakana range of Shift_JIS.
            destination[w++] = static_cast<std::uint8_t>(b | 0x80);
            ++r;
        } else if (mode == 3 || mode == 4) {
            std::uint8_t b2 = source[r + 1];
            if (b2 == 0) {  // half a code at the end ends the text
                log_bad_input("ISO-2022-JP", "half a code at the end, dropped", r + 1);  // the end
                break;
            }
            if (mode == 3) {
                // After ESC $ B the bytes 24 22 form 0x2422 and are written as 82 A0. Two bytes in
                // and two out keep the write position behind the reader.
                std::uint16_t s = versit_jis_to_sjis(static_cast<std::uint16_t>((b << 8) | b2));
                destination[w++] = static_cast<std::uint8_t>(s >> 8);
                destination[w++] = static_cast<std::uint8_t>(s);
            } else {
                destination[w++] = ' ';
            }
            r += 2;
        } else {
            destination[w++] = b;
            ++r;
        }
    }
    destination[w] = 0;
}

void versit_sjis_to_jis16(ucs2_char* destination, const std::uint8_t* sjis) {
    mon_trace_point(TR_SJIS_TO_JIS16);
    if (destination == nullptr) return;
    if (sjis == nullptr) {
        destination[0] = 0;
        return;
    }
    sjis_to_jis16_n(destination, sjis, cstrlen8(sjis));
}

void versit_jis16_to_sjis(std::uint8_t* destination, const ucs2_char* text) {
    mon_trace_point(TR_JIS16_TO_SJIS);
    if (destination == nullptr) return;
    std::size_t o = 0;
    for (; text != nullptr && *text != 0; ++text) {
        // Characters below 256 are the single bytes that sjis_to_jis16_n passed through. Others
        // take two bytes, so the destination needs up to two bytes per character and one for the
        // terminator.
        if (*text < 256) {
            destination[o++] = static_cast<std::uint8_t>(*text);
        } else {
            std::uint16_t s = versit_jis_to_sjis(*text);
            destination[o++] = static_cast<std::uint8_t>(s >> 8);
            destination[o++] = static_cast<std::uint8_t>(s);
        }
    }
    destination[o] = 0;
}

// Two JIS rows share one Shift_JIS lead byte: trails from 0x9F on belong to the even row, lower
// ones to the odd row before it. For 0x82A0: j1 = 2 * (0x82 - 0x70) = 0x24 and j2 = 0xA0 - 0x7E =
// 0x22, giving 0x2422.
std::uint16_t versit_sjis_to_jis(std::uint16_t code) {
    mon_trace_point(TR_SJIS_TO_JIS);
    unsigned s1 = code >> 8, s2 = code & 0xFF;
    // The lead bytes come in two blocks, 0x81 to 0x9F and from 0xE0 on; the second base closes the
    // gap so that the rows run on without a jump.
    unsigned base = s1 <= 0x9F ? 0x70 : 0xB0;
    unsigned j1, j2;
    if (s2 >= 0x9F) {
        j1 = 2 * (s1 - base);
        j2 = s2 - 0x7E;
    } else {
        j1 = 2 * (s1 - base) - 1;
        // Trail byte 0x7F is not used in Shift_JIS, so trails above it are shifted by one more:
        // 0x7E gives 0x5F and 0x80 gives 0x60.
        j2 = s2 - (s2 >= 0x80 ? 0x20 : 0x1F);
    }
    return static_cast<std::uint16_t>(((j1 & 0xFF) << 8) | (j2 & 0xFF));
}

// The inverse of versit_sjis_to_jis. For 0x2422: s1 = (0x25 >> 1) + 0x70 = 0x82 and, the row being
// even, s2 = 0x22 + 0x7E = 0xA0.
std::uint16_t versit_jis_to_sjis(std::uint16_t code) {
    mon_trace_point(TR_JIS_TO_SJIS);
    unsigned j1 = code >> 8, j2 = code & 0xFF;
    // Row 0x5E is the last of the first lead block and gives 0x2F + 0x70 = 0x9F; row 0x5F gives
    // 0x30 + 0xB0 = 0xE0.
    unsigned s1 = ((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0);
    unsigned s2;
    if (j1 & 1) {
        s2 = j2 + (j2 <= 0x5F ? 0x1F : 0x20);
    } else {
        s2 = j2 + 0x7E;
    }
    return static_cast<std::uint16_t>(((s1 & 0xFF) << 8) | (s2 & 0xFF));
}

// The GSM 7-bit default alphabet as ISO-8859-1 bytes; the Greek capitals
// keep their code, 0x11 is '_', the escape '{' and 0x09 the small c with
// cedilla.
static constexpr std::uint8_t GSM_TABLE[128] = {
    0x40, 0xA3, 0x24, 0xA5, 0xE8, 0xE9, 0xF9, 0xEC, 0xF2, 0xE7, 0x0A, 0xD8, 0xF8, 0x0D, 0xC5, 0xE5,
    0x10, 0x5F, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x7B, 0xC6, 0xE6, 0xDF, 0xC9,
    0x20, 0x21, 0x22, 0x23, 0xA4, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    0xA1, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0xC4, 0xD6, 0xD1, 0xDC, 0xA7,
    0xBF, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0xE4, 0xF6, 0xF1, 0xFC, 0xE0,
};

// Converts in place, one byte for one. Code 0 is converted like the others and does not end the
// text, so n alone sets the extent and no terminator is added.
void versit_gsm_to_latin1(std::uint8_t* bytes, std::uint16_t n) {
    mon_trace_point(TR_GSM_TO_LATIN1);
    if (bytes == nullptr) return;
    // A code above 127 is no GSM 7-bit code: it becomes '?'.
    for (std::uint16_t i = 0; i < n; ++i) bytes[i] = bytes[i] < 128 ? GSM_TABLE[bytes[i]] : UNWRITABLE;
}

// ---- Writing a property ----

void versit_write_value(VersitBuffer* buffer, const ucs2_char* text, int qp) {
    mon_trace_point(TR_WRITE_VALUE);
    if (buffer == nullptr || text == nullptr) return;
    // The code that picks the bytes also picks the CHARSET name below, so the parameter always
    // matches the value.
    std::uint32_t code = versit_charset_choose(text);
    std::uint8_t* bytes = versit_ucs2_encode(code, text);
    if (bytes == nullptr) return;
    std::size_t length = cstrlen8(bytes);
    if (length > 0xFFFF) {  // far beyond what a buffer takes
        os_block_dealloc(bytes);
        return;
    }
    if (code != VERSIT_CS_ASCII) {
        char* name = versit_charset_name(code);
        if (name != nullptr) {
            if (name[0] != 0) {
                versit_buf_append_str(buffer, ";CHARSET=", 0);
                versit_buf_append_str(buffer, name, 0);
            }
            os_block_dealloc(name);
        }
    }
    // Parameters have to stand before the colon, so the need for encoding is settled before any of
    // the value is written. With qp set, the single character 0x00E9 is written as
    // ;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:=E9, right behind a property name already in
    // the buffer.
    if (qp != 0 && versit_qp_needed(bytes, static_cast<std::uint16_t>(length), VERSIT_QP_WIDTH) != 0) {
        std::uint8_t* encoded = versit_qp_encode(bytes, static_cast<std::uint16_t>(length), VERSIT_QP_WIDTH);
        if (encoded != nullptr) {
            os_block_dealloc(bytes);
            bytes = encoded;
            length = cstrlen8(bytes);
            // Written only once the encoded text exists, so the parameter never announces an
            // encoding that the bytes do not have.
            versit_buf_append_str(buffer, ";ENCODING=QUOTED-PRINTABLE", 0);
        }
    }
    versit_buf_append_char(buffer, ':');
    versit_buf_append(buffer, bytes, static_cast<std::uint32_t>(length));
    os_block_dealloc(bytes);
}

// Writes the charset as a line of its own, CHARSET=ISO-8859-5 and CR LF for instance, without a
// leading ";". Nothing is written for an ASCII text, as it has no name.
void versit_write_charset(VersitBuffer* buffer, const ucs2_char* text) {
    mon_trace_point(TR_WRITE_CHARSET);
    if (buffer == nullptr || text == nullptr) return;
    char* name = versit_charset_name(versit_charset_choose(text));
    if (name == nullptr) return;
    versit_buf_append_str(buffer, "CHARSET=", 0);
    versit_buf_append_str(buffer, name, 1);
    os_block_dealloc(name);
}

// ---- Parsed values ----

void versit_property_values_to_ucs2(VersitProperty* properties) {
    for (VersitProperty* p = properties; p != nullptr; p = p->next) {
        // Properties without a raw value are passed over and keep the text they have.
        if (p->raw_length == VERSIT_NONE || p->raw == nullptr) continue;
        // Freeing the earlier text first lets the conversion run again on the same list without
        // losing a block. If the new conversion then gives nothing, the property is left without
        // text.
        if (p->text != nullptr) {
            os_block_dealloc(p->text);
            p->text = nullptr;
            p->text_length = VERSIT_NONE;
        }
        ucs2_char* text = nullptr;
        std::uint16_t length = 0;
        switch (p->charset) {
            // ISO-2022-JP shares the Shift_JIS case because versit_line_value has already turned
            // such values into Shift_JIS. The resulting characters are JIS codes, not Unicode.
            case VERSIT_CS_ISO2022JP:
            case VERSIT_CS_SJIS:
                text = static_cast<ucs2_char*>(os_block_alloc(2u * p->raw_length + 2u));
                if (text != nullptr) length = static_cast<std::uint16_t>(sjis_to_jis16_n(text, p->raw, p->raw_length));
                break;
            case VERSIT_CS_UTF7:
                // Only the euro sign's UTF-7 form is decoded.
                text = decode_8bit(VERSIT_CS_LATIN1, p->raw, p->raw_length, &length);
                if (text != nullptr) {
                    length = versit_euro_fix(text, length);
                    p->raw_length = length;
                }
                break;
            case VERSIT_CS_ASCII:
            case VERSIT_CS_LATIN1:
            case VERSIT_CS_CYRILLIC:
            case VERSIT_CS_HEBREW:
            case VERSIT_CS_UTF8:
                if (p->raw_length > 0) text = decode_8bit(p->charset, p->raw, p->raw_length, &length);
                break;
            default:
                // A property without a CHARSET parameter, or with an unknown code, is read as
                // Latin-1. As above, an empty value gives no text here, whereas the Shift_JIS case
                // gives an empty one.
                if (p->raw_length > 0) text = decode_8bit(VERSIT_CS_LATIN1, p->raw, p->raw_length, &length);
                break;
        }
        if (text == nullptr) continue;
        // Cuts the text to the property's limit. The terminator overwrites a character that was
        // converted, so it stays within the block.
        if (length > p->maximum) {
            text[p->maximum] = 0;
            length = p->maximum;
        }
        p->text = text;
        p->text_length = length;
    }
}

void versit_values_to_ucs2(int slot) {
    mon_trace_point(TR_VALUES_TO_UCS2);
    VersitTemplate* tmpl = versit_template_get(slot);
    // A slot for which no template is returned is ignored; the caller gets no sign of it.
    if (tmpl == nullptr) return;
    versit_property_values_to_ucs2(tmpl->properties);
}
