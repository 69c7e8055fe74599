// The text of call links: the number, the DTMF part and its segments.
#include <cstring>

#include "imode_extns.h"
#include "os_mem.h"

namespace {

bool IsWait(ucs2_char c) { return c == 'w' || c == 'W'; }
bool IsPause(ucs2_char c) { return c == 'p' || c == 'P'; }

std::uint32_t Length(const ucs2_char* s) { return s ? ucs2_strlen(s) : 0; }

// A new terminated copy of n units; null for none or without memory.
ucs2_char* Copy(const ucs2_char* from, std::uint32_t n) {
    // Zero units and a failed allocation both give null; a caller that must tell them apart checks
    // the length it asked for.
    if (n == 0) return nullptr;
    auto* out = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
    if (!out) return nullptr;
    std::memcpy(out, from, n * sizeof(ucs2_char));
    out[n] = 0;
    return out;
}

}  // namespace

bool ImodeExt_SplitCallLink(const ucs2_char* text, ucs2_char** number, ucs2_char** dtmf) {
    *number = *dtmf = nullptr;
    const std::uint32_t n = Length(text);
    std::uint32_t split = 0;
    while (split < n && !IsWait(text[split]) && !IsPause(text[split])) ++split;
    // One leading wait is dropped but a pause is kept: "0123w456" has split 4 and rest 5, giving
    // "456", while "0123p456" keeps rest at 4 and gives "p456".
    std::uint32_t rest = split;
    if (rest < n && IsWait(text[rest])) ++rest;
    ucs2_char* first = Copy(text, split);
    ucs2_char* second = Copy(text + rest, n - rest);
    // A null copy is a failure only where there were units to copy. The half that succeeded is
    // freed, so the caller gets both strings or none.
    if ((split && !first) || (n > rest && !second)) {
        if (first) os_block_dealloc(first);
        if (second) os_block_dealloc(second);
        return false;
    }
    *number = first;
    *dtmf = second;
    return true;
}

ucs2_char* ImodeExt_NextSegment(const ucs2_char* dtmf, std::uint32_t* cursor) {
    const std::uint32_t n = Length(dtmf);
    std::uint32_t at = *cursor < n ? *cursor : n;
    if (at < n && (dtmf[at] == '/' || IsWait(dtmf[at]))) ++at;
    const std::uint32_t start = at;
    while (at < n && !IsWait(dtmf[at])) ++at;
    const std::uint32_t length = at - start;
    // The cursor moves before the copy, even for an empty segment, so repeated calls reach the
    // end. "2ww3" gives "2" with the cursor at 2, then skips the second 'w' and gives "3".
    if (at < n) ++at;  // past the 'w'
    *cursor = at;
    return Copy(dtmf + start, length);
}

bool ImodeExt_SegmentsLeft(const ucs2_char* dtmf, std::uint32_t cursor) { return cursor < Length(dtmf); }

bool ImodeExt_IsServiceCode(const ucs2_char* number) {
    return number && (number[0] == '*' || number[0] == '#');
}
