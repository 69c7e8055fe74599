/*
 * Recognises style-sheet tokens by reading characters one at a time from a borrowed buffer. All
 * decoding goes through RZ_CSS_Reader_ReadChar, which moves the shared position only when it
 * succeeds; the other readers save that position and put it back when they need to look ahead.
 * RZ_CSS_Reader_GetNextToken classifies what comes next and may leave a number, name or minus sign
 * unread for the more specific readers. Tokens point into the buffer with their escapes still raw,
 * and RZ_CSS_Token_GetStringIn later decodes them with a temporary reader over the same bytes.
 * RZ_CSS_Reader_GetCharset must come before the other reads, since it can reorder the buffer's
 * bytes and change the encoding.
 */
#include "rz_css_reader.h"

#include <cstring>
#include <string>

#include "rz_cxml_string.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"

namespace {

// Lets a u"" literal serve as a keyword without a copy, which relies on RZ_Ucs2 having the size of
// char16_t.
const RZ_Ucs2* K(const char16_t* text) { return reinterpret_cast<const RZ_Ucs2*>(text); }

// Takes its arguments in the order RZ_CSS_Reader_Initialize passes them: buffer, length, encoding.
// The two lists must change together.
RZ_Status_t Construct(RZ_Object_t* object, va_list* args) {
    auto* reader = reinterpret_cast<RZ_CSS_Reader_t*>(object);
    reader->buffer = reinterpret_cast<RZ_Uint8*>(va_arg(*args, RZ_Word));
    reader->length = static_cast<RZ_Uint32>(va_arg(*args, RZ_Word));
    reader->encoding = static_cast<RZ_Uint32>(va_arg(*args, RZ_Word));
    reader->position = 0;
    return RZ_STAT_SUCCESS;
}

// Codes 9 to 13 cover tab, line feed, vertical tab, form feed and carriage return.
bool IsSpace(RZ_Ucs2 c) { return (c >= 9 && c <= 13) || c == 32; }
bool IsDigit(RZ_Ucs2 c) { return c >= '0' && c <= '9'; }
bool IsLetter(RZ_Ucs2 c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// The negative result for a character that is no hex digit is what ends the digits in
// RZ_CSS_Reader_ReadEscape.
int HexValue(RZ_Ucs2 c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
// Characters 128 to 255 belong to names, while one above 255 ends the name unless it is written as
// an escape.
bool IsNameChar(RZ_Ucs2 c) {
    return IsLetter(c) || IsDigit(c) || (c >= 128 && c <= 255) || c == '-' || c == '_';
}

struct Keyword {
    const char16_t* text;
    RZ_Uint8 kind;
};
const Keyword kAtKeywords[] = {{u"charset", RZ_CSS_TOKEN_CHARSET}, {u"import", RZ_CSS_TOKEN_IMPORT},
                               {u"media", RZ_CSS_TOKEN_MEDIA}};
const Keyword kPseudoClasses[] = {{u"active", RZ_CSS_PSEUDO_ACTIVE},
                                  {u"link", RZ_CSS_PSEUDO_LINK},
                                  {u"visited", RZ_CSS_PSEUDO_VISITED},
                                  {u"focus", RZ_CSS_PSEUDO_FOCUS},
                                  {u"cached", RZ_CSS_PSEUDO_CACHED}};
// Units are tried in this order as prefixes. No entry begins with another, so the order does not
// affect the result; a new unit that broke this would have to stand before its shorter form.
const Keyword kUnits[] = {{u"em", RZ_CSS_TOKEN_EM}, {u"ex", RZ_CSS_TOKEN_EX}, {u"px", RZ_CSS_TOKEN_PX},
                          {u"in", RZ_CSS_TOKEN_IN}, {u"cm", RZ_CSS_TOKEN_CM}, {u"mm", RZ_CSS_TOKEN_MM},
                          {u"pt", RZ_CSS_TOKEN_PT}, {u"pc", RZ_CSS_TOKEN_PC}, {u"%", RZ_CSS_TOKEN_PERCENTAGE}};
const char16_t* const kMedia[] = {u"all", u"screen", u"handheld"};
struct Charset {
    const char16_t* name;
    RZ_Uint32 mib;
};
const Charset kCharsets[] = {{u"ISO-8859-1", 4}, {u"ISO-10646-UCS-2", 1000}, {u"UTF-8", 106}, {u"US-ASCII", 3}};

// The character at the position without moving; -1 at the end.
int Peek(RZ_CSS_Reader_t* reader, RZ_Ucs2* ch) {
    const RZ_Uint32 at = reader->position;
    const int n = RZ_CSS_Reader_ReadChar(reader, ch);
    reader->position = at;
    return n;
}

// Makes no range check, so it should be given only a position this reader has already held.
void Rewind(RZ_CSS_Reader_t* reader, RZ_Uint32 at) { reader->position = at; }

// Looks at the first byte of a 16-bit 1 in memory: 1 means the low byte comes first.
bool IsLittleEndianHost() {
    const RZ_Uint16 probe = 1;
    RZ_Uint8 first = 0;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

}  // namespace

const RZ_Object_DynamicClass_t RZ_CSS_Reader_Class = {
    {{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
    sizeof(RZ_CSS_Reader_t),
    Construct,
    nullptr};

void RZ_CSS_Token_Init(RZ_CSS_Token_t* token, RZ_Uint8* storage, RZ_Uint32 length, RZ_Uint32 charCount) {
    token->storage = storage;
    token->length = length;
    token->charCount = charCount;
}

RZ_Status_t RZ_CSS_Reader_Initialize(RZ_CSS_Reader_t* reader, RZ_Uint8* buffer, RZ_Uint32 length,
                                     RZ_Uint32 encoding) {
    return RZ_Object_Initialize(&RZ_CSS_Reader_Class, reader, buffer, length, encoding);
}

// The position changes only on the two successful paths. Loops in the other methods rely on this:
// a negative result means nothing was consumed.
int RZ_CSS_Reader_ReadChar(RZ_CSS_Reader_t* reader, RZ_Ucs2* ch) {
    *ch = 0;
    if (reader->position >= reader->length || !reader->buffer) return -1;
    const RZ_Uint8* at = reader->buffer + reader->position;
    const RZ_Uint32 left = reader->length - reader->position;
    if (reader->encoding == RZ_CHARSET_UCS_2) {
        // A single byte left over at the end of a UCS-2 buffer counts as the end.
        if (left < 2) return -1;
        RZ_Ucs2 unit = 0;
        // The copy works at any alignment and takes the unit in the host's byte order, which is
        // why RZ_CSS_Reader_GetCharset swaps the bytes beforehand.
        std::memcpy(&unit, at, 2);
        *ch = unit;
        reader->position += 2;
        return 2;
    }
    // The length is asked for before decoding, so a multi-byte character cut off by the end of the
    // buffer is refused instead of being read past it.
    const int size = RZ_String_charLength(at, reader->encoding);
    if (size < 1 || static_cast<RZ_Uint32>(size) > left) return -1;
    RZ_Ucs2 unit = 0;
    const int used = RZ_String_readChar(at, &unit, reader->encoding);
    if (used < 1) return -1;
    *ch = unit;
    reader->position += static_cast<RZ_Uint32>(used);
    return used;
}

RZ_Status_t RZ_CSS_Reader_SetPosition(RZ_CSS_Reader_t* reader, RZ_Uint32 offset) {
    // An offset equal to the length is accepted and puts the reader at the end.
    if (offset > reader->length) return RZ_STAT_EOF;
    reader->position = offset;
    return RZ_STAT_SUCCESS;
}

// Because a failed match restores the position, callers can try one table entry after another with
// no cleanup. Only a prefix is compared: on "pxy" the keyword "px" matches and leaves the y
// unread.
bool RZ_CSS_Reader_MatchKeyword(RZ_CSS_Reader_t* reader, const RZ_Ucs2* keyword) {
    const RZ_Uint32 start = reader->position;
    for (const RZ_Ucs2* k = keyword; *k; ++k) {
        RZ_Ucs2 c = 0;
        if (RZ_CSS_Reader_ReadChar(reader, &c) < 0 || RZ_Str_ToUpper(c) != RZ_Str_ToUpper(*k)) {
            Rewind(reader, start);
            return false;
        }
    }
    return true;
}

// The backslash must already be consumed. For "41 b" it takes 4, 1 and the space, gives the
// character 0x41 and returns 3, leaving the b unread.
RZ_Uint32 RZ_CSS_Reader_ReadEscape(RZ_CSS_Reader_t* reader, RZ_Ucs2* ch) {
    *ch = 0;
    RZ_Ucs2 c = 0;
    if (RZ_CSS_Reader_ReadChar(reader, &c) < 0) return 0;
    // The character stays 0 here, and RZ_CSS_Token_GetStringIn drops zeros, so a backslash before
    // a line feed joins the two lines.
    if (c == 10) return 1;
    int digit = HexValue(c);
    if (digit < 0) {
        *ch = c;
        return 1;
    }
    RZ_Uint16 value = static_cast<RZ_Uint16>(digit);
    RZ_Uint32 consumed = 1;
    // At most six digits are taken: "0000412" gives 0x41 and leaves the 2 as an ordinary
    // character. The value is 16 bits wide, so it keeps the last four digits.
    while (consumed < 6) {
        const RZ_Uint32 at = reader->position;
        if (RZ_CSS_Reader_ReadChar(reader, &c) < 0) break;
        digit = HexValue(c);
        if (digit < 0) {
            Rewind(reader, at);
            break;
        }
        value = static_cast<RZ_Uint16>((value << 4) | digit);
        ++consumed;
    }
    // One white-space character after the digits belongs to the escape. It lets a following
    // character that is itself a hex digit stand apart.
    const RZ_Uint32 at = reader->position;
    if (RZ_CSS_Reader_ReadChar(reader, &c) >= 0 && IsSpace(c))
        ++consumed;
    else
        Rewind(reader, at);
    *ch = value;
    return consumed;
}

// The token covers the text between the quotes, without them. In a single-byte encoding 'a\'b'
// gives 4 bytes and 3 characters. On failure the position is not restored, so a caller that goes
// on must rewind.
bool RZ_CSS_Reader_ReadString(RZ_CSS_Reader_t* reader, RZ_CSS_Token_t* token) {
    RZ_Ucs2 quote = 0;
    if (RZ_CSS_Reader_ReadChar(reader, &quote) < 0 || (quote != '"' && quote != '\'')) return false;
    const RZ_Uint32 start = reader->position;
    RZ_Uint32 count = 0;
    for (;;) {
        const RZ_Uint32 at = reader->position;
        RZ_Ucs2 c = 0;
        if (RZ_CSS_Reader_ReadChar(reader, &c) < 0) return false;
        if (c == quote) {
            RZ_CSS_Token_Init(token, reader->buffer + start, at - start, count);
            return true;
        }
        if (c == '\\') {
            // The decoded character is thrown away; the call only moves past the escape, so that
            // an escaped quote does not end the string.
            RZ_Ucs2 escaped = 0;
            if (RZ_CSS_Reader_ReadEscape(reader, &escaped) == 0) return false;
        }
        ++count;
    }
}

// The token is the argument alone, without "url(" or quotes. Once "url(" has matched, a failure
// leaves the position moved, and RZ_CSS_Reader_GetNextToken rewinds after it.
bool RZ_CSS_Reader_ReadUrl(RZ_CSS_Reader_t* reader, RZ_CSS_Token_t* token) {
    if (!RZ_CSS_Reader_MatchKeyword(reader, K(u"url("))) return false;
    RZ_CSS_Reader_SkipWhiteSpace(reader);
    const RZ_Uint32 start = reader->position;
    RZ_Ucs2 c = 0;
    if (Peek(reader, &c) >= 0 && (c == '"' || c == '\'')) {
        if (!RZ_CSS_Reader_ReadString(reader, token)) return false;
        RZ_CSS_Reader_SkipWhiteSpace(reader);
        // After a quoted argument only white space and comments may come before the closing
        // parenthesis.
        return RZ_CSS_Reader_ReadChar(reader, &c) >= 0 && c == ')';
    }
    Rewind(reader, start);
    RZ_Uint32 count = 0;
    // Without quotes the text runs to the first closing parenthesis, and white space before that
    // parenthesis is part of the token.
    for (;;) {
        const RZ_Uint32 at = reader->position;
        if (RZ_CSS_Reader_ReadChar(reader, &c) < 0) return false;
        if (c == ')') {
            RZ_CSS_Token_Init(token, reader->buffer + start, at - start, count);
            return true;
        }
        ++count;
    }
}

// The character that ends the name stays unread. When the result is false the position has moved,
// and the caller has to restore it.
bool RZ_CSS_Reader_ReadName(RZ_CSS_Reader_t* reader, RZ_CSS_Token_t* token) {
    const RZ_Uint32 start = reader->position;
    RZ_Uint32 count = 0;
    for (;;) {
        const RZ_Uint32 at = reader->position;
        RZ_Ucs2 c = 0;
        if (RZ_CSS_Reader_ReadChar(reader, &c) < 0) return false;
        if (c == '\\') {
            RZ_Ucs2 escaped = 0;
            if (RZ_CSS_Reader_ReadEscape(reader, &escaped) == 0) return false;
        } else if (!IsNameChar(c)) {
            Rewind(reader, at);
            RZ_CSS_Token_Init(token, reader->buffer + start, at - start, count);
            return true;
        }
        ++count;
    }
}

bool RZ_CSS_Reader_ReadIdentifier(RZ_CSS_Reader_t* reader, RZ_CSS_Token_t* token) {
    const RZ_Uint32 start = reader->position;
    RZ_Ucs2 c = 0;
    if (RZ_CSS_Reader_ReadChar(reader, &c) < 0) return false;
    // An escape may supply the first character. It is decoded into c, so the test below judges the
    // character meant and not the backslash.
    if (c == '\\' && RZ_CSS_Reader_ReadEscape(reader, &c) == 0) {
        Rewind(reader, start);
        return false;
    }
    if (!IsLetter(c) && c != '-') {
        Rewind(reader, start);
        return false;
    }
    const RZ_Uint32 afterFirst = reader->position;
    RZ_CSS_Token_t rest{};
    if (RZ_CSS_Reader_ReadName(reader, &rest)) {
        // The one added is the first character, read before RZ_CSS_Reader_ReadName. For "red;" the
        // rest counts 2, the token 3, and the semicolon is next.
        RZ_CSS_Token_Init(token, reader->buffer + start, reader->position - start, rest.charCount + 1);
    } else {
        // RZ_CSS_Reader_ReadName has moved on before failing, so the position returns to just
        // after the first character, which alone becomes the identifier.
        Rewind(reader, afterFirst);
        RZ_CSS_Token_Init(token, reader->buffer + start, afterFirst - start, 1);
    }
    return true;
}

// For "-1.5em" the token is "-1.5" with 4 characters, the position ends after "em" and the kind is
// RZ_CSS_TOKEN_EM.
RZ_Uint8 RZ_CSS_Reader_ReadNumber(RZ_CSS_Reader_t* reader, RZ_CSS_Token_t* token) {
    const RZ_Uint32 start = reader->position;
    RZ_Uint32 count = 0;
    RZ_Ucs2 c = 0;
    if (Peek(reader, &c) >= 0 && (c == '+' || c == '-')) {
        RZ_CSS_Reader_ReadChar(reader, &c);
        ++count;
    }
    RZ_Uint32 digits = 0;
    // Set when digits run into the end of the buffer, which counts as no number. At the end of a
    // buffer "12px" is read, since a p follows the digits, while a bare "12" gives 255.
    bool ended = false;
    for (;;) {
        if (Peek(reader, &c) < 0) {
            ended = true;
            break;
        }
        if (!IsDigit(c)) break;
        RZ_CSS_Reader_ReadChar(reader, &c);
        ++digits;
    }
    // Here c still holds the character that stopped the digit loop, seen but not consumed. Digits
    // before the point are optional, so ".5" is a number.
    if (!ended && c == '.') {
        RZ_CSS_Reader_ReadChar(reader, &c);
        RZ_Uint32 fraction = 0;
        for (;;) {
            if (Peek(reader, &c) < 0) {
                ended = true;
                break;
            }
            if (!IsDigit(c)) break;
            RZ_CSS_Reader_ReadChar(reader, &c);
            ++fraction;
        }
        // A point needs a digit after it; "1.;" is refused as a whole, and the position goes back
        // before the 1.
        if (fraction == 0) {
            Rewind(reader, start);
            return RZ_CSS_TOKEN_EOF;
        }
        // The extra one counts the point itself.
        digits += fraction + 1;
    }
    if (digits == 0 || ended) {
        Rewind(reader, start);
        return RZ_CSS_TOKEN_EOF;
    }
    count += digits;
    // The token is set before the unit is matched, so the unit is consumed but stays out of the
    // number's text.
    RZ_CSS_Token_Init(token, reader->buffer + start, reader->position - start, count);
    for (const Keyword& unit : kUnits)
        if (RZ_CSS_Reader_MatchKeyword(reader, K(unit.text))) return unit.kind;
    return RZ_CSS_TOKEN_NUMBER;
}

// The colon must already be consumed. With no match the position is where it was, because each
// failed RZ_CSS_Reader_MatchKeyword restores it.
RZ_Uint8 RZ_CSS_Reader_ReadPseudoClass(RZ_CSS_Reader_t* reader) {
    for (const Keyword& pseudo : kPseudoClasses)
        if (RZ_CSS_Reader_MatchKeyword(reader, K(pseudo.text))) return pseudo.kind;
    return RZ_CSS_TOKEN_EOF;
}

// Most kinds are returned with the position after the token. DIGIT, NAME, MINUS and the DELIM at
// the end of the function come with an empty token and the position before the character, so the
// caller must read on with a suitable method or step over it. RZ_CSS_TOKEN_EOF also reports text
// that forms no token, such as an unclosed string, and not just the end of the buffer.
RZ_Uint8 RZ_CSS_Reader_GetNextToken(RZ_CSS_Reader_t* reader, RZ_CSS_Token_t* token) {
    if (reader->position >= reader->length) return RZ_CSS_TOKEN_EOF;
    const RZ_Uint32 start = reader->position;
    RZ_CSS_Token_Init(token, reader->buffer + start, 0, 0);
    RZ_Ucs2 c = 0;
    if (RZ_CSS_Reader_ReadChar(reader, &c) < 0) return RZ_CSS_TOKEN_EOF;
    if (c == '\\' && RZ_CSS_Reader_ReadEscape(reader, &c) == 0) return RZ_CSS_TOKEN_EOF;
    RZ_CSS_Token_Init(token, reader->buffer + start, reader->position - start, 1);
    // Each white-space character is a token of its own; runs are not merged.
    if (IsSpace(c)) return RZ_CSS_TOKEN_SPACE;
    if (IsDigit(c)) {
        Rewind(reader, start);
        RZ_CSS_Token_Init(token, reader->buffer + start, 0, 0);
        return RZ_CSS_TOKEN_DIGIT;
    }
    switch (c) {
        case 0: return RZ_CSS_TOKEN_NUL;
        case '{': return RZ_CSS_TOKEN_LBRACE;
        case '}': return RZ_CSS_TOKEN_RBRACE;
        case '[': return RZ_CSS_TOKEN_LBRACKET;
        case ']': return RZ_CSS_TOKEN_RBRACKET;
        case '.': return RZ_CSS_TOKEN_DOT;
        case ',': return RZ_CSS_TOKEN_COMMA;
        case ';': return RZ_CSS_TOKEN_SEMICOLON;
        case '*': return RZ_CSS_TOKEN_ASTERISK;
        case '=': return RZ_CSS_TOKEN_EQUALS;
        case '|': return RZ_CSS_TOKEN_BAR;
        case ')': return RZ_CSS_TOKEN_RPAREN;
        case '#': return RZ_CSS_TOKEN_HASH;
        case ':': return RZ_CSS_TOKEN_COLON;
        // The slash is consumed and its token has length 1, unlike the DELIM at the end of the
        // function.
        case '/': return RZ_CSS_TOKEN_DELIM;
        case '<':
            Rewind(reader, start);
            if (RZ_CSS_Reader_MatchKeyword(reader, K(u"<!--"))) {
                RZ_CSS_Token_Init(token, reader->buffer + start, reader->position - start, 4);
                return RZ_CSS_TOKEN_CDO;
            }
            return RZ_CSS_TOKEN_EOF;
        case '-':
            Rewind(reader, start);
            if (RZ_CSS_Reader_MatchKeyword(reader, K(u"-->"))) {
                RZ_CSS_Token_Init(token, reader->buffer + start, reader->position - start, 3);
                return RZ_CSS_TOKEN_CDC;
            }
            // The minus stays unread because it can be the sign of a number or the first character
            // of an identifier, and both of those readers expect to see it.
            RZ_CSS_Token_Init(token, reader->buffer + start, 0, 0);
            return RZ_CSS_TOKEN_MINUS;
        case '"':
        case '\'':
            // RZ_CSS_Reader_ReadString reads the opening quote itself, so the position goes back
            // before it.
            Rewind(reader, start);
            return RZ_CSS_Reader_ReadString(reader, token) ? RZ_CSS_TOKEN_STRING : RZ_CSS_TOKEN_EOF;
        case '@': {
            const RZ_Uint32 afterAt = reader->position;
            for (const Keyword& at : kAtKeywords) {
                if (RZ_CSS_Reader_MatchKeyword(reader, K(at.text))) {
                    // The character count is the at sign plus the keyword: 7 for "@import".
                    RZ_CSS_Token_Init(token, reader->buffer + start, reader->position - start,
                                      1 + static_cast<RZ_Uint32>(std::char_traits<char16_t>::length(at.text)));
                    return at.kind;
                }
            }
            Rewind(reader, afterAt);
            RZ_CSS_Token_t name{};
            if (!RZ_CSS_Reader_ReadIdentifier(reader, &name)) return RZ_CSS_TOKEN_EOF;
            RZ_CSS_Token_Init(token, reader->buffer + start, reader->position - start, name.charCount + 1);
            return RZ_CSS_TOKEN_ATKEYWORD;
        }
        case '!':
            RZ_CSS_Reader_SkipWhiteSpace(reader);
            if (!RZ_CSS_Reader_MatchKeyword(reader, K(u"important"))) return RZ_CSS_TOKEN_EOF;
            // White space and comments may stand between the mark and the word. The count is left
            // at 0, which makes RZ_CSS_Token_GetStringIn count the characters itself.
            RZ_CSS_Token_Init(token, reader->buffer + start, reader->position - start, 0);
            return RZ_CSS_TOKEN_IMPORTANT;
        case 'r':
        case 'R':
            Rewind(reader, start);
            if (RZ_CSS_Reader_MatchKeyword(reader, K(u"rgb("))) {
                // Only "rgb(" is consumed; the arguments and the closing parenthesis are left for
                // the caller.
                RZ_CSS_Token_Init(token, reader->buffer + start, reader->position - start, 4);
                return RZ_CSS_TOKEN_RGB;
            }
            break;
        case 'u':
        case 'U': {
            Rewind(reader, start);
            RZ_CSS_Token_t url{};
            if (RZ_CSS_Reader_ReadUrl(reader, &url)) {
                *token = url;
                return RZ_CSS_TOKEN_URI;
            }
            // A failed RZ_CSS_Reader_ReadUrl may have moved far ahead, so the u is taken up again
            // as the start of a plain name.
            Rewind(reader, start);
            break;
        }
        default:
            break;
    }
    Rewind(reader, start);
    RZ_CSS_Token_Init(token, reader->buffer + start, 0, 0);
    return IsLetter(c) ? RZ_CSS_TOKEN_NAME : RZ_CSS_TOKEN_DELIM;
}

// Comments count as white space, and an unclosed one runs to the end of the buffer. A slash that
// opens no comment is left unread.
void RZ_CSS_Reader_SkipWhiteSpace(RZ_CSS_Reader_t* reader) {
    for (;;) {
        const RZ_Uint32 at = reader->position;
        RZ_Ucs2 c = 0;
        if (RZ_CSS_Reader_ReadChar(reader, &c) < 0) return;
        if (IsSpace(c)) continue;
        if (c == '/' && RZ_CSS_Reader_ReadChar(reader, &c) >= 0 && c == '*') {
            RZ_Ucs2 previous = 0;
            for (;;) {
                if (RZ_CSS_Reader_ReadChar(reader, &c) < 0) return;
                if (previous == '*' && c == '/') break;
                previous = c;
            }
            continue;
        }
        Rewind(reader, at);
        return;
    }
}

// Works on whole tokens, so a semicolon inside a quoted string does not end a search for a
// semicolon. The position is stored only on success, and the pointer may be null.
RZ_Status_t RZ_CSS_Reader_SkipToToken(RZ_CSS_Reader_t* reader, RZ_Uint8 kind, RZ_Uint32* position) {
    for (;;) {
        RZ_CSS_Token_t token{};
        const RZ_Uint8 found = RZ_CSS_Reader_GetNextToken(reader, &token);
        if (found == kind) {
            if (position) *position = reader->position;
            return RZ_STAT_SUCCESS;
        }
        if (found == RZ_CSS_TOKEN_EOF) return RZ_STAT_EOF;
        // These kinds can be returned without the position having moved. Reading one character
        // here keeps the loop from meeting the same token forever.
        if (found == RZ_CSS_TOKEN_DELIM || found == RZ_CSS_TOKEN_MINUS || found == RZ_CSS_TOKEN_DIGIT ||
            found == RZ_CSS_TOKEN_NAME) {
            RZ_Ucs2 c = 0;
            if (RZ_CSS_Reader_ReadChar(reader, &c) < 0) return RZ_STAT_FAILURE;
        }
    }
}

// Ends after the first semicolon or after the first brace block, whichever comes first. Reaching
// the end of the buffer before either also counts as success.
RZ_Status_t RZ_CSS_Reader_SkipAtRule(RZ_CSS_Reader_t* reader, RZ_Uint32 offset) {
    if (RZ_CSS_Reader_SetPosition(reader, offset) != RZ_STAT_SUCCESS) return RZ_STAT_EOF;
    for (;;) {
        RZ_Ucs2 c = 0;
        if (RZ_CSS_Reader_ReadChar(reader, &c) < 0) return RZ_STAT_SUCCESS;
        if (c == ';') return RZ_STAT_SUCCESS;
        if (c == '{') {
            RZ_Uint32 depth = 0;
            return RZ_CSS_Reader_SkipBlock(reader, '}', &depth);
        }
    }
}

// The opening bracket must already be consumed. Only the expected closing character ends a level:
// in "(]b)" the square bracket is passed over as ordinary text. The end of the buffer closes the
// open levels with success.
RZ_Status_t RZ_CSS_Reader_SkipBlock(RZ_CSS_Reader_t* reader, RZ_Ucs2 closing, RZ_Uint32* depth) {
    // Starting from 0, nineteen levels are allowed and the next is refused, which bounds the
    // recursion. The count is lowered again on each way out, so it stays balanced for the callers
    // above.
    if (++*depth >= 20) {
        --*depth;
        return RZ_STAT_EOF;
    }
    RZ_Status_t status = RZ_STAT_SUCCESS;
    for (;;) {
        const RZ_Uint32 at = reader->position;
        RZ_Ucs2 c = 0;
        if (RZ_CSS_Reader_ReadChar(reader, &c) < 0 || c == closing) break;
        if (c == '"' || c == '\'') {
            // The string is read as a unit, so brackets inside quotes do not affect the nesting.
            Rewind(reader, at);
            RZ_CSS_Token_t string{};
            if (!RZ_CSS_Reader_ReadString(reader, &string)) {
                status = RZ_STAT_FAILURE;
                break;
            }
            continue;
        }
        const RZ_Ucs2 nested = c == '(' ? ')' : c == '[' ? ']' : c == '{' ? '}' : 0;
        if (!nested) continue;
        status = RZ_CSS_Reader_SkipBlock(reader, nested, depth);
        if (status != RZ_STAT_SUCCESS) break;
    }
    --*depth;
    return status;
}

// A second reader over the identifier's own bytes keeps the match inside the identifier and leaves
// the caller's position alone.
bool RZ_CSS_Reader_IsSupportedMedium(RZ_CSS_Reader_t* reader, const RZ_CSS_Token_t* identifier) {
    RZ_CSS_Reader_t medium{};
    if (RZ_CSS_Reader_Initialize(&medium, identifier->storage, identifier->length, reader->encoding) !=
        RZ_STAT_SUCCESS)
        return false;
    for (const char16_t* name : kMedia) {
        medium.position = 0;
        if (RZ_CSS_Reader_MatchKeyword(&medium, K(name))) return true;
    }
    return false;
}

// The encoding argument is the one the name itself is written in, not the one it names.
RZ_Uint32 RZ_CSS_Reader_GetEncodingFromName(const RZ_CSS_Token_t* name, RZ_Uint32 encoding) {
    RZ_CSS_Reader_t reader{};
    if (RZ_CSS_Reader_Initialize(&reader, name->storage, name->length, encoding) != RZ_STAT_SUCCESS) return 0;
    for (const Charset& charset : kCharsets) {
        reader.position = 0;
        if (RZ_CSS_Reader_MatchKeyword(&reader, K(charset.name))) return charset.mib;
    }
    return 0;
}

// On false the position is not restored, and the encoding may already have been changed when only
// the semicolon was not found.
bool RZ_CSS_Reader_GetCharset(RZ_CSS_Reader_t* reader) {
    RZ_Uint8* b = reader->buffer + reader->position;
    const RZ_Uint32 left = reader->length - reader->position;
    if (reader->encoding == RZ_CHARSET_UTF_8 && left > 2 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        reader->position += 3;
    if (reader->encoding == RZ_CHARSET_UCS_2) {
        // An odd length is refused before any byte is swapped.
        if (reader->length % 2 != 0) return false;
        // The whole buffer is swapped from its first byte, whatever the position, so a second call
        // on the same UCS-2 buffer would undo the first.
        if (IsLittleEndianHost())
            for (RZ_Uint32 i = 0; i + 1 < reader->length; i += 2) {
                const RZ_Uint8 first = reader->buffer[i];
                reader->buffer[i] = reader->buffer[i + 1];
                reader->buffer[i + 1] = first;
            }
        // Either byte order is accepted because the swap comes first: a mark stored as FE FF reads
        // FF FE on a little-endian host and stays FE FF on a big-endian one.
        if (left >= 2 && ((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0xFF && b[1] == 0xFE))) reader->position += 2;
    }
    if (!RZ_CSS_Reader_MatchKeyword(reader, K(u"@charset"))) return false;
    RZ_Ucs2 c = 0;
    if (RZ_CSS_Reader_ReadChar(reader, &c) < 0 || !IsSpace(c)) return false;
    RZ_CSS_Reader_SkipWhiteSpace(reader);
    RZ_CSS_Token_t name{};
    if (!RZ_CSS_Reader_ReadString(reader, &name)) return false;
    // An unknown name gives 0 and leaves the encoding as it was; the rule can still be read to its
    // end.
    if (const RZ_Uint32 mib = RZ_CSS_Reader_GetEncodingFromName(&name, reader->encoding)) reader->encoding = mib;
    RZ_CSS_Reader_SkipWhiteSpace(reader);
    RZ_CSS_Token_t semicolon{};
    return RZ_CSS_Reader_GetNextToken(reader, &semicolon) == RZ_CSS_TOKEN_SEMICOLON;
}

RZ_Ucs2* RZ_CSS_Token_GetString(const RZ_CSS_Token_t* token, RZ_Uint32 encoding) {
    // With no room offered the text is put in an allocated block, so a result that is not null is
    // the caller's to free.
    return RZ_CSS_Token_GetStringIn(token, encoding, nullptr, 0);
}

// The result is either the room itself or a new block. The caller tells them apart by comparing
// pointers, as the destructor of RZ_CSS_TokenText does.
RZ_Ucs2* RZ_CSS_Token_GetStringIn(const RZ_CSS_Token_t* token, RZ_Uint32 encoding, RZ_Ucs2* room,
                                  RZ_Uint32 roomUnits) {
    RZ_CSS_Reader_t reader{};
    const bool empty = RZ_CSS_Token_IsEmpty(token);
    if (!empty && RZ_CSS_Reader_Initialize(&reader, token->storage, token->length, encoding) != RZ_STAT_SUCCESS)
        return nullptr;
    RZ_Uint32 count = empty ? 0 : token->charCount;
    // A token with bytes but a count of 0 is measured by a first pass that treats each escape as
    // one character.
    if (!empty && count == 0) {
        RZ_Ucs2 c = 0;
        while (RZ_CSS_Reader_ReadChar(&reader, &c) >= 0) {
            if (c == '\\' && RZ_CSS_Reader_ReadEscape(&reader, &c) == 0) return nullptr;
            ++count;
        }
        // Stopping short of the length means a character did not decode, not that the text ended.
        if (reader.position < reader.length) return nullptr;
        reader.position = 0;
    }
    // The strict comparison keeps one unit for the terminator: a room of 64 units takes at most 63
    // characters.
    const bool inRoom = room && count < roomUnits;
    auto* text = inRoom ? room : static_cast<RZ_Ucs2*>(RZ_Mem_Malloc((count + 1) * sizeof(RZ_Ucs2)));
    if (!text) return nullptr;
    RZ_Uint32 out = 0;
    for (RZ_Uint32 i = 0; i < count; ++i) {
        RZ_Ucs2 c = 0;
        if (RZ_CSS_Reader_ReadChar(&reader, &c) < 0 || (c == '\\' && RZ_CSS_Reader_ReadEscape(&reader, &c) == 0)) {
            // Only a block allocated here is freed; the room belongs to the caller.
            if (!inRoom) RZ_Mem_Free(text);
            return nullptr;
        }
        // Zeros, such as those from escaped line feeds, are left out because they would end the
        // string early. The text can therefore be shorter than count, never longer.
        if (c != 0) text[out++] = c;
    }
    text[out] = 0;
    return text;
}
