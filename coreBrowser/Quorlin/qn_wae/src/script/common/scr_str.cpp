/*
 * Builds and takes apart counted script strings, leaving its inputs unchanged and writing each
 * result into a fresh block. Most operations work out which stretches of the inputs they need,
 * describe them as runs and let one helper add up the lengths, allocate once and copy. The list
 * operations treat a string as elements divided by a separator and share one search for an
 * element's bounds. A null string often counts as empty, but joining and replacing refuse it with
 * null.
 */
#include "scr_str.h"

#include <initializer_list>

#include "rzx_mem_ujx.h"
#include "rzx_string.h"
#include "scr_context.h"

// A script string is one block: the length word, then the code units. The
// length word is the whole declared record, so the units start right behind
// it on a 2-byte boundary.
static_assert(sizeof(ScriptStr) == 2, "the length word is the whole record");

namespace {

// Needs a non-null string, so callers test for null first or go through Whole.
const RZ_Ucs2* Units(const ScriptStr* s) { return reinterpret_cast<const RZ_Ucs2*>(s + 1); }
RZ_Ucs2* Units(ScriptStr* s) { return reinterpret_cast<RZ_Ucs2*>(s + 1); }

RZ_Uint32 Length(const ScriptStr* s) { return s ? s->length : 0u; }

// A new string of n units, uninitialised. Longer than a length word can
// count: null without an error, which the callers turn into invalid (the
// length word would wrap and the string would lose its tail).
ScriptStr* Allocate(RZ_Uint64 n) {
    // Two strings of 40000 units, for example, add up to 80000 and end here.
    if (n > SCRIPT_STR_MAX_LENGTH) return nullptr;
    auto* s = static_cast<ScriptStr*>(RZ_Mem_Malloc(sizeof(ScriptStr) + sizeof(RZ_Ucs2) * static_cast<std::size_t>(n)));
    if (!s) {
        RZ_Script_SetError(SCR_ERR_MEMORY);
        return nullptr;
    }
    s->length = static_cast<RZ_Uint16>(n);
    return s;
}

// Appends n units at *at and moves it on.
void Put(RZ_Ucs2*& at, const RZ_Ucs2* units, RZ_Uint32 n) {
    // A null string arrives as a null pointer with n = 0, and the test keeps that pointer away
    // from the copy.
    if (n) RZ_Mem_Memcpy(at, units, sizeof(RZ_Ucs2) * n);
    at += n;
}

// Joins up to four runs of units into a new string.
struct Run {
    const RZ_Ucs2* units;
    RZ_Uint32 n;
};

ScriptStr* Join(std::initializer_list<Run> runs) {
    // Summed in 64 bits so that the total can't wrap before Allocate compares it with the limit.
    RZ_Uint64 total = 0;
    for (const Run& r : runs) total += r.n;
    ScriptStr* out = Allocate(total);
    if (!out) return nullptr;
    RZ_Ucs2* at = Units(out);
    for (const Run& r : runs) Put(at, r.units, r.n);
    return out;
}

Run Whole(const ScriptStr* s) { return {s ? Units(s) : nullptr, Length(s)}; }
// Takes the units from `from` up to but not including `to`. The string must not be null and `from`
// must not exceed `to`, since the unsigned difference would become a huge count.
Run Part(const ScriptStr* s, RZ_Uint32 from, RZ_Uint32 to) { return {Units(s) + from, to - from}; }

// Where element `index` begins (b) and ends (e), and how much of the index
// was left when the walk reached the end of the string.
struct Element {
    RZ_Uint32 b;
    RZ_Uint32 e;
    RZ_Int32 left;
};

// In "a,b,c" index 1 gives b = 2, e = 3 and left = 0. Index 7 stops at the last element with b =
// 4, e = 5 and left = 5, so left > 0 tells a caller that the index was too large. A negative index
// never enters the first loop and gives the first element.
Element FindElement(const ScriptStr* s, RZ_Int32 index, RZ_Ucs2 separator) {
    const RZ_Uint32 n = Length(s);
    const RZ_Ucs2* u = s ? Units(s) : nullptr;
    Element el{0, 0, index};
    for (RZ_Uint32 i = 0; i < n && el.left > 0; ++i) {
        if (u[i] == separator) {
            el.b = i + 1;
            --el.left;
        }
    }
    el.e = el.b;
    while (el.e < n && u[el.e] != separator) ++el.e;
    return el;
}

// Control characters count as blank too, the zero unit included.
bool IsBlank(RZ_Ucs2 c) { return c <= 0x20; }

}  // namespace

ScriptStr* str_new(RZ_Uint32 n, const RZ_Ucs2* src) {
    ScriptStr* s = Allocate(n);
    if (!s) return nullptr;
    if (src) {
        if (n) RZ_Mem_Memcpy(Units(s), src, sizeof(RZ_Ucs2) * n);
    } else if (n) {
        RZ_Mem_Memset(Units(s), 0, sizeof(RZ_Ucs2) * n);
    }
    return s;
}

void str_free(ScriptStr* s) { RZ_Mem_Free(s); }

RZ_Uint16 str_length(const ScriptStr* s) { return static_cast<RZ_Uint16>(Length(s)); }

RZ_Ucs2* str_chars(ScriptStr* s) { return s ? Units(s) : nullptr; }

const RZ_Ucs2* str_chars(const ScriptStr* s) { return s ? Units(s) : nullptr; }

ScriptStr* str_empty() { return Allocate(0); }

ScriptStr* str_dup(const ScriptStr* s) {
    if (!s) return nullptr;
    return str_new(s->length, Units(s));
}

ScriptStr* str_from_ucs2(const RZ_Ucs2* text) {
    if (!text) return str_empty();
    return str_new(RZ_Str_StrlenWide(text), text);
}

// A null operand gives null here and is not taken as an empty string.
ScriptStr* str_concat(const ScriptStr* a, const ScriptStr* b) {
    if (!a || !b) return nullptr;
    return Join({Whole(a), Whole(b)});
}

ScriptStr* str_concat3(const ScriptStr* a, const ScriptStr* b, const ScriptStr* c) {
    if (!a || !b || !c) return nullptr;
    return Join({Whole(a), Whole(b), Whole(c)});
}

int str_compare(const ScriptStr* a, const ScriptStr* b) {
    // Null sorts before any string, and two nulls are equal.
    if (!a || !b) return (a == b) ? 0 : (a ? 1 : -1);
    const RZ_Uint32 na = a->length, nb = b->length;
    const RZ_Uint32 n = na < nb ? na : nb;
    const RZ_Ucs2* ua = Units(a);
    const RZ_Ucs2* ub = Units(b);
    for (RZ_Uint32 i = 0; i < n; ++i) {
        if (ua[i] != ub[i]) return ua[i] < ub[i] ? -1 : 1;
    }
    // All shared units match, so the shorter string comes first: "ab" before "abc".
    if (na == nb) return 0;
    return na < nb ? -1 : 1;
}

RZ_Ucs2 str_char_at(const ScriptStr* s, RZ_Int32 index) {
    if (!s || index < 0 || static_cast<RZ_Uint32>(index) >= s->length) {
        RZ_Script_SetError(SCR_ERR_ARGUMENT);
        return 0;
    }
    return Units(s)[index];
}

ScriptStr* str_substring(const ScriptStr* s, RZ_Int32 start, RZ_Int32 count) {
    if (!s || count <= 0) return str_empty();
    // A negative start moves to 0 without shortening count: start -2 with count 3 gives units 0 to
    // 2.
    if (start < 0) start = 0;
    // With length 5, start 3 and count 10, available is 2 and two units are taken. A start beyond
    // the end makes this zero or negative, which gives the empty string.
    const RZ_Int64 available = static_cast<RZ_Int64>(s->length) - start;
    const RZ_Int64 taken = count < available ? count : available;
    if (taken <= 0) return str_empty();
    return str_new(static_cast<RZ_Uint32>(taken), Units(s) + start);
}

RZ_Int32 str_find(const ScriptStr* s, const ScriptStr* pattern, RZ_Int32 start) {
    if (!s || !pattern) return -1;
    if (start < 0) start = 0;
    // The last place where the pattern still fits. It is negative for a pattern longer than s, so
    // the loop doesn't run. An empty pattern matches at start itself, as long as start is within
    // the length.
    const RZ_Int64 last = static_cast<RZ_Int64>(s->length) - pattern->length;
    const RZ_Ucs2* u = Units(s);
    const RZ_Ucs2* p = Units(pattern);
    for (RZ_Int64 i = start; i <= last; ++i) {
        RZ_Uint32 k = 0;
        while (k < pattern->length && u[i + k] == p[k]) ++k;
        if (k == pattern->length) return static_cast<RZ_Int32>(i);
    }
    return -1;
}

ScriptStr* str_replace(const ScriptStr* s, const ScriptStr* oldText, const ScriptStr* newText) {
    // An empty oldText would match without moving the scan on, and the loops below would not end.
    if (!s || !oldText || !newText || oldText->length == 0) return nullptr;
    // Text put in is never searched again, so the matches are those of a
    // left-to-right scan of s that goes on behind each match.
    const RZ_Uint32 n = s->length, no = oldText->length, nn = newText->length;
    // May drop below zero and wrap while matches are counted, but adding n at the end brings it
    // back. Removing each "a" from "aaa" goes to -3 and ends at 0.
    RZ_Uint64 total = 0;
    for (RZ_Int32 c = str_find(s, oldText, 0); c >= 0; c = str_find(s, oldText, c + static_cast<RZ_Int32>(no))) {
        total += nn;
        total -= no;
    }
    total += n;
    ScriptStr* out = Allocate(total);
    if (!out) return nullptr;
    RZ_Ucs2* at = Units(out);
    RZ_Uint32 from = 0;
    // Must find the same matches as the counting pass, as the block has exactly the counted size.
    for (RZ_Int32 c = str_find(s, oldText, 0); c >= 0; c = str_find(s, oldText, c + static_cast<RZ_Int32>(no))) {
        Put(at, Units(s) + from, static_cast<RZ_Uint32>(c) - from);
        Put(at, Units(newText), nn);
        from = static_cast<RZ_Uint32>(c) + no;
    }
    Put(at, Units(s) + from, n - from);
    return out;
}

RZ_Int32 str_count_char(const ScriptStr* s, RZ_Ucs2 ch) {
    RZ_Int32 count = 0;
    const RZ_Uint32 n = Length(s);
    for (RZ_Uint32 i = 0; i < n; ++i)
        if (Units(s)[i] == ch) ++count;
    return count;
}

// An index beyond the last element gives the last element, a negative one the first.
ScriptStr* str_element_at(const ScriptStr* s, RZ_Int32 index, RZ_Ucs2 separator) {
    if (!s) return str_empty();
    const Element el = FindElement(s, index, separator);
    return Join({Part(s, el.b, el.e)});
}

ScriptStr* str_remove_at(const ScriptStr* s, RZ_Int32 index, RZ_Ucs2 separator) {
    if (!s) return str_empty();
    const RZ_Uint32 n = s->length;
    const Element el = FindElement(s, index, separator);
    // One separator goes with the element. From "a,b,c", index 0 leaves "b,c" by dropping the
    // separator behind it, index 2 leaves "a,b" by dropping the one before it, and index 1 keeps
    // "a," and adds "c".
    if (el.b == 0) return el.e >= n ? str_empty() : Join({Part(s, el.e + 1, n)});
    if (el.e >= n) return Join({Part(s, 0, el.b - 1)});
    return Join({Part(s, 0, el.b), Part(s, el.e + 1, n)});
}

// The separators around the element stay, and a null element leaves an empty one between them.
ScriptStr* str_replace_at(const ScriptStr* s, const ScriptStr* element, RZ_Int32 index, RZ_Ucs2 separator) {
    if (!s) return element ? str_dup(element) : str_empty();
    const Element el = FindElement(s, index, separator);
    return Join({Part(s, 0, el.b), Whole(element), Part(s, el.e, s->length)});
}

ScriptStr* str_insert_at(const ScriptStr* s, const ScriptStr* element, RZ_Int32 index, RZ_Ucs2 separator) {
    const RZ_Uint32 n = Length(s);
    const Run sep{&separator, 1};
    // An empty list takes the element alone, without a separator.
    if (n == 0) return Join({Whole(element)});
    const Element el = FindElement(s, index, separator);
    // The index runs past the last element: the new one goes at the end.
    if (el.left > 0) return Join({Whole(s), sep, Whole(element)});
    if (el.b == 0) return Join({Whole(element), sep, Whole(s)});
    // Inserting "x" at index 1 of "a,b" joins "a,", "x", the separator and "b" into "a,x,b".
    return Join({Part(s, 0, el.b), Whole(element), sep, Part(s, el.b, n)});
}

// Each run of blanks becomes one space, also at the start and end, where it is shortened but not
// removed.
ScriptStr* str_squeeze(const ScriptStr* s) {
    if (!s) return str_empty();
    const RZ_Uint32 n = s->length;
    const RZ_Ucs2* u = Units(s);
    RZ_Uint32 total = 0;
    // Counts each non-blank and the first blank of each run, by the same test as the writing loop
    // below, so that loop fills the block exactly.
    for (RZ_Uint32 i = 0; i < n; ++i)
        if (!IsBlank(u[i]) || i == 0 || !IsBlank(u[i - 1])) ++total;
    ScriptStr* out = Allocate(total);
    if (!out) return nullptr;
    RZ_Ucs2* at = Units(out);
    for (RZ_Uint32 i = 0; i < n; ++i) {
        if (!IsBlank(u[i])) *at++ = u[i];
        else if (i == 0 || !IsBlank(u[i - 1])) *at++ = 0x20;
    }
    return out;
}

ScriptStr* str_trim(const ScriptStr* s) {
    if (!s) return str_empty();
    RZ_Uint32 b = 0, e = s->length;
    const RZ_Ucs2* u = Units(s);
    while (b < e && IsBlank(u[b])) ++b;
    while (e > b && IsBlank(u[e - 1])) --e;
    // For an all-blank string b has reached e, and the empty part gives a new string of length 0.
    return Join({Part(s, b, e)});
}

bool str_is_empty(const ScriptStr* s) { return Length(s) == 0; }
