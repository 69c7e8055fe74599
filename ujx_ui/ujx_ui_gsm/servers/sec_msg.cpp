/*
 * Builds and reads the payloads of the security messages 0x01 to 0x12, converts UCS-2 strings
 * between host order and high byte first, and packs and unpacks the body of a SIM phonebook entry.
 * The functions for the single messages name a row of kLayouts and leave the checks and the
 * copying to Pack and Unpack. Records are copied as raw bytes, so their fields have to lie where
 * the message has them. The phonebook functions check both strings against the block's available
 * bytes before they write or convert anything.
 */
#include "sec_msg.h"

#include <cstring>

#include "SimTrace.h"
#include "kmf_msg.h"

namespace {

// The length can be larger than the part that is copied. With {4, 2, 2} a message has 4 bytes, but
// pack fills in bytes 0 and 1 and unpack reads just those two. `packed` must be at least 2, since
// Pack subtracts 2 from it unsigned.
struct Layout {
    std::uint16_t length;   // the message's payload bytes
    std::uint8_t packed;    // pack: byte 0 and bytes 2 up to this one, the rest 0
    std::uint8_t unpacked;  // unpack: bytes 0 up to this one
};

// By message id, 0x01 to 0x12.
constexpr Layout kLayouts[] = {
    {15, 15, 15},  // 0x01 SEC_CODE_STATE_REQ
    {4, 3, 3},     // 0x02 SEC_CODE_STATE_DONE_RESP
    {4, 3, 3},     // 0x03 SEC_CODE_STATE_ERROR_RESP
    {25, 25, 25},  // 0x04 SEC_CODE_CHANGE_REQ
    {4, 2, 2},     // 0x05 SEC_CODE_CHANGE_DONE_RESP
    {4, 3, 3},     // 0x06 SEC_CODE_CHANGE_ERROR_RESP
    {25, 25, 25},  // 0x07 SEC_CODE_VERIFY_REQ
    {4, 2, 2},     // 0x08 SEC_CODE_VERIFY_DONE_RESP
    {4, 3, 3},     // 0x09 SEC_CODE_VERIFY_ERROR_RESP
    {4, 3, 3},     // 0x0A SEC_CODE_GET_REQ
    {4, 2, 2},     // 0x0B SEC_CODE_GET_DONE_RESP
    {4, 3, 3},     // 0x0C SEC_CODE_GET_ERROR_RESP
    {4, 4, 4},     // 0x0D SEC_CODE_GET_CANCEL_REQ
    {4, 2, 2},     // 0x0E SEC_CODE_GET_CANCEL_DONE_RESP
    {4, 3, 3},     // 0x0F SEC_CODE_GET_CANCEL_ERROR_RESP
    {8, 7, 7},     // 0x10 SEC_EVENT_IND
    {4, 3, 3},     // 0x11 SEC_STATE_REQ
    {8, 5, 5},     // 0x12 SEC_STATE_INFO_RESP
};

// Does not check its argument: the ids 0x01 to 0x12 give the rows 0 to 17, any other reads outside
// the table. Callers pass a constant or test the range first.
const Layout& LayoutOf(std::uint8_t message) { return kLayouts[message - SEC_CODE_STATE_REQ]; }

// `message` names the layout; `id` is written into byte 1.
std::uint8_t* Pack(std::uint8_t message, std::uint8_t id, const void* source) {
    // Tested before the allocation, so a refusal leaves no block behind. On success the new block
    // belongs to the caller.
    if (!source) return nullptr;
    const Layout& layout = LayoutOf(message);
    std::uint8_t* p = CM_KMFMes_Alloc(layout.length);
    if (!p) return nullptr;
    const auto* s = static_cast<const std::uint8_t*>(source);
    std::memset(p, 0, layout.length);
    p[0] = s[0];
    p[1] = id;
    // The source's own byte 1 is passed over, as the id stands there. For a row with `packed` 2
    // this copies nothing.
    std::memcpy(p + 2, s + 2, layout.packed - 2u);
    return p;
}

// Accepts a payload longer than its layout and refuses a shorter one without touching `out`. The
// id in byte 1 is copied but not compared with `message`, so the caller has to pick the right
// unpack. Bytes of `out` from `unpacked` on keep what the caller had there.
bool Unpack(std::uint8_t message, const std::uint8_t* payload, void* out) {
    if (!payload || !out) return false;
    const Layout& layout = LayoutOf(message);
    const std::uint32_t available = kmf_payload_available(payload);
    if (available < layout.length) {
        SimDebugPrintf("SEC MSG : message 0x%02X of %u bytes, %u expected, dropped\n", message,
                       static_cast<unsigned>(available), static_cast<unsigned>(layout.length));
        return false;
    }
    std::memcpy(out, payload, layout.unpacked);
    return true;
}

// The unit's value written as two bytes, high byte first, in its place.
void ToBigEndian(void* unit) {
    ucs2_char value;
    std::memcpy(&value, unit, sizeof value);
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    std::memcpy(unit, bytes, sizeof bytes);
}

// The two bytes in the unit's place, high byte first, as the unit's value.
void FromBigEndian(void* unit) {
    std::uint8_t bytes[2];
    std::memcpy(bytes, unit, sizeof bytes);
    const auto value = static_cast<ucs2_char>(bytes[0] << 8 | bytes[1]);
    std::memcpy(unit, &value, sizeof value);
}

// Characters before the terminator, counting no further than `limit` + 1;
// a null string is empty.
std::size_t Length(const ucs2_char* text, std::size_t limit) {
    // A result of `limit` + 1 means too long: with limit 3 a string of five characters gives 4. No
    // unit past text[limit] is read, so a missing terminator does no harm beyond that.
    std::size_t n = 0;
    if (!text) return 0;
    while (n <= limit && text[n] != 0) ++n;
    return n;
}

// Characters of the string at byte `at` of the payload before its zero
// unit, when it lies inside the `available` bytes within `limit`
// characters; -1 otherwise.
long WireLength(const std::uint8_t* payload, std::size_t at, std::uint32_t available, std::size_t limit) {
    // Looks at `limit` + 1 units, the last of which may be nothing but the terminator. Both bytes
    // of a unit must be available: from byte 10 with 13 available, one character fits but its zero
    // unit does not, and the result is -1.
    for (std::size_t n = 0; n <= limit; ++n) {
        const std::size_t byte = at + 2 * n;
        if (byte + 2 > available) return -1;
        if (payload[byte] == 0 && payload[byte + 1] == 0) return static_cast<long>(n);
    }
    return -1;
}

// Converts the `units` units at byte `at` in place to host order and copies
// them out.
void TakeString(std::uint8_t* payload, std::size_t at, std::size_t units, ucs2_char* out) {
    for (std::size_t i = 0; i < units; ++i) FromBigEndian(payload + at + 2 * i);
    std::memcpy(out, payload + at, units * sizeof(ucs2_char));
}

}  // namespace

std::uint16_t sec_msg_length(std::uint8_t id) {
    // 0 tells the caller that the id has no layout; this test also keeps LayoutOf inside its
    // table.
    if (id < SEC_CODE_STATE_REQ || id > SEC_STATE_INFO_RESP) return 0;
    return LayoutOf(id).length;
}

// The layout is fixed while the id is the caller's, so another message of the same 15 bytes can be
// built with it.
std::uint8_t* sec_msg_code_pack(std::uint8_t id, const sec_code_state_req* source) {
    return Pack(SEC_CODE_STATE_REQ, id, source);
}
bool sec_code_state_req_unpack(const std::uint8_t* payload, sec_code_state_req* out) {
    return Unpack(SEC_CODE_STATE_REQ, payload, out);
}

// Of the record, bytes 0 and 2 reach the message; byte 3 is sent as 0.
std::uint8_t* sec_code_state_done_resp_pack(std::uint8_t id, const sec_resp* source) {
    return Pack(SEC_CODE_STATE_DONE_RESP, id, source);
}
bool sec_code_state_done_resp_unpack(const std::uint8_t* payload, sec_resp* out) {
    return Unpack(SEC_CODE_STATE_DONE_RESP, payload, out);
}
std::uint8_t* sec_code_state_error_resp_pack(std::uint8_t id, const sec_resp* source) {
    return Pack(SEC_CODE_STATE_ERROR_RESP, id, source);
}
bool sec_code_state_error_resp_unpack(const std::uint8_t* payload, sec_resp* out) {
    return Unpack(SEC_CODE_STATE_ERROR_RESP, payload, out);
}

// The layout has no unused tail: all 25 bytes are carried, with `id` in place of the record's byte
// 1.
std::uint8_t* sec_code_change_req_pack(std::uint8_t id, const sec_code_pair_req* source) {
    return Pack(SEC_CODE_CHANGE_REQ, id, source);
}
bool sec_code_change_req_unpack(const std::uint8_t* payload, sec_code_pair_req* out) {
    return Unpack(SEC_CODE_CHANGE_REQ, payload, out);
}
std::uint8_t* sec_code_change_done_resp_pack(std::uint8_t id, const sec_resp* source) {
    return Pack(SEC_CODE_CHANGE_DONE_RESP, id, source);
}
// Needs all 4 bytes to be there but fills in just the first two of `out`; a caller that looks at
// the rest has to set it beforehand.
bool sec_code_change_done_resp_unpack(const std::uint8_t* payload, sec_resp* out) {
    return Unpack(SEC_CODE_CHANGE_DONE_RESP, payload, out);
}
std::uint8_t* sec_code_change_error_resp_pack(std::uint8_t id, const sec_resp* source) {
    return Pack(SEC_CODE_CHANGE_ERROR_RESP, id, source);
}
bool sec_code_change_error_resp_unpack(const std::uint8_t* payload, sec_resp* out) {
    return Unpack(SEC_CODE_CHANGE_ERROR_RESP, payload, out);
}

std::uint8_t* sec_code_verify_req_pack(std::uint8_t id, const sec_code_pair_req* source) {
    return Pack(SEC_CODE_VERIFY_REQ, id, source);
}
bool sec_code_verify_req_unpack(const std::uint8_t* payload, sec_code_pair_req* out) {
    return Unpack(SEC_CODE_VERIFY_REQ, payload, out);
}
std::uint8_t* sec_code_verify_done_resp_pack(std::uint8_t id, const sec_resp* source) {
    return Pack(SEC_CODE_VERIFY_DONE_RESP, id, source);
}
bool sec_code_verify_done_resp_unpack(const std::uint8_t* payload, sec_resp* out) {
    return Unpack(SEC_CODE_VERIFY_DONE_RESP, payload, out);
}
std::uint8_t* sec_code_verify_error_resp_pack(std::uint8_t id, const sec_resp* source) {
    return Pack(SEC_CODE_VERIFY_ERROR_RESP, id, source);
}
bool sec_code_verify_error_resp_unpack(const std::uint8_t* payload, sec_resp* out) {
    return Unpack(SEC_CODE_VERIFY_ERROR_RESP, payload, out);
}

// Byte 3 of the record is not carried here, while the cancel request, packed from the same type,
// does carry it.
std::uint8_t* sec_code_get_req_pack(std::uint8_t id, const sec_code_get_req* source) {
    return Pack(SEC_CODE_GET_REQ, id, source);
}
// Leaves byte 3 of `out` as it was, in contrast to the cancel request's unpack.
bool sec_code_get_req_unpack(const std::uint8_t* payload, sec_code_get_req* out) {
    return Unpack(SEC_CODE_GET_REQ, payload, out);
}
std::uint8_t* sec_code_get_done_resp_pack(std::uint8_t id, const sec_resp* source) {
    return Pack(SEC_CODE_GET_DONE_RESP, id, source);
}
bool sec_code_get_done_resp_unpack(const std::uint8_t* payload, sec_resp* out) {
    return Unpack(SEC_CODE_GET_DONE_RESP, payload, out);
}
std::uint8_t* sec_code_get_error_resp_pack(std::uint8_t id, const sec_resp* source) {
    return Pack(SEC_CODE_GET_ERROR_RESP, id, source);
}
bool sec_code_get_error_resp_unpack(const std::uint8_t* payload, sec_resp* out) {
    return Unpack(SEC_CODE_GET_ERROR_RESP, payload, out);
}

std::uint8_t* sec_code_get_cancel_req_pack(std::uint8_t id, const sec_code_get_req* source) {
    return Pack(SEC_CODE_GET_CANCEL_REQ, id, source);
}
bool sec_code_get_cancel_req_unpack(const std::uint8_t* payload, sec_code_get_req* out) {
    return Unpack(SEC_CODE_GET_CANCEL_REQ, payload, out);
}
std::uint8_t* sec_code_get_cancel_done_resp_pack(std::uint8_t id, const sec_resp* source) {
    return Pack(SEC_CODE_GET_CANCEL_DONE_RESP, id, source);
}
bool sec_code_get_cancel_done_resp_unpack(const std::uint8_t* payload, sec_resp* out) {
    return Unpack(SEC_CODE_GET_CANCEL_DONE_RESP, payload, out);
}
std::uint8_t* sec_code_get_cancel_error_resp_pack(std::uint8_t id, const sec_resp* source) {
    return Pack(SEC_CODE_GET_CANCEL_ERROR_RESP, id, source);
}
bool sec_code_get_cancel_error_resp_unpack(const std::uint8_t* payload, sec_resp* out) {
    return Unpack(SEC_CODE_GET_CANCEL_ERROR_RESP, payload, out);
}

// Carries the record up to byte 6; byte 7 of the 8 is sent as 0.
std::uint8_t* sec_event_ind_pack(std::uint8_t id, const sec_event_ind* source) {
    return Pack(SEC_EVENT_IND, id, source);
}
bool sec_msg_unpack7(const std::uint8_t* payload, sec_event_ind* out) { return Unpack(SEC_EVENT_IND, payload, out); }

// Gives a message of 4 bytes under the caller's id, with byte 3 sent as 0.
std::uint8_t* sec_msg_short_pack(std::uint8_t id, const sec_state_req* source) {
    return Pack(SEC_STATE_REQ, id, source);
}
bool sec_state_req_unpack(const std::uint8_t* payload, sec_state_req* out) {
    return Unpack(SEC_STATE_REQ, payload, out);
}

std::uint8_t* sec_state_info_resp_pack(std::uint8_t id, const sec_state_info_resp* source) {
    return Pack(SEC_STATE_INFO_RESP, id, source);
}
// Asks for 8 available bytes but copies 5, so the last three of the message are not looked at.
bool sec_msg_unpack5(const std::uint8_t* payload, sec_state_info_resp* out) {
    return Unpack(SEC_STATE_INFO_RESP, payload, out);
}

// ---- UCS-2 strings ----

ucs2_char* kmf_ustr_to_be(ucs2_char* text) {
    // Returns the position of the terminator, not the start: for three characters, text + 3. The
    // string must end in a zero unit. On a little-endian host a second call would undo the first.
    if (!text) return nullptr;
    for (; *text != 0; ++text) ToBigEndian(text);
    return text;
}

ucs2_char* kmf_ustr_from_be(ucs2_char* text) {
    if (!text) return nullptr;
    // A zero unit is zero in either order.
    for (; *text != 0; ++text) FromBigEndian(text);
    return text;
}

// Converts exactly `count` units and does not stop at a zero, so it also suits a buffer without a
// terminator or with text after one.
void kmf_ustr_to_be_n(ucs2_char* buffer, std::uint16_t count) {
    if (!buffer) return;
    for (std::uint16_t i = 0; i < count; ++i) ToBigEndian(buffer + i);
}

// ---- SIM phonebook entry body ----

bool sim_pb_entry_body_pack(std::uint8_t* message, std::uint16_t location, const ucs2_char* name,
                            const ucs2_char* number) {
    // Writes into a message the caller has allocated, and leaves bytes 0 to 3, 6 and 7 for the
    // caller to fill. A refusal changes nothing in it. A null name or number is stored as an empty
    // string: its length is 0, so its pointer is never read.
    if (!message) return false;
    const std::size_t name_length = Length(name, SIM_PB_NAME_MAX);
    const std::size_t number_length = Length(number, SIM_PB_NUMBER_MAX);
    if (name_length > SIM_PB_NAME_MAX || number_length > SIM_PB_NUMBER_MAX) return false;
    // The number follows directly on the name's terminator. A name of 3 and a number of 5
    // characters put the number 8 bytes after the start of the text and the end 20 bytes after it.
    const std::size_t number_at = SIM_PB_BODY_TEXT + 2 * (name_length + 1);
    const std::size_t end = number_at + 2 * (number_length + 1);
    if (end > kmf_payload_available(message)) {
        SimDebugPrintf("SEC MSG : phonebook entry body of %u bytes does not fit its message\n",
                       static_cast<unsigned>(end));
        return false;
    }
    message[4] = static_cast<std::uint8_t>(location >> 8);
    message[5] = static_cast<std::uint8_t>(location);
    // Both counts include the terminator, so an empty string counts 1.
    message[8] = static_cast<std::uint8_t>(name_length + 1);
    message[9] = static_cast<std::uint8_t>(number_length + 1);
    for (std::size_t i = 0; i < name_length; ++i) {
        message[SIM_PB_BODY_TEXT + 2 * i] = static_cast<std::uint8_t>(name[i] >> 8);
        message[SIM_PB_BODY_TEXT + 2 * i + 1] = static_cast<std::uint8_t>(name[i]);
    }
    // The two bytes before the number are the name's terminator, written here because the loop
    // copies characters only.
    message[number_at - 2] = message[number_at - 1] = 0;
    for (std::size_t i = 0; i < number_length; ++i) {
        message[number_at + 2 * i] = static_cast<std::uint8_t>(number[i] >> 8);
        message[number_at + 2 * i + 1] = static_cast<std::uint8_t>(number[i]);
    }
    message[end - 2] = message[end - 1] = 0;
    return true;
}

// `name` needs room for SIM_PB_NAME_MAX + 1 units, `number` likewise for SIM_PB_NUMBER_MAX + 1.
// The strings' lengths come from their zero units; the counts in bytes 8 and 9 are not consulted.
bool sim_pb_entry_body_unpack(std::uint8_t* message, std::uint16_t* location, ucs2_char* name, ucs2_char* number) {
    if (!message || !location || !name) return false;
    const std::uint32_t available = kmf_payload_available(message);
    // Both strings are found inside the payload before anything is changed.
    const long name_length = WireLength(message, SIM_PB_BODY_TEXT, available, SIM_PB_NAME_MAX);
    // After a name that was not found (-1) this is just the start of the text, and the next line
    // does not use it.
    const std::size_t number_at = SIM_PB_BODY_TEXT + 2 * static_cast<std::size_t>(name_length + 1);
    // A null `number` means the caller does not want it: the number is then not searched for, and
    // a damaged one does not make the entry fail. After a bad name the 0 is harmless, as the test
    // below refuses on the name.
    const long number_length = name_length < 0 || !number ? 0 : WireLength(message, number_at, available, SIM_PB_NUMBER_MAX);
    if (name_length < 0 || number_length < 0) {
        SimDebugPrintf("SEC MSG : phonebook entry of %u bytes with a string past its end or too long, dropped\n",
                       static_cast<unsigned>(available));
        return false;
    }
    *location = static_cast<std::uint16_t>(message[4] << 8 | message[5]);
    // The 1 added takes the terminator along, so the caller's string is ended. This comes after
    // the last refusal, because the conversion changes the message in place.
    TakeString(message, SIM_PB_BODY_TEXT, static_cast<std::size_t>(name_length) + 1, name);
    if (number) TakeString(message, number_at, static_cast<std::size_t>(number_length) + 1, number);
    return true;
}
