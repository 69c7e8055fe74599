// The note sequence's check and playing time, for the tone server and the
// sound media objects.
#include <cstdint>
#include <limits>

#include "srvtone.h"
#include "srvtone_tuneplayer.h"

// With flag 0 this is a check of the first byte alone, answered 1 or 0. Otherwise it walks the
// sequence and returns its playing time, with 0 for one that breaks a rule; a sequence without
// timed elements also gives 0.
std::uint32_t srvtone_seq_duration(const std::uint8_t* data, std::uint32_t length, int flag) {
    if (!data || length == 0) return 0;
    const std::uint8_t first = data[0];
    if (flag == 0) return first == SRVTONE_SEQ_HEADER || first == SRVTONE_SEQ_HEADER_WAIT ? 1 : 0;
    const ToneSequence s{data, length};
    std::uint64_t total = 0;
    std::uint32_t multiplier = 1;
    bool in_loop = false, endless = false, in_section = false, marker_in_loop = false;
    unsigned markers = 0;
    double tempo = 5.0;
    std::uint32_t at = 1;
    for (;;) {
        if (at >= length) return 0;
        const std::uint8_t code = data[at];
        // A zero duration never ends, so nothing but the end code may follow it.
        if (endless && code != SRVTONE_SEQ_END) return 0;
        if (code == SRVTONE_SEQ_END || code == SRVTONE_SEQ_STOP) {
            if (code == SRVTONE_SEQ_STOP && first != SRVTONE_SEQ_HEADER) return 0;
            // The sequence may not finish inside an open loop or with just one of the two section
            // markers seen.
            if (in_loop || markers == 1) return 0;
            return total > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                                     : static_cast<std::uint32_t>(total);
        }
        // Once this succeeds the whole element lies within `length`, which is what lets the cases
        // below read data[at + 1] and data[at + 2].
        const long next = srvtone_seq_next_in(s, at);
        if (next < 0) return 0;
        std::uint8_t d = 0;
        bool timed = false;
        switch (code) {
        case SRVTONE_SEQ_HEADER:
        case SRVTONE_SEQ_HEADER_WAIT: return 0;
        case SRVTONE_SEQ_WAIT_NOTE:
        case SRVTONE_SEQ_TAKE_NOTE:
            if (first != SRVTONE_SEQ_HEADER_WAIT) return 0;
            break;
        case SRVTONE_SEQ_LOOP_START:
            if (in_loop) return 0;
            in_loop = true;
            multiplier = data[at + 1];
            break;
        case SRVTONE_SEQ_LOOP_END:
            if (!in_loop) return 0;
            in_loop = false;
            multiplier = 1;
            break;
        case SRVTONE_SEQ_CONTROL:
            if (data[at + 1] == 14) {
                ++markers;
                // The two markers must both stand inside a loop or both outside; a third is
                // refused. Time between them is left out of the total.
                if (markers == 1) marker_in_loop = in_loop;
                else if (markers > 2 || marker_in_loop != in_loop) return 0;
                in_section = !in_section;
            }
            break;
        // The argument counts in halves: 250 gives 125.0, and 0 gives the same 5.0 as 10 does.
        case SRVTONE_SEQ_TEMPO: tempo = data[at + 1] == 0 ? 5.0 : data[at + 1] / 2.0; break;
        case SRVTONE_SEQ_DTMF:
            d = data[at + 2];
            timed = true;
            break;
        case 1: case 2: case 8: case 9: case 15: case 16: case SRVTONE_SEQ_FREQUENCIES: break;
        default:
            if (code < SRVTONE_SEQ_NOTE) return 0;  // 3 and 19 to 63
            d = data[at + 1];
            timed = true;
            break;
        }
        if (timed) {
            if (d == 0) {
                // An endless tone adds 1, whatever the loop count or section, so that the result
                // is not 0.
                total += 1;
                endless = true;
            } else if (!in_section) {
                // A duration of 20 at tempo 5.0 adds 2 * 20 * 5 = 200, or 600 in a loop of 3.
                total += static_cast<std::uint64_t>(2.0 * d * tempo) * multiplier;
            }
        }
        at = static_cast<std::uint32_t>(next);
    }
}

// Measures the first fragment without consuming it. The end or stop code must lie in that
// fragment, or the walk runs out and the answer is 0.
std::uint32_t srvtone_seq_source_duration(CM_Source* source, int flag) {
    if (!source || CM_Source_IsEOF(source)) return 0;
    CM_Fragment* f = CM_Source_PeekFragment(source);
    if (!f || !f->data) return 0;
    return srvtone_seq_duration(f->data + f->offset, f->length, flag);
}
