#include "wap_stack_config.h"

#include <cstring>

#include "cm_connlayer.h"
#include "kmf_msg.h"

namespace {

void Reply(void* server, void* sender, std::uint8_t* m) {
    if (m) ooc_send2(sender, CL_SEND_RESPONSE, ooc_ptr(server), ooc_ptr(m));
}

std::uint8_t* Answer(const std::uint8_t* request, std::uint32_t size, std::uint8_t common) {
    std::uint8_t* m = CM_KMFMes_Alloc(size);
    std::memset(m, 0, size);
    m[0] = request[0];
    m[1] = COMM_MESSAGE;
    m[2] = common;
    return m;
}

}  // namespace

std::uint8_t wap_stack_common_id(const std::uint8_t* request) {
    return kmf_payload_available(request) >= 3 ? request[2] : 0;
}

void wap_stack_not_identified_bytes(const std::uint8_t* request, std::uint32_t length, std::uint8_t out[2]) {
    out[0] = out[1] = 0;
    if (length < 2) return;
    const std::uint8_t id = request[1];
    if (id == 0xF0 || id == 0xF1) {
        if (length > 2) out[1] = request[2];
    } else if (id == 0xF2) {
        std::uint32_t i = 2;
        while (i < length && request[i] == 0xF2) ++i;
        out[0] = static_cast<std::uint8_t>(i - 2);
        if (i < length) out[1] = request[i];
    }
}

void wap_stack_not_identified(void* server, void* sender, const std::uint8_t* request) {
    const std::uint32_t n = kmf_payload_available(request);
    std::uint8_t* m = Answer(request, COMM_SERVICE_NOT_IDENTIFIED_RESP_BYTES, COMM_SERVICE_NOT_IDENTIFIED_RESP);
    m[3] = n > 1 ? request[1] : 0;
    wap_stack_not_identified_bytes(request, n, m + 4);
    Reply(server, sender, m);
}

void wap_stack_version_resp(void* server, void* sender, const std::uint8_t* request, const WapServerVersion& version) {
    std::uint8_t* m = Answer(request, COMM_SERVER_VERSION_GET_RESP_BYTES, COMM_SERVER_VERSION_GET_RESP);
    std::memcpy(m + 3, version.bytes, 6);
    const std::size_t length = std::strlen(version.banner) + 1;
    m[9] = static_cast<std::uint8_t>(length);
    std::memcpy(m + 10, version.banner, length);
    Reply(server, sender, m);
}

void wap_stack_kmf_version_resp(void* server, void* sender, const std::uint8_t* request) {
    std::uint8_t* m = Answer(request, 8, COMM_KMF_VERSION_GET_RESP);
    m[3] = 1;
    m[4] = 0;
    Reply(server, sender, m);
}
