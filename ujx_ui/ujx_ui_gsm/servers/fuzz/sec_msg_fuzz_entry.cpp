// The security messages under arbitrary received payloads: each payload is
// unpacked by every unpack of resource 8. An unpack takes a payload of its
// message's length or more and copies exactly its bytes into the record,
// leaving the rest of it; from a shorter one it fills nothing. What was
// taken packs again into the same significant bytes. The phonebook entry
// body reads its strings inside the payload and within their maxima, or
// leaves the message and its outputs as they were.
#include "sec_msg_fuzz_entry.h"

#include <cstdlib>
#include <cstring>

#include "kmf_msg.h"
#include "sec_msg.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

constexpr std::uint8_t kFill = 0xA5;

struct Operations {
    std::uint8_t id;
    std::uint8_t unpacked;  // bytes an unpack delivers
    bool (*unpack)(const std::uint8_t*, void*);
    std::uint8_t* (*pack)(std::uint8_t, const void*);
};

template <typename R, bool (*U)(const std::uint8_t*, R*), std::uint8_t* (*P)(std::uint8_t, const R*)>
constexpr Operations Op(std::uint8_t id, std::uint8_t unpacked) {
    return {id, unpacked, [](const std::uint8_t* p, void* r) { return U(p, static_cast<R*>(r)); },
            [](std::uint8_t i, const void* r) { return P(i, static_cast<const R*>(r)); }};
}

const Operations kOperations[] = {
    Op<sec_code_state_req, sec_code_state_req_unpack, sec_msg_code_pack>(0x01, 15),
    Op<sec_resp, sec_code_state_done_resp_unpack, sec_code_state_done_resp_pack>(0x02, 3),
    Op<sec_resp, sec_code_state_error_resp_unpack, sec_code_state_error_resp_pack>(0x03, 3),
    Op<sec_code_pair_req, sec_code_change_req_unpack, sec_code_change_req_pack>(0x04, 25),
    Op<sec_resp, sec_code_change_done_resp_unpack, sec_code_change_done_resp_pack>(0x05, 2),
    Op<sec_resp, sec_code_change_error_resp_unpack, sec_code_change_error_resp_pack>(0x06, 3),
    Op<sec_code_pair_req, sec_code_verify_req_unpack, sec_code_verify_req_pack>(0x07, 25),
    Op<sec_resp, sec_code_verify_done_resp_unpack, sec_code_verify_done_resp_pack>(0x08, 2),
    Op<sec_resp, sec_code_verify_error_resp_unpack, sec_code_verify_error_resp_pack>(0x09, 3),
    Op<sec_code_get_req, sec_code_get_req_unpack, sec_code_get_req_pack>(0x0A, 3),
    Op<sec_resp, sec_code_get_done_resp_unpack, sec_code_get_done_resp_pack>(0x0B, 2),
    Op<sec_resp, sec_code_get_error_resp_unpack, sec_code_get_error_resp_pack>(0x0C, 3),
    Op<sec_code_get_req, sec_code_get_cancel_req_unpack, sec_code_get_cancel_req_pack>(0x0D, 4),
    Op<sec_resp, sec_code_get_cancel_done_resp_unpack, sec_code_get_cancel_done_resp_pack>(0x0E, 2),
    Op<sec_resp, sec_code_get_cancel_error_resp_unpack, sec_code_get_cancel_error_resp_pack>(0x0F, 3),
    Op<sec_event_ind, sec_msg_unpack7, sec_event_ind_pack>(0x10, 7),
    Op<sec_state_req, sec_state_req_unpack, sec_msg_short_pack>(0x11, 3),
    Op<sec_state_info_resp, sec_msg_unpack5, sec_state_info_resp_pack>(0x12, 5),
};

void Message(const Operations& op, const std::uint8_t* p, std::uint32_t available) {
    const std::uint16_t length = sec_msg_length(op.id);
    std::uint8_t record[32];
    std::memset(record, kFill, sizeof record);
    const bool taken = op.unpack(p, record);
    Check(taken == (available >= length));
    for (std::size_t i = 0; i < sizeof record; ++i) {
        if (taken && i < op.unpacked) Check(record[i] == p[i]);
        else Check(record[i] == kFill);
    }
    if (!taken) return;
    std::uint8_t* again = op.pack(p[1], record);
    Check(again != nullptr && CM_KMFMes_GetLength(again) == length);
    for (std::uint16_t i = 0; i < length; ++i) {
        if (i < op.unpacked) Check(again[i] == p[i]);
        else Check(again[i] == 0);
    }
    CM_KMFMes_Free(again);
}

void EntryBody(std::uint8_t* p, std::uint32_t available, bool with_number) {
    std::uint8_t before[512];
    const std::uint32_t kept = available < sizeof before ? available : sizeof before;
    std::memcpy(before, p, kept);
    ucs2_char name[SIM_PB_NAME_MAX + 2], number[SIM_PB_NUMBER_MAX + 2];
    std::memset(name, kFill, sizeof name);
    std::memset(number, kFill, sizeof number);
    std::uint16_t location = 0xA5A5;
    if (!sim_pb_entry_body_unpack(p, &location, name, with_number ? number : nullptr)) {
        Check(std::memcmp(before, p, kept) == 0);
        Check(location == 0xA5A5);
        for (const ucs2_char u : name) Check(u == 0xA5A5);
        for (const ucs2_char u : number) Check(u == 0xA5A5);
        return;
    }
    Check(location == (before[4] << 8 | before[5]));
    std::size_t n = 0;
    while (name[n] != 0) Check(++n <= SIM_PB_NAME_MAX);
    Check(name[SIM_PB_NAME_MAX + 1] == 0xA5A5);
    if (with_number) {
        std::size_t m = 0;
        while (number[m] != 0) Check(++m <= SIM_PB_NUMBER_MAX);
        Check(SIM_PB_BODY_TEXT + 2 * (n + 1 + m + 1) <= available);
        Check(number[SIM_PB_NUMBER_MAX + 1] == 0xA5A5);
        // The body packed again from what was read is read the same.
        if (std::uint8_t* copy = CM_KMFMes_Alloc(available)) {
            Check(sim_pb_entry_body_pack(copy, location, name, number));
            ucs2_char name2[SIM_PB_NAME_MAX + 1], number2[SIM_PB_NUMBER_MAX + 1];
            std::uint16_t location2 = 0;
            Check(sim_pb_entry_body_unpack(copy, &location2, name2, number2));
            Check(location2 == location && std::memcmp(name2, name, 2 * (n + 1)) == 0 &&
                  std::memcmp(number2, number, 2 * (m + 1)) == 0);
            CM_KMFMes_Free(copy);
        }
    } else {
        for (const ucs2_char u : number) Check(u == 0xA5A5);
    }
}

}  // namespace

int sec_msg_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 1024) return 0;
    const std::uint8_t pick = data[0];
    const auto length = static_cast<std::uint16_t>(size - 1);
    std::uint8_t* p = CM_KMFMes_Alloc(length);
    if (!p) return 0;
    if (length) std::memcpy(p, data + 1, length);
    // A header that claims more than its block holds is read no further
    // than the block.
    if (pick & 7) CM_KMFMes_SetLength(p, static_cast<std::uint16_t>(length + (pick & 7)));
    const std::uint32_t available = kmf_payload_available(p);
    Check(available <= length);
    for (const Operations& op : kOperations) Message(op, p, available);
    EntryBody(p, available, (pick & 8) != 0);
    CM_KMFMes_Free(p);
    return 0;
}
