// The speed dials' reading of the phonebook's replies and the emergency-call
// text function: outside input, read only within what each message and
// sub-block holds.
#include <algorithm>
#include <cstring>

#include "SimTrace.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "pb_field.h"
#include "pb_protocol.h"
#include "spdmem.h"

namespace {

// The text of a name or number element: from `at`, at most `room` units and
// what the node holds, the element's byte count (`count`, 0: up to a zero)
// respected.
void TextOf(const kmf_sb_node* sb, unsigned at, unsigned count, ucs2_char* out, unsigned room) {
    out[0] = 0;
    const std::uint16_t cap = kmf_sb_table_size(kmf_sb_id(sb));
    if (cap <= at) return;
    unsigned units = (cap - at) / 2;
    if (count != 0) units = std::min(units, count / 2);
    units = std::min(units, room - 1);
    const std::uint8_t* b = kmf_sb_bytes(sb) + at;
    unsigned i = 0;
    for (; i < units; ++i) {
        ucs2_char c;
        std::memcpy(&c, b + 2 * i, 2);
        if (c == 0) break;
        out[i] = c;
    }
    out[i] = 0;
}

}  // namespace

void spdmem_read_reply(const std::uint8_t* payload, std::uint8_t number_index, SpdReadReply* out) {
    *out = SpdReadReply{};
    out->status = 0xFF;
    kmf_msg_node* n = nullptr;
    if (!payload || !kmf_msg_parse(payload, &n) || !n) {
        if (n) kmf_msg_node_free(n);
        SimTraceWrite("spdmem: unreadable phonebook reply\n");
        return;
    }
    out->status = 0;
    if (kmf_sb_node* s = kmf_sb_find(n, PB_SB_STATUS, nullptr)) out->status = kmf_sb_bytes(s)[PB_SB_VALUE];
    kmf_sb_node* rec = kmf_sb_find(n, PB_SB_RECORD, nullptr);
    if (rec) {
        out->record = true;
        if (kmf_sb_node* ref = kmf_sb_seq_find(rec, PB_FT_FIELD_REF)) {
            const std::uint8_t* b = kmf_sb_bytes(ref);
            out->ref.memory = b[PB_REF_MEMORY];
            std::memcpy(&out->ref.location, b + PB_REF_LOCATION, 2);
            out->ref.field_type = b[PB_FREF_FIELD_TYPE];
            out->ref.number_index = b[PB_FREF_FIELD_ID];
        }
        if (kmf_sb_node* name = kmf_sb_seq_find(rec, PB_FT_NAME))
            TextOf(name, 6, kmf_sb_bytes(name)[5], out->name, 51);
        // Every number of the index counts; the last one found stays.
        for (kmf_sb_node* f = kmf_sb_find_first(kmf_sb_seq_first(rec), PB_FT_NUMBER); f;
             f = kmf_sb_find_next(f, PB_FT_NUMBER)) {
            const std::uint8_t* b = kmf_sb_bytes(f);
            if (b[4] != number_index) continue;
            TextOf(f, 10, b[9], out->number, 49);
            out->number_type = b[5];
            out->has_number = true;
        }
    }
    kmf_msg_node_free(n);
}

std::uint8_t spdmem_reply_status(const std::uint8_t* payload) {
    kmf_msg_node* n = nullptr;
    if (!payload || !kmf_msg_parse(payload, &n) || !n) {
        if (n) kmf_msg_node_free(n);
        return 0xFF;
    }
    std::uint8_t status = 0;
    if (kmf_sb_node* s = kmf_sb_find(n, PB_SB_STATUS, nullptr)) status = kmf_sb_bytes(s)[PB_SB_VALUE];
    kmf_msg_node_free(n);
    return status;
}

std::uint16_t spdmem_empty_location(const std::uint8_t* payload) {
    kmf_msg_node* n = nullptr;
    if (!payload || !kmf_msg_parse(payload, &n) || !n) {
        if (n) kmf_msg_node_free(n);
        return 0;
    }
    std::uint16_t location = 0;
    if (!kmf_sb_find(n, PB_SB_STATUS, nullptr))
        if (kmf_sb_node* l = kmf_sb_find(n, PB_SB_RECORD_REF, nullptr))
            std::memcpy(&location, kmf_sb_bytes(l) + PB_REF_LOCATION, 2);
    kmf_msg_node_free(n);
    return location;
}

std::uint32_t spdmem_number_icon(std::uint8_t type) {
    switch (type) {
        case 2: return 0x80000099;
        case 3: return 0x8000009B;
        case 4: return 0x80000097;
        case 5: return 0x80000094;
        case 6: return 0x800000A0;
        default: return 0x8000009E;
    }
}

int spdmem_emergency_text_n(ucs2_char** text, const std::uint8_t* m, std::uint32_t length) {
    if (!text || !m || length < 4 || m[2] == 0) return 0;
    const unsigned claimed = m[3];
    // Only the characters the message holds after byte 4 are read.
    const unsigned held = (length - 4) / 2;
    const unsigned n = std::min(claimed, held);
    auto* out = static_cast<ucs2_char*>(os_block_alloc(2u * claimed + 2u));
    if (!out) return 0;
    bool ended = false;
    for (unsigned i = 0; i < claimed; ++i) {
        ucs2_char c = 0;
        if (!ended && i < n) c = static_cast<ucs2_char>(m[4 + 2 * i] << 8 | m[5 + 2 * i]);
        if (c == 0) ended = true;
        out[i] = c;
    }
    out[claimed] = 0;
    *text = out;
    return 1;
}

int spdmem_emergency_text(ucs2_char** text, const std::uint8_t* message) {
    if (!message) return 0;
    return spdmem_emergency_text_n(text, message, kmf_payload_available(message));
}
