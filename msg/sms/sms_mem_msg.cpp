// The SMS memory server's messages: request records from received requests,
// messages from reply records.
#include "sms_mem_msg.h"

#include <cstdio>
#include <cstring>

#include "SimTrace.h"
#include "kmf_msg.h"

namespace {

// Received requests come from other tasks: a bad one is logged, folded with
// the others of its kind, and dropped.
void Refuse(const std::uint8_t* message, std::size_t length, std::uint8_t id, const char* why) {
    char line[128];
    std::snprintf(line, sizeof line, "SMS memory request 0x%02X (tid %u) of %zu bytes: %s, dropped", id,
                  length ? message[0] : 0u, length, why);
    SimTraceWriteFolded("sms memory request refused", line);
}

// The position where the sub-block count of a request or reply of that id
// stands, or 0 when it has no sub-blocks.
std::size_t CountAt(std::uint8_t id) {
    switch (id) {
    case SMS_MEM_WRITE_REQ: return 7;
    case SMS_MEM_FOLDER_WRITE_REQ: return 2;
    case SMS_MEM_WRITE_RESP:
    case SMS_MEM_READ_RESP:
    case SMS_MEM_CONCAT_READ_RESP: return 11;
    case SMS_MEM_STATUS_RESP:
    case SMS_MEM_HEADER_RESP:
    case SMS_MEM_FOLDER_WRITE_RESP:
    case SMS_MEM_FOLDERS_READ_RESP: return 3;
    default: return 0;
    }
}

// The length of a sub-block by its header: a long one by its 16-bit length.
std::size_t SubBlockLength(const std::uint8_t* sb) {
    return sb[0] == SMS_MEM_SB_LONG ? sms_be16(sb + 2) : sb[1];
}

}  // namespace

bool sms_mem_msg_is_request(std::uint8_t id) {
    if (id & 1 || id > SMS_MEM_LAST_REQ) return false;
    return id != 0x0A && (id < 0x1A || id > 0x1E);
}

std::size_t sms_mem_msg_fixed_length(std::uint8_t id) {
    switch (id) {
    case SMS_MEM_WRITE_REQ:
    case SMS_MEM_READ_REQ:
    case SMS_MEM_ERASE_REQ:
    case SMS_MEM_ERASE_SELECTION_REQ:
    case SMS_MEM_BROWSE_REQ:
    case SMS_MEM_HEADER_REQ:
    case SMS_MEM_MOVE_REQ:
    case SMS_MEM_CONCAT_BROWSE_REQ:
    case SMS_MEM_CONCAT_READ_REQ:
    case SMS_MEM_CONCAT_ERASE_REQ:
    case SMS_MEM_CONCAT_MOVE_REQ: return SMS_MEM_FIXED_LENGTH;
    case SMS_MEM_FOLDER_WRITE_REQ:
    case SMS_MEM_FOLDERS_READ_REQ:
    case SMS_MEM_FOLDER_ERASE_REQ: return SMS_MEM_SHORT_LENGTH;
    case SMS_MEM_RENAME_REQ:
    case SMS_MEM_CONCAT_RENAME_REQ: return SMS_MEM_RENAME_LENGTH;
    default: return 0;
    }
}

std::size_t sms_mem_msg_request_length(const std::uint8_t* message, std::size_t length, std::uint8_t id) {
    const std::size_t fixed = sms_mem_msg_fixed_length(id);
    if (fixed == 0) return 0;
    if (!message || length < fixed) {
        Refuse(message, message ? length : 0, id, "shorter than its fixed part");
        return 0;
    }
    const std::size_t count_at = CountAt(id);
    const unsigned count = count_at ? message[count_at] : 0u;
    std::size_t at = fixed;
    for (unsigned i = 0; i < count; ++i) {
        const bool wide = at < length && message[at] == SMS_MEM_SB_LONG;
        const std::size_t head = wide ? SMS_MEM_LONG_SB_FIXED : 2;
        if (length - at < head) {
            Refuse(message, length, id, "a sub-block passes its end");
            return 0;
        }
        const std::size_t n = SubBlockLength(message + at);
        if (n < head) {
            Refuse(message, length, id, "a sub-block shorter than its header");
            return 0;
        }
        if (n > length - at) {
            Refuse(message, length, id, "a sub-block passes its end");
            return 0;
        }
        at += n;
    }
    return at;
}

bool sms_mem_msg_unpack(const std::uint8_t* message, std::size_t length, std::uint8_t id, std::uint8_t* record,
                        std::size_t capacity) {
    const std::size_t n = sms_mem_msg_request_length(message, length, id);
    if (n == 0) return false;
    if (!record || n > capacity) {
        Refuse(message, length, id, "larger than the record");
        return false;
    }
    std::memcpy(record, message, n);
    return true;
}

std::size_t sms_mem_msg_length(const std::uint8_t* record) {
    std::size_t fixed = 0;
    switch (record[1]) {
    case SMS_MEM_WRITE_REQ: fixed = SMS_MEM_FIXED_LENGTH; break;
    case SMS_MEM_WRITE_RESP:
    case SMS_MEM_READ_RESP:
    case SMS_MEM_CONCAT_READ_RESP: fixed = SMS_MEM_REPLY_FIXED_LENGTH; break;
    case SMS_MEM_ERASE_RESP:
    case SMS_MEM_ERASE_SELECTION_RESP:
    case SMS_MEM_FOLDER_ERASE_RESP:
    case SMS_MEM_CONCAT_ERASE_RESP: return SMS_MEM_SHORT_LENGTH;
    case SMS_MEM_STATUS_RESP:
    case SMS_MEM_HEADER_RESP:
    case SMS_MEM_FOLDER_WRITE_RESP:
    case SMS_MEM_FOLDERS_READ_RESP:
    case SMS_MEM_FOLDER_WRITE_REQ: fixed = SMS_MEM_SHORT_LENGTH; break;
    case SMS_MEM_BROWSE_RESP:
    case SMS_MEM_CONCAT_BROWSE_RESP: return SMS_MEM_BROWSE_LENGTH;
    case SMS_MEM_RENAME_RESP:
    case SMS_MEM_CONCAT_RENAME_RESP: return SMS_MEM_RENAME_LENGTH;
    case SMS_MEM_MOVE_RESP:
    case SMS_MEM_CONCAT_MOVE_RESP:
    case SMS_MEM_REFERENCE_RESP: return SMS_MEM_FIXED_LENGTH;
    default: return 0;
    }
    std::size_t at = fixed;
    const unsigned count = record[CountAt(record[1])];
    for (unsigned i = 0; i < count; ++i) at += SubBlockLength(record + at);
    return at;
}

std::uint8_t* sms_mem_msg_pack(std::uint8_t id, const std::uint8_t* record) {
    const std::size_t n = record[1] == id ? sms_mem_msg_length(record) : 0;
    if (n == 0 || n > 0xFFFD) {
        char line[96];
        std::snprintf(line, sizeof line, "SMS memory message 0x%02X (record 0x%02X) of length %zu not packed", id,
                      record[1], n);
        SimTraceWriteFolded("sms memory message not packed", line);
        return nullptr;
    }
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(n));
    if (m) std::memcpy(m, record, n);
    return m;
}

std::uint8_t* sms_mem_msg_pack_long(const std::uint8_t* header, const std::uint8_t* long_sb) {
    const std::size_t sb = sms_be16(long_sb + 2);
    const std::size_t n = SMS_MEM_REPLY_FIXED_LENGTH + sb;
    if (n > 0xFFFD) return nullptr;
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(n));
    if (!m) return nullptr;
    std::memcpy(m, header, SMS_MEM_REPLY_FIXED_LENGTH);
    std::memcpy(m + SMS_MEM_REPLY_FIXED_LENGTH, long_sb, sb);
    return m;
}

std::uint8_t* sms_mem_not_supported_pack(std::uint8_t tid, std::uint8_t refused) {
    std::uint8_t* m = CM_KMFMes_Alloc(SMS_NOT_SUPPORTED_LENGTH);
    if (!m) return nullptr;
    const std::uint8_t reply[SMS_NOT_SUPPORTED_LENGTH] = {tid, SMS_COMMON, SMS_COMMON_NOT_SUPPORTED, refused, 0, 0, 0, 0};
    std::memcpy(m, reply, sizeof reply);
    return m;
}
