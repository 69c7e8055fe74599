// The action commands' readers of the card's TPDU and of the SMS and call
// servers' answers under arbitrary input.
#include "simatk_act_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "cm_commgr.h"
#include "kmf_msg.h"
#include "simatk_app_actions.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// The values the SMS reader may give as the first byte of its pair, whatever the input.
bool Known(std::uint8_t result) {
    return result == 0x00 || result == 0x20 || result == 0x21 || result == 0x35;
}

}  // namespace

int simatk_act_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t which = data[0] % 4;
    const std::size_t n = size - 1;
    // A heap block of its own lets a memory checker catch reads past the input's end, which the
    // fuzzer's larger buffer could hide.
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[n ? n : 1]);
    if (n) std::memcpy(copy.get(), data + 1, n);
    const std::uint8_t* p = copy.get();
    switch (which) {
    case 0: {
        if (n < 1) return 0;
        static const std::uint8_t kCentre[] = {3, 0x91, 0x44, 0x77};
        std::uint8_t* m = simatk_act_sms_request(p + 1, static_cast<std::uint32_t>(n - 1), kCentre, sizeof kCentre,
                                                 (p[0] & 1) != 0);
        if (m) {
            const std::uint32_t length = kmf_payload_available(m);
            // m[9] counts the bytes from offset 8 on, so m[9] = 20 means 28 in all.
            Check(length >= 16 && m[1] == 0x02 && length == 16u + m[9] - 8u);
            // The sub-blocks' lengths add up to the message.
            std::uint32_t at = 16;
            // m[15] is the number of sub-blocks, and each one's second byte is its length.
            // Sub-blocks of 4 and 8 bytes go from 16 to 20 to 28. The bound is tested first, so
            // the length byte is read only inside the message.
            for (std::uint8_t i = 0; i < m[15]; ++i) {
                Check(at + 2 <= length && m[at + 1] >= 4);
                at += m[at + 1];
            }
            Check(at == length);
            CM_KMFMes_Free(m);
        }
        break;
    }
    case 1: {
        std::uint8_t pair[2];
        simatk_act_sms_result(p, static_cast<std::uint32_t>(n), pair);
        Check(Known(pair[0]));
        break;
    }
    case 2: {
        bool any = false;
        const std::uint8_t id = simatk_act_call_busy(p, static_cast<std::uint32_t>(n), &any);
        // A non-zero id must come with `any` set, but `any` with id 0 is accepted.
        Check(id == 0 || any);
        break;
    }
    default: {
        std::uint8_t type, cause, diagnostic;
        // The outputs aren't checked, so this case finds only faults inside the reader itself.
        simatk_act_call_terminated(p, static_cast<std::uint32_t>(n), &type, &cause, &diagnostic);
        break;
    }
    }
    return 0;
}
