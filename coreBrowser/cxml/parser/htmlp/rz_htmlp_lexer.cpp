/*
 * Scans page text through a cursor over a buffer it borrows. CharAt decodes, StepChar alone moves
 * forward and keeps the line counters, and SetPosition moves back. The markup scanners share one
 * pattern: match the opening, save the position, look for the end, then either consume it all and
 * set the flag, or restore the position and return success with the flag false. Failure means text
 * that does not decode, or comes from a callback. Searches that found nothing are remembered in
 * the lexer, so that many unclosed openings do not each rescan the rest of the page.
 */
#include "rz_htmlp_lexer.h"

#include <cstring>
#include <initializer_list>

namespace {

constexpr RZ_Uint32 kNone = RZ_HTMLP_NO_INDEX;

// The character at a byte index: its length in bytes, 0 at the end, -1 when
// it does not decode or runs past the buffer.
int CharAt(const RZ_HTMLP_Lexer* l, RZ_Uint32 at, RZ_Ucs2* c) {
    // Tested first, so that no byte at or past the end is read.
    if (at >= l->byteCount) return 0;
    const int n = RZ_String_charLength(l->buffer + at, l->encoding);
    // Checked before the character is read: a three-byte UTF-8 character starting at byte 9 of 10
    // would need byte 11, and gives -1.
    if (n < 0 || at + static_cast<RZ_Uint32>(n) > l->byteCount) return -1;
    if (RZ_String_readChar(l->buffer + at, c, l->encoding) != n) return -1;
    return n;
}

// U+200B, the zero width space, counts as whitespace here; the no-break space U+00A0 does not.
bool IsWhitespaceChar(RZ_Ucs2 c) {
    return c == 0x20 || c == 0x09 || c == 0x0C || c == 0x200B || c == 0x0D || c == 0x0A;
}
bool IsLetterChar(RZ_Ucs2 c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigitChar(RZ_Ucs2 c) { return c >= '0' && c <= '9'; }
// ASCII only, so an accented letter ends a name. The stricter rule for the first character is in
// ParseName.
bool IsNameChar(RZ_Ucs2 c) { return IsLetterChar(c) || IsDigitChar(c) || c == '.' || c == '-' || c == '_' || c == ':'; }

// One character forward with the counters; 0 when it does not decode.
RZ_Status_t StepChar(RZ_HTMLP_Lexer* l) {
    RZ_Ucs2 c = 0;
    const int n = CharAt(l, l->byteIndex, &c);
    if (n < 0) return RZ_STAT_FAILURE;
    // A step at the end succeeds and leaves the counters alone.
    if (n == 0) {
        l->end = 1;
        l->byteIndex = l->byteCount;
        return RZ_STAT_SUCCESS;
    }
    l->byteIndex += static_cast<RZ_Uint32>(n);
    ++l->charIndex;
    // Each counter restarts at its own line end and counts the other one as a character. After
    // "a\r\nb", sinceCr is 2 (the line feed and b) and sinceLf is 1.
    if (c == '\r') {
        ++l->crCount;
        l->sinceCr = 0;
        ++l->sinceLf;
    } else if (c == '\n') {
        ++l->lfCount;
        l->sinceLf = 0;
        ++l->sinceCr;
    } else {
        ++l->sinceCr;
        ++l->sinceLf;
    }
    // The end is flagged as soon as the last character is consumed, not on the next step; loops
    // that test only the flag depend on this.
    if (l->byteIndex >= l->byteCount) {
        l->end = 1;
        l->byteIndex = l->byteCount;
    }
    return RZ_STAT_SUCCESS;
}

// Forward to a byte index at a character boundary ahead.
RZ_Status_t AdvanceTo(RZ_HTMLP_Lexer* l, RZ_Uint32 target) {
    // Goes character by character instead of setting the index, because the line and character
    // counters must follow. A target inside a character would be overshot.
    while (l->byteIndex < target && !l->end)
        if (StepChar(l) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    return RZ_STAT_SUCCESS;
}

// The current character: 1 with it, `atEnd` at the end; 0 when it does not
// decode.
RZ_Status_t Current(const RZ_HTMLP_Lexer* l, RZ_Ucs2* c, bool* atEnd) { return RZ_HTMLP_Lexer_Peek(l, 0, c, atEnd); }

// Error is kept apart from No because only a No may be remembered: an undecodable character says
// nothing about what lies behind it.
enum class Found { Yes, No, Error };

// Whether an ASCII sequence starts at a byte index.
Found MatchAt(const RZ_HTMLP_Lexer* l, RZ_Uint32 at, const char* text) {
    // The comparison is case-sensitive and by character, so the same text matches in UCS-2, where
    // each step is two bytes.
    for (const char* t = text; *t; ++t) {
        RZ_Ucs2 c = 0;
        const int n = CharAt(l, at, &c);
        if (n < 0) return Found::Error;
        if (n == 0 || c != static_cast<unsigned char>(*t)) return Found::No;
        at += static_cast<RZ_Uint32>(n);
    }
    return Found::Yes;
}

// The first byte index at or after `from` where the sequence starts.
Found FindSequence(const RZ_HTMLP_Lexer* l, RZ_Uint32 from, const char* text, RZ_Uint32* at) {
    // The lexer does not move. The index found is a character boundary as long as the start was
    // one.
    RZ_Uint32 pos = from;
    const auto first = static_cast<unsigned char>(text[0]);
    for (;;) {
        RZ_Ucs2 c = 0;
        const int n = CharAt(l, pos, &c);
        if (n < 0) return Found::Error;
        if (n == 0) return Found::No;
        if (c == first) {
            const Found match = MatchAt(l, pos, text);
            if (match == Found::Error) return match;
            if (match == Found::Yes) {
                *at = pos;
                return Found::Yes;
            }
        }
        // Only one character on after a failed match, so overlapping starts are seen: in "--->"
        // the sequence "-->" fails at 0 and matches at 1.
        pos += static_cast<RZ_Uint32>(n);
    }
}

// A memo is the lowest index from which a search found nothing. With a memo of 40, a question from
// 50 is settled, but one from 30 still needs a search, since a match may start at 30 to 39.
bool Known(RZ_Uint32 memo, RZ_Uint32 from) { return memo != kNone && from >= memo; }
void Remember(RZ_Uint32* memo, RZ_Uint32 from) {
    // The lower index covers more of the buffer, so it wins.
    if (*memo == kNone || from < *memo) *memo = from;
}

// The first ">" at or after a byte index, kNone when there is none; the
// answer is kept for the next questions.
Found NextGreater(RZ_HTMLP_Lexer* l, RZ_Uint32 from, RZ_Uint32* at) {
    // A remembered miss and the last hit are tried before a search. A hit at 30 searched from 10
    // answers for 10 to 30; from 5 an earlier one could exist, and from 31 it is already behind.
    if (Known(l->noGreaterFrom, from)) return Found::No;
    if (l->greaterAt != kNone && from >= l->greaterSearchedFrom && from <= l->greaterAt) {
        *at = l->greaterAt;
        return Found::Yes;
    }
    const Found found = FindSequence(l, from, ">", at);
    if (found == Found::Yes) {
        l->greaterSearchedFrom = from;
        l->greaterAt = *at;
    } else if (found == Found::No) {
        Remember(&l->noGreaterFrom, from);
    }
    return found;
}

}  // namespace

RZ_Status_t RZ_HTMLP_Lexer_Initialize(RZ_HTMLP_Lexer* lexer, RZ_Uint32 byteCount, RZ_Uint8* buffer,
                                      RZ_Uint8 elementCount, const RZ_HTMLP_Element_t* elements) {
    RZ_ASSERT(lexer != nullptr);
    // Refused before anything is written, so the lexer must not be used after a failure. The
    // buffer is kept by pointer, not copied, and must outlive the lexer.
    if (byteCount == 0 || !buffer) return RZ_STAT_FAILURE;
    std::memset(lexer, 0, sizeof *lexer);
    lexer->byteCount = byteCount;
    lexer->buffer = buffer;
    lexer->elementCount = elementCount;
    lexer->elements = elements;
    // The memos cannot stay zero from the memset: zero would mean that nothing is found from byte
    // 0 on, and every search would be skipped.
    lexer->noCommentEndFrom = kNone;
    lexer->noGreaterFrom = kNone;
    lexer->noPiEndFrom = kNone;
    lexer->noCDataEndFrom = kNone;
    lexer->noDoubleQuoteFrom = kNone;
    lexer->noSingleQuoteFrom = kNone;
    lexer->greaterSearchedFrom = kNone;
    lexer->greaterAt = kNone;
    return RZ_STAT_SUCCESS;
}

// The count goes in as the number wanted and comes out as the number available: 5 bytes wanted at
// index 8 of 10 gives 2. The result points into the lexer's buffer.
RZ_Status_t RZ_HTMLP_Lexer_GetBytes(const RZ_HTMLP_Lexer* lexer, RZ_Uint32 byteIndex, RZ_Uint32* byteCount,
                                    RZ_Uint8** bytes) {
    if (byteIndex >= lexer->byteCount) {
        *bytes = nullptr;
        return RZ_STAT_FAILURE;
    }
    *bytes = lexer->buffer + byteIndex;
    // The subtraction cannot wrap, as the index was checked above; adding index and count could.
    if (*byteCount > lexer->byteCount - byteIndex) *byteCount = lexer->byteCount - byteIndex;
    return RZ_STAT_SUCCESS;
}

// The offset is in characters, not bytes, so each call decodes from the cursor on and costs more
// the further it looks. Running off the end is a success with atEnd set and the character 0.
RZ_Status_t RZ_HTMLP_Lexer_Peek(const RZ_HTMLP_Lexer* lexer, RZ_Uint32 offset, RZ_Ucs2* character, bool* atEnd) {
    RZ_Uint32 pos = lexer->byteIndex;
    *atEnd = false;
    *character = 0;
    for (RZ_Uint32 i = 0;; ++i) {
        RZ_Ucs2 c = 0;
        const int n = CharAt(lexer, pos, &c);
        if (n < 0) return RZ_STAT_FAILURE;
        if (n == 0) {
            *atEnd = true;
            return RZ_STAT_SUCCESS;
        }
        if (i == offset) {
            *character = c;
            return RZ_STAT_SUCCESS;
        }
        pos += static_cast<RZ_Uint32>(n);
    }
}

RZ_Status_t RZ_HTMLP_Lexer_Advance(RZ_HTMLP_Lexer* lexer, RZ_Uint32 characterCount) {
    // Fewer characters than asked for is still a success. On a failure the characters already
    // passed stay consumed.
    for (RZ_Uint32 i = 0; i < characterCount && !lexer->end; ++i)
        if (StepChar(lexer) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    return RZ_STAT_SUCCESS;
}

// This and the three tests below answer false with success at the end of the text; failure is kept
// for a character that does not decode.
RZ_Status_t RZ_HTMLP_Lexer_IsWhitespace(const RZ_HTMLP_Lexer* lexer, bool* flag) {
    RZ_Ucs2 c = 0;
    bool atEnd = false;
    *flag = false;
    if (Current(lexer, &c, &atEnd) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    *flag = !atEnd && IsWhitespaceChar(c);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_HTMLP_Lexer_IsLetter(const RZ_HTMLP_Lexer* lexer, bool* flag) {
    RZ_Ucs2 c = 0;
    bool atEnd = false;
    *flag = false;
    if (Current(lexer, &c, &atEnd) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    *flag = !atEnd && IsLetterChar(c);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_HTMLP_Lexer_IsDigit(const RZ_HTMLP_Lexer* lexer, bool* flag) {
    RZ_Ucs2 c = 0;
    bool atEnd = false;
    *flag = false;
    if (Current(lexer, &c, &atEnd) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    *flag = !atEnd && IsDigitChar(c);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_HTMLP_Lexer_IsChar(const RZ_HTMLP_Lexer* lexer, char character, bool* flag) {
    RZ_Ucs2 c = 0;
    bool atEnd = false;
    *flag = false;
    // The cast keeps a char above 127 from turning negative before the comparison.
    if (Current(lexer, &c, &atEnd) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    *flag = !atEnd && c == static_cast<unsigned char>(character);
    return RZ_STAT_SUCCESS;
}

// The length comes from the count, so the text needs no terminator but must hold at least that
// many characters. The cursor stays where it is, also on a match.
RZ_Status_t RZ_HTMLP_Lexer_MatchAscii(const RZ_HTMLP_Lexer* lexer, RZ_Uint32 count, const char* text, bool* flag) {
    *flag = false;
    RZ_Uint32 pos = lexer->byteIndex;
    for (RZ_Uint32 i = 0; i < count; ++i) {
        RZ_Ucs2 c = 0;
        const int n = CharAt(lexer, pos, &c);
        if (n < 0) return RZ_STAT_FAILURE;
        if (n == 0 || c != static_cast<unsigned char>(text[i])) return RZ_STAT_SUCCESS;
        pos += static_cast<RZ_Uint32>(n);
    }
    *flag = true;
    return RZ_STAT_SUCCESS;
}

// The search memos are not part of a position: they speak of the buffer, not the cursor, and stay
// true after a move back.
void RZ_HTMLP_Lexer_GetPosition(const RZ_HTMLP_Lexer* lexer, RZ_HTMLP_Position_t* position) {
    *position = {lexer->byteIndex, lexer->charIndex, lexer->crCount, lexer->lfCount,
                 lexer->sinceCr,   lexer->sinceLf,   lexer->end};
}

RZ_Status_t RZ_HTMLP_Lexer_SetPosition(RZ_HTMLP_Lexer* lexer, const RZ_HTMLP_Position_t* position) {
    // Both checks come before the first write, so a refused position changes nothing. The end flag
    // is accepted only at the very end of the buffer; the counters are taken as given, so the
    // position should come from GetPosition on this lexer.
    if (position->byteIndex > lexer->byteCount) return RZ_STAT_FAILURE;
    if (position->end && position->byteIndex != lexer->byteCount) return RZ_STAT_FAILURE;
    lexer->byteIndex = position->byteIndex;
    lexer->charIndex = position->charIndex;
    lexer->crCount = position->crCount;
    lexer->lfCount = position->lfCount;
    lexer->sinceCr = position->sinceCr;
    lexer->sinceLf = position->sinceLf;
    lexer->end = position->end;
    return RZ_STAT_SUCCESS;
}

void RZ_HTMLP_Interval_Start(RZ_HTMLP_Interval_t* interval, const RZ_HTMLP_Lexer* lexer) {
    // Start and stop begin equal, an empty interval until Stop is called. The stop is the index
    // just behind the last character.
    interval->start = interval->stop = static_cast<RZ_Int32>(lexer->byteIndex);
    interval->startChar = interval->stopChar = static_cast<RZ_Int32>(lexer->charIndex);
}

void RZ_HTMLP_Interval_Stop(RZ_HTMLP_Interval_t* interval, const RZ_HTMLP_Lexer* lexer) {
    interval->stop = static_cast<RZ_Int32>(lexer->byteIndex);
    interval->stopChar = static_cast<RZ_Int32>(lexer->charIndex);
}

// All -1 marks an interval that is not set, as distinct from an empty one at the start of the
// buffer, which is all zeros.
void RZ_HTMLP_Interval_Clear(RZ_HTMLP_Interval_t* interval) { *interval = {-1, -1, -1, -1}; }

void RZ_HTMLP_Lexer_GetLineColumn(const RZ_HTMLP_Lexer* lexer, RZ_Uint32* line, RZ_Uint32* column) {
    const RZ_Uint32 r = lexer->crCount, l = lexer->lfCount;
    bool byCarriageReturns;
    // Chooses which line end counts lines, from the text read so far. Equal counts, as with CRLF
    // pairs, go by line feeds. In a mix, carriage returns win only above three to one: 7 to 2
    // gives 350 and wins, 6 to 2 gives 300 and does not. The 64-bit product cannot overflow.
    if (r == l)
        byCarriageReturns = false;
    else if (l == 0)
        byCarriageReturns = true;
    else if (r == 0)
        byCarriageReturns = false;
    else
        byCarriageReturns = static_cast<RZ_Uint64>(r) * 100 / l > 300;
    // Both results count from 1: after "ab\r\nc" the line is 2 and the column 2.
    if (byCarriageReturns) {
        *line = r + 1;
        *column = lexer->sinceCr + 1;
    } else {
        *line = l + 1;
        *column = lexer->sinceLf + 1;
    }
}

// ---- Scanners ----

RZ_Status_t RZ_HTMLP_Lexer_MatchLiteral(RZ_HTMLP_Lexer* lexer, RZ_HTMLP_Interval_t* interval, RZ_Uint32 count,
                                        const char* text, bool* flag) {
    // Without a match the cursor and the interval stay untouched. The interval may be null.
    const RZ_Status_t status = RZ_HTMLP_Lexer_MatchAscii(lexer, count, text, flag);
    if (status != RZ_STAT_SUCCESS || !*flag) return status;
    if (interval) RZ_HTMLP_Interval_Start(interval, lexer);
    if (RZ_HTMLP_Lexer_Advance(lexer, count) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    if (interval) RZ_HTMLP_Interval_Stop(interval, lexer);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_HTMLP_Lexer_ParseName(RZ_HTMLP_Lexer* lexer, bool* flag, RZ_HTMLP_Interval_t* interval) {
    *flag = false;
    RZ_Ucs2 c = 0;
    bool atEnd = false;
    if (Current(lexer, &c, &atEnd) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    if (atEnd || !IsLetterChar(c)) return RZ_STAT_SUCCESS;
    RZ_HTMLP_Interval_Start(interval, lexer);
    // The first character is already known to be a letter, so it is consumed before the wider name
    // test applies: "a1:b c" gives "a1:b".
    do {
        if (StepChar(lexer) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
        if (Current(lexer, &c, &atEnd) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    } while (!atEnd && IsNameChar(c));
    RZ_HTMLP_Interval_Stop(interval, lexer);
    *flag = true;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_HTMLP_Lexer_SkipWhitespace(RZ_HTMLP_Lexer* lexer) {
    for (;;) {
        RZ_Ucs2 c = 0;
        bool atEnd = false;
        if (Current(lexer, &c, &atEnd) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
        if (atEnd || !IsWhitespaceChar(c)) return RZ_STAT_SUCCESS;
        if (StepChar(lexer) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    }
}

RZ_Status_t RZ_HTMLP_Lexer_ParseComment(RZ_HTMLP_Lexer* lexer, bool* flag) {
    *flag = false;
    bool match = false;
    if (RZ_HTMLP_Lexer_MatchAscii(lexer, 4, "<!--", &match) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    if (!match) return RZ_STAT_SUCCESS;
    RZ_HTMLP_Position_t saved;
    RZ_HTMLP_Lexer_GetPosition(lexer, &saved);
    if (RZ_HTMLP_Lexer_Advance(lexer, 4) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    // The search starts behind the opening, so its own dashes cannot close it: in "<!-->" the
    // ending "-->" is not found, and the ">" rule below may apply.
    const RZ_Uint32 from = lexer->byteIndex;
    RZ_Uint32 at = 0;
    Found found = Found::No;
    // When an earlier comment already found no "-->" from here on, found stays No and the ">" rule
    // is used at once.
    if (!Known(lexer->noCommentEndFrom, from)) {
        found = FindSequence(lexer, from, "-->", &at);
        if (found == Found::Error) return RZ_STAT_FAILURE;
        if (found == Found::Yes) {
            if (AdvanceTo(lexer, at) != RZ_STAT_SUCCESS || RZ_HTMLP_Lexer_Advance(lexer, 3) != RZ_STAT_SUCCESS)
                return RZ_STAT_FAILURE;
            *flag = true;
            return RZ_STAT_SUCCESS;
        }
        Remember(&lexer->noCommentEndFrom, from);
    }
    // No "-->": the first ">" after "<!--" ends it.
    found = NextGreater(lexer, from, &at);
    if (found == Found::Error) return RZ_STAT_FAILURE;
    // With no ">" either it is not a comment: the cursor returns to the "<" and the flag stays
    // false, so another scanner can take it.
    if (found == Found::No) return RZ_HTMLP_Lexer_SetPosition(lexer, &saved);
    if (AdvanceTo(lexer, at) != RZ_STAT_SUCCESS || RZ_HTMLP_Lexer_Advance(lexer, 1) != RZ_STAT_SUCCESS)
        return RZ_STAT_FAILURE;
    *flag = true;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_HTMLP_Lexer_ParseDoctype(RZ_HTMLP_Lexer* lexer, bool* flag) {
    *flag = false;
    bool match = false;
    if (RZ_HTMLP_Lexer_MatchAscii(lexer, 9, "<!DOCTYPE", &match) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    if (!match) return RZ_STAT_SUCCESS;
    RZ_HTMLP_Position_t saved;
    RZ_HTMLP_Lexer_GetPosition(lexer, &saved);
    if (RZ_HTMLP_Lexer_Advance(lexer, 9) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    for (;;) {
        RZ_Ucs2 c = 0;
        bool atEnd = false;
        if (Current(lexer, &c, &atEnd) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
        // A "<" outside quotes also means that the declaration is not closed, so it is given up as
        // a whole.
        if (atEnd || c == '<') return RZ_HTMLP_Lexer_SetPosition(lexer, &saved);
        // The character is consumed before it is tested, which leaves the cursor behind the ">" or
        // behind the opening quote.
        if (StepChar(lexer) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
        if (c == '>') {
            *flag = true;
            return RZ_STAT_SUCCESS;
        }
        if (c == '"' || c == '\'') {
            const RZ_Uint32 from = lexer->byteIndex;
            // A quoted part is skipped whole, so that ">" and "<" inside it do not count. If the
            // same quote cannot follow, the whole declaration is refused and rewound.
            if (!RZ_HTMLP_Lexer_QuoteMayFollow(lexer, c, from)) return RZ_HTMLP_Lexer_SetPosition(lexer, &saved);
            const char quote[2] = {static_cast<char>(c), 0};
            RZ_Uint32 at = 0;
            const Found found = FindSequence(lexer, from, quote, &at);
            if (found == Found::Error) return RZ_STAT_FAILURE;
            if (found == Found::No) {
                RZ_HTMLP_Lexer_NoQuoteFrom(lexer, c, from);
                return RZ_HTMLP_Lexer_SetPosition(lexer, &saved);
            }
            if (AdvanceTo(lexer, at) != RZ_STAT_SUCCESS || StepChar(lexer) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
        }
    }
}

RZ_Status_t RZ_HTMLP_Lexer_ParsePI(RZ_HTMLP_Lexer* lexer, bool* flag, const RZ_HTMLP_EventTable* events) {
    *flag = false;
    bool match = false;
    if (RZ_HTMLP_Lexer_MatchAscii(lexer, 2, "<?", &match) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    if (!match) return RZ_STAT_SUCCESS;
    RZ_HTMLP_Position_t saved;
    RZ_HTMLP_Lexer_GetPosition(lexer, &saved);
    if (RZ_HTMLP_Lexer_Advance(lexer, 2) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    RZ_HTMLP_Interval_t target, data;
    bool named = false;
    if (RZ_HTMLP_Lexer_ParseName(lexer, &named, &target) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    if (!named) return RZ_HTMLP_Lexer_SetPosition(lexer, &saved);
    if (RZ_HTMLP_Lexer_SkipWhitespace(lexer) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    // Taken after the name and the whitespace, so the data has no leading whitespace but keeps
    // what precedes "?>". For "<?a?>" the end is found right here and the data is empty.
    const RZ_Uint32 from = lexer->byteIndex;
    if (Known(lexer->noPiEndFrom, from)) return RZ_HTMLP_Lexer_SetPosition(lexer, &saved);
    RZ_Uint32 at = 0;
    const Found found = FindSequence(lexer, from, "?>", &at);
    if (found == Found::Error) return RZ_STAT_FAILURE;
    if (found == Found::No) {
        Remember(&lexer->noPiEndFrom, from);
        return RZ_HTMLP_Lexer_SetPosition(lexer, &saved);
    }
    RZ_HTMLP_Interval_Start(&data, lexer);
    if (AdvanceTo(lexer, at) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    RZ_HTMLP_Interval_Stop(&data, lexer);
    if (RZ_HTMLP_Lexer_Advance(lexer, 2) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    // The callback runs with the cursor already behind "?>". Its failure is returned unchanged,
    // with the flag still false and no rewind.
    if (events && events->processingInstruction) {
        const RZ_Status_t status = events->processingInstruction(lexer, &target, &data, events->userContext);
        if (status != RZ_STAT_SUCCESS) return status;
    }
    *flag = true;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_HTMLP_Lexer_ParseCData(RZ_HTMLP_Lexer* lexer, bool* flag, const RZ_HTMLP_EventTable* events) {
    *flag = false;
    bool match = false;
    if (RZ_HTMLP_Lexer_MatchAscii(lexer, 9, "<![CDATA[", &match) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    if (!match) return RZ_STAT_SUCCESS;
    RZ_HTMLP_Position_t saved;
    RZ_HTMLP_Lexer_GetPosition(lexer, &saved);
    if (RZ_HTMLP_Lexer_Advance(lexer, 9) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    const RZ_Uint32 from = lexer->byteIndex;
    if (Known(lexer->noCDataEndFrom, from)) return RZ_HTMLP_Lexer_SetPosition(lexer, &saved);
    RZ_Uint32 at = 0;
    // The first "]]>" ends the section: "<![CDATA[a]]]>" holds "a]", since the match fails at the
    // first bracket and succeeds at the second.
    const Found found = FindSequence(lexer, from, "]]>", &at);
    if (found == Found::Error) return RZ_STAT_FAILURE;
    if (found == Found::No) {
        Remember(&lexer->noCDataEndFrom, from);
        return RZ_HTMLP_Lexer_SetPosition(lexer, &saved);
    }
    RZ_HTMLP_Interval_t data;
    RZ_HTMLP_Interval_Start(&data, lexer);
    if (AdvanceTo(lexer, at) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    RZ_HTMLP_Interval_Stop(&data, lexer);
    if (RZ_HTMLP_Lexer_Advance(lexer, 3) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    // The event table and the handler are both optional; without them the section is consumed
    // silently.
    if (events && events->cdata) {
        const RZ_Status_t status = events->cdata(lexer, &data, events->userContext);
        if (status != RZ_STAT_SUCCESS) return status;
    }
    *flag = true;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_HTMLP_Lexer_ParseText(RZ_HTMLP_Lexer* lexer, bool* flag, const RZ_HTMLP_EventTable* events,
                                     const RZ_HTMLP_Stack* stack) {
    *flag = false;
    RZ_Ucs2 c = 0;
    bool atEnd = false;
    if (stack && lexer->byteIndex == stack->lastTagEnd) {
        // The line end right after a start tag is not text.
        bool skipped = false;
        // Carriage return before line feed, each at most once, so that CR, LF and CRLF are skipped
        // as one line end while a second line feed stays in the text.
        for (char lineEnd : {'\r', '\n'}) {
            if (Current(lexer, &c, &atEnd) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
            if (!atEnd && c == static_cast<RZ_Ucs2>(lineEnd)) {
                if (StepChar(lexer) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
                skipped = true;
            }
        }
        if (Current(lexer, &c, &atEnd) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
        // Here the line end stays consumed although the flag is false. Without a skipped line end,
        // a "<" goes on to be read as text.
        if (atEnd || (skipped && c == '<')) return RZ_STAT_SUCCESS;
    }
    RZ_HTMLP_Interval_t text;
    RZ_HTMLP_Interval_Start(&text, lexer);
    // The first character is taken untested. A "<" that the caller hands over thus becomes text,
    // as in "<3 x<b", which gives "<3 x", and the scan moves on instead of stopping in place.
    if (StepChar(lexer) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    for (;;) {
        if (Current(lexer, &c, &atEnd) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
        if (atEnd || c == '<') break;
        if (StepChar(lexer) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    }
    RZ_HTMLP_Interval_Stop(&text, lexer);
    *flag = true;
    // The flag is already true when the callback runs, unlike in ParsePI and ParseCData, so a
    // caller must look at the status first.
    if (events && events->content) return events->content(lexer, &text, events->userContext);
    return RZ_STAT_SUCCESS;
}

// ---- Linear-time scans ----

bool RZ_HTMLP_Lexer_GreaterAhead(RZ_HTMLP_Lexer* lexer, RZ_Uint32 byteIndex) {
    // Only false is a firm answer. The index is dropped here, but NextGreater keeps it for later
    // questions.
    RZ_Uint32 at = 0;
    // A character that does not decode is left for the reading itself.
    return NextGreater(lexer, byteIndex, &at) != Found::No;
}

bool RZ_HTMLP_Lexer_QuoteMayFollow(const RZ_HTMLP_Lexer* lexer, RZ_Ucs2 quote, RZ_Uint32 byteIndex) {
    // True means only that no failed search covers this index, not that a quote is there. Any
    // character but the double quote uses the single quote's memo.
    return !Known(quote == '"' ? lexer->noDoubleQuoteFrom : lexer->noSingleQuoteFrom, byteIndex);
}

void RZ_HTMLP_Lexer_NoQuoteFrom(RZ_HTMLP_Lexer* lexer, RZ_Ucs2 quote, RZ_Uint32 byteIndex) {
    // To be called only after a search from this index to the end of the buffer found no such
    // quote; otherwise later quotes would be missed.
    Remember(quote == '"' ? &lexer->noDoubleQuoteFrom : &lexer->noSingleQuoteFrom, byteIndex);
}
