/*
 * Feeds one input to the low-range unpacks and translations as a message payload, and aborts when
 * a translated id is not the expected one. The request translation's result is passed back through
 * the reply translation under the request's own id; the raw input is then also taken as a reply
 * and as an alarm indication. Each message obtained is freed here.
 */
#include "cldr_lowrange_fuzz_entry.h"

#include <cstdlib>
#include <cstring>

#include "cldr_lowrange.h"
#include "kmf_msg.h"

int cldr_lowrange_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size > 4000) return 0;
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(size));
    if (!m) return 0;
    if (size) std::memcpy(m, data, size);
    // Every type's unpack over the same bytes (byte 1 set to each id).
    std::uint8_t* copy = CM_KMFMes_Alloc(static_cast<std::uint32_t>(size));
    if (copy && size >= 2) {
        // The ids are written into a second message so that `m` keeps the input's own byte 1 for
        // the translations below.
        std::memcpy(copy, data, size);
        for (unsigned id = 0; id < 0x46; ++id) {
            copy[1] = static_cast<std::uint8_t>(id);
            (void)cldr_lr_unpack_check(copy);
        }
    }
    if (copy) CM_KMFMes_Free(copy);
    CldrLrListQuery q{};
    (void)cldr_lr_list_query(m, &q);
    const std::uint32_t ids[] = {1, 2, 0xFFFE, 7};
    const std::uint16_t types[] = {1, 0x0200, 4, 0x0020};
    const CldrLrState state{ids, types, 4, size > 0 ? data[0] : 0u};
    std::uint8_t* high = cldr_lr_request_translate(m, &state);
    if (high) {
        // A translated request must have had an id byte; this also makes the read of data[1] below
        // valid.
        if (size < 2 || cldr_lr_high_id(data[1]) != high[1]) std::abort();
        // The high-range bytes taken as the reply, to reach every reply path.
        std::uint8_t* low = cldr_lr_reply_translate(high, data[1]);
        if (low) CM_KMFMes_Free(low);
        CM_KMFMes_Free(high);
    }
    if (size >= 2) {
        // The first byte picks the request id the reply is for: 0x47 gives 0x47 % 0x46 = 1, so a
        // translated reply must carry id 2.
        std::uint8_t* low = cldr_lr_reply_translate(m, data[0] % 0x46);
        if (low) {
            if (low[1] != static_cast<std::uint8_t>(data[0] % 0x46 + 1)) std::abort();
            CM_KMFMes_Free(low);
        }
        std::uint8_t* ind = cldr_lr_alarm_ind_copy(m);
        if (ind) CM_KMFMes_Free(ind);
    }
    CM_KMFMes_Free(m);
    return 0;
}
