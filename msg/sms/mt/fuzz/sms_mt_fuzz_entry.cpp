/*
 * Hands one arbitrary byte string to the reader its first byte selects and aborts when the result
 * breaks a rule that callers depend on. The remaining bytes go to the reader with their exact
 * length, and the block is freed after the switch. A reader may refuse the bytes; that is no
 * failure, because the checks cover what must hold whether it accepts or refuses.
 */
#include "sms_mt_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "os_mem.h"
#include "sms_msg.h"
#include "sms_mt.h"
#include "sms_subblock.h"

namespace {

// Ends the process through abort, so the checks also work in builds where NDEBUG removes assert.
void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

int sms_mt_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 4096) return 0;
    const std::uint8_t which = data[0] % 6;
    // An exact-size copy, so that a read past the message is caught.
    const std::size_t n = size - 1;
    // malloc(0) may return null, which the next line would take for lack of memory; asking for one
    // byte keeps the empty message a tested case.
    auto* m = static_cast<std::uint8_t*>(std::malloc(n ? n : 1));
    if (!m) return 0;
    if (n) std::memcpy(m, data + 1, n);
    const auto length = static_cast<std::uint32_t>(n);
    switch (which) {
    case 0:
    case 1: {
        const SmsMtDecision d = smsmt_new_message_decide(m, length, which == 1);
        if (d.what != SmsMtNew::nothing) {
            Check(length >= 9);
            const std::uint8_t type = m[8];
            Check(d.what != SmsMtNew::notify || type == 0 || type == 4);
            Check(d.what != SmsMtNew::class0 || type == 0);
            Check(d.what != SmsMtNew::report || type == 1);
            // The location is big-endian: bytes 0x01 0x02 give 0x0102.
            Check(d.location == static_cast<std::uint16_t>(m[4] << 8 | m[5]));
        }
        break;
    }
    case 2: {
        SmsMtFolderTable t;
        if (smsmt_folder_table_read(m, length, &t)) {
            Check(t.count <= SMSMT_FOLDERS_MAX);
            for (std::uint8_t i = 0; i < t.count; ++i) {
                bool terminated = false;
                for (std::size_t c = 0; c < SMSMT_FOLDER_NAME_UNITS; ++c) terminated = terminated || t.names[i][c] == 0;
                Check(terminated);
            }
        } else {
            Check(t.count == 0);
        }
        break;
    }
    case 3: {
        SmsMtIndexList l;
        const bool ok = smsmt_index_list_read(m, length, &l);
        Check(l.count <= SMSMT_INDEXES_MAX);
        Check(ok || l.count == 0);
        // Six bytes come before the indexes of two bytes each, so a count of 3 needs a length of
        // at least 12.
        Check(!ok || 6u + 2u * l.count <= length);
        break;
    }
    case 4: {
        std::uint8_t* reply = nullptr;
        SmsMessageHeader* header = nullptr;
        const bool ok = sms_reply_header_get(m, length, &reply, &header);
        Check(ok == (header != nullptr));
        break;
    }
    default: {
        std::uint8_t status = 0;
        SmsMessage* msg = nullptr;
        SmsEmailFields* email = nullptr;
        if (sms_msg_from_cread_reply(m, length, &status, &msg, &email)) Check(msg != nullptr);
        sms_email_fields_free(email);
        sms_msg_free(msg);
        break;
    }
    }
    std::free(m);
    return 0;
}
