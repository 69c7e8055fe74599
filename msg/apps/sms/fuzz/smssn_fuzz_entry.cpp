/*
 * Hands one reply to the notifier's reader that the first byte selects and aborts when the result
 * claims more than the reply can support.
 */
#include "smssn_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "smssn_read.h"

int smssn_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t n = size - 1;
    // With n 0 one byte is still allocated, while the reader is told the length is 0.
    std::unique_ptr<std::uint8_t[]> reply(new std::uint8_t[n ? n : 1]);
    if (n) std::memcpy(reply.get(), data + 1, n);
    const std::uint8_t* r = reply.get();
    switch (data[0]) {
        case 0: {
            const SmssnStatusInfo s = smssn_status_read(r, n);
            if (s.all_full && s.status != SmssnStatus::Ready) std::abort();
            // The length is tested first, so r[2] is read only when the reply has it.
            if (s.status == SmssnStatus::Ready && (n < 4 || r[2] != 0)) std::abort();
            break;
        }
        case 1: {
            // The fields start non-zero so that a reader which reports no news without clearing
            // them is caught.
            SmssnCounts c{0xFFFF, 0xFFFF};
            const bool news = smssn_count_read(r, n, &c);
            if (news != (c.count != 0)) std::abort();
            if (!news && c.second != 0) std::abort();
            if (news && (n < 8 || r[2] != 0)) std::abort();
            break;
        }
        default: {
            const SmssnStored s = smssn_stored_read(r, n);
            if (s != SmssnStored::Failed && (n < 12 || r[2] != 0)) std::abort();
            break;
        }
    }
    return 0;
}
