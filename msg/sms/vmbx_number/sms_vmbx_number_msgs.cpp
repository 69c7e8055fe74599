// The voice mailbox number delegate's requests and the readers of their
// answers.
#include "sms_vmbx_number_msgs.h"

#include <cstdio>
#include <cstring>

#include "kmf_msg.h"
#include "kmf_params.h"

namespace {

void Log(const char* text) { std::fprintf(stderr, "SMSVMBX : %s\n", text); }

std::uint8_t* Message(std::uint32_t n) {
    std::uint8_t* m = CM_KMFMes_Alloc(n);
    if (!m) Log("no message block");
    return m;
}

// Takes over msg: the tree is freed whether or not the build works, so a caller must not touch it
// afterwards. A failed build leaves payload null, whatever kmf_msg_build stored there.
std::uint8_t* Build(kmf_msg_node* msg) {
    std::uint8_t* payload = nullptr;
    if (!kmf_msg_build(msg, &payload)) payload = nullptr;
    kmf_msg_node_free(msg);
    if (!payload) Log("phonebook request not built");
    return payload;
}

// Shared by the write request and the read answer, so both place the text alike. The byte just
// before it holds the text's byte count.
constexpr std::uint32_t kNumberTextAt = 10;
constexpr std::uint16_t kNumberMax = 21;

}  // namespace

std::uint8_t* smsvmbx_store_read_build(std::uint8_t item) {
    std::uint8_t* m = Message(3);
    if (m) {
        m[1] = SMSVMBX_STORE_READ;
        m[2] = item;
    }
    return m;
}

std::uint8_t* smsvmbx_sim_req_build(std::uint8_t id, std::uint8_t selector) {
    std::uint8_t* m = Message(4);
    if (m) {
        m[1] = id;
        m[2] = selector;
    }
    return m;
}

// Null when no message node can be made or the build fails.
std::uint8_t* smsvmbx_pb_read_build(std::uint8_t memory, std::uint8_t field, std::uint16_t location) {
    kmf_msg_node* msg = kmf_msg_node_new(SMSVMBX_PB_READ);
    if (!msg) return nullptr;
    msg->header[2] = 1;
    msg->header[3] = 1;
    msg->header[6] = memory;
    msg->header[7] = field;
    // The location goes in the processor's own byte order, unlike the digits of the call server's
    // check.
    std::memcpy(msg->header + 12, &location, sizeof location);
    return Build(msg);
}

std::uint8_t* smsvmbx_pb_write_build(std::uint8_t memory, std::uint8_t field, std::uint16_t location,
                                     const ucs2_char* number) {
    // Each step runs only if the one before succeeded, so a null element stands for a failure of
    // any of the three.
    kmf_msg_node* msg = kmf_msg_node_new(SMSVMBX_PB_WRITE);
    kmf_sb_node* seq = msg ? kmf_sb_seq_new() : nullptr;
    kmf_sb_node* element = seq ? kmf_sb_new(SMSVMBX_PB_SB_NUMBER) : nullptr;
    if (!element) {
        // The sequence is not yet part of the message here, so each needs its own free.
        if (seq) kmf_sb_seq_free(seq);
        if (msg) kmf_msg_node_free(msg);
        return nullptr;
    }
    std::uint8_t* s = kmf_sb_bytes(seq);
    // The phonebook stores the number in the logical memory the record
    // names: the mailbox field's memory (the SIM's or the phone's mailbox
    // numbers). `memory` only chose that field.
    (void)memory;
    s[5] = field;
    std::memcpy(s + 6, &location, sizeof location);
    std::uint8_t* b = kmf_sb_bytes(element);
    // The count stops at the terminator or at 21 characters. A null number counts 0 and is written
    // as an empty one.
    std::uint32_t n = 0;
    while (number && n < kNumberMax && number[n]) ++n;
    b[4] = 1;
    if (n) std::memcpy(b + kNumberTextAt, number, n * sizeof(ucs2_char));
    // The byte count includes the terminator: 8 characters give 18, the longest number of 21 gives
    // 44.
    b[kNumberTextAt - 1] = static_cast<std::uint8_t>(2 * n + 2);
    // Once both are appended only msg is released, by Build.
    kmf_sb_seq_append(seq, element);
    kmf_sb_append(msg, seq);
    return Build(msg);
}

std::uint8_t* smsvmbx_call_check_build(const ucs2_char* number) {
    std::uint32_t n = 0;
    while (number && n < kNumberMax && number[n]) ++n;
    // Three leading bytes, two for each character and a closing zero: "+44" takes 10 bytes, with
    // length 3 and then 00 2B 00 34 00 34 00.
    std::uint8_t* m = Message(3 + 2 * n + 1);
    if (!m) return nullptr;
    m[1] = SMSVMBX_CALL_CHECK;
    m[2] = static_cast<std::uint8_t>(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        m[3 + 2 * i] = static_cast<std::uint8_t>(number[i] >> 8);
        m[3 + 2 * i + 1] = static_cast<std::uint8_t>(number[i]);
    }
    m[3 + 2 * n] = 0;
    return m;
}

bool smsvmbx_store_read_answer(const std::uint8_t* p, std::uint32_t n, std::uint8_t* item, std::uint8_t* value) {
    // The value sits at byte 4, so five bytes are needed. On false neither output is touched.
    if (!p || n < 5) return false;
    *item = p[2];
    *value = p[4];
    return true;
}

bool smsvmbx_sim_info_mailboxes(const std::uint8_t* p, std::uint32_t n) {
    // The length test comes first, since byte 12 is read below. Byte 3 must be 1 for the answer to
    // count as a success.
    if (!p || n < 13 || p[3] != 1) return false;
    // Both bits must be set: 0x10 alone gives false.
    return (p[12] & SMSVMBX_SIM_MAILBOX_BITS) == SMSVMBX_SIM_MAILBOX_BITS;
}

SmsvmbxRead smsvmbx_pb_read_answer(const std::uint8_t* payload, ucs2_char* number, std::uint16_t max) {
    // Terminated before anything can fail, so an error leaves an empty text.
    number[0] = 0;
    kmf_msg_node* tree = nullptr;
    if (!payload || kmf_payload_available(payload) < 2 || !kmf_msg_parse(payload, &tree) || !tree) {
        Log("phonebook answer that does not parse: taken as an error");
        kmf_msg_node_free(tree);
        return SmsvmbxRead::error;
    }
    // Stays missing unless a non-empty number or status 39 is found.
    SmsvmbxRead result = SmsvmbxRead::missing;
    kmf_sb_node* seq = kmf_sb_find(tree, SMSVMBX_PB_SB_RECORD, nullptr);
    kmf_sb_node* element = seq ? kmf_sb_seq_find(seq, SMSVMBX_PB_SB_NUMBER) : nullptr;
    if (element) {
        const std::uint8_t* b = kmf_sb_bytes(element);
        // The loop is bounded by the element's table size and not by the count byte in the answer,
        // so a lying count cannot carry the read past the element.
        const std::uint32_t capacity = kmf_sb_table_size(SMSVMBX_PB_SB_NUMBER);
        std::uint16_t k = 0;
        // Stopping at max keeps number[max] for the terminator. The test on at + 1 keeps both
        // bytes of a unit inside the element.
        for (std::uint32_t at = kNumberTextAt; k < max && at + 1 < capacity; ++k, at += 2) {
            ucs2_char c;
            std::memcpy(&c, b + at, sizeof c);
            if (!c) break;
            number[k] = c;
        }
        number[k] = 0;
        // An element with an empty text counts as a missing number.
        if (k) result = SmsvmbxRead::found;
    } else if (kmf_sb_node* status = kmf_sb_find(tree, SMSVMBX_PB_SB_STATUS, nullptr)) {
        // The status is looked at only when the answer holds no number element.
        if (kmf_sb_bytes(status)[4] == SMSVMBX_PB_STATUS_ERROR) result = SmsvmbxRead::error;
    }
    // Freed last, because b and status point into the tree.
    kmf_msg_node_free(tree);
    return result;
}

bool smsvmbx_pb_write_answer(const std::uint8_t* payload) {
    kmf_msg_node* tree = nullptr;
    if (!payload || kmf_payload_available(payload) < 2 || !kmf_msg_parse(payload, &tree) || !tree) {
        Log("phonebook write answer that does not parse: not written");
        kmf_msg_node_free(tree);
        return false;
    }
    // The presence of the element decides; its content is not read.
    const bool written = kmf_sb_find(tree, SMSVMBX_PB_SB_WRITTEN, nullptr) != nullptr;
    kmf_msg_node_free(tree);
    return written;
}

// Doubt counts as a rejection: null or fewer than three bytes give true. Otherwise only the value
// 1 rejects.
bool smsvmbx_call_check_rejects(const std::uint8_t* p, std::uint32_t n) {
    if (!p || n < 3) {
        Log("number check answer too short: the number is not taken");
        return true;
    }
    return p[2] == 1;
}
