// The SMS server's fixed answers and the sub-block length reader.
#include "sms_server_msg.h"

#include <cstdio>
#include <cstring>

#include "SimTrace.h"

void sms_server_not_supported_fill(SmsNotSupported* out, std::uint8_t tid, std::uint8_t refused,
                                   std::uint8_t refused_sub) {
    std::memset(out, 0, sizeof *out);
    out->tid = tid;
    out->id = SMS_COMMON;
    out->sub = SMS_COMMON_NOT_SUPPORTED;
    out->refused = refused;
    out->refused_sub = refused == SMS_COMMON ? refused_sub : 0;
}

void sms_server_version_fill(SmsVersionResp* out, std::uint8_t tid) {
    std::memset(out, 0, sizeof *out);
    out->tid = tid;
    out->id = SMS_COMMON;
    out->sub = SMS_COMMON_VERSION_RESP;
    const std::uint8_t version[] = {2, 1, 0, 2, 5, 13};
    std::memcpy(out->version, version, sizeof version);
    out->text_length = sizeof SMS_SERVER_BANNER;
    std::memcpy(out->text, SMS_SERVER_BANNER, sizeof SMS_SERVER_BANNER);
}

void sms_server_state_fill(SmsServerStateResp* out, std::uint8_t tid) {
    std::memset(out, 0, sizeof *out);
    out->tid = tid;
    out->id = SMS_SERVER_STATE_RESP;
    out->value[0] = static_cast<std::uint8_t>(SMS_SERVER_STATE_VALUE);
    out->value[1] = static_cast<std::uint8_t>(SMS_SERVER_STATE_VALUE >> 8);
}

void sms_server_query_fill(SmsQueryResp* out, std::uint8_t tid) {
    std::memset(out, 0, sizeof *out);
    out->tid = tid;
    out->id = SMS_COMMON;
    out->sub = SMS_COMMON_QUERY_RESP;
    out->one = 1;
    out->ten = 10;
}

std::size_t sms_sb_length(const std::uint8_t* p, std::size_t size) {
    const bool wide = size >= 1 && (p[0] == SMS_SB_LONG_USER_DATA || p[0] == SMS_SB_LONG_SUBMIT);
    const std::size_t head = wide ? 4 : 2;
    std::size_t n = 0;
    if (size >= head) n = wide ? sms_be16(p + 2) : p[1];
    if (n < head || n > size) {
        char line[96];
        std::snprintf(line, sizeof line, "SMS sub-block 0x%02X of length %zu in %zu bytes, dropped",
                      size ? p[0] : 0u, n, size);
        SimTraceWriteFolded("sms sub-block refused", line);
        return 0;
    }
    return n;
}
