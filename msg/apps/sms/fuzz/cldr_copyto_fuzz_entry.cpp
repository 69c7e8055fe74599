#include "cldr_copyto_fuzz_entry.h"

#include <cstdlib>
#include <cstring>

#include "CalendarServer.h"
#include "kmf_msg.h"
#include "sm_runtime.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

int cldr_copyto_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 0xFFF0) return 0;
    const std::uint8_t which = data[0];
    const auto n = static_cast<std::uint32_t>(size - 1);
    std::uint8_t* m = CM_KMFMes_Alloc(n ? n : 1);
    if (!m) return 0;
    if (n) std::memcpy(m, data + 1, n);
    const std::uint32_t available = n;
    if (which % 3 == 0 || which % 3 == 1) {
        CldrNoteResp r{};
        const bool ok = which % 3 == 0 ? cldr_kmf_note_id_resp_unpack(m, available, &r)
                                       : cldr_kmf_note_write_resp_unpack(m, available, &r);
        Check(ok || (r.status == 0 && r.note_id == 0));
        Check(!ok || available >= 7);
    } else {
        CldrNote note{};
        if (cldr_kmf_note_write_req_unpack(m, available, &note)) {
            Check(note.text_length <= CLDR_NOTE_TEXT_MAX);
            // Packed again, the note gives back the bytes it came from.
            std::uint8_t* again = cldr_kmf_note_write_req_pack(&note);
            if (again) {
                const std::uint32_t length = CLDR_NOTE_WRITE_HEADER + 2u * note.text_length;
                Check(length <= available && std::memcmp(again, m, length) == 0);
                CM_KMFMes_Free(again);
            }
            SM_Free(note.text);
        }
    }
    CM_KMFMes_Free(m);
    return 0;
}
