// The fuzz entry of the voice message indications' readers
// (sms_vmbx_fuzz_entry.h).
#include "sms_vmbx_fuzz_entry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "os_mem.h"
#include "sms_msg.h"
#include "sms_vmbx.h"

namespace {

// Cuts the input into chunks and drives the readers through one handler for each kind of chunk;
// the handlers test what comes back and end the process through Fail at the first contradiction.
// g_last carries the indication of the latest message into the merges of later file chunks, so the
// order of the chunks matters. It is reset at the start of a run, so that an input replays the
// same way.
[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "sms_vmbx_fuzz: %s\n", what);
    std::abort();
}

// Checked one way only: a set bit with a count of 0 passes, since a message may say that nothing
// is waiting any more.
void Check(const SmsvmbxIndication& mi) {
    if (mi.voice_count && !(mi.flags & SMSVMBX_MI_VOICE)) Fail("a voice count without the voice bit");
    if (mi.fax_count && !(mi.flags & SMSVMBX_MI_FAX)) Fail("a fax count without the fax bit");
    if (mi.email_count && !(mi.flags & SMSVMBX_MI_EMAIL)) Fail("an e-mail count without the e-mail bit");
    if (mi.other_count && !(mi.flags & SMSVMBX_MI_OTHER)) Fail("an other count without the other bit");
    if (mi.line1_state > 1 || mi.line2_state > 1) Fail("a line state beyond 1");
    if ((mi.flags & SMSVMBX_MI_MARKING) && !(mi.flags & SMSVMBX_MI_LINE1)) Fail("a marking without line 1");
}

SmsvmbxIndication g_last{};

void Indication(const std::vector<std::uint8_t>& in) {
    std::uint16_t location = 0;
    SmsMessage* m = smsvmbx_received_message(in.data(), static_cast<std::uint32_t>(in.size()), &location);
    // No message is an ordinary outcome; the checks below bind only input that was accepted.
    if (!m) return;
    if (in.size() < 10 || in[7] != 1) Fail("a message from an indication that is not one sub-block");
    // High byte first: bytes 0x01, 0x02 make location 258.
    if (location != (in[4] << 8 | in[5])) Fail("the location is not bytes 4 and 5");
    g_last = smsvmbx_message_indication(m);
    Check(g_last);
    sms_msg_free(m);
}

void Message(const std::vector<std::uint8_t>& in) {
    SmsMessage* m = sms_msg_new();
    m->kind = SMS_KIND_DELIVER;
    if (in.size() > 0) m->dcs = in[0];
    if (in.size() > 1) m->vm_indication = in[1];
    const std::uint8_t how = in.size() > 2 ? in[2] : 0;
    if (how & 0x80) m->kind = SMS_KIND_SUBMIT;
    static const char16_t* const kTexts[] = {nullptr, u" ", u"Hi", u""};
    // Entry 0 leaves the text null while entry 3 gives an allocated text of length 0, so both
    // forms of "no text" are reached.
    if (const char16_t* t = kTexts[how & 3]) {
        const std::size_t n = std::char_traits<char16_t>::length(t);
        m->text = static_cast<ucs2_char*>(sms_buf_alloc((n + 1) * sizeof(ucs2_char)));
        for (std::size_t i = 0; i <= n; ++i) m->text[i] = t[i];
    }
    if (in.size() > 3) {
        // udh_length is a single byte, so 255 is the most it can state.
        const std::size_t n = std::min<std::size_t>(in.size() - 3, 255);
        m->udh = static_cast<std::uint8_t*>(sms_buf_alloc(n));
        std::memcpy(m->udh, in.data() + 3, n);
        m->udh_length = static_cast<std::uint8_t>(n);
    }
    g_last = smsvmbx_message_indication(m);
    Check(g_last);
    sms_msg_free(m);
}

void File(const std::vector<std::uint8_t>& in) {
    const SmsvmbxFile f = smsvmbx_file_read(in.data(), static_cast<std::uint32_t>(in.size()));
    if (f.held > SMSVMBX_FILE_SIZE || f.held != std::min<std::size_t>(in.size(), SMSVMBX_FILE_SIZE))
        Fail("the kept bytes are not the answer's, at most twelve");
    static const std::uint32_t kStates[] = {0, SMSVMBX_SIM_INFO_READ, SMSVMBX_SIM_INFO_READ | SMSVMBX_SIM_TWO_LINES,
                                            SMSVMBX_SIM_INFO_READ | SMSVMBX_SIM_SERVICE_MASK | SMSVMBX_SIM_FAX,
                                            SMSVMBX_SIM_INFO_READ | 0x01 | SMSVMBX_SIM_EMAIL | SMSVMBX_SIM_TWO_LINES};
    for (std::uint32_t state : kStates) {
        // Chunk bytes 3 and 4 serve twice, as part of the file answer and as permanent flags for
        // the reading and the merge.
        const std::uint32_t w = smsvmbx_waiting_flags(f, in.size() > 3 ? in[3] : 0, state);
        if (w & ~0x7Fu) Fail("a waiting flag beyond bit 6");
        if (!(state & SMSVMBX_SIM_TWO_LINES) && (w & (SMSVMBX_WAIT_LINE1 | SMSVMBX_WAIT_LINE2 | SMSVMBX_WAIT_BOTH)))
            Fail("line flags with one line");
        // The merge changes its file in place; a fresh copy for each state keeps f as the base of
        // the comparison.
        SmsvmbxFile merged = f;
        std::uint32_t perm = in.size() > 4 ? in[4] : 0;
        smsvmbx_merge(g_last, w, state, merged, perm);
        if (!f.present && std::memcmp(merged.bytes, f.bytes, sizeof f.bytes) != 0)
            Fail("the nibbles changed without the file");
        if (f.present) {
            for (unsigned nibble = 0; nibble < 4; ++nibble) {
                // Nibbles 0 and 1 are the low and high half of byte 8, 2 and 3 those of byte 9:
                // 0x5A in byte 8 gives 0xA, then 0x5.
                const std::uint8_t b = merged.bytes[8 + nibble / 2], was = f.bytes[8 + nibble / 2];
                const std::uint8_t v = (nibble & 1) ? b >> 4 : b & 0x0F, old = (nibble & 1) ? was >> 4 : was & 0x0F;
                if (v != old && v != SMSVMBX_NIBBLE_WAITING && v != SMSVMBX_NIBBLE_NONE)
                    Fail("a nibble written with another value than 0xA or 0x5");
            }
        }
        (void)smsvmbx_voice_picture(w);
    }
}

}  // namespace

int sms_vmbx_fuzz_one(const std::uint8_t* data, std::size_t size) {
    const std::size_t before = os_live_blocks_for_test().size();
    g_last = SmsvmbxIndication{};
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::uint8_t kind = data[at];
        // The loop condition keeps size - at - 2 from wrapping. A stated length of 200 with 5
        // bytes left gives 5; a lone last byte is ignored.
        const std::size_t n = std::min<std::size_t>(data[at + 1], size - at - 2);
        // A copy of its own, so that a read past the chunk is seen.
        std::vector<std::uint8_t> in(data + at + 2, data + at + 2 + n);
        at += 2 + n;
        switch (kind % 3) {
        case 0: Indication(in); break;
        case 1: Message(in); break;
        default: File(in); break;
        }
    }
    if (os_live_blocks_for_test().size() != before) Fail("blocks left behind");
    return 0;
}
