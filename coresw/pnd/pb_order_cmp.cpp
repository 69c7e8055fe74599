// The compare managers: names through the collation, numbers by their last
// characters (ordinary memories) or from the front with '?' as a wildcard
// (fixed dialling numbers).
#include <cstring>

#include "pb_collate.h"
#include "pb_order.h"

namespace {

CompareMgr* Self(void* obj) { return static_cast<CompareMgr*>(obj); }

const ucs2_char* Text(OocWord w) { return reinterpret_cast<const ucs2_char*>(w); }

const char16_t* Collatable(const ucs2_char* s) { return reinterpret_cast<const char16_t*>(s); }

bool Empty(const ucs2_char* s) { return !s || s[0] == 0; }

bool IsDigit(ucs2_char c) { return c >= u'0' && c <= u'9'; }

// Both texts empty: equal; an empty text sorts after every other. Answers
// false when neither is empty.
bool EmptyRule(const ucs2_char* a, const ucs2_char* b, OocWord* result) {
    // Emptiness is judged on the raw texts, before a number key is made. A number such as "+" is
    // not empty here although its key is, so it reaches TailCompare and gives PB_CMP_PREFIX
    // against "5".
    const bool ea = Empty(a), eb = Empty(b);
    if (!ea && !eb) return false;
    *result = ea && eb ? PB_CMP_EQUAL : (ea ? PB_CMP_AFTER : PB_CMP_BEFORE);
    return true;
}

std::size_t Length(const ucs2_char* s, std::size_t limit) {
    std::size_t n = 0;
    while (s && n < limit && s[n]) ++n;
    return n;
}

// The number key of a dial string into `out` (PB_CMP_NUMBER_KEY_SIZE units).
bool NumberKey(ucs2_char* out, const ucs2_char* dial) {
    // Terminated before the early return, because Cmp_Compare ignores the answer and reads the key
    // in any case.
    out[0] = 0;
    if (Empty(dial)) return false;
    constexpr std::size_t kMax = PB_CMP_NUMBER_KEY_SIZE - 1;
    ucs2_char work[PB_CMP_NUMBER_KEY_SIZE];
    // Cut to 49 characters so that the terminator fits at work[n]. The tail compared later is then
    // the tail of the cut string.
    std::size_t n = Length(dial, kMax);
    std::memcpy(work, dial, n * sizeof(ucs2_char));
    work[n] = 0;
    std::size_t skip = 0;
    if (!IsDigit(work[0])) {
        if (work[0] == u'+') {
            skip = 1;
        } else if (work[0] == u'*' || work[0] == u'#') {
            // A supplementary-service prefix: '*' or '#', digits, '*' or '#',
            // and a '+' right after it, is dropped.
            skip = 1;
            // True while the character just passed was '*' or '#'. p counts from 1, so it is also
            // the number of characters to drop: "*31#+4915" sets skip to 4 at '#', then to 5 at
            // the '+' after it, and leaves the key "4915".
            bool service = true;
            for (std::size_t p = 2; p <= n; ++p) {
                const ucs2_char c = work[p - 1];
                if (c == u'*' || c == u'#') {
                    skip = p;
                    service = true;
                } else if (c == u'+') {
                    // A '+' after other characters still belongs to the prefix up to position 5
                    // and ends the number from position 6 on: "*12+34" gives "34", while "*1234+5"
                    // gives "1234".
                    if (service || p < 6) {
                        skip = p;
                    } else {
                        work[p - 1] = 0;
                        n = p - 1;
                    }
                    break;
                } else {
                    service = false;
                }
            }
        }
    }
    if (skip > n) skip = n;
    std::size_t o = 0;
    for (std::size_t i = skip; i < n; ++i) {
        const ucs2_char c = work[i];
        // What follows a 'p', a 'w' or a later '+' takes no part in the comparison: "0301234p55"
        // has the key "0301234".
        if (c == u'+' || c == u'p' || c == u'w') break;
        out[o++] = c;
    }
    out[o] = 0;
    return o != 0;
}

// The last PB_CMP_NUMBER_TAIL characters, from the end backwards; an ended
// key counts as the character 0.
OocWord TailCompare(const ucs2_char* a, const ucs2_char* b) {
    // Working backwards makes "491701234567" and "01701234567" equal, since both end in 1234567.
    // It also means a number list is ordered by last digits first: "21" comes before "19".
    std::size_t la = Length(a, PB_CMP_NUMBER_KEY_SIZE), lb = Length(b, PB_CMP_NUMBER_KEY_SIZE);
    for (std::size_t i = 0; i < PB_CMP_NUMBER_TAIL; ++i) {
        const bool enda = la == 0, endb = lb == 0;
        if (enda && endb) return PB_CMP_EQUAL;
        // The length is counted down only while characters are left, so it cannot wrap below 0.
        // For "12" against "912" the third round compares 0 with '9' and answers PB_CMP_PREFIX.
        const ucs2_char ca = enda ? 0 : a[--la];
        const ucs2_char cb = endb ? 0 : b[--lb];
        if (ca < cb) return enda ? PB_CMP_PREFIX : PB_CMP_BEFORE;
        if (ca > cb) return endb ? PB_CMP_LONGER : PB_CMP_AFTER;
    }
    return PB_CMP_EQUAL;
}

// From the front, without limit; '?' in either text matches any character
// of the other.
OocWord WildcardCompare(const ucs2_char* a, const ucs2_char* b) {
    for (std::size_t i = 0;; ++i) {
        const ucs2_char ca = a[i], cb = b[i];
        if (ca == 0 && cb == 0) return PB_CMP_EQUAL;
        // The wildcard needs a real character on the other side, so "12?" against "12" is
        // PB_CMP_LONGER. As both characters are non-zero here, the index cannot run past either
        // terminator.
        if (ca != 0 && cb != 0 && (ca == u'?' || cb == u'?')) continue;
        if (ca < cb) return ca == 0 ? PB_CMP_PREFIX : PB_CMP_BEFORE;
        if (ca > cb) return cb == 0 ? PB_CMP_LONGER : PB_CMP_AFTER;
    }
}

// The Chinese comparison takes the strict flag as an argument, the ordinary one has a separate
// strict routine. With the mode at PB_CMP_MODE_NONE a Chinese list is compared like any other name
// list.
OocWord Names(const CompareMgr* m, const ucs2_char* a, const ucs2_char* b, bool chinese) {
    if (chinese && m->mode != PB_CMP_MODE_NONE)
        return pb_collate_compare_chinese(Collatable(a), Collatable(b), m->mode, m->strict != 0);
    if (m->strict) return pb_collate_strict_routine()(Collatable(a), Collatable(b));
    return pb_collate_compare(Collatable(a), Collatable(b));
}

// Any kind other than PB_ORDER_NUMBER is compared as names. The keys are fetched by event and not
// by calling NumberKey, so a subclass with its own PB_CMP_NUMBER_KEY takes effect here.
OocWord Cmp_Compare(void* obj, std::uint16_t, OocWord first, OocWord second, OocWord kind) {
    const ucs2_char *a = Text(first), *b = Text(second);
    OocWord result = 0;
    if (EmptyRule(a, b, &result)) return result;
    if (static_cast<std::uint8_t>(kind) == PB_ORDER_NUMBER) {
        ucs2_char ka[PB_CMP_NUMBER_KEY_SIZE], kb[PB_CMP_NUMBER_KEY_SIZE];
        ooc_send2(obj, PB_CMP_NUMBER_KEY, ooc_ptr(ka), first);
        ooc_send2(obj, PB_CMP_NUMBER_KEY, ooc_ptr(kb), second);
        return TailCompare(ka, kb);
    }
    return Names(Self(obj), a, b, true);
}

OocWord Fdn_Compare(void* obj, std::uint16_t, OocWord first, OocWord second, OocWord kind) {
    const ucs2_char *a = Text(first), *b = Text(second);
    OocWord result = 0;
    if (EmptyRule(a, b, &result)) return result;
    if (static_cast<std::uint8_t>(kind) == PB_ORDER_NUMBER) {
        // "0301234" against the entry "030" gives PB_CMP_LONGER, which becomes equal unless strict
        // is set. While strict, the two stay different and get separate places in the list. The
        // other way round the answer remains PB_CMP_PREFIX.
        result = WildcardCompare(a, b);
        // Not strict: an entry equals every dialled number that starts with it.
        if (!Self(obj)->strict && result == PB_CMP_LONGER) result = PB_CMP_EQUAL;
        return result;
    }
    return Names(Self(obj), a, b, false);
}

// Serves both strict events and tells them apart by the id. The old flag is handed out before it
// is overwritten, so a caller can restore it.
OocWord Cmp_Strict(void* obj, std::uint16_t id, OocWord previous, OocWord, OocWord) {
    CompareMgr* m = Self(obj);
    if (auto* out = reinterpret_cast<std::uint8_t*>(previous)) *out = m->strict;
    m->strict = id == PB_CMP_STRICT_ON ? 1 : 0;
    return 0;
}

OocWord Cmp_NumberKey(void*, std::uint16_t, OocWord out, OocWord dial, OocWord) {
    auto* o = reinterpret_cast<ucs2_char*>(out);
    if (!o) return 0;
    return NumberKey(o, Text(dial)) ? 1 : 0;
}

// The fixed dialling number's key is the number itself.
OocWord Fdn_NumberKey(void*, std::uint16_t, OocWord out, OocWord dial, OocWord) {
    auto* o = reinterpret_cast<ucs2_char*>(out);
    if (!o) return 0;
    const ucs2_char* d = Text(dial);
    const std::size_t n = Length(d, PB_CMP_NUMBER_KEY_SIZE - 1);
    // A null dial string has length 0 and is not passed to memcpy; the key is then "". Prefixes,
    // '+' and '?' stay in the key, cut at 49 characters.
    if (n) std::memcpy(o, d, n * sizeof(ucs2_char));
    o[n] = 0;
    return n != 0;
}

OocWord Cmp_HasSsChars(void*, std::uint16_t, OocWord text, OocWord, OocWord) {
    for (const ucs2_char* s = Text(text); s && *s; ++s)
        if (*s == u'*' || *s == u'#') return 1;
    return 0;
}

OocWord Fdn_HasSsChars(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

// A null or empty string holds no forbidden character and is answered with 0, so callers that need
// a number must test for emptiness themselves.
OocWord Cmp_IsInvalidNumber(void*, std::uint16_t, OocWord dial, OocWord mode, OocWord) {
    const bool wildcard = static_cast<std::uint8_t>(mode) == PB_CMP_WILDCARD_MEMORY;
    for (const ucs2_char* s = Text(dial); s && *s; ++s) {
        const ucs2_char c = *s;
        const bool allowed = IsDigit(c) || c == u'#' || c == u'*' || c == u'+' || c == u'p' || c == u's' ||
                             c == u'w' || (wildcard && c == u'?');
        if (!allowed) return 1;
    }
    return 0;
}

const OocEvent kCompareMgrEvents[] = {
    {PB_CMP_COMPARE, Cmp_Compare},
    {PB_CMP_STRICT_ON, Cmp_Strict},
    {PB_CMP_STRICT_OFF, Cmp_Strict},
    {PB_CMP_NUMBER_KEY, Cmp_NumberKey},
    {PB_CMP_HAS_SS_CHARS, Cmp_HasSsChars},
    {PB_CMP_IS_INVALID_NUMBER, Cmp_IsInvalidNumber},
    {0, nullptr},
};

// The strict events and the number check are not listed, so they come from the superclass
// CompareMgr.
const OocEvent kFdnCompareMgrEvents[] = {
    {PB_CMP_COMPARE, Fdn_Compare},
    {PB_CMP_NUMBER_KEY, Fdn_NumberKey},
    {PB_CMP_HAS_SS_CHARS, Fdn_HasSsChars},
    {0, nullptr},
};

}  // namespace

// The event count leaves out the closing zero entry and must follow the table when an event is
// added.
const OocClass CompareMgr_Class = {&CompareMgr_Class, &Object_Class, kCompareMgrEvents, 6, sizeof(CompareMgr),
                                   "CompareMgr"};
const OocClass FDNCompareMgr_Class = {&FDNCompareMgr_Class, &CompareMgr_Class, kFdnCompareMgrEvents, 3,
                                      sizeof(CompareMgr), "FDNCompareMgr"};
