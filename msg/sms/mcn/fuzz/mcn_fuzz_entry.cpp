// The fuzz entry of the cell info display's readers (mcn_fuzz_entry.h).
#include "mcn_fuzz_entry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "mcn.h"
#include "os_mem.h"
#include "sms_alphabet.h"

namespace {

// Cuts the fuzz input into chunks and hands each one to one of two checks, which run a reader and
// compare its result with the input bytes. Fail prints and aborts, so a broken rule surfaces as a
// crash. The checks share no state, and the count of live blocks is compared once, after the last
// chunk.
[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "mcn_fuzz: %s\n", what);
    std::abort();
}

void Page(const std::vector<std::uint8_t>& in, bool on) {
    ucs2_char out[MCN_PAGE_TEXT_UNITS + 1];
    out[MCN_PAGE_TEXT_UNITS] = 0x5A5A;  // one beyond the room: never written
    const bool ours = mcn_page_text(in.data(), static_cast<std::uint32_t>(in.size()), on, out);
    if (out[MCN_PAGE_TEXT_UNITS] != 0x5A5A) Fail("written beyond the page text's room");
    // 12 is the 4 byte head plus the 8 bytes before the content; bytes 8 and 9 are the identifier
    // at offsets 4 and 5 of the sub-block.
    const bool identifier_50 = in.size() >= 12 && in[8] == SMS_CB_MCN_SUBJECT_MSB && in[9] == SMS_CB_MCN_SUBJECT_LSB;
    if (ours != identifier_50) Fail("a page taken or dropped against its identifier and length");
    std::size_t n = 0;
    while (n < MCN_PAGE_TEXT_UNITS && out[n]) ++n;
    if (n == MCN_PAGE_TEXT_UNITS) Fail("no terminator");
    if (n > MCN_SHOWN_MAX) Fail("more characters than are shown");
    if ((!ours || !on) && n != 0) Fail("a text without a page of ours or with the setting off");
    for (std::size_t i = 0; i + 1 < n; ++i)
        if (sms_is_separator(out[i]) && sms_is_separator(out[i + 1])) Fail("a run of separators");
    if (n && sms_is_separator(out[0])) Fail("a leading separator");
}

void Status(const std::vector<std::uint8_t>& in) {
    // 0xEE stands for no status, so a message whose real status is 0xEE also leaves unchecked.
    const std::uint8_t s = mcn_network_status(in.data(), static_cast<std::uint32_t>(in.size()), 0xEE);
    if (s == 0xEE) return;
    // Walk as the reader does: the value is byte 2 of a sub-block 0 that
    // lies within the message.
    std::size_t at = 4;
    for (std::size_t i = 0; in.size() >= 4 && i < in[3]; ++i) {
        if (at + 2 > in.size() || in[at + 1] < 2 || at + in[at + 1] > in.size()) break;
        if (in[at] == 0) {
            if (in[at + 1] < 3 || s != in[at + 2]) Fail("a status that is not byte 2 of sub-block 0");
            return;
        }
        at += in[at + 1];
    }
    Fail("a status without a sub-block 0");
}

}  // namespace

int mcn_fuzz_one(const std::uint8_t* data, std::size_t size) {
    const std::size_t before = os_live_blocks_for_test().size();
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::uint8_t kind = data[at];
        // A length beyond the input is cut: with size 5, at 0 and length byte 9, n is 3.
        const std::size_t n = std::min<std::size_t>(data[at + 1], size - at - 2);
        // A copy of its own, so that a read past the chunk is seen.
        std::vector<std::uint8_t> in(data + at + 2, data + at + 2 + n);
        at += 2 + n;
        if (kind & 1) Status(in);
        else Page(in, (kind & 2) == 0);
    }
    if (os_live_blocks_for_test().size() != before) Fail("blocks left behind");
    return 0;
}
