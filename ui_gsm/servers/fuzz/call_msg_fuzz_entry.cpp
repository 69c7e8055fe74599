// The call message codec under arbitrary received payloads: each payload,
// in a block of exactly its size, is unpacked by every unpacker (the fixed
// part, one and two sub-blocks, the set-up request, a sub-block at every
// offset). What unpacks packs again within the work buffer, and the fixed
// parts the codec builds from records come back byte for byte; the texts
// are freed each time.
#include "call_msg_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "call_msg.h"
#include "kmf_msg.h"

const std::uint8_t call_msg_fuzz_ids[] = {
    CALL_CREATE_REQ, CALL_ALERTING_IND, CALL_CONNECTED_IND, CALL_TERMINATED_RESP, CALL_INCOMING_IND,
    CALL_ANSWER_REQ, CALL_ANSWER_RESP, CALL_RELEASE_REQ, CALL_RELEASE_RESP, CALL_RELEASE_IND, CALL_AUDIO_IND,
    CALL_SERVER_STATUS_IND, CALL_OPERATION_REQ, CALL_OPERATION_RESP, CALL_OPERATION_FAIL_RESP, CALL_OPERATION_IND,
    CALL_REPEAT_LIST_CLEAR_REQ, CALL_REPEAT_LIST_CLEAR_RESP, CALL_STATUS_REQ, CALL_STATUS_RESP, CALL_HOLD_REQ,
    CALL_HOLD_RESP, CALL_RETRIEVE_REQ, CALL_RETRIEVE_RESP, CALL_SWAP_REQ, CALL_SWAP_RESP, CALL_CONFERENCE_REQ,
    CALL_CONFERENCE_RESP, CALL_SPLIT_REQ, CALL_SPLIT_RESP, CALL_TRANSFER_REQ, CALL_TRANSFER_RESP, CALL_DTMF_SEND_REQ,
    CALL_DTMF_SEND_RESP, CALL_CREATE_INITIATED_IND, CALL_RELEASING_IND, CALL_MSG_55, CALL_DTMF_SENDING_IND,
    CALL_DTMF_STOP_REQ, CALL_DTMF_TONE_START_REQ, CALL_DTMF_TONE_STOP_REQ, CALL_DTMF_TONE_RESP, CALL_DTMF_STATUS_IND,
    CALL_RELEASE_ALL_REQ, CALL_EMERGENCY_CHECK_REQ, CALL_EMERGENCY_CHECK_RESP, CALL_EMERGENCY_LIST_SET_REQ,
    CALL_EMERGENCY_LIST_SET_RESP, CALL_EMERGENCY_LIST_GET_REQ, CALL_EMERGENCY_LIST_GET_RESP, CALL_CREATE_NO_CC_REQ,
    CALL_SAT_SETUP_DATA, CALL_COMMON_MSG, 0x99};
const std::size_t call_msg_fuzz_id_count = sizeof call_msg_fuzz_ids;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// The fixed parts the codec packs from their records.
bool PackedFromRecord(std::uint8_t id) {
    switch (id) {
    case CALL_CREATE_REQ:
    case CALL_CREATE_NO_CC_REQ:
    case CALL_CONNECTED_IND:
    case CALL_INCOMING_IND:
    case CALL_CREATE_INITIATED_IND:
    case CALL_DTMF_SEND_REQ:
    case CALL_MSG_55:
    case CALL_EMERGENCY_CHECK_REQ:
    case CALL_EMERGENCY_CHECK_RESP: return true;
    default: return false;
    }
}

// The fixed part packed again equals the received one, but for the bytes
// the unpacker skips without keeping (the zero byte after the digits, the
// fill byte of a set-up with no number).
void CheckRepack(const std::uint8_t* payload, std::uint32_t consumed, const CallMsgRecord& r) {
    std::uint8_t again[CALL_MSG_BUFFER_SIZE];
    const std::uint32_t n = call_msg_pack_fixed(again, sizeof again, 0, &r);
    if (consumed > CALL_MSG_BUFFER_SIZE) {
        Check(n == 0);
        return;
    }
    Check(n == consumed);
    std::uint32_t skipped = consumed;  // none
    if (r.head.id == CALL_DTMF_SEND_REQ) skipped = 3 + r.dtmf_send.digit_count;
    if (r.head.id == CALL_CREATE_INITIATED_IND && r.incoming.first_length == 0 &&
        (r.incoming.call_mode == 12 || r.incoming.call_mode == 13))
        skipped = 5;
    for (std::uint32_t i = 0; i < consumed; ++i) {
        if (i == skipped) Check(again[i] == 0);
        else Check(again[i] == payload[i]);
    }
}

void Sub(const CallSbRecord& sb) {
    // A sub-block that unpacked packs again inside a buffer of its length.
    if (sb.head.id == 0) return;
    std::uint8_t again[CALL_MSG_BUFFER_SIZE];
    const std::uint32_t n = call_sb_pack(again, sizeof again, 0, &sb);
    Check(n == 0 || n == sb.head.length);
}

}  // namespace

int call_msg_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 4096) return 0;
    const std::uint8_t pick = data[0];
    const auto length = static_cast<std::uint32_t>(size - 1);
    // The payload in a block of exactly its size, so that a read past it is
    // caught.
    std::unique_ptr<std::uint8_t[]> payload(new std::uint8_t[length ? length : 1]);
    if (length) std::memcpy(payload.get(), data + 1, length);
    if (length > 1) payload[1] = call_msg_fuzz_ids[pick % call_msg_fuzz_id_count];
    const std::uint32_t raw_length = pick >> 2;  // 0 to 63
    const std::uint8_t* p = payload.get();

    CallMsgRecord r;
    std::memset(&r, 0, sizeof r);
    if (length >= 2) {
        const std::uint32_t consumed = call_msg_unpack_fixed(p[1], p, length, &r, raw_length);
        Check(consumed <= length);
        if (consumed) {
            if (PackedFromRecord(p[1])) CheckRepack(p, consumed, r);
            call_msg_texts_free(&r);
            Check(call_msg_handle_forward(p, length, &r, raw_length));  // the same reading
            call_msg_texts_free(&r);
        }
    } else {
        Check(call_msg_unpack_fixed(0, p, length, &r, raw_length) == 0);
    }

    CallSbRecord a, b;
    std::memset(&a, 0, sizeof a);
    std::memset(&b, 0, sizeof b);
    if (call_msg_unpack2(p, length, &r, raw_length, &a, &b)) {
        Sub(a);
        Sub(b);
        // What unpacked packs again as a whole message (or is refused as too
        // large); never more than the work buffer.
        if (std::uint8_t* m = call_msg_pack2(raw_length, &r, a.head.id ? &a : nullptr, b.head.id ? &b : nullptr)) {
            Check(CM_KMFMes_GetLength(m) <= CALL_MSG_BUFFER_SIZE);
            CM_KMFMes_Free(m);
        }
        call_sb_texts_free(&a);
        call_sb_texts_free(&b);
        call_msg_texts_free(&r);
    }
    if (call_msg_unpack1(p, length, &r, raw_length, &a)) {
        call_sb_texts_free(&a);
        call_msg_texts_free(&r);
    }
    CallMsgCreate create;
    CallSbCreateInfo info;
    CallSbName name;
    if (call_msg_unpack_create(p, length, &create, &info, &name)) {
        call_msg_create_texts_free(&create);
        if (create.sb_count >= 2) call_sb_name_texts_free(&name);
    }
    for (std::uint32_t at = 0; at < length; ++at) {
        const std::uint32_t n = call_sb_unpack(p, length, at, &a);
        Check(n <= length - at);
        if (n) {
            Check(n >= 2);
            Sub(a);
            call_sb_texts_free(&a);
        }
    }
    if (std::uint8_t* reply = call_msg_not_supported_pack(p, length)) CM_KMFMes_Free(reply);
    return 0;
}
