// WMLScript lexer: cuts the source into tokens and keeps line and column.
#pragma once

#include <cstdint>

namespace tessaly {

// Keyword kinds of an identifier-shaped word.
enum KeywordKind : int {
    kWordOrdinary = 0,
    kWordReserved = 1,
    kWordTrue = 2,
    kWordFalse = 3,
    kWordInvalid = 4,
};

// The text of an identifier or literal token (string literals with quotes).
struct Tok {
    const char* text;
    int len;
    int kind;  // identifiers: KeywordKind
    int line;  // where the token starts
};

// Character classes.
enum : uint8_t {
    kClassIdPart = 1,
    kClassIdStart = 2,
    kClassDigit = 4,
    kClassHex = 8,
    kClassOctal = 16,
};

// Built once by WMLS_Startup, read only afterwards. Index 256 stays 0.
void buildCharClasses();
extern uint8_t g_charClass[257];

struct Lexer {
    char* src = nullptr;  // the compiler's own copy of the source
    int length = 0;
    int pos = 0;
    const char* text = nullptr;  // last identifier or literal token text
    int textLen = 0;
    int token = -1;
    int prevToken = -1;
    int keywordKind = 0;
    int line = 1;
    int column = 0;       // counts the characters read on this line (tab: 2)
    int tokenColumn = 0;  // column of the current token
    int tokenLine = 1;    // line of the current token
    int error = 0;
};

struct CompileContext;

// Reads the next token; its text (identifiers and literals) goes to *out.
// Returns the token code, 0 at the end of input or after a lexical error
// (the error is then in the lexer state).
int lexNext(CompileContext* ctx, Tok* out);

}  // namespace tessaly
