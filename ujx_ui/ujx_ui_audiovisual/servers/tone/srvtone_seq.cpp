// The note sequence's walk and the byte order of its frequency values.
#include <cstring>

#include "srvtone.h"

namespace {

// Length of the element of `code` other than 11 and 18.
unsigned ElementLength(std::uint8_t code) {
    // Codes from SRVTONE_SEQ_NOTE up take two bytes, the code and its argument.
    if (code >= SRVTONE_SEQ_NOTE) return 2;
    switch (code) {
    case 0: case 6: case 7: case 9: case 12: case 13: case 14: case 15: case 16: return 1;
    case 4: return 3;
    default: return 2;  // 1, 2, 3, 5, 8, 10, 17, 19 to 63
    }
}

}  // namespace

// The walk stays put on the end code, so a caller can go on calling until the pointer stops
// moving. Nothing here checks a length: the whole element at `e` must be readable, otherwise use
// srvtone_seq_next_in.
const std::uint8_t* srvtone_seq_next(const std::uint8_t* e) {
    const std::uint8_t code = e[0];
    if (code == SRVTONE_SEQ_END) return e;
    if (code != SRVTONE_SEQ_FREQUENCIES) return e + ElementLength(code);
    // Values while they are non-zero, at most 15, then one more (the
    // terminator, or the sixteenth value whatever it holds).
    const std::uint8_t* p = e + 1;
    // With the values 440 and 0 the loop steps over 440 and stops on the zero; the final step of
    // two covers it, so the element is 1 + 2 + 2 = 5 bytes long.
    for (unsigned k = 0; k + 1 < SRVTONE_SEQ_FREQUENCIES_MAX && (p[0] | p[1]) != 0; ++k) p += 2;
    return p + 2;
}

// The bounded walk: -1 for null data, a start at or past the end, or an element that runs over the
// end. An element that ends exactly at `length` is still accepted, and the call after it answers
// -1.
long srvtone_seq_next_in(ToneSequence s, std::uint32_t at) {
    if (!s.data || at >= s.length) return -1;
    const std::uint8_t code = s.data[at];
    if (code == SRVTONE_SEQ_END) return static_cast<long>(at);
    if (code != SRVTONE_SEQ_FREQUENCIES) {
        const std::uint32_t next = at + ElementLength(code);
        return next <= s.length ? static_cast<long>(next) : -1;
    }
    std::uint32_t p = at + 1;
    for (unsigned k = 0; k < SRVTONE_SEQ_FREQUENCIES_MAX; ++k) {
        if (p + 2 > s.length) return -1;
        const bool zero = (s.data[p] | s.data[p + 1]) == 0;
        p += 2;
        if (zero) break;
    }
    return static_cast<long>(p);
}

// Converts the frequency values in place while walking the sequence. A return of
// SRVTONE_SEQ_INVALID may come after earlier values were already converted.
std::uint8_t srvtone_seq_normalize(std::uint8_t* data, std::uint32_t length, int direction) {
    if (data && length >= 4 && std::memcmp(data, "MThd", 4) == 0) return SRVTONE_SEQ_VALID;
    if (!data || length == 0 || data[length - 1] != SRVTONE_SEQ_END) return SRVTONE_SEQ_INVALID;
    bool tables = false;
    std::uint32_t at = 0;
    for (;;) {
        // An end code in the last byte may be another element's argument: for the bytes 10, 11 the
        // walk takes both as one control element, arrives at 2 and fails here.
        if (at >= length) return SRVTONE_SEQ_INVALID;
        if (data[at] == SRVTONE_SEQ_END) break;
        if (data[at] != SRVTONE_SEQ_FREQUENCIES) {
            const long next = srvtone_seq_next_in({data, length}, at);
            if (next < 0) return SRVTONE_SEQ_INVALID;
            at = static_cast<std::uint32_t>(next);
            continue;
        }
        tables = true;
        std::uint32_t p = at + 1;
        for (unsigned k = 0; k < SRVTONE_SEQ_FREQUENCIES_MAX; ++k) {
            if (p + 2 > length) return SRVTONE_SEQ_INVALID;
            std::uint16_t v;
            if (direction == SRVTONE_SEQ_TO_WIRE) {
                // Values follow a one-byte code and may lie at an odd address, hence the copy. 440
                // (0x01B8) is written to the wire as 0x01, 0xB8.
                std::memcpy(&v, data + p, 2);
                if (v == 0) break;
                data[p] = static_cast<std::uint8_t>(v >> 8);
                data[p + 1] = static_cast<std::uint8_t>(v);
            } else {
                v = static_cast<std::uint16_t>(data[p] << 8 | data[p + 1]);
                if (v == 0) break;
                std::memcpy(data + p, &v, 2);
            }
            p += 2;
        }
        // The walk goes on at the terminator (two one-byte elements) or after
        // the sixteenth value.
        at = p;
    }
    return tables ? SRVTONE_SEQ_VALID : SRVTONE_SEQ_INVALID;
}
