// The calendar's replies as the calendar packs them, for the tests that
// play the calendar.
#pragma once

#include <cstdint>
#include <vector>

#include "cldr_msg.h"
#include "versit_test_text.h"

namespace versit_test {

// The note list reply: `ids` of `total` notes with `status`.
inline Bytes ListReply(std::uint8_t status, const std::vector<std::uint32_t>& ids, std::uint32_t total) {
    cldr_note_ids_resp r{};
    r.transaction = 12;
    r.status = status;
    r.count = static_cast<std::uint8_t>(ids.size());
    r.total = total;
    r.ids = const_cast<std::uint32_t*>(ids.data());
    return Take(cldr_kmf_note_ids_resp_pack(CLDR_NOTE_IDS_RESP, &r));
}

}  // namespace versit_test
