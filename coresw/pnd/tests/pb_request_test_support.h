// What the request handlers' tests share: the fixture's options with the
// record-keeping memories, the wait for the server's start-up, request
// builders and a parsed answer.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kmf_msg.h"
#include "kmf_params.h"
#include "pb_field.h"
#include "pb_protocol.h"
#include "pb_request_memory.h"
#include "pb_server.h"
#include "pb_server_fixture.h"

namespace pbq {

using pbt::Key;

inline void Prepare() {
    pbd::reset_and_register();
    pbr::install();
}

inline pbt::Options Opts(void (*prepare)() = Prepare) {
    pbt::Options o;
    o.prepare = prepare;
    return o;
}

// Waits until start-up has made the phone contacts ready.
inline void WaitStarted() {
    for (int i = 0; i < 200; ++i) {
        std::uint8_t access = 255;
        pbt::in_server([&] { access = pbd::memory(PB_MEM_PHONE)->base.access; });
        if (access == PB_ACCESS_READY && pbt::security_queries() > 0) return;
        pbt::wait_ticks(4);
    }
    ADD_FAILURE() << "start-up did not finish";
}

inline kmf_msg_node* Node(std::uint8_t tid, std::uint8_t id) {
    kmf_msg_node* node = kmf_msg_node_new(id);
    node->header[PB_HDR_TRANSACTION] = tid;
    return node;
}

// A text field's sub-block (name 7, number 11, ...), with the field id.
inline kmf_sb_node* TextSb(std::uint8_t type, const std::u16string& text, std::uint8_t id = 0) {
    std::vector<ucs2_char> t(text.begin(), text.end());
    t.push_back(0);
    Field* f = pb_field_text_new(type, id, t.data());
    auto* sb = ooc_as<kmf_sb_node>(ooc_send0(f, FIELD_TO_SB));
    pb_field_delete(f);
    return sb;
}

inline kmf_sb_node* RecordRef(std::uint8_t memory, std::uint16_t location, std::uint8_t change_tag = 0,
                              std::uint32_t key = 0) {
    kmf_sb_node* sb = kmf_sb_new(PB_SB_RECORD_REF);
    std::uint8_t* b = kmf_sb_bytes(sb);
    b[PB_REF_MEMORY] = memory;
    b[PB_REF_CHANGE_TAG] = change_tag;
    pb_put16(b + PB_REF_LOCATION, location);
    pb_put32(b + PB_REF_KEY, key);
    return sb;
}

inline kmf_sb_node* ReservationKey(std::uint16_t key, std::uint8_t quiet = 0) {
    kmf_sb_node* sb = kmf_sb_new(PB_SB_RESERVATION_KEY);
    pb_put16(kmf_sb_bytes(sb) + PB_RKEY_KEY, key);
    kmf_sb_bytes(sb)[PB_RKEY_QUIET] = quiet;
    return sb;
}

// PB_WRITE_REQ of a record {name, numbers} (each field with the id given, 0 by default).
inline kmf_msg_node* WriteReq(std::uint8_t tid, std::uint8_t memory, std::uint16_t location,
                              const std::u16string& name, const std::vector<std::u16string>& numbers = {},
                              std::uint8_t name_id = 0, std::uint8_t number_id = 0) {
    kmf_msg_node* node = Node(tid, PB_WRITE_REQ);
    kmf_sb_node* rec = kmf_sb_seq_new();
    std::uint8_t* b = kmf_sb_bytes(rec);
    b[PB_REC_MEMORY] = memory;
    pb_put16(b + PB_REC_LOCATION, location);
    if (!name.empty()) kmf_sb_seq_append(rec, TextSb(PB_FT_NAME, name, name_id));
    for (const auto& n : numbers) kmf_sb_seq_append(rec, TextSb(PB_FT_NUMBER, n, number_id));
    kmf_sb_append(node, rec);
    return node;
}

// A parsed answer (freed with it).
struct Answer {
    kmf_msg_node* tree = nullptr;
    explicit Answer(const pbt::Got& g) {
        if (g.bytes.size() < 2) return;
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(g.bytes.size()));
        std::memcpy(m, g.bytes.data(), g.bytes.size());
        if (!kmf_msg_parse(m, &tree)) {
            kmf_msg_node_free(tree);
            tree = nullptr;
        }
        CM_KMFMes_Free(m);
    }
    ~Answer() { kmf_msg_node_free(tree); }
    Answer(const Answer&) = delete;
    Answer& operator=(const Answer&) = delete;
    bool ok() const { return tree != nullptr; }
    const std::uint8_t* header() const { return tree ? tree->header : nullptr; }
    // The sub-block ids in order.
    std::vector<std::uint8_t> ids() const {
        std::vector<std::uint8_t> out;
        for (kmf_sb_node* n = tree ? tree->first : nullptr; n; n = n->next) out.push_back(kmf_sb_id(n));
        return out;
    }
    kmf_sb_node* find(std::uint8_t id) const { return tree ? kmf_sb_find(tree, id, nullptr) : nullptr; }
    const std::uint8_t* sb(std::uint8_t id) const {
        kmf_sb_node* n = find(id);
        return n ? kmf_sb_bytes(n) : nullptr;
    }
};

// The text of a text field's sub-block (name 7: from byte 6; number 11: from byte 10).
inline std::u16string SbText(const kmf_sb_node* sb) {
    Field* f = ooc_as<Field>(ooc_send1(const_cast<OocClass*>(&Field_Class), FIELD_FROM_SB, ooc_ptr(sb)));
    std::u16string s;
    for (const ucs2_char* t = f ? pb_field_text(f) : nullptr; t && *t; ++t) s.push_back(static_cast<char16_t>(*t));
    if (f) pb_field_delete(f);
    return s;
}

// Sends the request from client A and waits for its answer.
inline pbt::Got Ask(kmf_msg_node* node, std::uint16_t from = pbt::kClientA) {
    const std::uint8_t id = node->header[PB_HDR_MESSAGE_ID];
    pbt::send(from, node);
    return pbt::next_key(from, Key(pb_answer_id(id)));
}

}  // namespace pbq
