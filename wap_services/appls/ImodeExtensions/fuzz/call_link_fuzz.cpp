/*
 * Turns raw bytes into a call link, splits it into number and DTMF part, then reads the DTMF part
 * segment by segment as the call flow does. Each result is checked against the input text, and a
 * broken rule aborts the process. The blocks handed out by the splitter and the segment reader are
 * released here, so the caller can compare its count of live blocks before and after.
 */
#include "call_link_fuzz.h"

#include <cstdlib>
#include <vector>

#include "imode_extns.h"
#include "os_mem.h"

namespace {

bool IsWait(ucs2_char c) { return c == 'w' || c == 'W'; }

std::uint32_t Length(const ucs2_char* s) { return s ? ucs2_strlen(s) : 0; }

}  // namespace

unsigned imode_call_link_fuzz_one(const std::uint8_t* data, std::size_t size) {
    std::vector<ucs2_char> text;
    // An odd last byte is ignored: 5 bytes give two units. The low byte comes first, so 0x31 0x00
    // becomes 0x0031. A zero unit ends the text early.
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const auto unit = static_cast<ucs2_char>(data[i] | data[i + 1] << 8);
        if (unit == 0) break;
        text.push_back(unit);
    }
    text.push_back(0);
    const std::uint32_t n = static_cast<std::uint32_t>(text.size() - 1);
    ucs2_char *number = nullptr, *dtmf = nullptr;
    if (!ImodeExt_SplitCallLink(text.data(), &number, &dtmf)) std::abort();
    const std::uint32_t numberLength = Length(number), dtmfLength = Length(dtmf);
    // An absent part must be null, never an empty string.
    if (number && numberLength == 0) std::abort();
    if (dtmf && dtmfLength == 0) std::abort();
    if (numberLength + dtmfLength > n) std::abort();
    for (std::uint32_t i = 0; i < numberLength; ++i) {
        const ucs2_char c = number[i];
        if (c != text[i] || IsWait(c) || c == 'p' || c == 'P') std::abort();
    }
    // The DTMF part is the text's tail.
    for (std::uint32_t i = 0; i < dtmfLength; ++i)
        if (dtmf[i] != text[n - dtmfLength + i]) std::abort();
    unsigned segments = 0;
    std::uint32_t cursor = 0;
    for (;;) {
        const std::uint32_t before = cursor;
        ucs2_char* segment = ImodeExt_NextSegment(dtmf, &cursor);
        // The cursor may never go back or pass the end of the DTMF part.
        if (cursor < before || cursor > dtmfLength) std::abort();
        if (!segment) {
            // An empty segment: the cursor may still have moved past a 'w'.
            if (cursor == before && ImodeExt_SegmentsLeft(dtmf, cursor)) std::abort();
            // A null segment ends the loop only when nothing is left; otherwise reading goes on
            // from the advanced cursor.
            if (!ImodeExt_SegmentsLeft(dtmf, cursor)) break;
            continue;
        }
        ++segments;
        const std::uint32_t m = Length(segment);
        if (m == 0 || m > dtmfLength) std::abort();
        for (std::uint32_t i = 0; i < m; ++i)
            if (IsWait(segment[i])) std::abort();
        os_block_dealloc(segment);
        if (!ImodeExt_SegmentsLeft(dtmf, cursor)) break;
    }
    if (number) os_block_dealloc(number);
    if (dtmf) os_block_dealloc(dtmf);
    return segments;
}
