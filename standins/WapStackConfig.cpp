#include "WapStackConfig.h"

#include <cstring>

#include "cm_connlayer.h"
#include "kmf_msg.h"

namespace {

const std::uint8_t kWdpVersion[6] = {1, 0, 0, 1, 1, 0};

void Reply(void* server, void* sender, std::uint8_t* m) {
    ooc_send2(sender, CL_SEND_RESPONSE, ooc_ptr(server), ooc_ptr(m));
}

}  // namespace

void wap_stack_not_identified(void* server, void* sender, const std::uint8_t* payload) {
    const std::uint32_t n = kmf_payload_available(payload);
    std::uint8_t* m = CM_KMFMes_Alloc(8);
    std::memset(m, 0, 8);
    m[0] = payload[0];
    m[1] = 0xF0;
    m[2] = 0x01;
    m[3] = n > 1 ? payload[1] : 0;
    if (n > 2 && payload[1] >= 0xF0 && payload[1] <= 0xF1) m[5] = payload[2];
    Reply(server, sender, m);
}

void wap_stack_common_answer(void* server, void* sender, const std::uint8_t* payload, const std::uint8_t* version,
                             const char* banner) {
    const std::uint32_t n = kmf_payload_available(payload);
    if (n >= 3 && payload[1] == 0xF0 && payload[2] == 0x02) {
        const std::size_t len = std::strlen(banner) + 1;
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(10 + len));
        m[0] = payload[0];
        m[1] = 0xF0;
        m[2] = 0x03;
        std::memcpy(m + 3, version, 6);
        m[9] = static_cast<std::uint8_t>(len);
        std::memcpy(m + 10, banner, len);
        Reply(server, sender, m);
        return;
    }
    wap_stack_not_identified(server, sender, payload);
}

void wap_stack_wdp_common(void* server, void* sender, const std::uint8_t* payload) {
    const std::uint8_t sub = kmf_payload_available(payload) >= 3 ? payload[2] : 0;
    if (sub == 1 || sub == 4 || sub == 8) return;
    if (sub == 18) {
        std::uint8_t* m = CM_KMFMes_Alloc(5);
        m[0] = payload[0];
        m[1] = 0xF0;
        m[2] = 19;
        m[3] = 1;
        m[4] = 0;
        Reply(server, sender, m);
        return;
    }
    wap_stack_common_answer(server, sender, payload, kWdpVersion, "WDP server");
}
