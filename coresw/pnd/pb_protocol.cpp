#include "pb_protocol.h"

#include <cstring>

kmf_msg_node* pb_status_answer_new(std::uint8_t transaction, std::uint8_t request_id, std::uint8_t status) {
    const std::uint8_t answer = pb_answer_id(request_id);
    if (pb_msg_count_place(answer) == 0) return nullptr;
    kmf_msg_node* msg = kmf_msg_node_new(answer);
    if (!msg) return nullptr;
    msg->header[PB_HDR_TRANSACTION] = transaction;
    kmf_sb_node* sb = kmf_sb_new(PB_SB_STATUS);
    if (!sb) {
        kmf_msg_node_free(msg);
        return nullptr;
    }
    kmf_sb_bytes(sb)[PB_SB_VALUE] = status;
    kmf_sb_append(msg, sb);
    return msg;
}

std::uint8_t pb_answer_status_get(kmf_msg_node* answer) {
    kmf_sb_node* sb = kmf_sb_find(answer, PB_SB_STATUS, nullptr);
    return sb ? kmf_sb_bytes(sb)[PB_SB_VALUE] : PB_STATUS_OK;
}

std::uint8_t pb_failure_status_get(kmf_msg_node* answer) {
    if (!answer || !answer->first || answer->first->next || kmf_sb_id(answer->first) != PB_SB_STATUS) return 0;
    return kmf_sb_bytes(answer->first)[PB_SB_VALUE];
}

std::uint16_t pb_get16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::uint32_t pb_get32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void pb_put16(std::uint8_t* p, std::uint16_t v) { std::memcpy(p, &v, sizeof v); }
void pb_put32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, sizeof v); }
