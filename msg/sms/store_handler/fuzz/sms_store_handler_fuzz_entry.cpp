/*
 * Turns one fuzz input into one reply, hands it to the matching reader and aborts if a reader
 * reports failure yet leaves a nonzero value.
 */
#include "sms_store_handler_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "sms_msg.h"
#include "sms_store_handler.h"

int sms_store_handler_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const std::uint8_t kIds[4] = {0x09, 0x0D, 0x23, 0x2B};
    // Any first byte maps to an id: 6 % 4 = 2 gives 0x23.
    const std::uint8_t id = kIds[data[0] % 4];
    // The reply in a block of its own size, so that a read past it is seen.
    std::vector<std::uint8_t> reply(data + 1, data + size);
    if (reply.size() > 1) reply[1] = id;
    const auto n = static_cast<std::uint32_t>(reply.size());
    // A one-byte input leaves no reply, so the readers get null with length 0.
    const std::uint8_t* p = n ? reply.data() : nullptr;
    // Nonzero at first, so a reader that fails without clearing its output trips the abort.
    std::uint16_t value = 0xFFFF;
    switch (id) {
    case 0x09:
        if (!smshndlr_status_free(p, n, &value) && value != 0) std::abort();
        break;
    case 0x0D:
        if (!smshndlr_browse_count(p, n, &value) && value != 0) std::abort();
        break;
    case 0x2B:
        if (!smshndlr_reference(p, n, &value) && value != 0) std::abort();
        break;
    default:
        // Only 0x23 gets here; the returned message is the caller's to free.
        if (SmsMessage* m = smshndlr_read_reply(p, n)) {
            if (m->text) (void)ucs2_strlen(m->text);
            sms_msg_free(m);
        }
        break;
    }
    return 0;
}
