// The style-sheet reader: a cursor over one style-sheet buffer in its
// encoding (3 US-ASCII, 4 ISO-8859-1, 106 UTF-8, 1000 UCS-2 in the
// machine's order) that decodes characters, recognises the tokens of the
// grammar, reads strings, names, numbers with their units and "url("
// arguments, skips white space, comments and blocks, and finds a sheet's
// character set. Tokens are views into the buffer, never copies; every
// operation can be repeated from any saved position, since rules are
// matched and applied by reading their stored text again.
#pragma once

#include "rz_object.h"
#include "rzx_mem_ujx.h"

// A view of the buffer: the first byte, the bytes it spans (escapes
// included) and its characters (an escape counts as one).
struct RZ_CSS_Token_t {
    RZ_Uint8* storage;
    RZ_Uint32 length;
    RZ_Uint32 charCount;
};
void RZ_CSS_Token_Init(RZ_CSS_Token_t* token, RZ_Uint8* storage, RZ_Uint32 length, RZ_Uint32 charCount);
inline bool RZ_CSS_Token_IsEmpty(const RZ_CSS_Token_t* token) { return !token->storage || token->length == 0; }

// Token kinds.
enum : RZ_Uint8 {
    RZ_CSS_TOKEN_DELIM = 0,
    RZ_CSS_TOKEN_SPACE = 1,
    RZ_CSS_TOKEN_ATKEYWORD = 2,
    RZ_CSS_TOKEN_HASH = 3,
    RZ_CSS_TOKEN_ASTERISK = 4,
    RZ_CSS_TOKEN_COMMA = 5,
    RZ_CSS_TOKEN_DOT = 6,
    RZ_CSS_TOKEN_COLON = 7,
    RZ_CSS_TOKEN_MINUS = 8,
    RZ_CSS_TOKEN_SEMICOLON = 9,
    RZ_CSS_TOKEN_LBRACE = 10,
    RZ_CSS_TOKEN_RBRACE = 11,
    RZ_CSS_TOKEN_LBRACKET = 12,
    RZ_CSS_TOKEN_RBRACKET = 13,
    RZ_CSS_TOKEN_EQUALS = 14,
    RZ_CSS_TOKEN_CHARSET = 15,
    RZ_CSS_TOKEN_IMPORT = 16,
    RZ_CSS_TOKEN_MEDIA = 17,
    RZ_CSS_PSEUDO_LINK = 18,
    RZ_CSS_PSEUDO_VISITED = 19,
    RZ_CSS_PSEUDO_FOCUS = 20,
    RZ_CSS_PSEUDO_ACTIVE = 21,
    RZ_CSS_PSEUDO_CACHED = 22,
    RZ_CSS_TOKEN_IMPORTANT = 23,
    RZ_CSS_TOKEN_BAR = 24,
    RZ_CSS_TOKEN_CDO = 25,
    RZ_CSS_TOKEN_CDC = 26,
    RZ_CSS_TOKEN_NUL = 27,
    RZ_CSS_TOKEN_IDENT = 28,
    RZ_CSS_TOKEN_EM = 29,
    RZ_CSS_TOKEN_EX = 30,
    RZ_CSS_TOKEN_PX = 31,
    RZ_CSS_TOKEN_IN = 32,
    RZ_CSS_TOKEN_CM = 33,
    RZ_CSS_TOKEN_MM = 34,
    RZ_CSS_TOKEN_PT = 35,
    RZ_CSS_TOKEN_PERCENTAGE = 36,
    RZ_CSS_TOKEN_PC = 37,
    RZ_CSS_TOKEN_NUMBER = 38,
    RZ_CSS_TOKEN_URI = 39,
    RZ_CSS_TOKEN_RGB = 40,
    RZ_CSS_TOKEN_STRING = 41,
    RZ_CSS_TOKEN_RPAREN = 42,
    RZ_CSS_TOKEN_DIGIT = 43,
    RZ_CSS_TOKEN_NAME = 44,
    RZ_CSS_TOKEN_EOF = 255,
};

struct RZ_CSS_Reader_t {
    RZ_Object_Core_t core;
    RZ_Uint8* buffer;     // borrowed
    RZ_Uint32 length;
    RZ_Uint32 position;   // of the next character, at most length
    RZ_Uint32 encoding;   // IANA MIB
};
extern const RZ_Object_DynamicClass_t RZ_CSS_Reader_Class;

// In caller memory; position 0.
RZ_Status_t RZ_CSS_Reader_Initialize(RZ_CSS_Reader_t* reader, RZ_Uint8* buffer, RZ_Uint32 length, RZ_Uint32 encoding);

// One character and the bytes it took; -1 (ch 0, position kept) at the end,
// for a character that would end beyond the buffer and for one that does
// not decode.
int RZ_CSS_Reader_ReadChar(RZ_CSS_Reader_t* reader, RZ_Ucs2* ch);
// 1, or 21 when the offset lies beyond the buffer (position kept).
RZ_Status_t RZ_CSS_Reader_SetPosition(RZ_CSS_Reader_t* reader, RZ_Uint32 offset);
// The next characters against a NUL-terminated keyword without regard to
// ASCII letter case, as a prefix; the position after it, or kept.
bool RZ_CSS_Reader_MatchKeyword(RZ_CSS_Reader_t* reader, const RZ_Ucs2* keyword);
// After a backslash: the characters consumed (0 at the end) and the
// character meant (0 for an escaped line feed).
RZ_Uint32 RZ_CSS_Reader_ReadEscape(RZ_CSS_Reader_t* reader, RZ_Ucs2* ch);
bool RZ_CSS_Reader_ReadString(RZ_CSS_Reader_t* reader, RZ_CSS_Token_t* token);
bool RZ_CSS_Reader_ReadUrl(RZ_CSS_Reader_t* reader, RZ_CSS_Token_t* token);
// False when the buffer ends inside the name (an empty name is a name).
bool RZ_CSS_Reader_ReadName(RZ_CSS_Reader_t* reader, RZ_CSS_Token_t* token);
bool RZ_CSS_Reader_ReadIdentifier(RZ_CSS_Reader_t* reader, RZ_CSS_Token_t* token);
// A number kind 29 to 38 with the token over sign, digits and point, the
// unit consumed; 255 (position kept) when there is none.
RZ_Uint8 RZ_CSS_Reader_ReadNumber(RZ_CSS_Reader_t* reader, RZ_CSS_Token_t* token);
// A pseudo-class kind 18 to 22, or 255.
RZ_Uint8 RZ_CSS_Reader_ReadPseudoClass(RZ_CSS_Reader_t* reader);
RZ_Uint8 RZ_CSS_Reader_GetNextToken(RZ_CSS_Reader_t* reader, RZ_CSS_Token_t* token);
void RZ_CSS_Reader_SkipWhiteSpace(RZ_CSS_Reader_t* reader);
// 1 with the position after a token of the kind; 21 at a kind 255 first; 0
// when the end comes while stepping over an unconsumed character.
RZ_Status_t RZ_CSS_Reader_SkipToToken(RZ_CSS_Reader_t* reader, RZ_Uint8 kind, RZ_Uint32* position);
RZ_Status_t RZ_CSS_Reader_SkipAtRule(RZ_CSS_Reader_t* reader, RZ_Uint32 offset);
// Nesting counted across the recursion in `depth`; a 20th level gives 21.
RZ_Status_t RZ_CSS_Reader_SkipBlock(RZ_CSS_Reader_t* reader, RZ_Ucs2 closing, RZ_Uint32* depth);
// Whether the identifier begins with "all", "screen" or "handheld".
bool RZ_CSS_Reader_IsSupportedMedium(RZ_CSS_Reader_t* reader, const RZ_CSS_Token_t* identifier);
// The MIB of the first character-set name the token's text begins with, 0
// when none.
RZ_Uint32 RZ_CSS_Reader_GetEncodingFromName(const RZ_CSS_Token_t* name, RZ_Uint32 encoding);
// The byte-order mark and an "@charset" rule of a freshly set-up reader; a
// UCS-2 buffer of even length is turned into the machine's order in place
// first. True when a whole rule was read.
bool RZ_CSS_Reader_GetCharset(RZ_CSS_Reader_t* reader);

// A new NUL-terminated UCS-2 copy of the token's text with its escapes
// decoded (freed with RZ_Mem_Free); an empty token gives an empty string;
// null when out of memory or when the text does not decode.
RZ_Ucs2* RZ_CSS_Token_GetString(const RZ_CSS_Token_t* token, RZ_Uint32 encoding);
// The same characters in `room` when they fit in its `roomUnits` units with
// their terminator, else in a new block as above.
RZ_Ucs2* RZ_CSS_Token_GetStringIn(const RZ_CSS_Token_t* token, RZ_Uint32 encoding, RZ_Ucs2* room,
                                  RZ_Uint32 roomUnits);

// A token's characters for the length of a scope: in the scope's own room
// when they fit, else in a block freed with it; null as GetString.
class RZ_CSS_TokenText {
public:
    RZ_CSS_TokenText(const RZ_CSS_Token_t* token, RZ_Uint32 encoding)
        : text_(RZ_CSS_Token_GetStringIn(token, encoding, room_, kRoom)) {}
    ~RZ_CSS_TokenText() {
        if (text_ != room_) RZ_Mem_Free(text_);
    }
    RZ_CSS_TokenText(const RZ_CSS_TokenText&) = delete;
    RZ_CSS_TokenText& operator=(const RZ_CSS_TokenText&) = delete;
    RZ_Ucs2* get() const { return text_; }
    // The characters in a block of their own that the caller takes over.
    RZ_Ucs2* Release() {
        RZ_Ucs2* out = text_;
        if (text_ == room_) {
            RZ_Uint32 n = 0;
            while (room_[n]) ++n;
            out = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc((n + 1) * sizeof(RZ_Ucs2)));
            if (out) RZ_Mem_Memcpy(out, room_, (n + 1) * sizeof(RZ_Ucs2));
        }
        text_ = nullptr;
        return out;
    }

private:
    static constexpr RZ_Uint32 kRoom = 64;
    RZ_Ucs2 room_[kRoom];
    RZ_Ucs2* text_;
};
