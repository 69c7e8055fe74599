/*
 * Splits the source into tokens, one per call of lexNext. lexToken skips blanks and comments and
 * then picks a branch by the first character; names, numbers and strings leave their text as a
 * pointer into the source, not as a copy. The previous token decides whether a plus or minus
 * belongs to the number after it, and joining the two can rewrite the source buffer, which must
 * therefore be writable. The first error is kept in the Lexer and ends the token stream.
 * buildCharClasses must have run before the first token is read.
 */
#include "wmls_lexer.h"

#include <cstring>

#include "Tessaly.h"
#include "wmls_context.h"
#include "wmls_grammar.h"

namespace tessaly {

uint8_t g_charClass[257];

// The classes are bits and overlap: 7 is an identifier part, a digit, a hex digit and an octal
// digit. Codes from 128 up get no class, so non-ASCII letters cannot be part of an identifier.
void buildCharClasses() {
    for (int c = 0; c < 257; ++c) {
        uint8_t k = 0;
        bool upper = c >= 'A' && c <= 'Z';
        bool lower = c >= 'a' && c <= 'z';
        bool digit = c >= '0' && c <= '9';
        if (upper || lower || digit || c == '_') k |= kClassIdPart;
        if (upper || lower || c == '_') k |= kClassIdStart;
        if (digit) k |= kClassDigit;
        if (digit || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) k |= kClassHex;
        if (c >= '0' && c <= '7') k |= kClassOctal;
        g_charClass[c] = k;
    }
}

namespace {

struct Word {
    const char* text;
    int token;  // 0 for reserved words and true/false/invalid
    int kind;
};

// true, false and invalid carry TK_IDENT, so the parser sees an identifier and tells them apart by
// their kind. Reserved words have no token and stop the compilation.
constexpr Word kWords[] = {
    {"access", TK_ACCESS, 0},     {"agent", TK_AGENT, 0},       {"break", TK_BREAK, 0},
    {"continue", TK_CONTINUE, 0}, {"div", TK_DIV, 0},           {"domain", TK_DOMAIN, 0},
    {"else", TK_ELSE, 0},         {"equiv", TK_EQUIV, 0},       {"extern", TK_EXTERN, 0},
    {"for", TK_FOR, 0},           {"function", TK_FUNCTION, 0}, {"header", TK_HEADER, 0},
    {"http", TK_HTTP, 0},         {"if", TK_IF, 0},             {"isvalid", TK_ISVALID, 0},
    {"meta", TK_META, 0},         {"name", TK_NAME, 0},         {"path", TK_PATH, 0},
    {"return", TK_RETURN, 0},     {"typeof", TK_TYPEOF, 0},     {"url", TK_URL, 0},
    {"use", TK_USE, 0},           {"user", TK_USER, 0},         {"var", TK_VAR, 0},
    {"while", TK_WHILE, 0},
    {"true", TK_IDENT, kWordTrue}, {"false", TK_IDENT, kWordFalse}, {"invalid", TK_IDENT, kWordInvalid},
    {"case", 0, kWordReserved},     {"catch", 0, kWordReserved},   {"class", 0, kWordReserved},
    {"const", 0, kWordReserved},    {"debugger", 0, kWordReserved}, {"default", 0, kWordReserved},
    {"delete", 0, kWordReserved},   {"do", 0, kWordReserved},      {"enum", 0, kWordReserved},
    {"export", 0, kWordReserved},   {"extends", 0, kWordReserved}, {"finally", 0, kWordReserved},
    {"import", 0, kWordReserved},   {"in", 0, kWordReserved},      {"lib", 0, kWordReserved},
    {"new", 0, kWordReserved},      {"null", 0, kWordReserved},    {"private", 0, kWordReserved},
    {"public", 0, kWordReserved},   {"sizeof", 0, kWordReserved},  {"struct", 0, kWordReserved},
    {"super", 0, kWordReserved},    {"switch", 0, kWordReserved},  {"this", 0, kWordReserved},
    {"throw", 0, kWordReserved},    {"try", 0, kWordReserved},     {"void", 0, kWordReserved},
    {"with", 0, kWordReserved},
};

constexpr int kWordCount = sizeof kWords / sizeof kWords[0];

struct WordLengths {
    int len[kWordCount];
};

// Evaluated at compile time, so the lengths follow the word list without upkeep by hand.
constexpr WordLengths wordLengths() {
    WordLengths l{};
    for (int i = 0; i < kWordCount; ++i) {
        int n = 0;
        while (kWords[i].text[n]) ++n;
        l.len[i] = n;
    }
    return l;
}

constexpr WordLengths kWordLengths = wordLengths();

// The words grouped by their first letter (every word starts with a
// lower-case letter), so that an identifier is compared only with the
// words that share its first letter.
struct WordIndex {
    // The 27th element closes the run of z, so a run always ends at start[letter + 1].
    int start[27];  // of each letter's run in `order`
    int order[kWordCount];
};

// Collects the words letter by letter. With access and agent as the only words in a, start[0] is 0
// and start[1] is 2, and break begins the next run.
constexpr WordIndex wordIndex() {
    WordIndex x{};
    int at = 0;
    for (int letter = 0; letter < 26; ++letter) {
        x.start[letter] = at;
        for (int i = 0; i < kWordCount; ++i)
            if (kWords[i].text[0] == 'a' + letter) x.order[at++] = i;
    }
    x.start[26] = at;
    return x;
}

constexpr WordIndex kWordIndex = wordIndex();
// A word with any other first character would be missing from the index and never be found.
static_assert(kWordIndex.start[26] == kWordCount, "every word starts with a lower-case letter");

const Word* findWord(const char* p, int len) {
    // The bounds are the shortest and longest words in the list, such as "if" and "continue"; a
    // longer word needs a higher limit here. The match is case-sensitive.
    if (len < 2 || len > 8 || p[0] < 'a' || p[0] > 'z') return nullptr;
    const int letter = p[0] - 'a';
    for (int k = kWordIndex.start[letter]; k < kWordIndex.start[letter + 1]; ++k) {
        const int i = kWordIndex.order[k];
        if (kWordLengths.len[i] == len && std::memcmp(kWords[i].text, p, static_cast<size_t>(len)) == 0)
            return &kWords[i];
    }
    return nullptr;
}

inline bool isBlank(int c) { return (c >= 9 && c <= 13) || c == 32; }
inline uint8_t cls(int c) { return g_charClass[c & 0xFF]; }

// Gives 0 past the end, but also for a zero byte in the source; where the difference matters,
// callers compare pos with length as well.
int peek(const Lexer& L, int off = 0) {
    int p = L.pos + off;
    return p < L.length ? static_cast<unsigned char>(L.src[p]) : 0;
}

// The way to move forward that keeps line and column right. A tab counts as two columns, and only
// \n starts a new line, so \r\n is one line end.
int getch(Lexer& L) {
    if (L.pos >= L.length) return 0;
    int c = static_cast<unsigned char>(L.src[L.pos++]);
    L.column += c == '\t' ? 2 : 1;
    if (c == '\n') {
        ++L.line;
        L.column = 0;
    }
    return c;
}

// Keeps the first code only and returns 0, so that callers can pass the failure on as the end
// token.
int lexError(Lexer& L, int code) {
    if (!L.error) L.error = code;
    return 0;
}

// A number whose first character (digit or ".") was just read; the token
// text starts at `textStart` (a joined sign sits there).
int lexNumber(Lexer& L, int first, int textStart) {
    // Stays TK_DEC unless a prefix, a point or an exponent says otherwise: 0 and 12 are decimal,
    // 012 is octal, and 1. and .5 and 1e5 are floats.
    int tok = TK_DEC;
    if (first == '0' && (peek(L) == 'x' || peek(L) == 'X')) {
        getch(L);
        if (!(cls(peek(L)) & kClassHex)) return lexError(L, WMLS_ERR_HEX_PREFIX);
        while (cls(peek(L)) & kClassHex) getch(L);
        tok = TK_HEX;
    } else if (first == '0' && (cls(peek(L)) & kClassDigit)) {
        while (cls(peek(L)) & kClassDigit) getch(L);
        // Digits 8 and 9 are taken in as well, which keeps 089 one token; constNumber rejects it.
        tok = TK_OCT;
    } else {
        if (first != '.') {
            while (cls(peek(L)) & kClassDigit) getch(L);
            if (peek(L) == '.') {
                getch(L);
                tok = TK_FLOAT;
            }
        } else {
            tok = TK_FLOAT;
        }
        if (tok == TK_FLOAT) {
            while (cls(peek(L)) & kClassDigit) getch(L);
        }
        if (peek(L) == 'e' || peek(L) == 'E') {
            // The letter is taken before the digits are checked, so 1e is an error and not a
            // number followed by a name.
            getch(L);
            if (peek(L) == '+' || peek(L) == '-') getch(L);
            if (!(cls(peek(L)) & kClassDigit)) return lexError(L, WMLS_ERR_NUMBER);
            while (cls(peek(L)) & kClassDigit) getch(L);
            tok = TK_FLOAT;
        }
    }
    L.text = L.src + textStart;
    L.textLen = L.pos - textStart;
    return tok;
}

int lexString(Lexer& L, int quote, int textStart) {
    for (;;) {
        int c = peek(L);
        // Looks before reading, so a line end is not consumed and the error is reported on the
        // line of the string.
        if (L.pos >= L.length || c == 0 || c == '\r' || c == '\n') return lexError(L, WMLS_ERR_STRING);
        getch(L);
        if (c == quote) break;
        if (c != '\\') continue;
        c = peek(L);
        if (L.pos >= L.length) return lexError(L, WMLS_ERR_STRING);
        // std::strchr also finds the terminating zero of its list, hence the extra test for c.
        if (std::strchr("\"'/\\bfnrt", c) && c != 0) {
            getch(L);
        } else if (c == 'x' || c == 'u') {
            getch(L);
            int n = c == 'x' ? 2 : 4;
            for (int i = 0; i < n; ++i) {
                // Exactly two or four hex digits must follow; decodeEscapes relies on no such
                // thing and simply stops at the first other character.
                if (!(cls(peek(L)) & kClassHex)) return lexError(L, WMLS_ERR_ESCAPE);
                getch(L);
            }
        } else if (cls(c) & kClassOctal) {
            int firstDigit = getch(L);
            int n = 1;
            while (n < 3 && (cls(peek(L)) & kClassOctal)) {
                getch(L);
                ++n;
            }
            // Limits the value to one byte: \377 is 255 and passes, \400 is 256 and fails. With
            // one or two digits any first digit fits.
            if (n == 3 && firstDigit > '3') return lexError(L, WMLS_ERR_ESCAPE);
        } else {
            return lexError(L, WMLS_ERR_ESCAPE);
        }
    }
    // The text includes both quotes, which constStringLiteral strips.
    L.text = L.src + textStart;
    L.textLen = L.pos - textStart;
    return quote == '"' ? TK_STR_DQ : TK_STR_SQ;
}

// After an operand the sign must be a binary operator: in "a -1" the minus stands alone, in "a =
// -1" it becomes part of the number.
bool signMayJoin(int prev) {
    switch (prev) {
        case TK_HEX: case TK_OCT: case TK_DEC: case TK_FLOAT:
        case TK_STR_DQ: case TK_STR_SQ: case ')': case TK_IDENT:
        case TK_INC: case TK_DECR:
            return false;
        default:
            return true;
    }
}

// Returns 0 both at the end of the source and on an error; only L.error tells them apart.
int lexToken(Lexer& L) {
    if (L.pos >= L.length) {
        if (L.length == 0) lexError(L, WMLS_ERR_EMPTY);
        return 0;
    }
    for (;;) {
        while (L.pos < L.length && isBlank(peek(L))) getch(L);
        if (peek(L) == '/' && peek(L, 1) == '/' && L.pos + 1 < L.length) {
            for (;;) {
                if (L.pos >= L.length) break;
                int c = getch(L);
                if (c == '\r' || c == '\n') {
                    if (peek(L) == '\r' || peek(L) == '\n') getch(L);
                    break;
                }
            }
            // Starts over, since more blanks or another comment may follow.
            continue;
        }
        if (peek(L) == '/' && peek(L, 1) == '*' && L.pos + 1 < L.length) {
            getch(L);
            getch(L);
            for (;;) {
                if (L.pos >= L.length) break;
                int c = getch(L);
                if (c == '*' && peek(L) == '/' && L.pos < L.length) {
                    getch(L);
                    break;
                }
            }
            continue;
        }
        break;
    }

    const int start = L.pos;
    // Taken after blanks and comments, so it is the line where the token itself begins.
    L.tokenLine = L.line;
    int c = getch(L);
    L.tokenColumn = L.column + 1;
    // Reached when only blanks or comments were left, or on a zero byte; either way the parser
    // sees the end.
    if (c == 0) return 0;

    if (cls(c) & kClassIdStart) {
        // Identifier characters are neither tabs nor line ends: one column each.
        int end = L.pos;
        while (end < L.length && (cls(static_cast<unsigned char>(L.src[end])) & kClassIdPart)) ++end;
        L.column += end - L.pos;
        L.pos = end;
        const char* p = L.src + start;
        int len = L.pos - start;
        const Word* w = findWord(p, len);
        // Keywords leave text and textLen as an earlier token set them, and so do operators, so a
        // Tok's text means something only for identifiers, numbers and strings.
        if (!w || w->token == TK_IDENT || w->kind == kWordReserved) {
            L.text = p;
            L.textLen = len;
        }
        L.keywordKind = kWordOrdinary;
        if (w) {
            L.keywordKind = w->kind;
            if (w->kind == kWordReserved) return lexError(L, WMLS_ERR_RESERVED);
            // "div=" is a compound assignment only when the equals sign follows directly.
            if (w->token == TK_DIV && peek(L) == '=') {
                getch(L);
                return TK_IDIVASG;
            }
            return w->token;
        }
        return TK_IDENT;
    }
    if (c == '"' || c == '\'') return lexString(L, c, start);
    // A point starts a number only before a digit; otherwise it is a token of its own.
    if ((cls(c) & kClassDigit) || (c == '.' && (cls(peek(L)) & kClassDigit))) return lexNumber(L, c, start);

    const int n1 = peek(L), n2 = peek(L, 1), n3 = peek(L, 2);
    // The first character has already been read, so count covers the rest: >>>= takes 3. The
    // branches below try longer operators before their prefixes.
    auto take = [&L](int count, int tok) {
        for (int i = 0; i < count; ++i) getch(L);
        return tok;
    };
    switch (c) {
        case '!': return n1 == '=' ? take(1, TK_NE) : '!';
        case '%': return n1 == '=' ? take(1, TK_MODASG) : '%';
        case '&':
            if (n1 == '&') return take(1, TK_ANDAND);
            if (n1 == '=') return take(1, TK_ANDASG);
            return '&';
        case '*': return n1 == '=' ? take(1, TK_MULASG) : '*';
        case '/': return n1 == '=' ? take(1, TK_DIVASG) : '/';
        case '=': return n1 == '=' ? take(1, TK_EQ) : '=';
        case '^': return n1 == '=' ? take(1, TK_XORASG) : '^';
        case '|':
            if (n1 == '|') return take(1, TK_OROR);
            if (n1 == '=') return take(1, TK_ORASG);
            return '|';
        case '<':
            if (n1 == '<') return n2 == '=' ? take(2, TK_LSHASG) : take(1, TK_LSH);
            if (n1 == '=') return take(1, TK_LE);
            return '<';
        case '>':
            if (n1 == '>') {
                if (n2 == '>') return n3 == '=' ? take(3, TK_RSZASG) : take(2, TK_RSZ);
                return n2 == '=' ? take(2, TK_RSHASG) : take(1, TK_RSH);
            }
            if (n1 == '=') return take(1, TK_GE);
            return '>';
        case '+':
        case '-': {
            if (n1 == c) return take(1, c == '+' ? TK_INC : TK_DECR);
            if (n1 == '=') return take(1, c == '+' ? TK_ADDASG : TK_SUBASG);
            if (!signMayJoin(L.prevToken)) return c;
            // Looks ahead without consuming, so that nothing has to be undone if no number
            // follows. Only blanks are passed over; a comment in between keeps the sign separate.
            int j = L.pos;
            while (j < L.length && isBlank(static_cast<unsigned char>(L.src[j]))) ++j;
            if (j >= L.length) return c;
            int next = static_cast<unsigned char>(L.src[j]);
            if (!(cls(next) & kClassDigit) && next != '.') return c;
            int textStart = L.pos - 1;
            // For "x = -  5" the minus at offset 4 moves to offset 6, offset 4 becomes a blank,
            // and the token text is "-5". Only the sign and blanks are overwritten, so the text of
            // earlier tokens stays intact.
            if (j > L.pos) {
                // Move the sign next to the number; its old place becomes a blank.
                while (L.pos < j - 1) getch(L);
                // Reads the last blank before the sign overwrites it; if it is a line end, getch
                // must still see it to count the line.
                int last = getch(L);
                (void)last;
                L.src[j - 1] = static_cast<char>(c);
                L.src[textStart] = ' ';
                textStart = j - 1;
            }
            int first = getch(L);
            return lexNumber(L, first, textStart);
        }
        case '(': case ')': case ',': case '.': case ':': case ';': case '?':
        case '[': case ']': case '{': case '}': case '~': case '#':
            return c;
        default:
            return lexError(L, WMLS_ERR_CHARACTER);
    }
}

}  // namespace

int lexNext(CompileContext* ctx, Tok* out) {
    Lexer& L = ctx->lex;
    // Saved before the new token is read, because signMayJoin needs the token before the sign.
    L.prevToken = L.token;
    // After an error each further call returns 0 and leaves out untouched.
    if (L.error) return 0;
    int tok = lexToken(L);
    if (L.error) {
        fail(ctx, L.error);
        tok = 0;
    }
    L.token = tok;
    if (out) {
        // The text points into the source and has no terminating zero, so it must be used together
        // with len.
        out->text = L.text;
        out->len = L.textLen;
        out->kind = L.keywordKind;
        out->line = L.tokenLine;
    }
    return tok;
}

}  // namespace tessaly
