// The SMS memory server's request unpacking and the SMS server's sub-block
// length reader on arbitrary bytes.
#include "sms_mem_msg_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "kmf_msg.h"
#include "sms_mem_msg.h"

int sms_mem_msg_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // Every request id and a few that are not taken.
    static const std::uint8_t ids[] = {0x00, 0x02, 0x04, 0x06, 0x08, 0x0A, 0x0C, 0x0E, 0x10, 0x12, 0x14,
                                       0x16, 0x18, 0x20, 0x22, 0x24, 0x26, 0x28, 0x2A, 0x01, 0xA0};
    const std::uint8_t id = ids[data[0] % sizeof ids];
    std::vector<std::uint8_t> message(data + 1, data + size);
    if (message.size() > 1) message[1] = id;
    const std::size_t length = message.size();
    const std::uint8_t* m = message.empty() ? nullptr : message.data();

    const std::size_t need = sms_mem_msg_request_length(m, length, id);
    if (need > length) std::abort();
    // A record of exactly the length taken, with a guard byte behind it.
    std::vector<std::uint8_t> record(need + 1, 0xA5);
    const bool ok = sms_mem_msg_unpack(m, length, id, record.data(), need);
    if (ok != (need != 0) || record[need] != 0xA5) std::abort();
    if (ok) {
        if (std::memcmp(record.data(), m, need) != 0) std::abort();
        // The record of a write or write-folder request measures as received,
        // and packs back into the same bytes.
        if (id == SMS_MEM_WRITE_REQ || id == SMS_MEM_FOLDER_WRITE_REQ) {
            if (sms_mem_msg_length(record.data()) != need) std::abort();
            std::uint8_t* packed = sms_mem_msg_pack(id, record.data());
            if (!packed || std::memcmp(packed, m, need) != 0) std::abort();
            CM_KMFMes_Free(packed);
        }
    }
    // A record one byte too small is refused.
    if (need > 0) {
        std::vector<std::uint8_t> small(need, 0x5A);  // need - 1 bytes and a guard
        if (sms_mem_msg_unpack(m, length, id, small.data(), need - 1)) std::abort();
        for (std::uint8_t b : small)
            if (b != 0x5A) std::abort();
    }
    // The sub-blocks of the message after a fixed part of 4 or 8, walked with
    // the SMS server's reader.
    for (std::size_t at : {std::size_t{4}, std::size_t{8}}) {
        while (at < length) {
            const std::size_t n = sms_sb_length(m + at, length - at);
            if (n == 0) break;
            if (n < 2 || n > length - at) std::abort();
            at += n;
        }
    }
    return 0;
}
