// The phonebook's messages of the caller-group read as its own library
// builds them: the request the profiles send and the answers they take.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kmf_msg.h"
#include "kmf_params.h"
#include "ooc.h"
#include "pb_field.h"
#include "pb_protocol.h"

namespace upf_book {

// The message of node `n` (the node is freed); null when it does not build.
inline std::uint8_t* Build(kmf_msg_node* n) {
    std::uint8_t* m = nullptr;
    const int built = n ? kmf_msg_build(n, &m) : 0;
    kmf_msg_node_free(n);
    return built ? m : nullptr;
}

// The bytes of node `n`'s message (the node is freed); empty when it does
// not build.
inline std::vector<std::uint8_t> Bytes(kmf_msg_node* n) {
    std::uint8_t* m = Build(n);
    std::vector<std::uint8_t> out;
    if (m) out.assign(m, m + CM_KMFMes_GetLength(m));
    CM_KMFMes_Free(m);
    return out;
}

// The read answer for caller group `group`: its record with the name, or
// (an empty name) the status answer of a group without a record.
inline kmf_msg_node* AnswerNode(std::uint8_t transaction, std::uint16_t group, const std::u16string& name,
                                std::uint8_t status = PB_STATUS_EMPTY) {
    if (name.empty()) return pb_status_answer_new(transaction, PB_READ_REQ, status);
    kmf_msg_node* n = kmf_msg_node_new(PB_READ_RESP);
    n->header[0] = transaction;
    kmf_sb_node* rec = kmf_sb_seq_new();
    kmf_sb_bytes(rec)[PB_REC_MEMORY] = PB_MEM_CALLER_GROUPS;
    pb_put16(kmf_sb_bytes(rec) + PB_REC_LOCATION, group);
    std::vector<ucs2_char> t(name.begin(), name.end());
    t.push_back(0);
    Field* f = pb_field_text_new(PB_FT_NAME, 1, t.data());
    kmf_sb_seq_append(rec, ooc_as<kmf_sb_node>(ooc_send0(f, FIELD_TO_SB)));
    pb_field_delete(f);
    kmf_sb_append(n, rec);
    return n;
}
inline std::vector<std::uint8_t> Answer(std::uint16_t group, const std::u16string& name,
                                        std::uint8_t status = PB_STATUS_EMPTY) {
    return Bytes(AnswerNode(0, group, name, status));
}

// The read request of caller group `group`: walk 1, order 1, options 2, one
// record, memory 16, the group as the location.
inline std::vector<std::uint8_t> Request(std::uint16_t group) {
    kmf_msg_node* n = kmf_msg_node_new(PB_READ_REQ);
    n->header[PB_READ_HDR_WALK_MODE] = 1;  // the given location only
    n->header[PB_READ_HDR_ORDER_KIND] = 1;
    n->header[PB_READ_HDR_OPTIONS] = 2;
    n->header[PB_READ_HDR_WANTED] = 1;
    n->header[PB_READ_HDR_MEMORY] = PB_MEM_CALLER_GROUPS;
    pb_put16(n->header + PB_READ_HDR_LOCATION, group);
    return Bytes(n);
}

}  // namespace upf_book
