/*
 * Turns HTML or WML markup into start, attribute, content and end events, using a table that says
 * which open elements a new one closes. RZ_HTMLP_Parse offers each "<" to a fixed series of
 * recognisers and hands what they decline to the text scanner. The recognisers share the lexer's
 * position, so one that declines has to put it back for the next. A start tag is read twice: first
 * without events, to learn whether it ends, then again to report it. Open elements are kept on a
 * stack as table indexes, which ties together the order of the table, the closing lists and the
 * stack entries.
 */
#include "rz_htmlp_parser.h"

#include <cstddef>
#include <cstring>

#include "rzx_mem_ujx.h"

namespace {

// ---- The element tables ----

template <std::size_t N>
struct Prefixed {
    // N counts the literal's terminator, so N + 1 leaves room for the length byte, N - 1
    // characters and a final zero: "br" has N = 3 and becomes 2, 'b', 'r', 0.
    char text[N + 1];
    consteval Prefixed(const char (&name)[N]) : text{} {
        text[0] = static_cast<char>(N - 1);
        for (std::size_t i = 0; i + 1 < N; ++i) text[i + 1] = name[i];
        text[N] = 0;
    }
};
// A name as its length byte and characters.
template <Prefixed Name>
constexpr const char* L = Name.text;

// The values are row numbers of RZ_HTMLP_XhtmlElements, and the lists below and the stack hold
// them as bytes. Adding or moving an element means changing the enum and the table at the same
// place.
enum Xhtml : RZ_Uint8 {
    A, ABBR, ACRONYM, ADDRESS, B, BASE, BIG, BLINK, BLOCKQUOTE, BODY, BR, CAPTION, CENTER, CITE, CODE, DD, DFN, DIR,
    DIV, DL, DT, EM, FONT, FORM, H1, H2, H3, H4, H5, H6, HEAD, HR, HTML, I, IMG, INPUT, KBD, LABEL, LI, LINK, MARQUEE,
    MENU, META, NOSCRIPT, OBJECT, OL, OPTGROUP, OPTION, P, PARAM, PLAINTEXT, PRE, Q, SAMP, SCRIPT, SELECT, SMALL, SPAN,
    STRONG, STYLE, TABLE, TD, TEXTAREA, TH, TITLE, TR, U, UL, VAR, WML_VALUE_OF, XHTML_COUNT
};
// Compares the counts only. Two rows swapped in the table would still compile, and the lists would
// then name the wrong elements.
static_assert(XHTML_COUNT == RZ_HTMLP_XHTML_ELEMENT_COUNT);

// The first byte of a list is its count, not an element. With ul, li, b open, a new li ends b,
// then li, and the search stops at ul. HEAD is listed because each element has a single closing
// list, so an element with its own list must name the head itself.
constexpr RZ_Uint8 kClosesListItem[] = {4, DD, DT, LI, HEAD};
// These keep a nested list apart from the item around it: with ul, li, ul open, a new li meets the
// inner ul first and ends nothing.
constexpr RZ_Uint8 kBoundaryListItem[] = {5, DIR, DL, MENU, OL, UL};
// With select, optgroup, option open, a new optgroup passes over the option, finds the optgroup
// and ends both, option first; select then stops the search.
constexpr RZ_Uint8 kClosesOptgroup[] = {2, OPTGROUP, HEAD};
constexpr RZ_Uint8 kBoundaryOptgroup[] = {1, SELECT};
constexpr RZ_Uint8 kClosesOption[] = {2, OPTION, HEAD};
// OPTGROUP is a boundary here, so a new option ends the option before it but stays inside the open
// group.
constexpr RZ_Uint8 kBoundaryOption[] = {2, SELECT, OPTGROUP};
constexpr RZ_Uint8 kClosesP[] = {2, P, HEAD};
// A new p ends an open p through inline elements such as b, but not through these. With p, table,
// tr, td open, the td stops the search at once and the outer p stays open.
constexpr RZ_Uint8 kBoundaryP[] = {36,      A,   ADDRESS, BLOCKQUOTE, BODY,  CAPTION, CENTER,  CODE,   DD,
                                   DIR,     DIV, DL,      DT,         FONT,  FORM,    H1,      H2,     H3,
                                   H4,      H5,  H6,      LABEL,      LI,    MARQUEE, MENU,    OBJECT, OL,
                                   OPTGROUP, OPTION, PRE, SELECT,     SPAN,  TABLE,   TD,      TH,     TR,
                                   UL};
// One count byte plus 36 entries. Holds trusts the count: one too large would make it read past
// the array, one too small would hide the last entries.
static_assert(sizeof kBoundaryP == 37);
constexpr RZ_Uint8 kClosesCell[] = {4, CAPTION, TD, TH, HEAD};
constexpr RZ_Uint8 kBoundaryCell[] = {2, TABLE, TR};
// With table, tr, td open, a new tr ends td, then tr, and stops at table, so a row of an outer
// table is never reached from an inner one.
constexpr RZ_Uint8 kClosesRow[] = {2, TR, HEAD};
constexpr RZ_Uint8 kBoundaryRow[] = {1, TABLE};
// Used without a boundary, so the whole stack is searched: with html, head, noscript open, a div
// ends noscript and head and leaves html open.
constexpr RZ_Uint8 kClosesHead[] = {1, HEAD};

constexpr RZ_Uint32 kNormal = RZ_HTMLP_CONTENT_NORMAL;
constexpr RZ_Uint32 kEmpty = RZ_HTMLP_CONTENT_EMPTY;
constexpr RZ_Uint32 kRaw = RZ_HTMLP_CONTENT_RAW;
constexpr RZ_Uint32 kPlain = RZ_HTMLP_CONTENT_PLAIN;

// An element that closes an open head.
constexpr RZ_HTMLP_Element_t Other(const char* name, RZ_Uint32 kind = kNormal) {
    return {name, kClosesHead, nullptr, kind};
}
// An element that closes nothing.
constexpr RZ_HTMLP_Element_t Free(const char* name, RZ_Uint32 kind = kNormal) { return {name, nullptr, nullptr, kind}; }

}  // namespace

// Rows follow the Xhtml enum one for one. The rows made with Free can appear inside an open head
// without ending it; the others end it, either through Other or through HEAD in their own list.
const RZ_HTMLP_Element_t RZ_HTMLP_XhtmlElements[RZ_HTMLP_XHTML_ELEMENT_COUNT] = {
    Other(L<"a">),
    Other(L<"abbr">),
    Other(L<"acronym">),
    Other(L<"address">),
    Other(L<"b">),
    Free(L<"base">, kEmpty),
    Other(L<"big">),
    Other(L<"blink">),
    Other(L<"blockquote">),
    Other(L<"body">),
    Other(L<"br">, kEmpty),
    Other(L<"caption">),
    Other(L<"center">),
    Other(L<"cite">),
    Other(L<"code">),
    {L<"dd">, kClosesListItem, kBoundaryListItem, kNormal},
    Other(L<"dfn">),
    Other(L<"dir">),
    Other(L<"div">),
    Other(L<"dl">),
    {L<"dt">, kClosesListItem, kBoundaryListItem, kNormal},
    Other(L<"em">),
    Other(L<"font">),
    Other(L<"form">),
    Other(L<"h1">),
    Other(L<"h2">),
    Other(L<"h3">),
    Other(L<"h4">),
    Other(L<"h5">),
    Other(L<"h6">),
    Free(L<"head">),
    Other(L<"hr">, kEmpty),
    Free(L<"html">),
    Other(L<"i">),
    Other(L<"img">, kEmpty),
    Other(L<"input">, kEmpty),
    Other(L<"kbd">),
    Other(L<"label">),
    {L<"li">, kClosesListItem, kBoundaryListItem, kNormal},
    Free(L<"link">, kEmpty),
    Other(L<"marquee">),
    Other(L<"menu">),
    Free(L<"meta">, kEmpty),
    Free(L<"noscript">),
    Other(L<"object">),
    Other(L<"ol">),
    {L<"optgroup">, kClosesOptgroup, kBoundaryOptgroup, kNormal},
    {L<"option">, kClosesOption, kBoundaryOption, kNormal},
    {L<"p">, kClosesP, kBoundaryP, kNormal},
    Other(L<"param">, kEmpty),
    Other(L<"plaintext">, kPlain),
    Other(L<"pre">),
    Other(L<"q">),
    Other(L<"samp">),
    Free(L<"script">, kRaw),
    Other(L<"select">),
    Other(L<"small">),
    Other(L<"span">),
    Other(L<"strong">),
    Free(L<"style">, kRaw),
    Other(L<"table">),
    {L<"td">, kClosesCell, kBoundaryCell, kNormal},
    Other(L<"textarea">, kRaw),
    {L<"th">, kClosesCell, kBoundaryCell, kNormal},
    Free(L<"title">, kRaw),
    {L<"tr">, kClosesRow, kBoundaryRow, kNormal},
    Other(L<"u">),
    Other(L<"ul">),
    Other(L<"var">),
    Other(L<"wml:value-of">),
};

// No row has a closing list, so in WML only end tags and the end of the document close elements,
// and the order of the rows carries no meaning. The number of rows must still reach the declared
// count: a missing one would be zero-filled, with a null name for the lookup to read.
const RZ_HTMLP_Element_t RZ_HTMLP_WmlElements[RZ_HTMLP_WML_ELEMENT_COUNT] = {
    Free(L<"a">),        Free(L<"access">, kEmpty), Free(L<"anchor">),      Free(L<"b">),
    Free(L<"big">),      Free(L<"br">, kEmpty),     Free(L<"card">),        Free(L<"do">),
    Free(L<"em">),       Free(L<"fieldset">),       Free(L<"go">),          Free(L<"head">),
    Free(L<"i">),        Free(L<"img">, kEmpty),    Free(L<"input">, kEmpty), Free(L<"meta">, kEmpty),
    Free(L<"noop">, kEmpty), Free(L<"onevent">),    Free(L<"optgroup">),    Free(L<"option">),
    Free(L<"p">),        Free(L<"postfield">, kEmpty), Free(L<"pre">),      Free(L<"prev">),
    Free(L<"refresh">),  Free(L<"select">),         Free(L<"setvar">, kEmpty), Free(L<"small">),
    Free(L<"strong">),   Free(L<"table">),          Free(L<"td">),          Free(L<"template">),
    Free(L<"timer">),    Free(L<"tr">),             Free(L<"u">),           Free(L<"wml">),
};

namespace {

// The index is not checked, so callers must rule out RZ_HTMLP_UNLISTED first.
const RZ_HTMLP_Element_t& Element(const RZ_HTMLP_Lexer* l, RZ_Uint32 index) { return l->elements[index]; }

// A null list holds nothing. The counter is a byte like the count, so a list has to stay shorter
// than 255 entries for the loop to end.
bool Holds(const RZ_Uint8* list, RZ_Uint8 element) {
    if (!list) return false;
    for (RZ_Uint8 i = 1; i <= list[0]; ++i)
        if (list[i] == element) return true;
    return false;
}

// A missing event table or entry counts as success, so the stack is still unwound when nobody
// listens.
RZ_Status_t SendEnd(RZ_HTMLP_Lexer* l, const RZ_HTMLP_EventTable* events, RZ_Uint8 element) {
    if (!events || !events->endElement) return RZ_STAT_SUCCESS;
    const char* name = Element(l, element).name;
    return events->endElement(static_cast<unsigned char>(name[0]), name + 1, false, events->userContext);
}

// Pops the stack down to (and including) the entry at `index`, sending an
// end for each, top first.
RZ_Status_t PopTo(RZ_HTMLP_Lexer* l, const RZ_HTMLP_EventTable* events, RZ_HTMLP_Stack* stack, RZ_Int32 index) {
    // With the stack empty the top is -1, below any index passed in, so nothing is popped.
    while (stack->openElementStackPointer >= index) {
        // The entry is popped before its event is sent: if the event fails, that element is
        // already off the stack and those below it stay.
        const RZ_Status_t status = SendEnd(l, events, RZ_HTMLP_Stack_Pop(stack));
        if (status != RZ_STAT_SUCCESS) return status;
    }
    return RZ_STAT_SUCCESS;
}

RZ_Status_t CurrentIs(const RZ_HTMLP_Lexer* l, char c, bool* is) { return RZ_HTMLP_Lexer_IsChar(l, c, is); }

}  // namespace

// ---- Stack ----

RZ_HTMLP_Stack* RZ_HTMLP_Stack_New() {
    auto* stack = static_cast<RZ_HTMLP_Stack*>(RZ_Mem_Malloc(sizeof(RZ_HTMLP_Stack)));
    if (!stack) return nullptr;
    stack->elements = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(RZ_HTMLP_STACK_CAPACITY));
    // Gives back the first allocation, so the caller gets either a complete stack or null.
    if (!stack->elements) {
        RZ_Mem_Free(stack);
        return nullptr;
    }
    stack->openElementStackPointer = -1;
    stack->openElementStackCapacity = RZ_HTMLP_STACK_CAPACITY;
    stack->rawText = 0;
    // No start tag has been read yet; 0 would be a valid byte index.
    stack->lastTagEnd = RZ_HTMLP_NO_INDEX;
    return stack;
}

RZ_Status_t RZ_HTMLP_Stack_Push(RZ_HTMLP_Stack* stack, RZ_Uint8 element) {
    const RZ_Int32 size = stack->openElementStackPointer + 1;
    // An element that would be the 21st open one is refused, and the failure travels up through
    // RZ_HTMLP_ParseStartTag and ends the parse.
    if (size >= static_cast<RZ_Int32>(RZ_HTMLP_MAX_OPEN)) return RZ_STAT_FAILURE;
    // Reached when 16 entries are in use; the capacity becomes 24, above the limit of 20 open
    // elements, so one growth is enough for a parse.
    if (size == stack->openElementStackCapacity) {
        const auto capacity = static_cast<RZ_Uint16>(stack->openElementStackCapacity + RZ_HTMLP_STACK_GROWTH);
        auto* elements = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(capacity));
        // The old array is still in place here, so the stack stays valid and can be deleted as
        // usual.
        if (!elements) return RZ_STAT_OUT_OF_MEMORY;
        std::memcpy(elements, stack->elements, static_cast<std::size_t>(size));
        RZ_Mem_Free(stack->elements);
        stack->elements = elements;
        stack->openElementStackCapacity = capacity;
    }
    stack->elements[++stack->openElementStackPointer] = element;
    return RZ_STAT_SUCCESS;
}

RZ_Uint8 RZ_HTMLP_Stack_Pop(RZ_HTMLP_Stack* stack) {
    // An empty stack is the caller's error. PopTo, which does the popping here, checks the top
    // against its index first.
    RZ_ASSERT(stack->openElementStackPointer >= 0);
    return stack->elements[stack->openElementStackPointer--];
}

void RZ_HTMLP_Stack_Delete(RZ_HTMLP_Stack* stack) {
    if (!stack) return;
    RZ_Mem_Free(stack->elements);
    RZ_Mem_Free(stack);
}

// ---- Lookup and closing ----

RZ_Uint32 RZ_HTMLP_LookupElement(const RZ_HTMLP_Lexer* lexer, const RZ_HTMLP_Interval_t* name) {
    // Character indexes give the length whatever the encoding's width. A cleared interval has -1
    // at both ends, giving 0, and is unlisted; 255 is the most a length byte can express.
    const RZ_Int32 length = name->stopChar - name->startChar;
    if (length <= 0 || length > 255) return RZ_HTMLP_UNLISTED;
    // Names are ASCII name characters: one unit each.
    char folded[256];
    // Counted in bytes, unlike the length: each step adds what the decoded character took, so a
    // two-byte encoding moves by 2 for one letter.
    RZ_Uint32 pos = static_cast<RZ_Uint32>(name->start);
    for (RZ_Int32 i = 0; i < length; ++i) {
        RZ_Ucs2 c = 0;
        const int n = RZ_String_readChar(lexer->buffer + pos, &c, lexer->encoding);
        if (n <= 0 || c > 0x7F) return RZ_HTMLP_UNLISTED;
        pos += static_cast<RZ_Uint32>(n);
        // Table names are lower case, so folding here makes "BR" and "br" find the same row.
        folded[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    for (RZ_Uint32 e = 0; e < lexer->elementCount; ++e) {
        const char* entry = lexer->elements[e].name;
        // The length byte is compared first, so "b" does not match "big" or "br", and the missing
        // terminator in `folded` does no harm.
        if (static_cast<unsigned char>(entry[0]) == length && std::memcmp(entry + 1, folded, static_cast<std::size_t>(length)) == 0)
            return e;
    }
    return RZ_HTMLP_UNLISTED;
}

RZ_Status_t RZ_HTMLP_CloseImplied(RZ_HTMLP_Lexer* lexer, const RZ_HTMLP_EventTable* events, RZ_HTMLP_Stack* stack,
                                  RZ_Uint32 element) {
    const RZ_HTMLP_Element_t& e = Element(lexer, element);
    // Without a closing list there is nothing to search for.
    if (!e.closes) return RZ_STAT_SUCCESS;
    // Runs from the innermost element outwards and goes on after a match, since more than one
    // entry can qualify. Popping to `i` leaves the top at i - 1, exactly where the loop continues.
    for (RZ_Int32 i = stack->openElementStackPointer; i >= 0; --i) {
        const RZ_Uint8 open = stack->elements[i];
        // Tested before the closing list, so an element found in both would act as a boundary.
        if (Holds(e.boundary, open)) break;
        if (Holds(e.closes, open)) {
            const RZ_Status_t status = PopTo(lexer, events, stack, i);
            if (status != RZ_STAT_SUCCESS) return status;
        }
    }
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_HTMLP_CloseToElement(RZ_HTMLP_Lexer* lexer, const RZ_HTMLP_EventTable* events, RZ_HTMLP_Stack* stack,
                                    RZ_Uint32 element) {
    // Finds the innermost open element of that kind and ends everything above it too: with div, b,
    // i open, "</b>" ends i, then b. Boundaries are not consulted.
    for (RZ_Int32 i = stack->openElementStackPointer; i >= 0; --i)
        if (stack->elements[i] == element) return PopTo(lexer, events, stack, i);
    // An end tag without an open partner is dropped without an event.
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_HTMLP_CloseAll(RZ_HTMLP_Lexer* lexer, const RZ_HTMLP_EventTable* events, RZ_HTMLP_Stack* stack) {
    return PopTo(lexer, events, stack, 0);
}

// ---- Attributes ----

RZ_Status_t RZ_HTMLP_ParseAttributeValue(RZ_HTMLP_Lexer* lexer, bool* parsed, bool* noValue,
                                         RZ_HTMLP_Interval_t* value) {
    *parsed = false;
    *noValue = true;
    // The value keeps this cleared state when nothing follows the "=", as in "a= >", which still
    // parses, with `noValue` left set.
    RZ_HTMLP_Interval_Clear(value);
    if (RZ_HTMLP_Lexer_SkipWhitespace(lexer) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    // Remembers that the interval has its start, because a value can consist of several pieces,
    // quoted and unquoted, and only the first may set it.
    bool started = false;
    for (;;) {
        RZ_Ucs2 c = 0;
        bool atEnd = false;
        if (RZ_HTMLP_Lexer_Peek(lexer, 0, &c, &atEnd) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
        if (atEnd || c == '>') break;
        // A slash ends the value only directly before ">". In "href=/a/b/>" the first two slashes
        // belong to the value and the last one is left for RZ_HTMLP_ParseEmptyTagEnd.
        if (c == '/') {
            RZ_Ucs2 next = 0;
            bool nextAtEnd = false;
            if (RZ_HTMLP_Lexer_Peek(lexer, 1, &next, &nextAtEnd) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
            if (!nextAtEnd && next == '>') break;
        }
        bool space = false;
        if (RZ_HTMLP_Lexer_IsWhitespace(lexer, &space) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
        if (space) break;
        *noValue = false;
        // A quote may also open in the middle of a value. Inside it white space, "/" and ">" lose
        // their meaning as ends, so title="a>b" is read whole.
        if (c == '"' || c == '\'') {
            if (RZ_HTMLP_Lexer_Advance(lexer, 1) != RZ_STAT_SUCCESS ||
                RZ_HTMLP_Lexer_SkipWhitespace(lexer) != RZ_STAT_SUCCESS)
                return RZ_STAT_FAILURE;
            // Set after the white space is skipped, so blanks behind the opening quote stay out of
            // the value.
            if (!started) {
                RZ_HTMLP_Interval_Start(value, lexer);
                started = true;
            }
            const RZ_Uint32 from = lexer->byteIndex;
            // Leaves `parsed` clear with the position already moved; the attribute list, which
            // saved its own start, puts it back.
            if (!RZ_HTMLP_Lexer_QuoteMayFollow(lexer, c, from)) return RZ_STAT_SUCCESS;
            // Up to the matching quote; white space before it is left out.
            for (;;) {
                RZ_Ucs2 d = 0;
                bool end = false;
                if (RZ_HTMLP_Lexer_Peek(lexer, 0, &d, &end) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
                if (end) {
                    // Records the failed search from where it began, so a later value opened by
                    // the same quote is given up without another scan.
                    RZ_HTMLP_Lexer_NoQuoteFrom(lexer, c, from);
                    return RZ_STAT_SUCCESS;
                }
                if (d == c) break;
                bool white = false;
                // White space is tested before the move because the test looks at the current
                // character.
                if (RZ_HTMLP_Lexer_IsWhitespace(lexer, &white) != RZ_STAT_SUCCESS ||
                    RZ_HTMLP_Lexer_Advance(lexer, 1) != RZ_STAT_SUCCESS)
                    return RZ_STAT_FAILURE;
                // The end moves on only after a character that is not white: " ab c  " in quotes
                // yields "ab c", keeping the inner blank.
                if (!white) RZ_HTMLP_Interval_Stop(value, lexer);
            }
            if (RZ_HTMLP_Lexer_Advance(lexer, 1) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
            // The value may go on after the closing quote. For "a"b the interval runs from a to b
            // and includes the quote between them.
            continue;
        }
        if (!started) {
            RZ_HTMLP_Interval_Start(value, lexer);
            started = true;
        }
        if (RZ_HTMLP_Lexer_Advance(lexer, 1) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
        // Taken after the move, so the end lies just behind the last character.
        RZ_HTMLP_Interval_Stop(value, lexer);
    }
    *parsed = true;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_HTMLP_ParseAttribute(RZ_HTMLP_Lexer* lexer, bool* parsed, RZ_HTMLP_Interval_t* name, bool* noValue,
                                    RZ_HTMLP_Interval_t* value) {
    *parsed = false;
    *noValue = true;
    RZ_HTMLP_Interval_Clear(value);
    if (RZ_HTMLP_Lexer_SkipWhitespace(lexer) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    bool named = false;
    if (RZ_HTMLP_Lexer_ParseName(lexer, &named, name) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    // No attribute here; this is a normal answer and not a failure. The white space skipped above
    // stays consumed.
    if (!named) return RZ_STAT_SUCCESS;
    // Allows "a = b". Without an "=" the position is then already at the next attribute or the
    // tag's end.
    if (RZ_HTMLP_Lexer_SkipWhitespace(lexer) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    bool equals = false;
    if (CurrentIs(lexer, '=', &equals) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    // A bare name such as "checked" is a complete attribute, with `noValue` set to tell it from
    // one with an empty quoted value.
    if (!equals) {
        *parsed = true;
        return RZ_STAT_SUCCESS;
    }
    if (RZ_HTMLP_Lexer_Advance(lexer, 1) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    return RZ_HTMLP_ParseAttributeValue(lexer, parsed, noValue, value);
}

RZ_Status_t RZ_HTMLP_ParseEmptyTagEnd(RZ_HTMLP_Lexer* lexer, bool* recognised) {
    *recognised = false;
    bool slash = false;
    if (CurrentIs(lexer, '/', &slash) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    if (!slash) return RZ_STAT_SUCCESS;
    // Saved at the slash, so that a slash without its ">" is given back unread. White space
    // between the two is accepted: "/ >" ends a tag as well.
    RZ_HTMLP_Position_t saved;
    RZ_HTMLP_Lexer_GetPosition(lexer, &saved);
    if (RZ_HTMLP_Lexer_Advance(lexer, 1) != RZ_STAT_SUCCESS || RZ_HTMLP_Lexer_SkipWhitespace(lexer) != RZ_STAT_SUCCESS)
        return RZ_STAT_FAILURE;
    bool greater = false;
    if (CurrentIs(lexer, '>', &greater) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    if (!greater) return RZ_HTMLP_Lexer_SetPosition(lexer, &saved);
    if (RZ_HTMLP_Lexer_Advance(lexer, 1) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    *recognised = true;
    return RZ_STAT_SUCCESS;
}

namespace {

// Whether the place between attributes at byte index `at` is one of those
// of the remembered list that does not end properly. The remembered place
// moves forward, an attribute at a time, to the first at or after `at`.
bool OnFailingList(RZ_HTMLP_Lexer* lexer, RZ_Uint32 at) {
    // The remembered place only moves forward, so it can say nothing about a place before it.
    if (!lexer->failingListValid || lexer->failingList.byteIndex > at) return false;
    RZ_HTMLP_Position_t saved;
    RZ_HTMLP_Lexer_GetPosition(lexer, &saved);
    // Replays the remembered list one attribute at a time until it reaches or passes `at`. Each
    // step is kept in the lexer, so later calls do not repeat it.
    while (lexer->failingListValid && lexer->failingList.byteIndex < at) {
        bool parsed = false, noValue = true;
        RZ_HTMLP_Interval_t name, value;
        if (RZ_HTMLP_Lexer_SetPosition(lexer, &lexer->failingList) != RZ_STAT_SUCCESS ||
            RZ_HTMLP_ParseAttribute(lexer, &parsed, &name, &noValue, &value) != RZ_STAT_SUCCESS || !parsed ||
            RZ_HTMLP_Lexer_SkipWhitespace(lexer) != RZ_STAT_SUCCESS) {
            lexer->failingListValid = false;  // past its last attribute
            break;
        }
        // Taken after white space, the same point at which RZ_HTMLP_ParseAttributeList asks;
        // otherwise the byte indexes would not meet.
        RZ_HTMLP_Lexer_GetPosition(lexer, &lexer->failingList);
    }
    // Passing `at` is not enough: a place in the middle of an attribute of the remembered list,
    // such as inside its quoted value, may still start a list that ends.
    const bool on = lexer->failingListValid && lexer->failingList.byteIndex == at;
    // The replay used the lexer's own position, so the caller's is put back whatever the outcome.
    RZ_HTMLP_Lexer_SetPosition(lexer, &saved);
    return on;
}

}  // namespace

RZ_Status_t RZ_HTMLP_ParseAttributeList(RZ_HTMLP_Lexer* lexer, const RZ_HTMLP_EventTable* events, bool* ended,
                                        bool* selfClosing) {
    *ended = false;
    *selfClosing = false;
    // A list that does not end returns success with `ended` clear and the lexer back here; other
    // statuses leave the position where reading stopped.
    RZ_HTMLP_Position_t start;
    RZ_HTMLP_Lexer_GetPosition(lexer, &start);
    // A list ends only at a ">": without one ahead it cannot end.
    if (!RZ_HTMLP_Lexer_GreaterAhead(lexer, lexer->byteIndex)) return RZ_STAT_SUCCESS;
    RZ_Uint32 count = 0;
    RZ_HTMLP_Position_t first{};
    for (;;) {
        if (RZ_HTMLP_Lexer_SkipWhitespace(lexer) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
        // A null event table marks the trial pass. The reporting pass runs over a list already
        // known to end, so it has no need of this check.
        if (!events) {
            // Between attributes: where a list known not to end properly
            // stands, this one does not end either.
            if (count == 0) RZ_HTMLP_Lexer_GetPosition(lexer, &first);
            if (OnFailingList(lexer, lexer->byteIndex)) return RZ_HTMLP_Lexer_SetPosition(lexer, &start);
        }
        bool greater = false;
        if (CurrentIs(lexer, '>', &greater) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
        if (greater) {
            if (RZ_HTMLP_Lexer_Advance(lexer, 1) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
            break;
        }
        bool empty = false;
        // Has to come before the attribute: a slash cannot start a name and would make the list
        // fail.
        if (RZ_HTMLP_ParseEmptyTagEnd(lexer, &empty) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
        if (empty) {
            *selfClosing = true;
            break;
        }
        RZ_HTMLP_Interval_t name, value;
        bool parsed = false, noValue = true;
        if (RZ_HTMLP_ParseAttribute(lexer, &parsed, &name, &noValue, &value) != RZ_STAT_SUCCESS)
            return RZ_STAT_FAILURE;
        // Either no name starts here or a quoted value stays open. Each parsed attribute consumes
        // at least its name, so the loop cannot stand still.
        if (!parsed) {
            *selfClosing = false;
            if (!events) {
                lexer->failingListValid = true;
                // Keeps the place before the first attribute, not the point of failure, so that
                // later tags starting anywhere among these attributes can be recognised by
                // OnFailingList.
                lexer->failingList = first;
            }
            return RZ_HTMLP_Lexer_SetPosition(lexer, &start);
        }
        ++count;
        if (events) {
            if (events->attributeStart) {
                const RZ_Status_t status = events->attributeStart(events->userContext);
                if (status != RZ_STAT_SUCCESS) return status;
            }
            if (events->attribute) {
                const RZ_Status_t status = events->attribute(lexer, &name, noValue, &value, events->userContext);
                if (status != RZ_STAT_SUCCESS) return status;
            }
        }
    }
    *ended = true;
    // A tag without attributes gets no closing attribute event.
    if (events && count > 0 && events->attributesEnd) return events->attributesEnd(count, events->userContext);
    return RZ_STAT_SUCCESS;
}

// ---- Tags ----

RZ_Status_t RZ_HTMLP_ParseStartTag(RZ_HTMLP_Lexer* lexer, const RZ_HTMLP_EventTable* events, RZ_HTMLP_Stack* stack,
                                   bool* recognised) {
    *recognised = false;
    // `before` is the "<", for giving the tag up; `afterName` is where the second reading of the
    // attributes begins.
    RZ_HTMLP_Position_t before, afterName;
    RZ_HTMLP_Lexer_GetPosition(lexer, &before);
    if (RZ_HTMLP_Lexer_Advance(lexer, 1) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    RZ_HTMLP_Interval_t name;
    bool named = false;
    if (RZ_HTMLP_Lexer_ParseName(lexer, &named, &name) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    // A "<" not followed by a letter, as in "1 < 2", is given back and can end up as text.
    if (!named) return RZ_HTMLP_Lexer_SetPosition(lexer, &before);
    const RZ_Uint32 element = RZ_HTMLP_LookupElement(lexer, &name);
    RZ_HTMLP_Lexer_GetPosition(lexer, &afterName);
    bool ended = false, selfClosing = false;
    // The trial pass. It runs before anything is closed or sent, because neither events nor popped
    // elements could be taken back if the tag turned out not to end.
    if (RZ_HTMLP_ParseAttributeList(lexer, nullptr, &ended, &selfClosing) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    if (!ended) return RZ_HTMLP_Lexer_SetPosition(lexer, &before);
    // An unlisted tag is consumed without an event and without touching the stack; what follows it
    // is parsed as part of the element already open.
    if (element == RZ_HTMLP_UNLISTED) {
        stack->lastTagEnd = lexer->byteIndex;
        *recognised = true;
        return RZ_STAT_SUCCESS;
    }
    // The ends of elements this one closes go out before its own start, so the receiver sees
    // proper nesting.
    RZ_Status_t status = RZ_HTMLP_CloseImplied(lexer, events, stack, element);
    if (status != RZ_STAT_SUCCESS) return status;
    const RZ_HTMLP_Element_t& e = Element(lexer, element);
    if (events && events->startElement) {
        status = events->startElement(static_cast<unsigned char>(e.name[0]), e.name + 1, events->userContext);
        if (status != RZ_STAT_SUCCESS) return status;
    }
    // Goes back to read the attributes again, now with events, which thus follow the element's
    // start.
    if (RZ_HTMLP_Lexer_SetPosition(lexer, &afterName) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    status = RZ_HTMLP_ParseAttributeList(lexer, events, &ended, &selfClosing);
    if (status != RZ_STAT_SUCCESS) return status;
    // Elements without content never reach the stack, so no end tag can match them. A self-closed
    // script does not switch to raw text either.
    if (e.kind != RZ_HTMLP_CONTENT_EMPTY && !selfClosing) {
        status = RZ_HTMLP_Stack_Push(stack, static_cast<RZ_Uint8>(element));
        if (status != RZ_STAT_SUCCESS) return status;
        if (e.kind == RZ_HTMLP_CONTENT_RAW) stack->rawText = 1;
    }
    // "<br>" and "<div/>" both get their end at once, without a name and with `empty` set.
    if (e.kind == RZ_HTMLP_CONTENT_EMPTY || selfClosing) {
        if (events && events->endElement) {
            status = events->endElement(0, nullptr, true, events->userContext);
            if (status != RZ_STAT_SUCCESS) return status;
        }
    }
    // The rest of the input goes out as one content event. The element stays on the stack, and its
    // end is sent when the main loop sees the end of the buffer.
    if (e.kind == RZ_HTMLP_CONTENT_PLAIN && !selfClosing && !lexer->end) {
        RZ_HTMLP_Interval_t rest;
        RZ_HTMLP_Interval_Start(&rest, lexer);
        while (!lexer->end)
            if (RZ_HTMLP_Lexer_Advance(lexer, 1) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
        RZ_HTMLP_Interval_Stop(&rest, lexer);
        if (events && events->content) {
            status = events->content(lexer, &rest, events->userContext);
            if (status != RZ_STAT_SUCCESS) return status;
        }
    }
    stack->lastTagEnd = lexer->byteIndex;
    *recognised = true;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_HTMLP_ParseEndTag(RZ_HTMLP_Lexer* lexer, const RZ_HTMLP_EventTable* events, RZ_HTMLP_Stack* stack,
                                 bool* recognised) {
    *recognised = false;
    RZ_HTMLP_Position_t before;
    RZ_HTMLP_Lexer_GetPosition(lexer, &before);
    if (RZ_HTMLP_Lexer_Advance(lexer, 1) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    bool slash = false;
    if (CurrentIs(lexer, '/', &slash) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    if (!slash) return RZ_HTMLP_Lexer_SetPosition(lexer, &before);
    if (RZ_HTMLP_Lexer_Advance(lexer, 1) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    RZ_HTMLP_Interval_t name;
    bool named = false;
    if (RZ_HTMLP_Lexer_ParseName(lexer, &named, &name) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    if (!named) return RZ_HTMLP_Lexer_SetPosition(lexer, &before);
    const RZ_Uint32 element = RZ_HTMLP_LookupElement(lexer, &name);
    bool ended = false, selfClosing = false;
    // Attributes on an end tag are checked for a proper end and then dropped; no events are sent
    // for them.
    if (RZ_HTMLP_ParseAttributeList(lexer, nullptr, &ended, &selfClosing) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    if (!ended) return RZ_HTMLP_Lexer_SetPosition(lexer, &before);
    // No start tags are tried while raw text is on, so the raw element is still on top and
    // comparing the top suffices. In a script, "</b>" is given back and stays text.
    if (stack->rawText) {
        // Only the end tag of the raw-text element ends it.
        if (element == RZ_HTMLP_UNLISTED || stack->openElementStackPointer < 0 ||
            stack->elements[stack->openElementStackPointer] != element)
            return RZ_HTMLP_Lexer_SetPosition(lexer, &before);
        // Cleared together with the pop below; otherwise the markup after the element would still
        // be read as raw text.
        stack->rawText = 0;
    }
    *recognised = true;
    // Recognised but without effect, so an unlisted "</foo>" disappears instead of showing up as
    // text.
    if (element == RZ_HTMLP_UNLISTED) return RZ_STAT_SUCCESS;
    return RZ_HTMLP_CloseToElement(lexer, events, stack, element);
}

// ---- The parse ----

RZ_Status_t RZ_HTMLP_Parse(RZ_HTMLP_Lexer* lexer, const RZ_HTMLP_EventTable* events) {
    if (!lexer || !events) return RZ_STAT_FAILURE;
    RZ_HTMLP_Stack* stack = RZ_HTMLP_Stack_New();
    // This return comes before any event, so not even `endDocument` is called.
    if (!stack) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Status_t status = events->startDocument ? events->startDocument(lexer, events->userContext) : RZ_STAT_SUCCESS;
    if (status == RZ_STAT_SUCCESS) status = RZ_HTMLP_Lexer_SkipWhitespace(lexer);
    while (status == RZ_STAT_SUCCESS) {
        // Elements still open at the end of the input get their end events here, innermost first.
        if (lexer->end) {
            status = RZ_HTMLP_CloseAll(lexer, events, stack);
            break;
        }
        bool open = false;
        status = RZ_HTMLP_Lexer_IsChar(lexer, '<', &open);
        if (status != RZ_STAT_SUCCESS) break;
        bool recognised = false;
        if (open) {
            // Tried first because it is the one construct that counts inside raw text; the rest
            // are skipped while `rawText` is set.
            status = RZ_HTMLP_ParseEndTag(lexer, events, stack, &recognised);
            if (status == RZ_STAT_SUCCESS && !recognised && !stack->rawText) {
                status = RZ_HTMLP_Lexer_ParseComment(lexer, &recognised);
                if (status == RZ_STAT_SUCCESS && !recognised) status = RZ_HTMLP_Lexer_ParseDoctype(lexer, &recognised);
                if (status == RZ_STAT_SUCCESS && !recognised) status = RZ_HTMLP_Lexer_ParsePI(lexer, &recognised, events);
                if (status == RZ_STAT_SUCCESS && !recognised)
                    status = RZ_HTMLP_Lexer_ParseCData(lexer, &recognised, events);
                if (status == RZ_STAT_SUCCESS && !recognised)
                    status = RZ_HTMLP_ParseStartTag(lexer, events, stack, &recognised);
            }
            if (status != RZ_STAT_SUCCESS) break;
        }
        // Takes plain characters as well as a "<" that nothing recognised. The flag is not looked
        // at afterwards, so this call must consume something or fail for the loop to make
        // progress.
        if (!recognised) status = RZ_HTMLP_Lexer_ParseText(lexer, &recognised, events, stack);
    }
    // Sent after failures too, including a failed `startDocument`. Elements left open by a failure
    // get no end events, so a receiver has to clean up by the `failed` flag.
    if (events->endDocument) status = events->endDocument(lexer, status != RZ_STAT_SUCCESS, events->userContext);
    RZ_HTMLP_Stack_Delete(stack);
    return status;
}
