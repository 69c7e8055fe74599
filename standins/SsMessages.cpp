/*
 * Copies the SS server's answers from raw payloads into fixed records. Each function zeroes the
 * record before it checks the message, so a failed unpack leaves no values of an earlier one
 * behind.
 */
#include "SsMessages.h"

#include <algorithm>
#include <cstring>

#include "SsServer.h"
#include "host/fatal.h"

bool ss_msg_unpack2(const std::uint8_t* payload, std::uint32_t length, SsMsg2Record* out) {
    if (!HOST_CHECK(out != nullptr)) return false;
    std::memset(out, 0, sizeof *out);
    if (!payload || length < 3 || payload[1] != SS_SERVICE_RESP) return false;
    // A payload of 10 bytes fills 8 and leaves 456 zero; anything past 464 is cut off.
    std::memcpy(out->bytes, payload + 2, std::min<std::uint32_t>(length - 2, SS_MSG2_RECORD_SIZE));
    return true;
}

bool ss_msg_unpack3(const std::uint8_t* payload, std::uint32_t length, SsMsg3Record* out) {
    if (!HOST_CHECK(out != nullptr)) return false;
    std::memset(out, 0, sizeof *out);
    if (!payload || length < 4 || payload[1] != SS_RAW_RESULT_IND) return false;
    const std::uint8_t l = payload[2];
    // length is at least 4 here, so the subtraction cannot wrap. With a length of 10, an L of up
    // to 6 passes.
    if (length - 4 < l) return false;
    out->value = payload[3];
    out->length = l;
    std::memcpy(out->data, payload + 4, l);
    return true;
}

bool ss_msg_unpack4(const std::uint8_t* payload, std::uint32_t length, SsMsg4Record* out) {
    if (!HOST_CHECK(out != nullptr)) return false;
    std::memset(out, 0, sizeof *out);
    if (!payload || length < 5 || payload[1] != SS_ERROR_RESP) return false;
    out->kind = payload[3];
    out->value = payload[4];
    if (length > 5) out->extra[0] = payload[5];
    if (length > 6) out->extra[1] = payload[6];
    return true;
}
