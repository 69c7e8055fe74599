/*
 * Feeds arbitrary bytes to the calendar message unpackers and aborts when a result contradicts the
 * input. The first byte modulo 3 picks the reader, and the rest is copied into a message block of
 * that length. An accepted note is packed again and compared with the bytes it was read from.
 */
#include "cldr_copyto_fuzz_entry.h"

#include <cstdlib>
#include <cstring>

#include "cldr_msg.h"
#include "kmf_msg.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

int cldr_copyto_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 0xFFF0) return 0;
    const std::uint8_t which = data[0];
    const auto n = static_cast<std::uint32_t>(size - 1);
    std::uint8_t* m = CM_KMFMes_Alloc(n);
    if (!m) return 0;
    if (n) std::memcpy(m, data + 1, n);
    const std::uint32_t available = n;
    if (which % 3 == 0 || which % 3 == 1) {
        // 0x96 and 0x66 share one 12-byte layout.
        cldr_note_id_resp r{};
        cldr_note_write_resp w{};
        const bool ok = which % 3 == 0 ? cldr_kmf_note_id_resp_unpack(m, &r) : cldr_kmf_note_write_resp_unpack(m, &w);
        // A refused answer must leave its structure zeroed; the structure not in use is still zero
        // from its initialisation.
        Check(ok || (r.status == 0 && r.note_id == 0 && w.status == 0 && w.note_id == 0));
        // Length alone decides: size 13 gives n 12 and must be accepted, size 12 gives n 11 and
        // must be refused.
        Check(ok == (available >= 12));
    } else {
        CldrNote note{};
        if (cldr_kmf_note_write_req_unpack(m, &note)) {
            // Packed again, the note gives back the bytes it came from.
            std::uint8_t* again = cldr_kmf_note_write_req_pack(m[1], &note);
            Check(again != nullptr);
            const std::uint32_t length = cldr_note_write_req_length(&note);
            // Bytes behind the note's own length are ignored, so only that many are compared.
            Check(length <= available && CM_KMFMes_GetLength(again) == length && std::memcmp(again, m, length) == 0);
            CM_KMFMes_Free(again);
            cldr_note_write_req_clean(&note);
        } else {
            Check(available < CLDR_NOTE_FIXED || cldr_note_write_req_length(&note) == CLDR_NOTE_FIXED);
        }
    }
    CM_KMFMes_Free(m);
    return 0;
}
