// The vCalendar messages' status and data formats, the field-use table and
// the byte helpers the note formats share.
#include "vcs_cal_msg.h"

#include <cstring>
#include <initializer_list>

#include "SimTrace.h"
#include "kmf_msg.h"
#include "mon_trace.h"
#include "os_mem.h"
#include "vcs_cal_msg_bytes.h"

namespace vcs_cal {

// Needs 2 * n writable bytes at p and, unless text is null, n readable units; it does not stop at
// a terminator. The null case depends on NewMessage having zeroed the payload.
void PutText(std::uint8_t* p, const ucs2_char* text, std::uint32_t n) {
    if (!text) return;  // the message is zeroed already
    for (std::uint32_t i = 0; i < n; ++i) Put16(p + 2 * i, text[i]);
}

// Null means either an empty text or a failed allocation, and `ok` tells them apart. It is never
// set to true here, so the caller starts it at true and can pass the same flag through several
// calls, as GetNote does.
ucs2_char* GetText(const std::uint8_t* p, std::uint32_t n, bool* ok) {
    if (n == 0) return nullptr;
    // One unit more than n for the terminator: 3 characters take 8 bytes.
    auto* text = static_cast<ucs2_char*>(os_block_alloc(2 * (n + 1)));
    if (!text) {
        *ok = false;
        return nullptr;
    }
    for (std::uint32_t i = 0; i < n; ++i) text[i] = Get16(p + 2 * i);
    text[n] = 0;
    return text;
}

std::uint8_t* NewMessage(std::uint32_t n) {
    // The packers leave the size limit to this test: 65533 bytes pass, 65534 give null.
    if (n > SRVVCS_PAYLOAD_MAX) return nullptr;
    std::uint8_t* m = CM_KMFMes_Alloc(n);
    // The packers write just the bytes they have values for. Reserved bytes, missing texts and
    // missing blocks go out as 0 because of this.
    if (m) std::memset(m, 0, n);
    return m;
}

std::uint32_t Available(const std::uint8_t* message) { return kmf_payload_available(message); }

void Drop(const char* what, const std::uint8_t* message, std::uint32_t need, std::uint32_t available) {
    // Byte 1 is read as the id when at least two bytes are there; a shorter message is logged with
    // id 0.
    SimTraceWritef("vcs_cal_msg: %s: message 0x%02X of %u bytes needs %u: dropped\n", what,
                   available >= 2 ? message[1] : 0u, available, need);
}

}  // namespace vcs_cal

using namespace vcs_cal;

namespace {

// Trace points of the status format.
constexpr mon_trace_id_t kTraceStatusPack = 0x430062;
constexpr mon_trace_id_t kTraceStatusUnpack = 0x430063;
constexpr mon_trace_id_t kTraceStatusNew = 0x430064;
constexpr mon_trace_id_t kTraceStatusFree = 0x430065;

// Data message offsets.
constexpr std::size_t kDataLength = 2, kDataKind = 4;

}  // namespace

// ---- Status ----

std::uint8_t* srvvcs_status_msg_pack(std::uint8_t id, const SrvvcsStatus* record) {
    mon_trace_id(kTraceStatusPack);
    if (!record) return nullptr;
    std::uint8_t* m = NewMessage(SRVVCS_STATUS_MSG_SIZE);
    if (!m) return nullptr;
    m[0] = record->tid;
    // The id comes from the argument; the record's own id is ignored when packing.
    m[1] = id;
    m[2] = record->status;
    return m;
}

bool srvvcs_status_msg_unpack(const std::uint8_t* message, SrvvcsStatus* record) {
    mon_trace_id(kTraceStatusUnpack);
    if (!message || !record) return false;
    const std::uint32_t available = Available(message);
    if (available < SRVVCS_STATUS_MSG_SIZE) {
        Drop("status cut short", message, SRVVCS_STATUS_MSG_SIZE, available);
        Clear(record);
        return false;
    }
    record->tid = message[0];
    record->id = message[1];
    record->status = message[2];
    return true;
}

SrvvcsStatus* srvvcs_status_msg_new() {
    mon_trace_id(kTraceStatusNew);
    auto* r = static_cast<SrvvcsStatus*>(os_block_alloc(sizeof(SrvvcsStatus)));
    if (r) Clear(r);
    return r;
}

void srvvcs_status_msg_free(SrvvcsStatus** record) {
    mon_trace_id(kTraceStatusFree);
    if (!record || !*record) return;
    os_block_dealloc(*record);
    *record = nullptr;
}

// ---- Data ----

std::uint8_t* srvvcs_data_msg_pack(std::uint8_t id, const SrvvcsData* record) {
    if (!record) return nullptr;
    // The sum is 32 bits wide, so a large 16-bit length cannot wrap. With the 8-byte head, data of
    // more than 65525 bytes is refused by NewMessage.
    std::uint8_t* m = NewMessage(SRVVCS_DATA_HEAD_SIZE + record->length);
    if (!m) return nullptr;
    m[0] = record->tid;
    m[1] = id;
    Put16(m + kDataLength, record->length);
    // Kind does not survive a round trip when it is 0: the receiver unpacks 3.
    m[kDataKind] = record->kind == 0 ? SRVVCS_DATA_KIND_DEFAULT : record->kind;
    if (record->data && record->length) std::memcpy(m + SRVVCS_DATA_HEAD_SIZE, record->data, record->length);
    return m;
}

bool srvvcs_data_msg_unpack(const std::uint8_t* message, SrvvcsData* record) {
    if (!message || !record) return false;
    const std::uint32_t available = Available(message);
    // Clearing does not free: a record that still held data would lose its pointer here.
    Clear(record);
    if (available < SRVVCS_DATA_HEAD_SIZE) {
        Drop("data head cut short", message, SRVVCS_DATA_HEAD_SIZE, available);
        return false;
    }
    const std::uint16_t length = Get16(message + kDataLength);
    // The head was checked above, so the subtraction cannot wrap. With 20 bytes available 12 are
    // left for data, and a claimed length of 13 is dropped.
    if (available - SRVVCS_DATA_HEAD_SIZE < length) {
        Drop("data cut short", message, SRVVCS_DATA_HEAD_SIZE + length, available);
        return false;
    }
    std::uint8_t* data = nullptr;
    if (length) {
        data = static_cast<std::uint8_t*>(os_block_alloc(length));
        if (!data) {
            Drop("no memory for the data", message, SRVVCS_DATA_HEAD_SIZE + length, available);
            return false;
        }
        std::memcpy(data, message + SRVVCS_DATA_HEAD_SIZE, length);
    }
    // The fields are set after the last step that can fail, which is why a failed unpack leaves
    // the record zeroed. The copied data now belongs to the record and goes with
    // srvvcs_data_msg_free.
    record->tid = message[0];
    record->id = message[1];
    record->length = length;
    record->kind = message[kDataKind];
    record->data = data;
    return true;
}

SrvvcsData* srvvcs_data_msg_new() {
    auto* r = static_cast<SrvvcsData*>(os_block_alloc(sizeof(SrvvcsData)));
    if (r) Clear(r);
    return r;
}

void srvvcs_data_msg_free(SrvvcsData** record) {
    if (!record || !*record) return;
    // The data goes first, as its pointer is read from the record. Clearing the caller's pointer
    // afterwards makes a second call do nothing.
    os_block_dealloc((*record)->data);
    os_block_dealloc(*record);
    *record = nullptr;
}

// ---- Field use ----

void srvvcs_msg_fields_init(std::uint16_t note_type, std::uint8_t* flags) {
    // `flags` must have room for SRVVCS_FIELD_FLAGS bytes; the highest index set below is 14.
    if (!flags) return;
    std::memset(flags, 0, SRVVCS_FIELD_FLAGS);
    const auto set = [flags](std::initializer_list<unsigned> which) {
        for (unsigned f : which) flags[f] = 1;
    };
    // The type is compared as a whole, not bit by bit: 0x003 matches no case and leaves all flags
    // 0.
    switch (note_type) {
    case 0x001: set({2, 3, 4, 8, 9}); break;
    case 0x002: set({0, 2, 8, 9, 10}); break;
    case 0x004: set({1, 9, 10}); break;
    case 0x008: set({6, 7, 8, 9}); break;
    case 0x040: set({3, 9, 11, 12, 13, 14}); break;
    case 0x200: set({2, 5, 8, 9, 10}); break;
    default: break;
    }
}
