// The HTML lexer: the character-level reader under the HTML parser. It
// walks a byte buffer of HTML, XHTML or textual WML in one of four
// encodings (UCS-2 in the host's byte order), keeps the line and column of
// its position, lets the parser save and restore positions so that any
// construct can be tried and abandoned, and scans the constructs that carry
// no element structure: comments, document type declarations, processing
// instructions, CDATA sections and runs of text. What it recognises goes to
// the parser's event table as byte intervals of the input.
//
// The scanners that look ahead for a closing sequence ("-->", ">", "?>",
// "]]>", a closing quote) remember from where on it no longer occurs, so
// that constructs left open again and again through a long page cannot make
// every "<" scan to the end; and the parser remembers the attributes of the
// last attribute list that did not end properly (where a list stands
// between attributes, the rest of it follows from that place alone), so that
// the start tags inside such a list do not read it again: each pass over a
// page stays linear.
#pragma once

#include "rz_cxml_string.h"

struct RZ_HTMLP_Lexer;

// A recognised piece of the input: byte indexes and character indexes of
// its two ends; all -1 for none.
struct RZ_HTMLP_Interval_t {
    RZ_Int32 start;
    RZ_Int32 stop;
    RZ_Int32 startChar;
    RZ_Int32 stopChar;
};

// A saved position.
struct RZ_HTMLP_Position_t {
    RZ_Uint32 byteIndex;
    RZ_Uint32 charIndex;
    RZ_Uint32 crCount;  // carriage returns seen
    RZ_Uint32 lfCount;  // line feeds seen
    RZ_Uint32 sinceCr;  // characters since the last carriage return
    RZ_Uint32 sinceLf;  // characters since the last line feed
    RZ_Uint8 end;
};

// An element of the caller's table, identified by its index.
struct RZ_HTMLP_Element_t {
    const char* name;         // a length byte, then that many lower-case ASCII characters
    const RZ_Uint8* closes;   // a length byte, then element indexes; null: none
    const RZ_Uint8* boundary; // the same
    RZ_Uint32 kind;           // RZ_HTMLP_CONTENT_*
};
constexpr RZ_Uint32 RZ_HTMLP_CONTENT_NORMAL = 0;
constexpr RZ_Uint32 RZ_HTMLP_CONTENT_EMPTY = 1;  // never has content, never open
constexpr RZ_Uint32 RZ_HTMLP_CONTENT_RAW = 2;    // content up to its own end tag is text
constexpr RZ_Uint32 RZ_HTMLP_CONTENT_PLAIN = 3;  // the rest of the document is text

// The parser's events; any entry may be null. Each returns a status; all
// but 1 stop the parse.
struct RZ_HTMLP_EventTable {
    RZ_Status_t (*startDocument)(RZ_HTMLP_Lexer* lexer, void* context);
    // Its result becomes the parse's.
    RZ_Status_t (*endDocument)(RZ_HTMLP_Lexer* lexer, bool failed, void* context);
    RZ_Status_t (*startElement)(RZ_Uint32 nameLength, const char* name, void* context);
    // With `empty` (and no name) right after the start of an element that
    // has no content.
    RZ_Status_t (*endElement)(RZ_Uint32 nameLength, const char* name, bool empty, void* context);
    RZ_Status_t (*content)(RZ_HTMLP_Lexer* lexer, const RZ_HTMLP_Interval_t* text, void* context);
    RZ_Status_t (*cdata)(RZ_HTMLP_Lexer* lexer, const RZ_HTMLP_Interval_t* data, void* context);
    RZ_Status_t (*attributeStart)(void* context);
    RZ_Status_t (*attribute)(RZ_HTMLP_Lexer* lexer, const RZ_HTMLP_Interval_t* name, bool noValue,
                             const RZ_HTMLP_Interval_t* value, void* context);
    RZ_Status_t (*attributesEnd)(RZ_Uint32 count, void* context);
    RZ_Status_t (*processingInstruction)(RZ_HTMLP_Lexer* lexer, const RZ_HTMLP_Interval_t* target,
                                         const RZ_HTMLP_Interval_t* data, void* context);
    void* userContext;
};

// The open element stack of one parse.
struct RZ_HTMLP_Stack {
    RZ_Uint8* elements;
    RZ_Int32 openElementStackPointer;  // the top entry, -1 when empty
    RZ_Uint16 openElementStackCapacity;
    RZ_Uint8 rawText;        // the top element holds raw text
    RZ_Uint32 lastTagEnd;    // the byte index just after the last start tag
};
constexpr RZ_Uint32 RZ_HTMLP_MAX_OPEN = 20;
constexpr RZ_Uint16 RZ_HTMLP_STACK_CAPACITY = 16;
constexpr RZ_Uint16 RZ_HTMLP_STACK_GROWTH = 8;
constexpr RZ_Uint32 RZ_HTMLP_NO_INDEX = 0xFFFFFFFF;

struct RZ_HTMLP_Lexer {
    RZ_Uint32 byteIndex;
    RZ_Uint32 charIndex;
    RZ_Uint32 crCount;
    RZ_Uint32 lfCount;
    RZ_Uint32 sinceCr;
    RZ_Uint32 sinceLf;
    RZ_Uint32 byteCount;
    RZ_Uint8* buffer;  // not copied
    RZ_Uint8 end;
    RZ_Uint8 elementCount;
    const RZ_HTMLP_Element_t* elements;
    RZ_Uint32 encoding;  // 3, 4, 106 or 1000 (host order)
    // From these byte indexes on, the sequence does not occur
    // (RZ_HTMLP_NO_INDEX: not known).
    RZ_Uint32 noCommentEndFrom;  // "-->"
    RZ_Uint32 noGreaterFrom;     // ">"
    RZ_Uint32 noPiEndFrom;       // "?>"
    RZ_Uint32 noCDataEndFrom;    // "]]>"
    RZ_Uint32 noDoubleQuoteFrom;
    RZ_Uint32 noSingleQuoteFrom;
    // The last ">" found: from `greaterSearchedFrom` on, the first is at
    // `greaterAt`.
    RZ_Uint32 greaterSearchedFrom;
    RZ_Uint32 greaterAt;
    // A place between two attributes of an attribute list that does not end
    // properly from there on (valid when set), moved on attribute by
    // attribute as the parse goes forward.
    bool failingListValid;
    RZ_HTMLP_Position_t failingList;
};

// 1; 0 when the buffer is empty or null. The caller then sets `encoding`.
RZ_Status_t RZ_HTMLP_Lexer_Initialize(RZ_HTMLP_Lexer* lexer, RZ_Uint32 byteCount, RZ_Uint8* buffer,
                                      RZ_Uint8 elementCount, const RZ_HTMLP_Element_t* elements);
// A pointer at a byte index with the count cut to what is left; 0 (null)
// at or past the end.
RZ_Status_t RZ_HTMLP_Lexer_GetBytes(const RZ_HTMLP_Lexer* lexer, RZ_Uint32 byteIndex, RZ_Uint32* byteCount,
                                    RZ_Uint8** bytes);
// The character `offset` characters ahead; `atEnd` when the buffer ends
// first. 0 when a character does not decode or runs past the buffer.
RZ_Status_t RZ_HTMLP_Lexer_Peek(const RZ_HTMLP_Lexer* lexer, RZ_Uint32 offset, RZ_Ucs2* character, bool* atEnd);
RZ_Status_t RZ_HTMLP_Lexer_Advance(RZ_HTMLP_Lexer* lexer, RZ_Uint32 characterCount);
RZ_Status_t RZ_HTMLP_Lexer_IsWhitespace(const RZ_HTMLP_Lexer* lexer, bool* flag);
RZ_Status_t RZ_HTMLP_Lexer_IsLetter(const RZ_HTMLP_Lexer* lexer, bool* flag);
RZ_Status_t RZ_HTMLP_Lexer_IsDigit(const RZ_HTMLP_Lexer* lexer, bool* flag);
RZ_Status_t RZ_HTMLP_Lexer_IsChar(const RZ_HTMLP_Lexer* lexer, char character, bool* flag);
// The next count characters equal the text's, case sensitive; no move.
RZ_Status_t RZ_HTMLP_Lexer_MatchAscii(const RZ_HTMLP_Lexer* lexer, RZ_Uint32 count, const char* text, bool* flag);
void RZ_HTMLP_Lexer_GetPosition(const RZ_HTMLP_Lexer* lexer, RZ_HTMLP_Position_t* position);
// 0 when the position does not fit the buffer.
RZ_Status_t RZ_HTMLP_Lexer_SetPosition(RZ_HTMLP_Lexer* lexer, const RZ_HTMLP_Position_t* position);
void RZ_HTMLP_Interval_Start(RZ_HTMLP_Interval_t* interval, const RZ_HTMLP_Lexer* lexer);
void RZ_HTMLP_Interval_Stop(RZ_HTMLP_Interval_t* interval, const RZ_HTMLP_Lexer* lexer);
void RZ_HTMLP_Interval_Clear(RZ_HTMLP_Interval_t* interval);
// The 1-based line and column of the position.
void RZ_HTMLP_Lexer_GetLineColumn(const RZ_HTMLP_Lexer* lexer, RZ_Uint32* line, RZ_Uint32* column);

// ---- Scanners: each recognises its construct and moves past it (flag
// set), or leaves the position as it was (flag clear). A status other than
// 1 is a failure. ----

RZ_Status_t RZ_HTMLP_Lexer_MatchLiteral(RZ_HTMLP_Lexer* lexer, RZ_HTMLP_Interval_t* interval, RZ_Uint32 count,
                                        const char* text, bool* flag);
// A letter, then name characters (letters, digits, ".", "-", "_", ":").
RZ_Status_t RZ_HTMLP_Lexer_ParseName(RZ_HTMLP_Lexer* lexer, bool* flag, RZ_HTMLP_Interval_t* interval);
RZ_Status_t RZ_HTMLP_Lexer_SkipWhitespace(RZ_HTMLP_Lexer* lexer);
RZ_Status_t RZ_HTMLP_Lexer_ParseComment(RZ_HTMLP_Lexer* lexer, bool* flag);
RZ_Status_t RZ_HTMLP_Lexer_ParseDoctype(RZ_HTMLP_Lexer* lexer, bool* flag);
RZ_Status_t RZ_HTMLP_Lexer_ParsePI(RZ_HTMLP_Lexer* lexer, bool* flag, const RZ_HTMLP_EventTable* events);
RZ_Status_t RZ_HTMLP_Lexer_ParseCData(RZ_HTMLP_Lexer* lexer, bool* flag, const RZ_HTMLP_EventTable* events);
RZ_Status_t RZ_HTMLP_Lexer_ParseText(RZ_HTMLP_Lexer* lexer, bool* flag, const RZ_HTMLP_EventTable* events,
                                     const RZ_HTMLP_Stack* stack);

// ---- For the parser's linear-time scans ----

// Whether a ">" occurs at or after the byte index.
bool RZ_HTMLP_Lexer_GreaterAhead(RZ_HTMLP_Lexer* lexer, RZ_Uint32 byteIndex);
// Whether the quote character occurs at or after the byte index; a scan
// that found none tells the lexer so.
bool RZ_HTMLP_Lexer_QuoteMayFollow(const RZ_HTMLP_Lexer* lexer, RZ_Ucs2 quote, RZ_Uint32 byteIndex);
void RZ_HTMLP_Lexer_NoQuoteFrom(RZ_HTMLP_Lexer* lexer, RZ_Ucs2 quote, RZ_Uint32 byteIndex);
