// The tone server's messages: the client's pack and unpack routines.
#include <cstring>

#include "host/fatal.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "srvtone.h"

namespace {

void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    Put16(p, static_cast<std::uint16_t>(v >> 16));
    Put16(p + 2, static_cast<std::uint16_t>(v));
}
std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
std::uint32_t Get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(Get16(p)) << 16 | Get16(p + 2);
}

// A cleared message of `size` bytes with its transaction and message ids.
std::uint8_t* New(std::uint32_t size, std::uint8_t tid, std::uint8_t id) {
    std::uint8_t* m = CM_KMFMes_Alloc(size);
    if (!m) return nullptr;
    std::memset(m, 0, size);
    m[0] = tid;
    m[1] = id;
    return m;
}

// A handle, tone type message {tid, id, 16-bit, byte}, padded to `size`.
std::uint8_t* HandleType(std::uint32_t size, std::uint8_t tid, std::uint8_t id, std::uint16_t v, std::uint8_t b) {
    std::uint8_t* m = New(size, tid, id);
    if (!m) return nullptr;
    Put16(m + 2, v);
    m[4] = b;
    return m;
}

// The payload's readable length, 0 for no message.
std::uint32_t Available(const std::uint8_t* m) { return m ? kmf_payload_available(m) : 0; }

void PutName(std::uint8_t* p, const std::uint16_t* name, unsigned units) {
    for (unsigned i = 0; i < units; ++i) Put16(p + 2 * i, name ? name[i] : 0);
}

}  // namespace

// ---- Requests ----

std::uint8_t* srvtone_kmf_tone_play_req_pack(const TonePlayReq* r) {
    const ToneSubBlock* block = nullptr;
    if (r->sub_block_count == 1) {
        if (HOST_CHECK(r->SubBlock != nullptr) &&
            (r->SubBlock->SubBlockId == TONE_SB_TONE_SEQUENCE ||
             (host::assert_report("msg->SubBlock->SubBlockId==TONE_SB_TONE_SEQUENCE", __FILE__, __LINE__), false)))
            block = r->SubBlock;
    } else if (r->sub_block_count != 0) {
        host::assert_report("msg->NoOfSubBlocks<=1", __FILE__, __LINE__);
    }
    const std::uint16_t length = block ? block->length : 0;
    const std::uint32_t size = 16u + (block ? 6u + length : 0u);
    std::uint8_t* m = New(size, r->tid, TONE_PLAY_REQ);
    if (!m) return nullptr;
    Put16(m + 2, r->tone_id);
    m[4] = r->tone_type;
    m[5] = r->repeat;
    Put16(m + 6, r->flags);
    m[8] = r->volume;
    m[9] = r->priority;
    m[10] = static_cast<std::uint8_t>(r->transposition);
    m[11] = r->note_value;
    // A refused sub-block is left out; a count above 1 goes as it is.
    m[15] = (r->sub_block_count == 1 && !block) ? 0 : r->sub_block_count;
    if (block) {
        m[16] = TONE_SB_TONE_SEQUENCE;
        Put16(m + 18, static_cast<std::uint16_t>(length + 6));
        Put16(m + 20, length);
        if (length && block->data) {
            std::memcpy(m + 22, block->data, length);
            srvtone_seq_normalize(m + 22, length, SRVTONE_SEQ_TO_WIRE);
        }
    }
    return m;
}

std::uint8_t* srvtone_kmf_tone_stop_req_pack(std::uint8_t tid, std::uint16_t handle, std::uint8_t tone_type) {
    return HandleType(8, tid, TONE_STOP_REQ, handle, tone_type);
}

std::uint8_t* srvtone_kmf_tone_list_req_pack(const ToneListReq* r) {
    std::uint8_t* m = HandleType(8, r->tid, TONE_LIST_REQ, r->tone_id, r->tone_type);
    if (m) m[5] = r->options;
    return m;
}

std::uint8_t* srvtone_kmf_tone_save_req_pack(const ToneSaveReq* r) {
    const unsigned n = r->name_length;
    const std::uint32_t size = 8u + 2u * n + r->data_length;
    std::uint8_t* m = New(size, r->tid, TONE_SAVE_REQ);
    if (!m) return nullptr;
    Put16(m + 2, r->tone_id);
    m[4] = r->tone_type;
    m[5] = static_cast<std::uint8_t>(n);
    PutName(m + 6, r->name, n);
    std::uint8_t* data = m + 6 + 2 * n;
    Put16(data, r->data_length);
    if (r->data_length && r->data) {
        std::memcpy(data + 2, r->data, r->data_length);
        srvtone_seq_normalize(data + 2, r->data_length, SRVTONE_SEQ_TO_WIRE);
    }
    return m;
}

std::uint8_t* srvtone_kmf_tone_delete_req_pack(std::uint8_t tid, std::uint16_t tone_id) {
    std::uint8_t* m = New(4, tid, TONE_DELETE_REQ);
    if (m) Put16(m + 2, tone_id);
    return m;
}

std::uint8_t* srvtone_kmf_tone_get_req_pack(std::uint8_t tid, std::uint16_t tone_id) {
    std::uint8_t* m = New(4, tid, TONE_GET_REQ);
    if (m) Put16(m + 2, tone_id);
    return m;
}

std::uint8_t* srvtone_kmf_tune_play_req_pack(const TunePlayReq* r) {
    std::uint8_t* m = New(20, r->tid, TUNE_PLAY_REQ);
    if (!m) return nullptr;
    Put16(m + 2, r->source_category);
    Put32(m + 4, r->source_number);
    m[8] = r->format;
    m[9] = r->keep_format;
    m[10] = r->tone_type;
    m[11] = r->repeat;
    Put16(m + 12, r->flags);
    m[14] = r->volume;
    m[15] = r->priority;
    m[16] = static_cast<std::uint8_t>(r->transposition);
    return m;
}

std::uint8_t* srvtone_kmf_tune_stop_req_pack(std::uint8_t tid, std::uint16_t handle, std::uint8_t tone_type) {
    return HandleType(8, tid, TUNE_STOP_REQ, handle, tone_type);
}

std::uint8_t* srvtone_kmf_tone_volume_req_pack(const ToneVolumeReq* r) {
    std::uint8_t* m = HandleType(8, r->tid, TONE_VOLUME_REQ, r->handle, r->tone_type);
    if (m) m[5] = r->volume;
    return m;
}

std::uint8_t* srvtone_kmf_tone_save_part_req_pack(const ToneSavePartReq* r) {
    const unsigned n = r->name_length;
    const std::uint32_t size = 12u + 2u * n + r->part_length;
    std::uint8_t* m = New(size, r->tid, TONE_SAVE_PART_REQ);
    if (!m) return nullptr;
    Put16(m + 2, r->tone_id);
    m[4] = r->tone_type;
    m[5] = r->part_flags;
    m[6] = static_cast<std::uint8_t>(n);
    Put16(m + 8, r->offset);
    Put16(m + 10, r->part_length);
    PutName(m + 12, r->name, n);
    if (r->part_length && r->data) std::memcpy(m + 12 + 2 * n, r->data, r->part_length);
    return m;
}

std::uint8_t* srvtone_kmf_tone_read_part_req_pack(const ToneReadPartReq* r) {
    std::uint8_t* m = New(8, r->tid, TONE_READ_PART_REQ);
    if (!m) return nullptr;
    Put16(m + 2, r->tone_id);
    Put16(m + 4, r->offset);
    Put16(m + 6, r->length);
    return m;
}

std::uint8_t* srvtone_kmf_tone_override_req_pack(const ToneOverrideReq* r) {
    std::uint8_t* m = New(4, r->tid, TONE_OVERRIDE_REQ);
    if (!m) return nullptr;
    m[2] = r->volume;
    m[3] = r->vibra;
    return m;
}

std::uint8_t* srvtone_kmf_tune_pause_req_pack(const TunePauseReq* r) {
    return HandleType(5, r->tid, TUNE_PAUSE_REQ, r->handle, r->tone_type);
}

std::uint8_t* srvtone_kmf_tune_resume_req_pack(std::uint8_t tid, std::uint8_t pause_id) {
    std::uint8_t* m = New(3, tid, TUNE_RESUME_REQ);
    if (m) m[2] = pause_id;
    return m;
}

std::uint8_t* srvtone_kmf_tone_status_req_pack(std::uint8_t tid) { return New(2, tid, TONE_STATUS_REQ); }

bool srvtone_kmf_tone_play_req_unpack(std::uint8_t* m, TonePlayReq* r, ToneSubBlock* block) {
    *r = TonePlayReq{};
    *block = ToneSubBlock{};
    const std::uint32_t n = Available(m);
    if (n < 16) return false;
    if (m[15] == 1) {
        // The sub-block's own lengths must agree and stay inside the message.
        if (n < 22) return false;
        const std::uint16_t length = Get16(m + 20);
        if (Get16(m + 18) != length + 6u || 22u + length > n) return false;
        block->SubBlockId = m[16];
        block->length = length;
        block->data = m + 22;
        if (m[16] == TONE_SB_TONE_SEQUENCE) srvtone_seq_normalize(m + 22, length, SRVTONE_SEQ_TO_HOST);
        r->SubBlock = block;
    }
    r->tid = m[0];
    r->tone_id = Get16(m + 2);
    r->tone_type = m[4];
    r->repeat = m[5];
    r->flags = Get16(m + 6);
    r->volume = m[8];
    r->priority = m[9];
    r->transposition = static_cast<std::int8_t>(m[10]);
    r->note_value = m[11];
    r->sub_block_count = m[15];
    return true;
}

bool srvtone_kmf_tone_save_req_unpack(std::uint8_t* m, ToneSaveReq* r, std::uint16_t* name) {
    *r = ToneSaveReq{};
    const std::uint32_t size = Available(m);
    if (size < 8) return false;
    const unsigned n = m[5];
    if (6u + 2u * n + 2u > size) return false;
    std::uint8_t* data = m + 6 + 2 * n;
    const std::uint16_t length = Get16(data);
    if (8u + 2u * n + length > size) return false;
    for (unsigned i = 0; i < n; ++i) name[i] = Get16(m + 6 + 2 * i);
    name[n] = 0;
    r->tid = m[0];
    r->tone_id = Get16(m + 2);
    r->tone_type = m[4];
    r->name_length = static_cast<std::uint8_t>(n);
    r->name = name;
    r->data_length = length;
    r->data = data + 2;
    r->sequence_check = srvtone_seq_normalize(data + 2, length, SRVTONE_SEQ_TO_HOST);
    return true;
}

// ---- Responses, notifications and indications ----

bool srvtone_kmf_resp_unpack(const std::uint8_t* m, ToneResp* r) {
    *r = ToneResp{};
    if (Available(m) < 5) return false;
    *r = {m[0], m[1], Get16(m + 2), m[4]};
    return true;
}

bool srvtone_kmf_status_resp_unpack(const std::uint8_t* m, ToneStatusOnlyResp* r) {
    *r = ToneStatusOnlyResp{};
    if (Available(m) < 3) return false;
    *r = {m[0], m[1], m[2]};
    return true;
}

bool srvtone_kmf_tone_event_ind_unpack(const std::uint8_t* m, ToneEventInd* r) {
    *r = ToneEventInd{};
    if (Available(m) < 8) return false;
    *r = {m[0], m[1], m[2], m[3], Get16(m + 4), m[6]};
    return true;
}

bool srvtone_kmf_tune_finished_ind_unpack(const std::uint8_t* m, TuneFinishedInd* r) {
    *r = TuneFinishedInd{};
    if (Available(m) < 5) return false;
    *r = {m[0], m[1], Get16(m + 2), m[4]};
    return true;
}

bool srvtone_kmf_tune_event_ntf_unpack(const std::uint8_t* m, TuneEventNtf* r) {
    *r = TuneEventNtf{};
    const std::uint32_t n = Available(m);
    // Paused and resumed carry no reason byte.
    if (n < 7) return false;
    const bool reason = m[2] != SRVTONE_EVENT_PAUSED && m[2] != SRVTONE_EVENT_RESUMED;
    if (reason && n < 8) return false;
    *r = {m[0], m[1], m[2], m[3], Get16(m + 4), static_cast<std::uint8_t>(reason ? m[6] : 0)};
    return true;
}

namespace {

// One entry of a ToneListResp at `at` of the `n` bytes into `node` (its name
// a new block); the entry's length, 0 when it does not fit or no memory.
unsigned ListEntry(const std::uint8_t* m, std::uint32_t n, std::uint32_t at, bool record_size, ToneListNode* node) {
    if (at + 8 > n) return 0;
    const unsigned length = m[at + 1];
    const unsigned field = m[at + 7];
    const unsigned name_at = record_size ? 10 : 8;
    const unsigned units = record_size ? (field ? field - 1 : 0) : field;
    if (length < name_at + 2 * units || at + length > n) return 0;
    auto* name = static_cast<std::uint16_t*>(os_block_alloc((units + 1) * sizeof(std::uint16_t)));
    if (!name) return 0;
    for (unsigned i = 0; i < units; ++i) name[i] = Get16(m + at + name_at + 2 * i);
    name[units] = 0;
    *node = ToneListNode{};
    node->entry_kind = m[at];
    node->entry_length = static_cast<std::uint8_t>(length);
    node->tone_id = Get16(m + at + 2);
    node->tone_type = m[at + 4];
    node->kind = m[at + 5];
    node->name_length = static_cast<std::uint8_t>(field);
    // The record size travels little-endian.
    if (record_size) node->record_size = static_cast<std::uint16_t>(m[at + 8] | m[at + 9] << 8);
    node->name = name;
    return length;
}

// Reads the list into `nodes` (`count` of them, or a chain when `array` is
// false); false when an entry does not fit.
bool ListUnpack(const std::uint8_t* m, ToneListResp* r, bool array) {
    const std::uint8_t options = r->options;
    *r = ToneListResp{};
    r->options = options;
    const std::uint32_t n = Available(m);
    if (n < 4) return false;
    const std::uint16_t count = Get16(m + 2);
    // Each entry takes 8 bytes at least: a count the payload cannot hold is
    // refused before anything is allocated.
    if (4u + 8u * count > n) return false;
    ToneListNode* nodes = nullptr;
    if (array && count) {
        nodes = static_cast<ToneListNode*>(os_block_alloc(count * sizeof(ToneListNode)));
        if (!nodes) return false;
        std::memset(nodes, 0, count * sizeof(ToneListNode));
    }
    ToneListNode* chain = nullptr;
    ToneListNode** tail = &chain;
    std::uint32_t at = 4;
    const bool record_size = (options & SRVTONE_LIST_RECORD_SIZE) != 0;
    for (unsigned i = 0; i < count; ++i) {
        ToneListNode node;
        const unsigned length = ListEntry(m, n, at, record_size, &node);
        if (length == 0) {
            if (array) {
                srvtone_tone_list_array_free(nodes, static_cast<std::uint16_t>(i));
            } else {
                srvtone_tone_list_free(chain);
            }
            return false;
        }
        at += length;
        if (array) {
            nodes[i] = node;
            if (i > 0) nodes[i - 1].next = &nodes[i];
            continue;
        }
        auto* kept = static_cast<ToneListNode*>(os_block_alloc(sizeof(ToneListNode)));
        if (!kept) {
            os_block_dealloc(node.name);
            srvtone_tone_list_free(chain);
            return false;
        }
        *kept = node;
        *tail = kept;
        tail = &kept->next;
    }
    r->tid = m[0];
    r->msg_id = m[1];
    r->count = count;
    r->entries = array ? nodes : chain;
    if (at + 8 <= n && m[at] == 3) r->free_space = static_cast<std::int32_t>(Get32(m + at + 4));
    return true;
}

}  // namespace

bool srvtone_kmf_tone_list_unpack(const std::uint8_t* m, ToneListResp* r) { return ListUnpack(m, r, false); }
bool srvtone_kmf_tone_list_unpack_array(const std::uint8_t* m, ToneListResp* r) { return ListUnpack(m, r, true); }

void srvtone_tone_list_free(ToneListNode* chain) {
    while (chain) {
        ToneListNode* next = chain->next;
        if (chain->name) os_block_dealloc(chain->name);
        os_block_dealloc(chain);
        chain = next;
    }
}

void srvtone_tone_list_array_free(ToneListNode* array, std::uint16_t count) {
    if (!array) return;
    for (unsigned i = 0; i < count; ++i)
        if (array[i].name) os_block_dealloc(array[i].name);
    os_block_dealloc(array);
}

bool srvtone_kmf_tone_get_resp_unpack(std::uint8_t* m, ToneGetResp* r) {
    *r = ToneGetResp{};
    const std::uint32_t size = Available(m);
    if (size < 8) return false;
    const unsigned n = m[5];
    if (8u + 2u * n > size) return false;
    std::uint8_t* data = m + 6 + 2 * n;
    const std::uint16_t length = Get16(data);
    // The two filler bytes after the data are not needed.
    if (8u + 2u * n + length > size) return false;
    auto* name = static_cast<std::uint16_t*>(os_block_alloc((n + 1) * sizeof(std::uint16_t)));
    auto* copy = static_cast<std::uint8_t*>(os_block_alloc(length ? length : 1u));
    if (!name || !copy) {
        if (name) os_block_dealloc(name);
        if (copy) os_block_dealloc(copy);
        return false;
    }
    for (unsigned i = 0; i < n; ++i) name[i] = Get16(m + 6 + 2 * i);
    name[n] = 0;
    if (length) std::memcpy(copy, data + 2, length);
    srvtone_seq_normalize(copy, length, SRVTONE_SEQ_TO_HOST);
    r->tid = m[0];
    r->msg_id = m[1];
    r->tone_id = Get16(m + 2);
    r->tone_type = m[4];
    r->name_length = static_cast<std::uint8_t>(n);
    r->name = name;
    r->data_length = length;
    r->data = copy;
    return true;
}

void srvtone_tone_get_resp_free(ToneGetResp* r) {
    if (r->name) os_block_dealloc(r->name);
    if (r->data) os_block_dealloc(r->data);
    r->name = nullptr;
    r->data = nullptr;
}

bool srvtone_kmf_tone_save_part_resp_unpack(const std::uint8_t* m, ToneSavePartResp* r) {
    *r = ToneSavePartResp{};
    if (Available(m) < 8) return false;
    *r = {m[0], m[1], m[2], m[3], Get16(m + 4), Get16(m + 6)};
    return true;
}

bool srvtone_kmf_tone_read_part_resp_unpack(std::uint8_t* m, ToneReadPartResp* r) {
    *r = ToneReadPartResp{};
    const std::uint32_t n = Available(m);
    if (n < 10) return false;
    const std::uint16_t length = Get16(m + 8);
    if (10u + length > n) return false;
    r->tid = m[0];
    r->msg_id = m[1];
    r->status = m[2];
    r->part_flags = m[3];
    r->tone_id = Get16(m + 4);
    r->offset = Get16(m + 6);
    r->part_length = length;
    r->data = m + 10;
    // Only a part that is the whole data can be walked.
    const bool whole = (m[3] & (SRVTONE_PART_FIRST | SRVTONE_PART_LAST)) == (SRVTONE_PART_FIRST | SRVTONE_PART_LAST);
    r->sequence_check = whole ? srvtone_seq_normalize(m + 10, length, SRVTONE_SEQ_TO_HOST) : SRVTONE_SEQ_INVALID;
    return true;
}

bool srvtone_kmf_tune_pause_resp_unpack(const std::uint8_t* m, TunePauseResp* r) {
    *r = TunePauseResp{};
    if (Available(m) < 4) return false;
    *r = {m[0], m[1], m[2], m[3]};
    return true;
}

bool srvtone_kmf_tone_status_resp_unpack(const std::uint8_t* m, ToneStatusResp* r) {
    *r = ToneStatusResp{};
    if (Available(m) < 36) return false;
    r->tid = m[0];
    r->msg_id = m[1];
    for (unsigned i = 0; i < 4; ++i) {
        const std::uint8_t* e = m + 4 + 8 * i;
        r->entries[i] = {Get16(e), e[2], e[3], e[4], e[5], e[6]};
    }
    return true;
}
