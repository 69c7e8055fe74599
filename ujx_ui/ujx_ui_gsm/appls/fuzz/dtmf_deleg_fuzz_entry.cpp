// The DTMF delegate's fuzz entry (dtmf_deleg_fuzz_entry.h).
#include "dtmf_deleg_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "dtmf_deleg.h"

namespace {

// Aborts in every build, unlike assert, which NDEBUG removes.
void Check(bool rule) {
    if (!rule) std::abort();
}

// The three characters that are cut on their own instead of joining a segment. 'p' counts only
// while the delegate makes its own pauses.
bool Control(char c, bool own_pauses) { return c == 'w' || c == '+' || (c == 'p' && own_pauses); }

// Cuts the string from front to end and holds each cut against the one before. "12w3" gives the
// segment 0 to 2, the wait 2 to 3, the segment 3 to 4, then the end at 4.
void Walk(const char* s, std::size_t length, bool own_pauses) {
    std::size_t cursor = 0, cuts = 0;
    for (;;) {
        const DtmfCutResult r = dtmf_deleg_cut(s, cursor, own_pauses);
        Check(r.start >= cursor && r.next >= r.start && r.next <= length);
        // What was skipped is neither a tone nor a control character.
        for (std::size_t i = cursor; i < r.start; ++i)
            Check(!dtmf_deleg_is_tone(s[i], own_pauses) && !Control(s[i], own_pauses));
        if (r.cut == DtmfCut::end) {
            Check(r.next == length);
            break;
        }
        // Every cut but the end has to consume something, or this loop would not finish.
        Check(r.next > cursor);
        if (r.cut == DtmfCut::segment) {
            Check(r.next - r.start <= DTMF_SEGMENT_MAX);
            for (std::size_t i = r.start; i < r.next; ++i) Check(dtmf_deleg_is_tone(s[i], own_pauses));
            // A segment stops at the limit or at what is no tone.
            Check(r.next - r.start == DTMF_SEGMENT_MAX || !dtmf_deleg_is_tone(s[r.next], own_pauses));
        } else {
            Check(r.next == r.start + 1);
            const char c = s[r.start];
            // A pause is allowed only with own_pauses set; whatever is neither pause nor wait has
            // to be a '+'.
            Check(r.cut == DtmfCut::pause ? c == 'p' && own_pauses : r.cut == DtmfCut::wait ? c == 'w' : c == '+');
        }
        if (r.cut == DtmfCut::location) {
            long location = 0;
            (void)dtmf_deleg_location_read(s + r.next, &location);
        }
        cursor = r.next;
        Check(++cuts <= length);
    }
    // However long the input, the text and its terminator must fit these 512 bytes, so n has to be
    // the length written.
    char text[512];
    const std::size_t n = dtmf_deleg_cuts_text(s, own_pauses, text, sizeof text);
    Check(n < sizeof text && text[n] == 0 && std::strlen(text) == n);
}

}  // namespace

int dtmf_deleg_fuzz_one(const std::uint8_t* data, std::size_t size) {
    // The extra zero ends the string even when the input holds none; an empty input becomes the
    // empty string.
    std::vector<char> copy(size + 1, 0);
    if (size) std::memcpy(copy.data(), data, size);
    const std::size_t length = std::strlen(copy.data());
    Walk(copy.data(), length, true);
    Walk(copy.data(), length, false);
    return 0;
}
